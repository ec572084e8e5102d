// The COMBOBOX class: the list made on creation, typing with the prefix
// search, deletion, opening and closing a drop-down list, the arrow, the
// messages handed to the list, and typing for a bound field.
#include <string>
#include <vector>

#include "window_fixture.h"
#include "windows/window_state.h"

namespace {

class Combo : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    startScreen(40, 20);
    desktop = makeDesktop();
    form = make(CLS_VAKCHILD, 0, 0, 20, 40, desktop, WS_VISIBLE);
    makeLanguage(form, 1);
  }
  // A dialog in the form window with one combo item (id 7) of height 4.
  WND *comboInDialog(uint32_t style = 0) {
    t = DialogTemplate{};
    DialogItem &item = t.items[0];
    item.itemClass = CLS_COMBOBOX;
    item.x = 1, item.y = 1, item.height = 4, item.width = 10;
    item.id = 7;
    dialog = CreateWindow(CLS_DIALOG, nullptr, 2, 2, 12, 30, &t, form, recordingProc, WS_VISIBLE | style);
    WND *combo = t.items[0].window;
    if (combo) combo->fillChar = '.';
    return combo;
  }
  static void add(WND *combo, const char *item) {
    SendMessage(combo, LB_ADDSTRING, 0, reinterpret_cast<long>(item));
  }
  static std::string text(WND *combo) {
    char buffer[64] = "";
    SendMessage(combo, WM_GETTEXT, reinterpret_cast<long>(buffer), sizeof buffer);
    return buffer;
  }
  static std::string rowOf(const WND *w) {
    return ScreenGrid()[size_t(w->top)].substr(size_t(w->left), size_t(w->width));
  }
  DialogTemplate t{};
  WND *desktop = nullptr, *form = nullptr, *dialog = nullptr;
};

TEST_F(Combo, CreationPlacesTheListUnderTheCombo) {
  struct Case {
    int height;
    uint32_t style;
    int listLeft, listHeight, listWidth;
    uint32_t listStyle;
    bool linked;
  } cases[] = {
      {4, 0, 5, 3, 11, WS_SAVEBITS | WS_VSCROLL | WS_UNCLIPPED, false},
      {1, 0, 5, 1, 11, WS_SAVEBITS | WS_VSCROLL | WS_UNCLIPPED, false},
      {4, WS_OWNVSCROLL, 5, 3, 11, WS_SAVEBITS | WS_VSCROLL | WS_UNCLIPPED | WS_BORDER | WS_OWNVSCROLL, false},
      {3, WS_OWNVSCROLL, 5, 2, 11, WS_SAVEBITS | WS_VSCROLL | WS_UNCLIPPED, false},
      {5, WS_COMBOSTYLE | WS_OWNVSCROLL, 4, 4, 12, WS_SAVEBITS | WS_VSCROLL | WS_BORDER | WS_OWNVSCROLL, true},
      {4, WS_COMBOSTYLE, 5, 3, 11, WS_SAVEBITS | WS_VSCROLL, true},
  };
  for (const Case &c : cases) {
    WND *combo = make(CLS_COMBOBOX, 5, 3, c.height, 10, desktop, WS_VISIBLE | WS_BORDER | c.style);
    ASSERT_NE(combo, nullptr);
    WND *list = ComboList(combo);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parent, combo);
    EXPECT_EQ(list->left, c.listLeft) << c.height << " " << c.style;
    EXPECT_EQ(list->top, 4);
    EXPECT_EQ(list->height, c.listHeight) << c.height << " " << c.style;
    EXPECT_EQ(list->width, c.listWidth) << c.height << " " << c.style;
    EXPECT_EQ(list->style & ~uint32_t(WS_VISIBLE), c.listStyle) << c.height << " " << c.style;
    EXPECT_EQ(combo->height, 1);
    EXPECT_EQ(combo->bottom, combo->top);
    EXPECT_EQ(combo->style & (WS_BORDER | WS_VSCROLL | WS_HSCROLL), 0u);
    // A simple combo's list is linked and shows with it; a drop-down one waits.
    EXPECT_EQ(bool(list->inSiblingList), c.linked);
    EXPECT_EQ(IsWindowVisible(list), c.linked);
    EXPECT_EQ(list->formItem->currentState, c.linked ? 1 : 0);
    DestroyWindow(combo);
  }
}

