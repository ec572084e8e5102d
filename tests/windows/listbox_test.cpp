// The LISTBOX class: the current item and its notifications, type-ahead,
// single and multiple selection with marks, Add Mode, the step keys,
// separators, clicks, the item texts in and out and the highlight.
#include <cstring>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

class ListBox : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    startScreen(24, 10);
    desktop = makeDesktop();
    parent = make(CLS_NORMAL, 0, 0, 10, 24, desktop, WS_VISIBLE);
  }
  WND *list(int height, uint32_t style = 0, int x = 0, int y = 0) {
    WND *l = make(CLS_LISTBOX, x, y, height, 8, parent, WS_VISIBLE | style);
    l->fillChar = '.';
    return l;
  }
  static long add(WND *w, const char *item) { return SendMessage(w, TM_ADDLINE, reinterpret_cast<long>(item), 0); }
  static void addItems(WND *w, int n, bool marks = false) {
    for (int i = 0; i < n; ++i) add(w, ((marks ? " item" : "item") + std::to_string(i)).c_str());
  }
  static long key(WND *w, long k, long shift = 0) { return SendMessage(w, WM_KEYDOWN, k, shift); }
  // The items whose mark byte is 4.
  static std::vector<int> marked(const WND *w) {
    std::vector<int> out;
    for (int i = 0; i < w->lineCount; ++i) {
      if (w->text[w->lineOffsets[i]] == kListMarked) out.push_back(i);
    }
    return out;
  }
  // The wparams of what the parent was sent with a message number.
  std::vector<long> toParent(int message) const {
    std::vector<long> out;
    for (const RecordedMessage &m : messagesOf(parent, message)) out.push_back(m.wparam);
    return out;
  }
  static std::string itemText(WND *w, int item) {
    char buffer[kListTextRoom];
    std::memset(buffer, '#', sizeof buffer);
    SendMessage(w, LB_GETTEXT, reinterpret_cast<long>(buffer), item);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
  }
  // The background colour digit of the cells of a list row.
  std::string rowBackground(const WND *w, int row) const {
    return ColourGrid(true)[size_t(w->top + row)].substr(size_t(w->left), size_t(w->width));
  }
  static char digit(int colour) { return "0123456789abcdef"[colour & 0xf]; }
  WND *desktop = nullptr;
  WND *parent = nullptr;
};

TEST_F(ListBox, TheFirstAppendedItemBecomesCurrentWithoutANotification) {
  WND *w = list(4);
  EXPECT_EQ(SendMessage(w, LB_GETCURSEL, 0, 0), -1);
  add(w, "one");
  add(w, "two");
  add(w, "three");
  EXPECT_EQ(w->currentItem, 0);
  EXPECT_EQ(SendMessage(w, LB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(toParent(LB_SELECT).empty());
  // The current item is drawn in the highlight colours.
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 8), "one.....");
  EXPECT_EQ(rowBackground(w, 0), std::string(8, digit(w->colours[COLOUR_HIGHLIGHT_BG])));
  EXPECT_EQ(rowBackground(w, 1), std::string(8, digit(w->colours[COLOUR_TEXT_BG])));
  ASSERT_NE(w->colours[COLOUR_HIGHLIGHT_BG], w->colours[COLOUR_TEXT_BG]);
}

TEST_F(ListBox, SelectNotifiesTheParentAndSetCurSelDoesNot) {
  WND *w = list(4);
  addItems(w, 3);
  clearRecords();
  EXPECT_EQ(SendMessage(w, LB_SELECT, 2, 0), 1);
  EXPECT_EQ(w->currentItem, 2);
  EXPECT_EQ(toParent(LB_SELECT), (std::vector<long>{2}));
  EXPECT_EQ(rowBackground(w, 2)[0], digit(w->colours[COLOUR_HIGHLIGHT_BG]));
  EXPECT_EQ(rowBackground(w, 0)[0], digit(w->colours[COLOUR_TEXT_BG]));
  clearRecords();
  SendMessage(w, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(w->currentItem, 1);
  EXPECT_TRUE(toParent(LB_SELECT).empty());
  SendMessage(w, LB_SETCURSEL, -1, 0);
  EXPECT_EQ(w->currentItem, -1);
  // Choosing passes wparam and lparam through.
  SendMessage(w, LB_CHOOSE, 1, 77);
  auto chosen = messagesOf(parent, LB_CHOOSE);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].wparam, 1);
  EXPECT_EQ(chosen[0].lparam, 77);
}

