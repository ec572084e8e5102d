// Form items: the item table of a form window, the ten constructors, the
// refusals and a failed creation, FormItemProc (focus routing, colours from
// the field, the scroll-bar bits, set-text, the colour query and the fill
// character), OffsetItemWindows and IsListBoxScrollHit.
#include <cstring>
#include <string>
#include <vector>

#include "window_fixture.h"
#include "windows/controls/window_formitems.h"
#include "windows/window_state.h"

namespace {

// Stands in for a field: the tests pass its address as a FieldInstance pointer, and the colour
// hook in SetUp casts it back. Nothing may read that pointer as a real FieldInstance, as only two
// ints lie behind it.
struct FakeField {
  int foreground = 0, background = 0;
};

// Gives each test a bordered form that is language window 1 and the current one, with an empty
// item table. The constructors look for the language window in the parent chain, so SetUp marks
// the form before a test creates a control.
class FormItems : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    form = make(CLS_VAKCHILD, 5, 2, 15, 50, desktop, WS_VISIBLE | WS_BORDER, "Form");
    makeLanguage(form, 1);
    fake.current = 1;
    table = CreateFormItemTable(form, kCount);
    ASSERT_NE(table, nullptr);
    // A nonzero which selects the foreground and 0 the background, the same meaning wparam has in
    // the FI_COLOURQUERY messages below.
    WSHooks().CTLFieldColour = [](FieldInstance *f, WND *, int which) {
      auto *field = reinterpret_cast<FakeField *>(f);
      return which ? field->foreground : field->background;
    };
  }
  void TearDown() override {
    std::vector<WND *> children;
    // The children are collected before the first one is destroyed, so the walk doesn't depend on
    // a list that changes under it. A collected window may be gone by its turn, hence the WSIsLive
    // check.
    WSChildren(form, children);  // the hidden ones too
    for (WND *c : children) {
      if (WSIsLive(c)) DestroyWindow(c);
    }
    // The table goes last because each control's formItem points into it and destroying a control
    // clears its slot. A test that has already freed the table does no harm: the call then returns
    // 0.
    FreeFormItemTable(form);
    DesktopTest::TearDown();
  }
  FieldInstance *asField(FakeField &f) { return reinterpret_cast<FieldInstance *>(&f); }

  // Valid indexes are 0 to 11. The table holds a thirteenth slot, index 12, which stays at class 0
  // as the end mark.
  static constexpr int kCount = 12;
  WND *form = nullptr;
  DialogTemplate *table = nullptr;
  FakeField field;
};

using Constructor = WND *(*)(WND *, int, const char *, int, int, int, int, uint32_t, FieldInstance *);

// Checks the fresh table, then how a walk ends, then freeing it twice.
TEST_F(FormItems, TheTableHasCountPlusOneSlotsOfClassZeroAndTheFormsHeader) {
  EXPECT_EQ(form->createData, table);
  EXPECT_EQ(FormItemTable(form), table);
  EXPECT_EQ(table->header.name, nullptr);
  EXPECT_STREQ(table->header.title, "Form");
  // The header stores height before width, the order make takes them in. The item constructors
  // take width before height.
  EXPECT_EQ(std::vector<int>({table->header.x, table->header.y, table->header.height, table->header.width}),
            std::vector<int>({5, 2, 15, 50}));
  for (int i = 0; i <= kCount; ++i) EXPECT_EQ(table->items[i].itemClass, 0) << i;
  // A walk stops at the slot after the last control, never written.
  CreateFormButton(form, 0, nullptr, 1, 1, 8, 1, WS_VISIBLE, nullptr);
  CreateFormButton(form, 1, nullptr, 1, 3, 8, 1, WS_VISIBLE, nullptr);
  // Slot 2 is left empty on purpose. The search meets its class 0 and stops, so id 101 in slot 1
  // is found while id 103 in slot 3 is not, although that control exists.
  CreateFormButton(form, 3, nullptr, 1, 5, 8, 1, WS_VISIBLE, nullptr);
  EXPECT_NE(FindDialogItem(table, 101, CLS_BUTTON), nullptr);
  EXPECT_EQ(FindDialogItem(table, 103, CLS_BUTTON), nullptr);
  // The controls must go before the table, since their formItem pointers lead into it.
  for (WND *c : childList(form)) DestroyWindow(c);
  EXPECT_EQ(FreeFormItemTable(form), 1);
  EXPECT_EQ(form->createData, nullptr);
  EXPECT_EQ(FreeFormItemTable(form), 0);
  EXPECT_EQ(FormItemTable(form), nullptr);
}