TEST_F(Combo, TypingSearchesTheListAndShowsTheItem) {
  WND *combo = comboInDialog();
  ASSERT_NE(combo, nullptr);
  add(combo, "Apple");
  add(combo, "Banana");
  SendMessage(combo, WM_SETFOCUS, 1, 0);
  WND *list = ComboList(combo);
  SendMessage(combo, WM_KEYDOWN, 'b', 0);
  EXPECT_EQ(list->currentItem, 1);
  EXPECT_EQ(text(combo), "Banana");
  EXPECT_EQ(combo->modified, 1);
  EXPECT_EQ(rowOf(combo).substr(0, 6), "Banana");
  // Nothing found: no current item, the edit part keeps Banana.
  SendMessage(combo, WM_KEYDOWN, 'x', 0);
  EXPECT_EQ(list->currentItem, -1);
  EXPECT_EQ(text(combo), "Banana");
  EXPECT_EQ(rowOf(combo).substr(0, 6), "Banana");
  // The arrow in the last column of a drop-down combo.
  EXPECT_EQ(LegendChar(uint8_t(GetScreenCell(combo->right, combo->top) & 0xff)), 'V');
}

TEST_F(Combo, Deletion) {
  WND *combo = comboInDialog();
  add(combo, "Apple");
  add(combo, "Banana");
  SetDialogItemText(dialog, 7, "Banana");
  combo->selStartColumn = combo->selEndColumn = 0;
  SendMessage(combo, LB_SETCURSEL, 1, 0);
  combo->selStartColumn = combo->selEndColumn = 0;
  WND *list = ComboList(combo);
  // BACKSPACE at column 0 changes nothing.
  combo->caretColumn = 0;
  SendMessage(combo, WM_KEYDOWN, KEY_BACKSPACE, 0);
  EXPECT_EQ(text(combo), "Banana");
  EXPECT_EQ(list->currentItem, 1);
  // DELETE at the caret; without a bound field the list is left without a current item.
  SendMessage(combo, WM_KEYDOWN, KEY_DELETE, 0);
  EXPECT_EQ(text(combo), "anana");
  EXPECT_EQ(list->currentItem, -1);
  combo->caretColumn = 3;
  SendMessage(combo, WM_KEYDOWN, KEY_BACKSPACE, 0);
  EXPECT_EQ(text(combo), "anna");
  EXPECT_EQ(combo->caretColumn, 2);
  // DELETE at the end: nothing.
  combo->caretColumn = 4;
  SendMessage(combo, WM_KEYDOWN, KEY_DELETE, 0);
  EXPECT_EQ(text(combo), "anna");
}

TEST_F(Combo, OpeningAndClosingADropDownList) {
  WND *combo = comboInDialog();
  add(combo, "Apple");
  add(combo, "Banana");
  WND *list = ComboList(combo);
  SendMessage(combo, WM_SETFOCUS, 1, 0);
  WindowSystemState &s = WS();
  long arrow = PackPos(combo->right, combo->top);
  // A click on the arrow opens the list; it is the exclusive hit-test window.
  SendMessage(combo, WM_LBUTTONDOWN, 0, arrow);
  EXPECT_EQ(GetFocus(), list);
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(s.hitTestWindow, list);
  // Releasing on the arrow leaves it open.
  SendMessage(combo, WM_BUTTONUP, 0, arrow);
  EXPECT_TRUE(IsWindowVisible(list));
  // Releasing elsewhere chooses the current item and closes the list.
  SendMessage(list, LB_SETCURSEL, 1, 0);
  SendMessage(combo, WM_BUTTONUP, 0, PackPos(combo->left, combo->top));
  EXPECT_EQ(GetFocus(), combo);
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(s.hitTestWindow, nullptr);
  EXPECT_EQ(list->formItem->currentState, 0);
  // Key 2 and shifted DOWN open it; LEFT, key 8 and shifted UP close it.
  struct Case {
    long openKey, openShift, closeKey, closeShift;
  } cases[] = {{2, 0, KEY_LEFT, 0}, {KEY_DOWN, 1, 8, 0}, {KEY_DOWN, 2, KEY_UP, 1}, {2, 0, KEY_RIGHT, 0}};
  for (const Case &c : cases) {
    SendMessage(combo, WM_KEYDOWN, c.openKey, c.openShift);
    EXPECT_TRUE(IsWindowVisible(list)) << c.openKey;
    EXPECT_EQ(GetFocus(), list);
    SendMessage(list, WM_KEYDOWN, c.closeKey, c.closeShift);
    EXPECT_FALSE(IsWindowVisible(list)) << c.closeKey;
    if (GetFocus() != combo) SendMessage(combo, WM_SETFOCUS, 1, 0);
  }
  // While closed the list refuses to be shown.
  SendMessage(list, WM_SHOWWINDOW, 0, 0);
  EXPECT_FALSE(IsWindowVisible(list));
}