TEST_F(ListBox, ACurrentItemOutOfViewIsScrolledIn) {
  WND *w = list(3);
  addItems(w, 8);
  SendMessage(w, LB_SETCURSEL, 4, 0);
  EXPECT_EQ(w->firstLine, 4);
  SendMessage(w, LB_SETCURSEL, 7, 0);
  EXPECT_EQ(w->firstLine, 5);
  EXPECT_EQ(ScreenGrid()[2].substr(0, 8), "item7...");
}

TEST_F(ListBox, TypeAheadSearchesAfterTheCurrentItemThenFromTheStart) {
  WND *w = list(4);
  add(w, "alpha");
  add(w, "[beta]");
  add(w, "gamma");
  SendMessage(w, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(key(w, 'b'), 1);
  EXPECT_EQ(w->currentItem, 1);
  // Keys are not converted: an upper-case key matches no letter.
  EXPECT_EQ(key(w, 'G'), 0);
  EXPECT_EQ(w->currentItem, 1);
  EXPECT_EQ(key(w, 'g'), 1);
  EXPECT_EQ(w->currentItem, 2);
  EXPECT_EQ(key(w, 'z'), 0);
}

TEST_F(ListBox, FindExactAndFindPrefix) {
  WND *w = list(4);
  add(w, "beta");
  add(w, "alpha");
  add(w, "alpine");
  EXPECT_EQ(SendMessage(w, LB_FINDEXACT, 0, reinterpret_cast<long>("ALPHA")), 1);
  EXPECT_EQ(SendMessage(w, LB_FINDEXACT, 0, reinterpret_cast<long>("alp")), -1);
  struct Case {
    long start;
    const char *text;
    long found;
  } cases[] = {
      {-1, "al", 1}, {-1, "AL", -1}, {1, "al", 2}, {2, "al", -1}, {3, "be", 0}, {-1, "", 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SendMessage(w, LB_FINDPREFIX, c.start, reinterpret_cast<long>(c.text)), c.found)
        << c.start << " " << c.text;
  }
}

TEST_F(ListBox, ReturnChoosesTheCurrentItem) {
  WND *w = list(4);
  clearRecords();
  EXPECT_EQ(key(w, KEY_ACCEPT), 1);
  EXPECT_TRUE(messagesOf(parent).empty());
  addItems(w, 2);
  SendMessage(w, LB_SETCURSEL, 1, 0);
  clearRecords();
  key(w, KEY_ACCEPT);
  EXPECT_EQ(toParent(LB_SELECT), (std::vector<long>{1}));
  EXPECT_EQ(toParent(LB_CHOOSE), (std::vector<long>{1}));
  // TAB, ESCAPE and back tab are passed on.
  for (long k : {long(KEY_TAB), long(KEY_CANCEL), long(KEY_BACKTAB)}) EXPECT_EQ(key(w, k), 0);
}

TEST_F(ListBox, ClickThenShiftedStepsMarkARange) {
  WND *w = list(8, WS_MULTILINE);
  addItems(w, 7, true);
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(1, 2));
  EXPECT_EQ(w->currentItem, 2);
  EXPECT_EQ(marked(w), (std::vector<int>{2}));
  key(w, KEY_DOWN, 1);
  key(w, KEY_DOWN, 1);
  EXPECT_EQ(marked(w), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(w->markedCount, 3);
  key(w, KEY_DOWN);
  EXPECT_EQ(marked(w), (std::vector<int>{5}));
  EXPECT_EQ(w->markedCount, 1);
  // The mark byte shows in the first column.
  EXPECT_EQ(uint8_t(GetScreenCell(0, 5) & 0xff), uint8_t(kListMarked));
  EXPECT_EQ(uint8_t(GetScreenCell(0, 4) & 0xff), ' ');
  // Clicking the current item leaves it the only marked one.
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(1, 5));
  EXPECT_EQ(marked(w), (std::vector<int>{5}));
}

TEST_F(ListBox, AnItemBeginningWithTheMarkCountsAsMarked) {
  WND *w = list(4, WS_MULTILINE);
  add(w, "\x04one");
  add(w, " two");
  add(w, "\x04three");
  EXPECT_EQ(w->markedCount, 2);
  EXPECT_EQ(marked(w), (std::vector<int>{0, 2}));
  // A step without shift unmarks all first, also when it stays on the current item.
  key(w, KEY_HOME);
  EXPECT_TRUE(marked(w).empty());
  EXPECT_EQ(w->markedCount, 0);
  // With shift the marks stay.
  SendMessage(w, LB_SELECT, 2, 1);
  EXPECT_EQ(marked(w), (std::vector<int>{0, 1, 2}));
  key(w, KEY_HOME, 1);
  EXPECT_EQ(marked(w), (std::vector<int>{0}));
}

