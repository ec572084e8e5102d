// The system menu: its items, the grey bits from the window's show state
// and style, its place, the stacks and the focus while it is open, the
// clicks it ignores and the command it sends when an item is chosen.
#include <string>
#include <vector>

#include "window_fixture.h"
#include "windows/menus/window_menus.h"
#include "windows/window_state.h"

namespace {

class SystemMenus : public DesktopTest {
 protected:
  std::vector<bool> greys() {
    std::vector<bool> out;
    for (MenuItem *i = SystemMenu()->items; i->text; ++i) out.push_back((i->flags & MF_GRAYED) != 0);
    return out;
  }
};

TEST_F(SystemMenus, TheItemsAndTheirCommands) {
  MenuPopup *m = SystemMenu();
  EXPECT_STREQ(m->title, "System Menu");
  struct Item {
    const char *text;
    long id;
    const char *help;
  } expected[] = {{"&Restore", 3, "ID_SYSRESTORE"},   {"&Move", 4, "ID_SYSMOVE"},
                  {"&Size", 5, "ID_SYSSIZE"},         {"Mi&nimize", 6, "ID_SYSMINIMIZE"},
                  {"Ma&ximize", 7, "ID_SYSMAXIMIZE"}, {"&Close", 8, "ID_SYSCLOSE"}};
  ASSERT_EQ(m->itemCount, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(m->items[i].text, expected[i].text);
    EXPECT_EQ(m->items[i].id, expected[i].id);
    EXPECT_STREQ(m->items[i].help, expected[i].help);
  }
  EXPECT_EQ(m->items[6].text, nullptr);
  EXPECT_EQ(MenuBoxWidth(m), 13);
}

TEST_F(SystemMenus, TheGreyItemsFollowTheShowStateAndStyle) {
  struct Case {
    int showState;
    uint32_t style;
    std::vector<bool> grey;  // Restore, Move, Size, Minimize, Maximize, Close
  } cases[] = {
      {SHOW_MAXIMISED, WS_SIZABLE | WS_MOVABLE | WS_MINMAXBOX, {false, true, true, false, true, false}},
      {SHOW_NORMAL, WS_SIZABLE | WS_MOVABLE | WS_MINMAXBOX, {true, false, false, false, false, false}},
      {SHOW_NORMAL, 0, {true, true, true, true, true, false}},
      {SHOW_MINIMISED, WS_MOVABLE | WS_MINMAXBOX, {false, false, true, true, true, false}},
  };
  WND *w = make(CLS_NORMAL, 5, 5, 10, 30, desktop);
  for (const Case &c : cases) {
    w->showState = c.showState;
    w->style = c.style | WS_VISIBLE;
    SetSystemMenuGreys(w);
    EXPECT_EQ(greys(), c.grey) << c.showState << " " << c.style;
  }
}

TEST_F(SystemMenus, OpeningPlacesItInTheClientAreaAndClosingGivesEverythingBack) {
  WND *w = make(CLS_NORMAL, 10, 4, 14, 40, desktop, WS_VISIBLE | WS_BORDER | WS_CAPTION | WS_SYSMENU);
  SendMessage(w, WM_SETFOCUS, 1, 0);
  ASSERT_EQ(GetFocus(), w);
  OpenSystemMenu(w);
  WND *m = WSOpenSystemMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->windowClass, CLS_POPDOWNMENU);
  EXPECT_EQ(m->parent, w);
  EXPECT_EQ(m->bottom - m->top + 1, 8);
  EXPECT_EQ(m->right - m->left + 1, 13);
  // Column 1 and row -1 asked for, kept inside the client area.
  EXPECT_EQ(m->left, w->left + 1);
  EXPECT_EQ(m->top, w->top + 1);
  EXPECT_EQ(WSActiveMenu(), SystemMenu());
  EXPECT_EQ(WS().captureTop, m);
  EXPECT_EQ(WS().modalTop, m);
  EXPECT_EQ(GetFocus(), m);
  // A second open does nothing.
  OpenSystemMenu(w);
  EXPECT_EQ(WSOpenSystemMenu(), m);
  // Clicks inside do nothing.
  for (int message : {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_BUTTONUP, WM_KEY2}) {
    EXPECT_EQ(SendMessage(m, message, 0, PackPos(m->left + 2, m->top + 2)), 1);
  }
  EXPECT_TRUE(WSIsLive(m));
  // Choosing Close posts the destroy and sends the command to the window
  // (which the test window keeps for itself).
  answers[{w, WM_COMMAND}] = 1;
  clearRecords();
  SendMessage(m, LB_CHOOSE, 5, 0);
  std::vector<RecordedMessage> commands = messagesOf(w, WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wparam, SC_CLOSE);
  EXPECT_EQ(QueuedPosts(WM_DESTROY, m), 1);
  DispatchMessages();
  EXPECT_FALSE(WSIsLive(m));
  EXPECT_EQ(WSOpenSystemMenu(), nullptr);
  EXPECT_EQ(WSActiveMenu(), nullptr);
  EXPECT_EQ(WS().captureTop, nullptr);
  EXPECT_EQ(WS().modalTop, nullptr);
  EXPECT_EQ(GetFocus(), w);
  EXPECT_EQ(countOf(w, MB_POPUPCLOSED), 1);
}