TEST_F(Combo, MessagesForTheList) {
  WND *combo = comboInDialog();
  WND *list = ComboList(combo);
  EXPECT_EQ(SendMessage(combo, LB_ADDSTRING, 0, reinterpret_cast<long>("one")), 0);
  EXPECT_EQ(SendMessage(combo, LB_ADDSTRING, 0, reinterpret_cast<long>("two")), 1);
  EXPECT_EQ(SendMessage(combo, LB_FINDEXACT, 0, reinterpret_cast<long>("TWO")), 1);
  EXPECT_EQ(SendMessage(combo, LB_FINDPREFIX, -1, reinterpret_cast<long>("on")), 0);
  EXPECT_EQ(SendMessage(combo, LB_GETCURSEL, 0, 0), -1);
  // 124: the item becomes current and its text goes into the edit part.
  SendMessage(combo, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessage(combo, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(text(combo), "two");
  // 731 empties the type-ahead text and the list.
  WS().comboTypeAhead = "tw";
  SendMessage(combo, LB_RESET, 0, 0);
  EXPECT_TRUE(WS().comboTypeAhead.empty());
  EXPECT_EQ(list->lineCount, 0);
  // 219: the list one row less, the combo one row.
  SendMessage(combo, WM_SETSIZE, 0, PackPos(12, 5));
  EXPECT_EQ(list->height, 4);
  EXPECT_EQ(list->width, 12);
  EXPECT_EQ(combo->height, 1);
  EXPECT_EQ(combo->width, 12);
  // Destroying the combo takes its list.
  size_t live = WSLiveWindowCount();
  DestroyWindow(combo);
  EXPECT_EQ(WSLiveWindowCount(), live - 2);
}

// A bound field: a list field, and a field with or without the edit option.
struct FieldAnswers {
  bool listField = false;
  bool editOption = false;
};
FieldAnswers answersOfField;
FieldInstance *const comboField = reinterpret_cast<FieldInstance *>(0x5151);
bool isListField(FieldInstance *f) { return f == comboField && answersOfField.listField; }
bool editOption(FieldInstance *f) { return f == comboField && answersOfField.editOption; }

TEST_F(Combo, TypingForABoundField) {
  WSHooks().CTLIsListField = isListField;
  WSHooks().CTLFieldEditOption = editOption;
  WND *combo = comboInDialog();
  t.items[0].field = comboField;
  for (const char *item : {"red", "green", "grey", "blue"}) add(combo, item);
  WND *list = ComboList(combo);
  // A list field (with the edit option): the typed letter alone, searched after the current item.
  answersOfField = {true, true};
  SendMessage(combo, WM_KEYDOWN, 'g', 0);
  EXPECT_EQ(list->currentItem, 1);
  EXPECT_EQ(text(combo), "green");
  SendMessage(combo, WM_KEYDOWN, 'g', 0);
  EXPECT_EQ(list->currentItem, 2);
  EXPECT_EQ(text(combo), "grey");
  // Another field without the edit option: the list stays, the text is what was typed.
  answersOfField = {false, false};
  SetDialogItemText(dialog, 7, "");
  combo->selStartColumn = combo->selEndColumn = 0;
  combo->caretColumn = 0;
  SendMessage(combo, WM_KEYDOWN, 'b', 0);
  EXPECT_EQ(list->currentItem, 2);
  EXPECT_EQ(text(combo), "b");
  // With the edit option the found item becomes current through the list.
  answersOfField = {false, true};
  SendMessage(combo, WM_KEYDOWN, 'l', 0);
  EXPECT_EQ(list->currentItem, 3);
  // Deletion of a bound field without the edit option makes the first item current.
  answersOfField = {false, false};
  combo->selStartColumn = combo->selEndColumn = 0;
  combo->caretColumn = 1;
  SendMessage(combo, WM_KEYDOWN, KEY_BACKSPACE, 0);
  EXPECT_EQ(list->currentItem, 0);
}

}  // namespace