TEST_F(ListBox, SpaceMarksAndSetsTheAnchor) {
  WND *w = list(8, WS_MULTILINE);
  addItems(w, 6, true);
  SendMessage(w, LB_SELECT, 1, 0);
  EXPECT_EQ(marked(w), (std::vector<int>{1}));
  EXPECT_EQ(key(w, KEY_SPACE), 0);
  EXPECT_EQ(w->anchorItem, 1);
  // Add Mode: space toggles the current item's mark.
  clearRecords();
  key(w, KEY_ADDMODE);
  EXPECT_EQ(w->addMode, 1);
  auto notes = messagesOf(parent, WM_NOTIFYPARENT);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char *>(notes[0].wparam), "Add Mode");
  SendMessage(w, LB_SELECT, 3, 0);
  EXPECT_EQ(marked(w), (std::vector<int>{1}));
  key(w, KEY_SPACE);
  EXPECT_EQ(marked(w), (std::vector<int>{1, 3}));
  EXPECT_EQ(w->anchorItem, 3);
  SendMessage(w, LB_SELECT, 5, 0);
  key(w, KEY_SPACE, 1);
  // With shift: the range from the anchor.
  EXPECT_EQ(marked(w), (std::vector<int>{1, 3, 4, 5}));
  key(w, KEY_SPACE);
  EXPECT_EQ(marked(w), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(w->anchorItem, -1);
  // Add Mode ends with 141 and 0; a destroy in Add Mode does the same.
  clearRecords();
  key(w, KEY_ADDMODE);
  EXPECT_EQ(toParent(WM_NOTIFYPARENT), (std::vector<long>{0}));
  key(w, KEY_ADDMODE);
  clearRecords();
  DestroyWindow(w);
  EXPECT_EQ(toParent(WM_NOTIFYPARENT), (std::vector<long>{0}));
  // A single-selection list has no Add Mode.
  WND *single = list(4);
  addItems(single, 2);
  clearRecords();
  key(single, KEY_ADDMODE);
  EXPECT_EQ(single->addMode, 0);
  EXPECT_TRUE(toParent(WM_NOTIFYPARENT).empty());
}

TEST_F(ListBox, StepKeys) {
  WND *w = list(3);
  addItems(w, 8);
  struct Case {
    int first, current;
    long key;
    int wantFirst, wantCurrent;
  } cases[] = {
      {2, 3, KEY_HOME, 0, 0},    {2, 3, KEY_END, 5, 7},      {0, 0, KEY_PAGEDOWN, 3, 5},
      {5, 6, KEY_PAGEUP, 2, 2},  {0, 1, KEY_DOWN, 0, 2},     {0, 2, KEY_DOWN, 1, 3},
      {0, 0, KEY_UP, 0, 0},      {3, 3, KEY_UP, 2, 2},       {5, 7, KEY_DOWN, 5, 7},
  };
  for (const Case &c : cases) {
    w->firstLine = c.first;
    w->currentItem = c.current;
    clearRecords();
    EXPECT_EQ(key(w, c.key), 1) << c.key;
    EXPECT_EQ(w->firstLine, c.wantFirst) << c.key << " from " << c.current;
    EXPECT_EQ(w->currentItem, c.wantCurrent) << c.key << " from " << c.current;
  }
}

TEST_F(ListBox, SeparatorsAreSkippedWhenAllItemsShow) {
  WND *w = list(5);
  add(w, "\x03---");
  add(w, "open");
  add(w, "\x03---");
  add(w, "save");
  SendMessage(w, LB_SETCURSEL, 1, 0);
  key(w, KEY_DOWN);
  EXPECT_EQ(w->currentItem, 3);
  key(w, KEY_UP);
  EXPECT_EQ(w->currentItem, 1);
  // UP wraps from the first item to the last.
  key(w, KEY_UP);
  EXPECT_EQ(w->currentItem, 3);
  // A list that does not show all its items steps onto separators.
  WND *longer = list(2, 0, 10);
  add(longer, "a");
  add(longer, "\x03-");
  add(longer, "b");
  SendMessage(longer, LB_SETCURSEL, 0, 0);
  key(longer, KEY_DOWN);
  EXPECT_EQ(longer->currentItem, 1);
}

