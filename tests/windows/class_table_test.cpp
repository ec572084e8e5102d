// The class table: its 48 rows, the default styles ORed over the ancestors,
// and the chaining of class procedures looked up at run time.
#include <cstring>

#include "window_fixture.h"

namespace {

// One expected row of the class table, with the numbers written out so that a changed entry fails
// a test. A parent of -1 marks a class without a parent, and a null proc one without a procedure
// of its own.
struct ClassRow {
  int number;
  const char *name;
  int parent;
  WNDPROC proc;
  uint32_t style;
};

// The style is the class's own value, before any ancestor is ORed in: HELPBOX has 0x4a82 here, and
// bit 0x1 reaches its windows only from DIALOG's 0x4883. Rows are looked up by their number, not
// by their place in the array.
const ClassRow kRows[] = {
    {0, "NORMAL", -1, DefWindowProc, 0},
    {1, "APPLICATION", 0, ApplicationWndProc, 0x240},
    {2, "TEXTBOX", 0, TextBoxWndProc, 0},
    {3, "LISTBOX", 2, ListBoxWndProc, 0},
    {4, "EDITBOX", 2, EditBoxWndProc, 0},
    {5, "MENUBAR", 0, MenuBarWndProc, 0x800},
    {6, "POPDOWNMENU", 3, PopDownMenuWndProc, 0x4880},
    {7, "DIALOG", 0, DialogWndProc, 0x4883},
    {8, "BOX", 0, BoxWndProc, 0x4000},
    {9, "BUTTON", 2, ButtonWndProc, 0x80000},
    {10, "COMBOBOX", 4, ComboBoxWndProc, 0},
    {11, "TEXT", 2, TextWndProc, 0},
    {12, "RADIOBUTTON", 2, nullptr, 0},
    {13, "CHECKBOX", 2, nullptr, 0},
    {14, "STATUSBAR", 2, StatusBarWndProc, 0x800},
    {15, "HELPBOX", 7, nullptr, 0x4a82},
    {16, "MESSAGEBOX", 7, nullptr, 0x4081},
    {17, "VAKCHILD", 0, VakChildWndProc, 0},
    {18, "VAKPOPUP", 17, VakPopupWndProc, 0},
    {19, "SCROLLBAR", 0, ScrollBarWndProc, 0},
    {20, "VAKRADIOBUTTON", 2, VakRadioButtonWndProc, 0},
    {21, "VAKCHECKBOX", 2, VakCheckBoxWndProc, 0},
    {22, "GRAPHIC", 0, BoxWndProc, 0x4000},
    {23, "IMAGE", 0, nullptr, 0},
    {24, "FRAME", 0, FrameWndProc, 0},
    {25, "LE_FRAME_CLASS", 0, nullptr, 0},
    {26, "LE_FRAME", 0, nullptr, 0},
    {27, "LE_WORKAREA", 0, nullptr, 0},
    {28, "LE_MENUBAR", 0, nullptr, 0x800},
    {29, "LE_POPDOWNMENU", 3, nullptr, 0x4880},
    {30, "LE_CMWDGWIN", 0, nullptr, 0},
    {31, "LE_CMWDGFLD", 4, nullptr, 0},
    {32, "LE_CMWDGTTL", 11, nullptr, 0},
    {33, "LE_CMWDGBTN", 9, nullptr, 0},
    {34, "LE_CMWDGTOG_CHK", 21, nullptr, 0},
    {35, "LE_CMWDGTOG_RAD", 20, nullptr, 0},
    {36, "LE_CMWDGLBX", 3, nullptr, 0},
    {37, "LE_CMWDGCMB", 10, nullptr, 0},
    {38, "LE_CMWDGGRP", 24, nullptr, 0},
    {39, "LE_CMWDGSBR", 19, nullptr, 0},
    {40, "LE_CMWDGGRF", 22, nullptr, 0},
    {41, "LE_CMWDGIMG", 23, nullptr, 0},
    {42, "LE_SELECT_FRAME", 0, nullptr, 0},
    {43, "LE_MOVE_FRAME", 0, nullptr, 0},
    {44, "LE_OVERVIEW", 0, nullptr, 0},
    {45, "LE_FRAME_SCROLLBAR", 0, nullptr, 0},
    {46, "TITLEBAR", -1, nullptr, 0x200},
    {47, "DUMMY", -1, nullptr, 0x4000},
};

class ClassTable : public WindowTest {};

}  // namespace

TEST_F(ClassTable, AllFortyEightRows) {
  // The loop visits only the classes listed in kRows, so a class added to the table without a row
  // here would go unnoticed but for this count.
  ASSERT_EQ(std::size(kRows), size_t(CLS_COUNT));
  for (const ClassRow &row : kRows) {
    SCOPED_TRACE(row.name);
    const WNDCLASS &c = WSClass(row.number);
    EXPECT_STREQ(WSClassName(row.number), row.name);
    EXPECT_EQ(c.parentClass, row.parent);
    EXPECT_EQ(c.wndProc, row.proc);
    EXPECT_EQ(c.style, row.style);
  }
}