TEST_F(SystemMenus, KeysChooseAnItem) {
  WND *w = make(CLS_NORMAL, 10, 4, 14, 40, desktop, WS_VISIBLE | WS_BORDER | WS_CAPTION | WS_SYSMENU);
  SendMessage(w, WM_SETFOCUS, 1, 0);
  answers[{w, WM_COMMAND}] = 1;
  struct Case {
    long key;
    long command;
  } cases[] = {{'c', SC_CLOSE}, {KEY_MNEMONIC_A + ('c' - 'a'), SC_CLOSE}, {KEY_ACCEPT, SC_CLOSE}};
  for (const Case &c : cases) {
    OpenSystemMenu(w);
    WND *m = WSOpenSystemMenu();
    ASSERT_NE(m, nullptr);
    if (c.key == KEY_ACCEPT) {
      SendMessage(m, WM_KEYDOWN, KEY_UP, 0);  // from Restore up to Close
    }
    clearRecords();
    SendMessage(m, WM_KEYDOWN, c.key, 0);
    DispatchAll();
    std::vector<RecordedMessage> commands = messagesOf(w, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u) << c.key;
    EXPECT_EQ(commands[0].wparam, c.command);
    EXPECT_FALSE(WSIsLive(m));
    EXPECT_EQ(GetFocus(), w);
  }
  // Escape closes it without a command.
  OpenSystemMenu(w);
  WND *m = WSOpenSystemMenu();
  clearRecords();
  SendMessage(m, WM_KEYDOWN, KEY_CANCEL, 0);
  EXPECT_FALSE(WSIsLive(m));
  EXPECT_EQ(countOf(w, WM_COMMAND), 0);
  EXPECT_EQ(GetFocus(), w);
}

TEST_F(SystemMenus, AGreyItemSoundsTheBellAndSendsNoCommand) {
  WND *w = make(CLS_NORMAL, 10, 4, 14, 40, desktop, WS_VISIBLE | WS_BORDER | WS_CAPTION | WS_SYSMENU);
  OpenSystemMenu(w);
  WND *m = WSOpenSystemMenu();
  ASSERT_NE(m, nullptr);
  clearRecords();
  bells = 0;
  SendMessage(m, LB_CHOOSE, 0, 0);  // Restore of a normal window
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(countOf(w, WM_COMMAND), 0);
  DispatchMessages();
}

TEST_F(SystemMenus, NearTheScreenEdgeItOpensAtTheOtherEnd) {
  startScreen(14, 8);  // the width of 13 + 1 is not below 14
  desktop = makeDesktop();
  WND *w = make(CLS_NORMAL, 0, 0, 8, 14, desktop, WS_VISIBLE);
  OpenSystemMenu(w);
  WND *m = WSOpenSystemMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->left, 14 - 13 - 1);
  EXPECT_LE(m->right, 13);
  SendMessage(m, WM_DESTROY, 0, 0);
}

}  // namespace
