// The pop-down menus: their lines (golden screen), the check mark of a
// checkable item, grey items and separators, the keys (mnemonics, wrapping
// Up and Down, Escape and Left in a cascade), presses and releases inside
// and outside, the cascades beside the current item and their limit, and
// the stacks and the focus while one is open.
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "windows/screen/window_device.h"

namespace {

class PopDown : public MenuWindowTest {
 protected:
  // Opens the cascade of More as Right does, the bar taking the posted command.
  WND *openMore(WND *file) {
    SendMessage(file, LB_SELECT, ROW_MORE, 0);
    key(file, KEY_RIGHT);
    DispatchAll();
    return WSOpenPopDown();
  }
  static uint8_t cellChar(int x, int y) { return uint8_t(GetScreenCell(x, y) & 0xff); }
};

TEST_F(PopDown, TheLinesOfAPopDown) {
  WND *file = openTitle(0);
  ASSERT_NE(file, nullptr);
  std::vector<std::string> grid = ScreenGrid();
  std::vector<std::string> rows;
  for (int y = file->top; y <= file->bottom; ++y) rows.push_back(grid[size_t(y)].substr(size_t(file->left), 18));
  // The separator row joins the frame; the sub-menu's arrow is code 16.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "r----------------t",
                      "| Open  Ctrl+O   |",
                      "| Save           |",
                      "?----------------?",
                      "| Check          |",
                      "| More         ? |",
                      "l----------------j",
                  }));
  EXPECT_EQ(cellChar(file->left, file->top + 3), 2);
  EXPECT_EQ(cellChar(file->right, file->top + 3), 180);
  EXPECT_EQ(cellChar(file->left + 15, file->top + 5), 16);
  // The grey item in the fourth pair's pen, the current item highlighted.
  std::vector<std::string> fg = ColourGrid();
  const char grey = "0123456789abcdef"[file->colours[COLOUR_EXTRA_FG] & 0xf];
  EXPECT_EQ(fg[size_t(file->top + 2)][size_t(file->left + 2)], grey);
  std::vector<std::string> bg = ColourGrid(true);
  const char highlight = "0123456789abcdef"[file->colours[COLOUR_HIGHLIGHT_BG] & 0xf];
  EXPECT_EQ(bg[size_t(file->top + 1)][size_t(file->left + 2)], highlight);
  EXPECT_NE(bg[size_t(file->top + 4)][size_t(file->left + 2)], highlight);
  // The list's texts: a grey item's escape, the separator of box width - 2 codes 3.
  char text[kListTextRoom];
  SendMessage(file, LB_GETTEXT, reinterpret_cast<long>(text), ROW_SAVE);
  EXPECT_EQ(uint8_t(text[0]), 174);
  EXPECT_EQ(uint8_t(text[1]), uint8_t((file->colours[COLOUR_EXTRA_FG] & 0x7f) | 0x80));
  EXPECT_EQ(std::string(text + 3), " Save           ");
  SendMessage(file, LB_GETTEXT, reinterpret_cast<long>(text), ROW_SEPARATOR);
  EXPECT_EQ(std::string(text), std::string(16, '\x03'));
  DestroyWindow(file);
}

TEST_F(PopDown, ACheckableItemTogglesItsCheckMarkWhenChosen) {
  WND *file = openTitle(0);
  SendMessage(file, LB_CHOOSE, ROW_CHECK, 0);
  std::vector<MSG> commands = QueuedMessages(WM_COMMAND, bar);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wparam, CHECK);
  EXPECT_EQ(commands[0].lparam, ROW_CHECK);
  DispatchAll();  // the bar closes the pop-down and posts the command
  EXPECT_FALSE(WSIsLive(file));
  EXPECT_EQ(countOf(window, WM_COMMAND), 1);
  file = openTitle(0);
  EXPECT_EQ(cellChar(file->left + 1, file->top + 1 + ROW_CHECK), 251);
  SendMessage(file, LB_CHOOSE, ROW_CHECK, 0);
  SendMessage(file, WM_PAINT, 0, 0);
  EXPECT_EQ(cellChar(file->left + 1, file->top + 1 + ROW_CHECK), ' ');
  DestroyWindow(file);
}

