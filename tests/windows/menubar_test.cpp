// The menu bar at work: presses on the titles, the bar keys in their order
// (system-menu keys, Alt and a letter, Return and Down, F10, Escape, Right
// and Left), the place and width of a title's pop-down, the highlighted
// title and the status texts of the bar.
#include <string>
#include <vector>

#include "menu_fixture.h"

namespace {

class MenuBar : public MenuWindowTest {};

TEST_F(MenuBar, APressOnATitleOpensItsPopUpAndEntersTheMenuMode) {
  // File shows at bar columns 3 to 6 and Edit at 9 to 12.
  struct Case {
    int column;
    int opened;  // the pop-up index, -1 none
  } cases[] = {{2, -1}, {3, 0}, {6, 0}, {7, -1}, {8, -1}, {9, 1}, {12, 1}, {13, -1}};
  for (const Case &c : cases) {
    SendMessage(bar, WM_LBUTTONDOWN, 0, PackPos(bar->left + c.column, bar->top));
    WND *open = WSOpenPopDown();
    if (c.opened < 0) {
      EXPECT_EQ(open, nullptr) << c.column;
      EXPECT_EQ(QueuedPosts(MM_ENTERMENU, bar), 0) << c.column;
      continue;
    }
    ASSERT_NE(open, nullptr) << c.column;
    EXPECT_EQ(open->popup, &menu->popups[c.opened]) << c.column;
    EXPECT_EQ(menu->selected, c.opened);
    EXPECT_EQ(QueuedPosts(MM_ENTERMENU, bar), 1) << c.column;
    // A second press on the open title opens nothing new.
    SendMessage(bar, WM_LBUTTONDOWN, 0, PackPos(bar->left + c.column, bar->top));
    EXPECT_EQ(WSOpenPopDown(), open);
    DestroyWindow(open);
    EXPECT_EQ(WSOpenPopDown(), nullptr);
    EXPECT_EQ(menu->selected, -1);
    DispatchAll();
  }
}

TEST_F(MenuBar, AltAndALetterOpensThePopUpWithThatMnemonic) {
  WND *open = nullptr;
  key(bar, KEY_MNEMONIC_A + ('e' - 'a'));
  open = WSOpenPopDown();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->popup, &menu->popups[1]);
  EXPECT_EQ(GetFocus(), open);
  EXPECT_EQ(menu->selected, 1);
  DestroyWindow(open);
  EXPECT_EQ(GetFocus(), window);
}

TEST_F(MenuBar, AltAndALetterOfNoTitleActivatesTheBarAndPostsTheLetterToTheWindow) {
  SendMessage(window, WM_SETFOCUS, 1, 0);
  key(bar, KEY_MNEMONIC_A + ('q' - 'a'));
  EXPECT_EQ(WSOpenPopDown(), nullptr);
  EXPECT_EQ(GetFocus(), bar);
  EXPECT_EQ(menu->selected, 0);
  std::vector<MSG> keys = QueuedMessages(WM_KEYDOWN, window);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wparam, 'q');
  EXPECT_EQ(keys[0].lparam, KEY_SHIFT_POPUP);
}

TEST_F(MenuBar, F10AndEscapeActivateAndLeaveTheBar) {
  SendMessage(window, WM_SETFOCUS, 1, 0);
  key(bar, KEY_F10);
  EXPECT_EQ(GetFocus(), bar);
  EXPECT_EQ(menu->selected, 0);
  // F10 again leaves as Escape does.
  key(bar, KEY_F10);
  EXPECT_EQ(menu->selected, -1);
  EXPECT_EQ(GetFocus(), window);
  EXPECT_EQ(QueuedPosts(MM_LEAVEMENU, bar), 1);
  key(bar, KEY_F10);
  DispatchAll();
  key(bar, KEY_CANCEL);
  EXPECT_EQ(menu->selected, -1);
  EXPECT_EQ(GetFocus(), window);
  EXPECT_EQ(QueuedPosts(MM_LEAVEMENU, bar), 1);
  // Escape without the focus does nothing.
  DispatchAll();
  key(bar, KEY_CANCEL);
  EXPECT_EQ(QueuedPosts(MM_LEAVEMENU, bar), 0);
}

TEST_F(MenuBar, RightAndLeftWrapAndOpenTheNextPopUpWhenOneIsOpen) {
  key(bar, KEY_F10);
  struct Step {
    long key;
    long selected;
  } steps[] = {{KEY_RIGHT, 1}, {KEY_RIGHT, 0}, {KEY_LEFT, 1}, {KEY_LEFT, 0}};
  for (const Step &s : steps) {
    key(bar, s.key);
    EXPECT_EQ(menu->selected, s.selected);
    EXPECT_EQ(WSOpenPopDown(), nullptr);
  }
  // From no selection Left takes the last title.
  menu->selected = -1;
  key(bar, KEY_LEFT);
  EXPECT_EQ(menu->selected, 1);
  // Return and Down open the selected title's pop-up.
  for (long k : {long(KEY_ACCEPT), long(KEY_DOWN)}) {
    key(bar, k);
    WND *open = WSOpenPopDown();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->popup, &menu->popups[1]);
    DestroyWindow(open);
    menu->selected = 1;
  }
  // With a pop-down open, Right opens the next title's pop-down (wrapping).
  WND *first = openTitle(1);
  key(bar, KEY_RIGHT);
  WND *next = WSOpenPopDown();
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(WSIsLive(first));
  EXPECT_EQ(next->popup, &menu->popups[0]);
  EXPECT_EQ(menu->selected, 0);
  key(bar, KEY_LEFT);
  ASSERT_NE(WSOpenPopDown(), nullptr);
  EXPECT_EQ(WSOpenPopDown()->popup, &menu->popups[1]);
  DestroyWindow(WSOpenPopDown());
}