// Runs each constructor with the same arguments in its own slot and compares window and slot with
// the expected row.
TEST_F(FormItems, TheTenConstructors) {
  // Where the label ends up: SET puts it in the window's own text, COPIED in the slot's dataText,
  // and IGNORED leaves dataText null.
  enum Text { SET, COPIED, IGNORED };
  struct Case {
    const char *name;
    Constructor make;
    int cls;
    uint32_t added;
    Text text;
    int state;  // initial and current state
  } cases[] = {
      {"text", CreateFormText, CLS_TEXT, 0, SET, 0},
      {"edit", CreateFormEditBox, CLS_EDITBOX, 0, COPIED, 0},
      {"check", CreateFormCheckBox, CLS_VAKCHECKBOX, 0, COPIED, 1},
      {"radio", CreateFormRadioButton, CLS_VAKRADIOBUTTON, 0, COPIED, 1},
      {"button", CreateFormButton, CLS_BUTTON, 0, IGNORED, 1},
      {"frame", CreateFormFrame, CLS_FRAME, 0, COPIED, 0},
      {"list", CreateFormListBox, CLS_LISTBOX, WS_VSCROLL, COPIED, 0},
      {"combo", CreateFormComboBox, CLS_COMBOBOX, 0, COPIED, 0},
      {"graphic", CreateFormGraphic, CLS_GRAPHIC, 0, IGNORED, 0},
      {"scroll", CreateFormScrollBar, CLS_SCROLLBAR, 0, IGNORED, 0},
  };
  // Serves as slot number and as y position, so each control gets a row of its own.
  int index = 0;
  for (const Case &c : cases) {
    // Hidden: a paint would bring the list's scroll bit in step with its lines.
    WND *w = c.make(form, index, "&Label", 1, index, 12, 1, 0, asField(field));
    ASSERT_NE(w, nullptr) << c.name;
    DialogItem &item = table->items[index];
    EXPECT_EQ(w->windowClass, c.cls) << c.name;
    EXPECT_EQ(item.itemClass, c.cls) << c.name;
    EXPECT_EQ(w->style & c.added, c.added) << c.name;
    EXPECT_EQ(w->wndProc, FormItemProc) << c.name;
    EXPECT_EQ(w->formItem, &item) << c.name;
    EXPECT_EQ(item.window, w) << c.name;
    EXPECT_EQ(item.field, asField(field)) << c.name;
    // Ids are the slot number plus 100, which is why the searches above ask for 101 and 103.
    EXPECT_EQ(item.id, index + 100) << c.name;
    EXPECT_EQ(std::vector<int>({item.x, item.y, item.height, item.width}), std::vector<int>({1, index, 1, 12}))
        << c.name;
    // Placed in the form's client area.
    EXPECT_EQ(w->left, form->left + 1 + 1) << c.name;
    // The 1 is the form's top border: the control in slot 3 has y 3 and so lies 4 rows below the
    // form's top.
    EXPECT_EQ(w->top, form->top + 1 + index) << c.name;
    if (c.text == COPIED) {
      ASSERT_NE(item.dataText, nullptr) << c.name;
      EXPECT_STREQ(item.dataText, "&Label") << c.name;
    } else {
      EXPECT_EQ(item.dataText, nullptr) << c.name;
    }
    if (c.text == SET) {
      ASSERT_NE(w->text, nullptr);
      // Compares only the six characters of the label, so anything the control stores after them
      // doesn't matter.
      EXPECT_EQ(std::string(w->text).substr(0, 6), "&Label");
    }
    EXPECT_EQ(item.initialState, c.state) << c.name;
    EXPECT_EQ(item.currentState, c.state) << c.name;
    ++index;
  }
  // The edit box's state record, multi-line from height 2.
  WND *single = table->items[1].window;
  EXPECT_NE(single->long0, 0);
  EXPECT_EQ(single->style & WS_MULTILINE, 0u);
  WND *multi = CreateFormEditBox(form, 10, "", 20, 1, 12, 3, WS_VISIBLE, nullptr);
  ASSERT_NE(multi, nullptr);
  EXPECT_NE(multi->style & WS_MULTILINE, 0u);
  // The scroll bar's direction comes from style bit 0x10 whatever its size.
  EXPECT_EQ(table->items[9].window->sbVertical, 0);
  WND *vertical = CreateFormScrollBar(form, 11, nullptr, 40, 1, 12, 1, WS_VISIBLE | WS_VSCROLL, nullptr);
  ASSERT_NE(vertical, nullptr);
  EXPECT_EQ(vertical->sbVertical, 1);
}