TEST_F(ListBox, Clicks) {
  // A bordered list takes its client area: the item is firstLine + row - 1.
  WND *bordered = list(5, WS_BORDER, 0, 0);
  addItems(bordered, 2);
  SendMessage(bordered, WM_LBUTTONDOWN, 0, PackPos(2, 2));
  EXPECT_EQ(bordered->currentItem, 1);
  SendMessage(bordered, LB_SETCURSEL, 0, 0);
  // A click below the items takes the last; on the border nothing.
  SendMessage(bordered, WM_LBUTTONDOWN, 0, PackPos(2, 3));
  EXPECT_EQ(bordered->currentItem, 1);
  SendMessage(bordered, LB_SETCURSEL, 0, 0);
  SendMessage(bordered, WM_LBUTTONDOWN, 0, PackPos(0, 2));
  EXPECT_EQ(bordered->currentItem, 0);
  // An unbordered list with a vertical bar leaves its last column to TEXTBOX.
  WND *plain = list(3, WS_VSCROLL, 10, 0);
  addItems(plain, 6);
  clearRecords();
  SendMessage(plain, WM_LBUTTONDOWN, 0, PackPos(10 + 7, 2));
  EXPECT_EQ(plain->firstLine, 1);
  EXPECT_EQ(plain->currentItem, 0);
  SendMessage(plain, WM_LBUTTONDOWN, 0, PackPos(11, 1));
  EXPECT_EQ(plain->currentItem, 2);
  EXPECT_EQ(toParent(LB_SELECT), (std::vector<long>{2}));
  // Every subclass counts its rows from one lower, bordered or not.
  WND *sub = make(CLS_LE_CMWDGLBX, 0, 6, 3, 8, parent, WS_VISIBLE);
  addItems(sub, 3);
  SendMessage(sub, WM_LBUTTONDOWN, 0, PackPos(1, 8));
  EXPECT_EQ(sub->currentItem, 1);
  // Without items a click is consumed.
  WND *empty = list(3, 0, 10, 6);
  EXPECT_EQ(SendMessage(empty, WM_LBUTTONDOWN, 0, PackPos(11, 6)), 1);
  EXPECT_EQ(empty->currentItem, -1);
}

TEST_F(ListBox, TheMiddleButtonChoosesTheCurrentItem) {
  WND *w = list(3);
  addItems(w, 3);
  SendMessage(w, LB_SETCURSEL, 2, 0);
  clearRecords();
  SendMessage(w, WM_MBUTTONDOWN, 0, PackPos(1, 1));
  EXPECT_EQ(toParent(LB_CHOOSE), (std::vector<long>{2}));
}

TEST_F(ListBox, ItemTextsInAndOut) {
  WND *w = list(3);
  EXPECT_EQ(itemText(w, 0), "");
  EXPECT_EQ(SendMessage(w, LB_ADDSTRING, 0, reinterpret_cast<long>("first")), 0);
  EXPECT_EQ(SendMessage(w, LB_ADDSTRING, 0, reinterpret_cast<long>("second")), 1);
  // LB_ADDSTRING does no current-item bookkeeping.
  EXPECT_EQ(w->currentItem, -1);
  EXPECT_EQ(SendMessage(w, LB_ADDSTRING, 0, reinterpret_cast<long>(std::string(65521, 'x').c_str())), -1);
  EXPECT_EQ(itemText(w, 1), "second");
  EXPECT_EQ(itemText(w, 5), "");
  // Index -1 copies nothing.
  char untouched[4] = "abc";
  SendMessage(w, LB_GETTEXT, reinterpret_cast<long>(untouched), -1);
  EXPECT_STREQ(untouched, "abc");
  // At most 256 bytes with the NUL.
  SendMessage(w, LB_ADDSTRING, 0, reinterpret_cast<long>(std::string(300, 'y').c_str()));
  EXPECT_EQ(itemText(w, 2), std::string(255, 'y'));
  // 731 and 83 empty the list.
  SendMessage(w, LB_SETCURSEL, 1, 0);
  SendMessage(w, LB_RESET, 0, 0);
  EXPECT_EQ(w->lineCount, 0);
  EXPECT_EQ(w->currentItem, -1);
  EXPECT_EQ(w->anchorItem, -1);
  EXPECT_EQ(w->markedCount, 0);
}

TEST_F(ListBox, FocusAndScrollsRedrawTheCurrentItemHighlighted) {
  WND *w = list(3);
  addItems(w, 6);
  SendMessage(w, LB_SETCURSEL, 1, 0);
  // Draw it plain, then see the focus and a scroll bring the highlight back.
  DrawTextLine(w, nullptr, 1, false);
  char plain = digit(w->colours[COLOUR_TEXT_BG]), lit = digit(w->colours[COLOUR_HIGHLIGHT_BG]);
  EXPECT_EQ(rowBackground(w, 1)[0], plain);
  SendMessage(w, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(rowBackground(w, 1)[0], lit);
  SendMessage(w, TM_SCROLLLINE, 1, 0);
  EXPECT_EQ(rowBackground(w, 0)[0], lit);
  EXPECT_EQ(rowBackground(w, 1)[0], plain);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 8), "item1...");
}

}  // namespace