TEST_F(MenuBar, SystemMenuKeysOpenTheWindowsSystemMenu) {
  for (long k : {long(' '), long('-'), long('_'), 836L}) {
    key(bar, k);
    WND *sys = WSOpenSystemMenu();
    ASSERT_NE(sys, nullptr) << k;
    EXPECT_EQ(sys->parent, window);
    DestroyWindow(sys);
  }
  // Not while a pop-down is open.
  WND *open = openTitle(0);
  key(bar, ' ');
  EXPECT_EQ(WSOpenSystemMenu(), nullptr);
  DestroyWindow(open);
}

TEST_F(MenuBar, ATitlesPopDownOpensUnderItAndEndsWithinTheBar) {
  WND *open = openTitle(0);
  ASSERT_NE(open, nullptr);
  // The longest text less 1, the longest shortcut, 5, and 2 for the sub-menu.
  EXPECT_EQ(open->width, 6 - 1 + 6 + 5 + 2);
  EXPECT_EQ(open->height, 5 + 2);
  EXPECT_EQ(open->left, bar->left + 3);
  EXPECT_EQ(open->top, bar->top + 1);
  EXPECT_EQ(open->parent, bar);
  EXPECT_NE(open->style & WS_SHADOW, 0u);
  DestroyWindow(open);
  // Edit's box of 10 columns under column 9 of an 18-column bar ends at the bar's end.
  SetMenu(window, nullptr);
  attach(20);
  open = openTitle(1);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->width, 10);
  EXPECT_EQ(open->right, bar->right);
  DestroyWindow(open);
  // A box wider than the window is cut to the window less its border.
  SetMenu(window, nullptr);
  attach(16);
  open = openTitle(0);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->width, 14);
  EXPECT_EQ(open->left, bar->left);
  DestroyWindow(open);
}

TEST_F(MenuBar, TheSelectedTitleIsHighlightedAndItsHelpIsTheStatusText) {
  key(bar, KEY_F10);
  clearRecords();
  SendMessage(bar, WM_PAINT, 0, 0);
  // File (bar columns 3..6) in the highlight colours, Edit in the text colours.
  std::vector<std::string> bg = ColourGrid(true);
  const std::string row = bg[size_t(bar->top)];
  const char highlight = "0123456789abcdef"[bar->colours[COLOUR_HIGHLIGHT_BG] & 0xf];
  const char text = "0123456789abcdef"[bar->colours[COLOUR_TEXT_BG] & 0xf];
  ASSERT_NE(highlight, text);
  for (int c = 3; c <= 6; ++c) EXPECT_EQ(row[size_t(bar->left + c)], highlight) << c;
  for (int c = 9; c <= 12; ++c) EXPECT_EQ(row[size_t(bar->left + c)], text) << c;
  EXPECT_EQ(ScreenGrid()[size_t(bar->top)].substr(size_t(bar->left), 13), "   File  Edit");
  // The status text: cleared, then the selected pop-up's help.
  std::vector<RecordedMessage> status = messagesOf(window, WM_NOTIFYPARENT);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0].wparam, 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(status[1].wparam), "File menu");
  // Losing the focus clears it.
  clearRecords();
  SendMessage(window, WM_SETFOCUS, 1, 0);
  status = messagesOf(window, WM_NOTIFYPARENT);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().wparam, 0);
}

TEST_F(MenuBar, TheBarTakesTheFocusOnlyWhenTheWindowDoes) {
  answers[{window, WM_SETFOCUS}] = 0;
  EXPECT_EQ(SendMessage(bar, WM_SETFOCUS, 1, 0), 0);
  EXPECT_NE(GetFocus(), bar);
  answers.clear();
  SendMessage(bar, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(GetFocus(), bar);
}

TEST_F(MenuBar, TheMenuOfALanguageWindowBecomesTheCurrentMenu) {
  makeLanguage(window, 1);
  EXPECT_EQ(WS().menus.current, nullptr);
  key(bar, KEY_RIGHT);
  EXPECT_EQ(WS().menus.current, menu);
  WS().menus.current = nullptr;
  SendMessage(bar, WM_PAINT, 0, 0);
  EXPECT_EQ(WS().menus.current, menu);
}

TEST_F(MenuBar, ASubMenuThatWouldPassTheBarsEndEndsThere) {
  SetMenu(window, nullptr);
  attach(26);  // a bar of 24 columns: File's box of 18 ends at column 23
  WND *file = openTitle(0);
  ASSERT_NE(file, nullptr);
  SendMessage(file, LB_SELECT, ROW_MORE, 0);
  SendMessage(bar, WM_COMMAND, MORE, ROW_MORE);
  WND *more = WSOpenPopDown();
  ASSERT_NE(more, file);
  EXPECT_EQ(more->right, bar->right);
  EXPECT_EQ(more->top, file->top + ROW_MORE);
  key(more, KEY_CANCEL);
  EXPECT_EQ(WSOpenPopDown(), nullptr);
}

}  // namespace