// HELPBOX shows the whole sum: 0x4a82 of its own, ORed with 0x4883 from DIALOG and 0 from NORMAL,
// gives 0x4a83, and a title adds 0x100 for 0x4b83.
TEST_F(ClassTable, DefaultStylesAreOredOverAllAncestorsAndATitleAddsTheCaption) {
  WND *d = makeDesktop();
  struct Case {
    int cls;
    const char *title;
    uint32_t expected;
  } cases[] = {
      {CLS_POPDOWNMENU, nullptr, 0x4880},
      {CLS_HELPBOX, nullptr, 0x4a83},
      {CLS_MESSAGEBOX, nullptr, 0x4883},
      {CLS_TEXTBOX, "t", 0x100},
      {CLS_HELPBOX, "help", 0x4b83},
  };
  for (const Case &c : cases) {
    // The style argument is 0, so the bits found in the window come from the class chain and the
    // title alone.
    WND *w = make(c.cls, 1, 1, 5, 12, d, 0, c.title);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->style, c.expected) << WSClassName(c.cls);
    if (c.title) {
      EXPECT_STREQ(w->title, c.title);
    }
  }
}

namespace {
// A class procedure is a plain function pointer and can't carry state, so the count lives outside
// it and is set to 0 just before each message under test.
int dialogCalls = 0;
// Goes straight to DefWindowProc, so the message does not climb the class chain any further and is
// counted once.
long countingDialogProc(WND *window, int message, long wparam, long lparam) {
  ++dialogCalls;
  return DefWindowProc(window, message, wparam, lparam);
}
}  // namespace

TEST_F(ClassTable, ChainingIsLookedUpAtRunTime) {
  WND *d = makeDesktop();
  // A MESSAGEBOX has no procedure of its own: a wrapping procedure runs DIALOG's.
  EXPECT_EQ(WSClassProcedure(CLS_MESSAGEBOX), DialogWndProc);
  WND *box = make(CLS_MESSAGEBOX, 2, 2, 6, 30, d, 0);
  ASSERT_NE(box, nullptr);
  // Replaced after the window was made: had creation stored a procedure in the window, the count
  // below would stay 0.
  WSClassTable()[CLS_DIALOG].wndProc = countingDialogProc;
  dialogCalls = 0;
  SendMessage(box, WM_COMMAND, 99, 0);
  EXPECT_EQ(dialogCalls, 1);
  // A class procedure passes on to the procedure its parent class has now.
  WND *list = make(CLS_LISTBOX, 2, 2, 3, 10, d, 0);
  // LISTBOX keeps its own procedure, which hands command 99 up to TEXTBOX. DIALOG's replacement is
  // still in place but is not on the chain 3, 2, 0.
  WSClassTable()[CLS_TEXTBOX].wndProc = countingDialogProc;
  dialogCalls = 0;
  SendMessage(list, WM_COMMAND, 99, 0);
  EXPECT_EQ(dialogCalls, 1);
}

TEST_F(ClassTable, ClassPredicates) {
  WND *d = makeDesktop();
  WND *combo = make(CLS_COMBOBOX, 1, 1, 1, 10, d, 0);
  WND *edit = make(CLS_EDITBOX, 1, 1, 1, 10, d, 0);
  WND *box = make(CLS_BOX, 1, 1, 3, 10, d, 0);
  WND *dialog = make(CLS_DIALOG, 1, 1, 3, 10, d, 0);
  // COMBOBOX reaches TEXTBOX through EDITBOX (10, 4, 2, 0). The relation runs one way: the chain
  // of an EDITBOX never meets 10.
  EXPECT_TRUE(IsClassOrDerived(combo, CLS_TEXTBOX));
  EXPECT_TRUE(IsClassOrDerived(combo, CLS_NORMAL));
  EXPECT_FALSE(IsClassOrDerived(edit, CLS_COMBOBOX));
  EXPECT_TRUE(IsComboBox(combo));
  EXPECT_FALSE(IsComboBox(edit));
  EXPECT_TRUE(HasFrameTitle(dialog));
  EXPECT_FALSE(HasFrameTitle(edit));
  EXPECT_TRUE(IsGraphicClass(box));
  EXPECT_FALSE(IsGraphicClass(edit));
  for (int c : {25, 26, 27, 28, 30, 35, 40, 42, 43}) {
    // A zeroed window with just the class number set is enough, as the predicate is judged on that
    // number.
    WND fake{};
    fake.windowClass = c;
    EXPECT_TRUE(IsLayoutEditorClass(&fake)) << c;
  }
  // Neither the LE_ prefix nor a number range decides: 28 and 30 are accepted, while 29 between
  // them is not.
  for (int c : {24, 29, 41, 44, 45}) {
    WND fake{};
    fake.windowClass = c;
    EXPECT_FALSE(IsLayoutEditorClass(&fake)) << c;
  }
}

TEST_F(ClassTable, IsComboBoxRefusesAClassOutsideTheTable) {
  WND *d = makeDesktop();
  WND *w = make(CLS_TEXTBOX, 1, 1, 1, 10, d, 0);
  // 48 is the first number past the last row, and -1 is the table's own mark for no parent.
  for (int bad : {48, -1, 1000}) {
    // Emptied on each pass, so that the single box expected below belongs to this number.
    boxes.clear();
    w->windowClass = bad;
    EXPECT_FALSE(IsComboBox(w));
    ASSERT_EQ(boxes.size(), 1u) << bad;
    EXPECT_EQ(boxes[0].text, "IsComboBox - unknown class");
    EXPECT_EQ(boxes[0].caption, "Internal Error");
  }
  // The window outlives the loop, so it gets a class number with a row again.
  w->windowClass = CLS_TEXTBOX;
}