TEST_F(PopDown, TheMnemonicOfAGreyItemSoundsTheBellAndKeepsThePopDownOpen) {
  WND *file = openTitle(0);
  clearRecords();
  key(file, 's');
  DispatchAll();
  EXPECT_EQ(bells, 1);
  EXPECT_TRUE(WSIsLive(file));
  EXPECT_EQ(file->popupItem, ROW_SAVE);
  EXPECT_EQ(countOf(window, WM_COMMAND), 0);
  // An enabled item's mnemonic (also as Alt and the letter) chooses it.
  key(file, KEY_MNEMONIC_A + ('o' - 'a'));
  DispatchAll();
  EXPECT_FALSE(WSIsLive(file));
  std::vector<RecordedMessage> commands = messagesOf(window, WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wparam, OPEN);
}

TEST_F(PopDown, UpAndDownWrapAndSeparatorsCannotBeSelected) {
  WND *file = openTitle(0);
  EXPECT_EQ(file->popupItem, ROW_OPEN);
  key(file, KEY_UP);
  EXPECT_EQ(file->popupItem, ROW_MORE);
  key(file, KEY_DOWN);
  EXPECT_EQ(file->popupItem, ROW_OPEN);
  key(file, KEY_DOWN);
  key(file, KEY_DOWN);  // over the separator
  EXPECT_EQ(file->popupItem, ROW_CHECK);
  EXPECT_EQ(file->currentItem, ROW_CHECK);
  key(file, KEY_UP);
  EXPECT_EQ(file->popupItem, ROW_SAVE);
  SendMessage(file, LB_SELECT, ROW_SEPARATOR, 0);
  EXPECT_EQ(file->popupItem, ROW_SAVE);
  // Nor by the mouse: a press on its row selects nothing, a release chooses nothing.
  const long separator = PackPos(file->left + 3, file->top + 1 + ROW_SEPARATOR);
  SendMessage(file, WM_LBUTTONDOWN, 0, separator);
  SendMessage(file, WM_BUTTONUP, 0, separator);
  EXPECT_EQ(file->popupItem, ROW_SAVE);
  EXPECT_EQ(QueuedPosts(WM_COMMAND), 0);
  EXPECT_TRUE(WSIsLive(file));
  DestroyWindow(file);
}

TEST_F(PopDown, PressesAndReleasesInsideAndOutside) {
  WND *file = openTitle(0);
  const long checkRow = PackPos(file->left + 3, file->top + 1 + ROW_CHECK);
  EXPECT_EQ(SendMessage(file, WM_LBUTTONDOWN, 0, checkRow), 0);
  EXPECT_EQ(file->popupItem, ROW_CHECK);
  EXPECT_EQ(SendMessage(file, WM_MBUTTONDOWN, 0, checkRow), 1);
  // A press on the bar's row goes to the bar.
  const long onBar = PackPos(bar->left + 10, bar->top);
  SendMessage(file, WM_LBUTTONDOWN, 0, onBar);
  std::vector<MSG> presses = QueuedMessages(WM_LBUTTONDOWN, bar);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].lparam, onBar);
  WSDropQueuedMessages(bar);
  // A release on the bar's row does nothing; inside it chooses the current item.
  SendMessage(file, WM_BUTTONUP, 0, onBar);
  EXPECT_TRUE(WSIsLive(file));
  SendMessage(file, WM_BUTTONUP, 0, checkRow);
  std::vector<MSG> commands = QueuedMessages(WM_COMMAND, bar);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wparam, CHECK);
  WSDropQueuedMessages(bar);
  // A release elsewhere closes the pop-down.
  SendMessage(file, WM_BUTTONUP, 0, PackPos(60, 20));
  EXPECT_FALSE(WSIsLive(file));
  EXPECT_EQ(WSOpenPopDown(), nullptr);
}

TEST_F(PopDown, ASubMenuOpensBesideTheCurrentItemAndLeftClosesOnlyIt) {
  WND *file = openTitle(0);
  WND *more = openMore(file);
  ASSERT_NE(more, nullptr);
  ASSERT_NE(more, file);
  EXPECT_EQ(WSCascadeDepth(), 1);
  EXPECT_EQ(more->popup, sub);
  EXPECT_EQ(more->top, file->top + ROW_MORE);
  EXPECT_EQ(more->left, file->right);
  EXPECT_EQ(more->width, 6 - 1 + 5);
  EXPECT_EQ(GetFocus(), more);
  key(more, KEY_LEFT);
  EXPECT_FALSE(WSIsLive(more));
  EXPECT_TRUE(WSIsLive(file));
  EXPECT_EQ(WSOpenPopDown(), file);
  EXPECT_EQ(WSCascadeDepth(), 0);
  EXPECT_EQ(GetFocus(), file);
  // On a top-level pop-down Left goes to the bar, which opens the previous title.
  key(file, KEY_LEFT);
  DispatchAll();
  EXPECT_FALSE(WSIsLive(file));
  ASSERT_NE(WSOpenPopDown(), nullptr);
  EXPECT_EQ(WSOpenPopDown()->popup, &menu->popups[1]);
  DestroyWindow(WSOpenPopDown());
}