// Each refusal must leave the slot at class 0, because a walk takes a nonzero class for a control
// in use.
TEST_F(FormItems, RefusedAndFailedItems) {
  // An index outside the table: nothing written.
  for (int index : {-1, kCount}) {
    // Index 12 exists in memory but is the end mark. A control written there would leave a walk
    // nothing to stop at.
    EXPECT_EQ(CreateFormButton(form, index, nullptr, 1, 1, 8, 1, WS_VISIBLE, nullptr), nullptr) << index;
  }
  EXPECT_EQ(table->items[kCount].itemClass, 0);
  EXPECT_EQ(table->items[kCount].id, 0);
  // A parent chain without a user language window.
  WND *plain = make(CLS_NORMAL, 60, 2, 5, 10, desktop);
  EXPECT_EQ(CreateFormButton(plain, 0, nullptr, 1, 1, 8, 1, WS_VISIBLE, nullptr), nullptr);
  EXPECT_EQ(table->items[0].id, 0);
  // A failed creation leaves class 0 and no window.
  WS().outOfMemory = true;
  // The field and text are passed so that the checks below can show that neither stays behind in
  // the slot.
  EXPECT_EQ(CreateFormEditBox(form, 0, "x", 1, 1, 8, 1, WS_VISIBLE, asField(field)), nullptr);
  WS().outOfMemory = false;
  EXPECT_EQ(table->items[0].itemClass, 0);
  EXPECT_EQ(table->items[0].window, nullptr);
  EXPECT_EQ(table->items[0].field, nullptr);
  EXPECT_EQ(table->items[0].dataText, nullptr);
  // A control inside a frame of the form goes into the form's table.
  WND *frame = CreateFormFrame(form, 1, "Box", 1, 1, 30, 6, WS_VISIBLE, nullptr);
  ASSERT_NE(frame, nullptr);
  // The parent is the frame, but index 2 still counts in the form's table, so it must not clash
  // with the frame's own slot 1.
  WND *inner = CreateFormCheckBox(frame, 2, "In", 1, 1, 10, 1, WS_VISIBLE, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(table->items[2].window, inner);
  // Destroying a control frees its data text.
  DestroyWindow(inner);
  EXPECT_EQ(table->items[2].dataText, nullptr);
  EXPECT_EQ(table->items[2].window, nullptr);
}

TEST_F(FormItems, AFocusRequestOnAnotherLanguageWindowsControlGoesToItsFormWindow) {
  WND *other = make(CLS_VAKCHILD, 5, 18, 5, 50, desktop, WS_VISIBLE | WS_BORDER);
  makeLanguage(other, 2);
  ASSERT_NE(CreateFormItemTable(other, 1), nullptr);
  WND *there = CreateFormButton(other, 0, nullptr, 1, 1, 8, 1, WS_VISIBLE, nullptr);
  WND *here = CreateFormButton(form, 0, nullptr, 1, 1, 8, 1, WS_VISIBLE, nullptr);
  ASSERT_NE(there, nullptr);
  ASSERT_NE(here, nullptr);
  // Drops the messages recorded during creation, so the count below covers the focus request
  // alone.
  clearRecords();
  answers[{other, WM_SETFOCUS}] = 0;
  EXPECT_EQ(SendMessage(there, WM_SETFOCUS, 1, 0), 0);
  EXPECT_EQ(countOf(other, WM_SETFOCUS), 1);
  EXPECT_NE(GetFocus(), there);
  EXPECT_EQ(SendMessage(here, WM_SETFOCUS, 1, 0), 1);
  EXPECT_EQ(GetFocus(), here);
  // TearDown cleans up only the form's children and table, so the second window's control and
  // table are released here, control first.
  DestroyWindow(there);
  FreeFormItemTable(other);
}

TEST_F(FormItems, ColoursComeFromTheField) {
  WND *edit = CreateFormEditBox(form, 0, "", 1, 1, 12, 1, WS_VISIBLE, asField(field));
  ASSERT_NE(edit, nullptr);
  struct Case {
    int foreground, background;
    bool disabled;
    int8_t text, back;
  } cases[] = {
      {5, 12, false, 4, 3},    // (c - 1) mod 16, (c - 1) mod 8
      {17, 9, false, 0, 0},
      {0, 0, false, -1, -1},   // no colour
  };
  // Field colours count from 1 and 0 means none, stored as -1. Foreground 5 gives 4 and 17 gives
  // 16 mod 16 = 0; background 12 gives 11 mod 8 = 3 and 9 gives 8 mod 8 = 0.
  for (const Case &c : cases) {
    field.foreground = c.foreground;
    field.background = c.background;
    // Painting fetches the colours again, so a changed field shows without recreating the control.
    SendMessage(edit, WM_PAINT, 0, 0);
    EXPECT_EQ(edit->colours[COLOUR_TEXT_FG], c.text) << c.foreground;
    EXPECT_EQ(edit->colours[COLOUR_TEXT_BG], c.back) << c.background;
    EXPECT_EQ(edit->colours[COLOUR_FRAME_BG], c.back);
    EXPECT_EQ(edit->colours[COLOUR_EXTRA_BG], c.back);
  }
  // A disabled control takes system colour slot 29 as text and frame pen.
  field.foreground = 5;
  SetWindowStyleBits(edit, WS_DISABLED);
  SendMessage(edit, WM_NCPAINT, 0, 0);
  EXPECT_EQ(edit->colours[COLOUR_TEXT_FG], GetSysColor(29));
  EXPECT_EQ(edit->colours[COLOUR_FRAME_FG], GetSysColor(29));
  // The colour query answers the field's colour number as a byte.
  field.background = 300;
  // The query returns the field's own number, not the converted one: 300 is cut to 44, and
  // foreground 5 stays 5 where painting would store 4.
  EXPECT_EQ(SendMessage(edit, FI_COLOURQUERY, 0, 0), 300 & 0xff);
  EXPECT_EQ(SendMessage(edit, FI_COLOURQUERY, 1, 0), 5);
  WND *bare = CreateFormButton(form, 1, nullptr, 20, 1, 8, 1, WS_VISIBLE, nullptr);
  // A control without a field answers 0, the number for no colour.
  EXPECT_EQ(SendMessage(bare, FI_COLOURQUERY, 1, 0), 0);
  // The fill character.
  SendMessage(edit, FI_FILLCHAR, 0x15f, 0);
  EXPECT_EQ(edit->fillChar, 0x5f);
}

TEST_F(FormItems, TheScrollBarBitsFollowTheText) {
  // The border takes one cell on each side, so 12 by 4 leaves 10 columns and 2 rows for the lines.
  // The vertical bit the constructor adds is already gone here, as the visible list has no lines.
  WND *list = CreateFormListBox(form, 0, nullptr, 1, 1, 12, 4, WS_VISIBLE | WS_BORDER, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->style & (WS_VSCROLL | WS_HSCROLL), 0u);  // no lines yet
  for (const char *line : {"one", "two", "three"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<long>(line));
  SendMessage(list, WM_PAINT, 0, 0);
  EXPECT_NE(list->style & WS_VSCROLL, 0u);  // 3 lines in 2 client rows
  EXPECT_EQ(list->style & WS_HSCROLL, 0u);
  SendMessage(list, LB_RESET, 0, 0);
  // At 14 characters the line exceeds the 10 client columns, while a single line fits the 2 rows,
  // so the two bits swap.
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<long>("wider than ten"));
  SendMessage(list, WM_PAINT, 0, 0);
  EXPECT_EQ(list->style & WS_VSCROLL, 0u);
  EXPECT_NE(list->style & WS_HSCROLL, 0u);
}

long reformats = 0;
// Counts the reformat commands and passes each message on, so the edit box still behaves as usual.
// The counter is global and must be reset before use.
long countingEditProc(WND *w, int message, long wparam, long lparam) {
  if (message == WM_COMMAND && wparam == TC_REFORMAT) ++reformats;
  return EditBoxWndProc(w, message, wparam, lparam);
}

TEST_F(FormItems, SetText) {
  // Check box, radio button, button and frame keep the text as their data text.
  Constructor labelled[] = {CreateFormCheckBox, CreateFormRadioButton, CreateFormButton, CreateFormFrame};
  int index = 0;
  for (Constructor c : labelled) {
    WND *w = c(form, index, "Old", 1, 1 + index, 12, 1, WS_VISIBLE, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendMessage(w, WM_SETTEXT, reinterpret_cast<long>("New"), 0), 1);
    EXPECT_STREQ(table->items[index].dataText, "New");
    // A null text removes the label: the slot's dataText becomes null, not an empty string.
    SendMessage(w, WM_SETTEXT, 0, 0);
    EXPECT_EQ(table->items[index].dataText, nullptr);
    ++index;
  }
  // An edit box of two or more client rows re-lays its text out (59).
  WSClassTable()[CLS_EDITBOX].wndProc = countingEditProc;
  reformats = 0;
  // Neither box has a border, so the heights 1 and 2 are also the client rows, one on each side of
  // the threshold.
  WND *one = CreateFormEditBox(form, 4, "", 1, 6, 12, 1, WS_VISIBLE, nullptr);
  WND *two = CreateFormEditBox(form, 5, "", 20, 6, 12, 2, WS_VISIBLE, nullptr);
  SendMessage(one, WM_SETTEXT, reinterpret_cast<long>("x"), 0);
  EXPECT_EQ(reformats, 0);
  SendMessage(two, WM_SETTEXT, reinterpret_cast<long>("x"), 0);
  EXPECT_EQ(reformats, 1);
}

TEST_F(FormItems, OffsetAndTheListsScrollColumn) {
  WND *list = CreateFormListBox(form, 0, nullptr, 1, 1, 12, 5, WS_VISIBLE, nullptr);
  WND *button = CreateFormButton(form, 1, nullptr, 20, 1, 8, 1, WS_VISIBLE, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(button, nullptr);
  // Only the column at the list's right edge counts, only for a list box, and only while its
  // language window is the current one.
  EXPECT_EQ(IsListBoxScrollHit(list, list->right), 1);
  EXPECT_EQ(IsListBoxScrollHit(list, list->right - 1), 0);
  EXPECT_EQ(IsListBoxScrollHit(button, button->right), 0);
  fake.current = 2;  // another language window is the current one
  EXPECT_EQ(IsListBoxScrollHit(list, list->right), 0);
  fake.current = 1;
  const int listLeft = list->left, listTop = list->top, buttonLeft = button->left;
  // The row offset comes first, then the column offset: 2 down and 3 to the right, the reverse of
  // the x, y order in the constructors.
  OffsetItemWindows(form, 2, 3);
  EXPECT_EQ(list->left, listLeft + 3);
  EXPECT_EQ(list->top, listTop + 2);
  EXPECT_EQ(button->left, buttonLeft + 3);
}

}  // namespace
