// The menu mode loop: cascades and commands, the system command 179, a
// press on a stacked pop-down or outside the menu, 184 and the idle end,
// the status bar's unclipped bit and the status text sent again, and the
// messages dropped when the loop ends.
#include <vector>

#include "menu_fixture.h"

namespace {

class MenuMode : public MenuWindowTest {
 protected:
  struct Ended {
    int result;
    WND *window;
    int message;
    long wparam, lparam;
  };
  Ended loop(WND *from) {
    Ended e{0, from, 0, 0, 0};
    e.result = MenuModalLoop(&e.window, &e.message, &e.wparam, &e.lparam);
    return e;
  }
  void press(int x, int y) { PushInputEvent(WM_LBUTTONDOWN, x, y); }
  void keyIn(long k) { PushInputEvent(WM_KEYDOWN, int(k), 0); }
};

TEST_F(MenuMode, ASubMenuOpensTheFirstCommandIsDeliveredAndTheSecondIsReturned) {
  openTitle(0);
  keyIn('m');  // More: its command opens the cascade
  EXPECT_EQ(loop(bar).result, 0);  // ended by the idle message
  ASSERT_EQ(WSCascadeDepth(), 1);
  keyIn('d');  // Deep: the bar closes the menu and posts the command to the window
  Ended e = loop(bar);
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.message, WM_COMMAND);
  EXPECT_EQ(e.window, window);
  EXPECT_EQ(e.wparam, DEEP);
  EXPECT_EQ(WSOpenPopDown(), nullptr);
  EXPECT_EQ(WSCascadeDepth(), 0);
  EXPECT_EQ(GetFocus(), window);
}

TEST_F(MenuMode, TheSystemCommandSendsF10ToTheBarAndEndsAndLeftoversAreDropped) {
  SendMessage(window, WM_SETFOCUS, 1, 0);
  PostMessage(window, WM_SYSCOMMAND, 0, 0);
  PostMessage(window, WM_SETREDRAW, 1, 0);  // still queued for the window when the loop ends
  Ended e = loop(bar);
  EXPECT_EQ(e.result, 0);
  EXPECT_EQ(GetFocus(), bar);
  EXPECT_EQ(menu->selected, 0);
  EXPECT_EQ(QueuedPosts(WM_SETREDRAW, window), 0);
}

TEST_F(MenuMode, LeavingTheMenuModeOrRunningOutOfInputEnds) {
  PostMessage(bar, MM_LEAVEMENU, 0, 0);
  EXPECT_EQ(loop(bar).result, 0);
  EXPECT_EQ(loop(bar).result, 0);  // nothing left: the idle message
}

TEST_F(MenuMode, APressOnAStackedPopDownClosesThoseAboveIt) {
  WSEnableMouse(true);
  WND *file = openTitle(0);
  keyIn('m');
  loop(bar);
  ASSERT_EQ(WSCascadeDepth(), 1);
  press(file->left + 3, file->top + 1 + ROW_OPEN);
  loop(bar);
  EXPECT_EQ(WSCascadeDepth(), 0);
  EXPECT_EQ(WSOpenPopDown(), file);
  EXPECT_EQ(file->popupItem, ROW_OPEN);
  EXPECT_EQ(WS().captureTop, file);
  DestroyWindow(file);
}

TEST_F(MenuMode, APressElsewhereClosesTheMenuAndIsReturned) {
  WSEnableMouse(true);
  WND *file = openTitle(0);
  press(70, 20);
  PostMessage(desktop, WM_SETREDRAW, 1, 0);
  Ended e = loop(bar);
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.message, WM_LBUTTONDOWN);
  EXPECT_EQ(e.window, desktop);
  EXPECT_EQ(e.lparam, PackPos(70, 20));
  EXPECT_FALSE(WSIsLive(file));
  EXPECT_EQ(WSOpenPopDown(), nullptr);
  // Nothing is dropped after a press.
  EXPECT_EQ(QueuedPosts(WM_SETREDRAW, desktop), 1);
}

TEST_F(MenuMode, TheStatusBarIsClippedDuringTheLoopAndTheStatusTextIsSentAgain) {
  static uint32_t seen;
  static int resent;
  seen = 0;
  resent = 0;
  WND *status = CreateWindow(
      CLS_NORMAL, nullptr, 3, 15, 1, 38, nullptr, window,
      [](WND *w, int message, long wparam, long lparam) -> long {
        if (message == WM_SETREDRAW) seen = w->style;
        return DefWindowProc(w, message, wparam, lparam);
      },
      WS_VISIBLE | WS_UNCLIPPED);
  window->statusBarWindow = status;
  WSHooks().WMResendStatusText = [] { ++resent; };
  PostMessage(status, WM_SETREDRAW, 1, 0);
  PostMessage(bar, MM_LEAVEMENU, 0, 0);
  loop(bar);
  EXPECT_EQ(seen & WS_UNCLIPPED, 0u);
  EXPECT_NE(status->style & WS_UNCLIPPED, 0u);
  EXPECT_EQ(resent, 1);
}

}  // namespace