TEST_F(PopDown, EscapeInACascadeClosesTheWholeMenu) {
  SendMessage(window, WM_SETFOCUS, 1, 0);
  WND *file = openTitle(0);
  WND *more = openMore(file);
  ASSERT_EQ(WSCascadeDepth(), 1);
  key(more, KEY_CANCEL);
  EXPECT_FALSE(WSIsLive(more));
  EXPECT_FALSE(WSIsLive(file));
  EXPECT_EQ(WSOpenPopDown(), nullptr);
  EXPECT_EQ(WSCascadeDepth(), 0);
  EXPECT_EQ(menu->selected, -1);
  EXPECT_EQ(GetFocus(), window);
  EXPECT_EQ(QueuedPosts(MM_LEAVEMENU), 1);
  EXPECT_EQ(WS().captureTop, nullptr);
  EXPECT_EQ(WS().modalTop, nullptr);
}

TEST_F(PopDown, ATenthCascadeIsIgnored) {
  // Eleven sub-menus, each opening the next.
  MenuPopup *deepest = MakeSubMenu({{"&End", 999}});
  MenuPopup *chain = deepest;
  for (int i = 10; i >= 1; --i) chain = MakeSubMenu({{"&Next", 900 + i, 0, nullptr, nullptr, chain}});
  menu->popups[1].items[0].flags |= MF_POPUP;
  menu->popups[1].items[0].subMenu = chain;
  WND *edit = openTitle(1);
  ASSERT_NE(edit, nullptr);
  SendMessage(bar, WM_COMMAND, CUT, 0);  // the cascade of Cut
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(WSCascadeDepth(), i);
    SendMessage(bar, WM_COMMAND, 900 + i, 0);
  }
  // Nine cascades are open; the tenth is not.
  EXPECT_EQ(WSCascadeDepth(), 9);
  WND *tenth = WSOpenPopDown();
  ASSERT_NE(tenth, nullptr);
  EXPECT_EQ(tenth->popup->items[0].id, 909);
  SendMessage(bar, WM_COMMAND, 909, 0);
  EXPECT_EQ(WSCascadeDepth(), 9);
  EXPECT_EQ(WSOpenPopDown(), tenth);
  key(tenth, KEY_CANCEL);
  EXPECT_EQ(WSOpenPopDown(), nullptr);
  EXPECT_EQ(WSCascadeDepth(), 0);
  EXPECT_EQ(WS().captureTop, nullptr);
}

TEST_F(PopDown, OpeningTakesTheStacksAndClosingGivesThemBack) {
  SendMessage(window, WM_SETFOCUS, 1, 0);
  PlaceCaret(5, 5);
  ShowCaret();
  const int cursors = WSCursorStackDepth();
  clearRecords();
  WND *file = openTitle(0);
  EXPECT_EQ(WS().captureTop, file);
  EXPECT_EQ(WS().modalTop, file);
  EXPECT_EQ(WSCursorStackDepth(), cursors + 1);
  EXPECT_FALSE(WSCaretShown());
  EXPECT_EQ(GetFocus(), file);
  // The status text of the current item goes to the window through the bar.
  DispatchAll();
  std::vector<RecordedMessage> status = messagesOf(window, WM_NOTIFYPARENT);
  ASSERT_FALSE(status.empty());
  EXPECT_STREQ(reinterpret_cast<const char *>(status.back().wparam), "Opens");
  // A grey item has none.
  clearRecords();
  SendMessage(file, LB_SELECT, ROW_SAVE, 0);
  SendMessage(file, WM_SETFOCUS, 1, 0);
  DispatchAll();
  status = messagesOf(window, WM_NOTIFYPARENT);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().wparam, 0);
  DestroyWindow(file);
  EXPECT_EQ(WS().captureTop, nullptr);
  EXPECT_EQ(WS().modalTop, nullptr);
  EXPECT_EQ(WSCursorStackDepth(), cursors);
  EXPECT_EQ(menu->selected, -1);  // the bar was told
  EXPECT_EQ(GetFocus(), window);
}

}  // namespace
