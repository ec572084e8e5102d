// The VAKCHILD form window: what it answers with 1 and no effect, the
// scroll requests, the show states with the icon slots of minimised
// siblings, the caption boxes, the system commands, the close key, and the
// colour query from the language window.
#include <cstring>
#include <vector>

#include "window_fixture.h"
#include "window_formwin.h"
#include "window_state.h"

namespace {

class VakChild : public DesktopTest {
 protected:
  WND *formWindow(int x, int y, uint32_t extra = 0) {
    return make(CLS_VAKCHILD, x, y, 8, 30, desktop,
                WS_VISIBLE | WS_BORDER | WS_CAPTION | WS_SYSMENU | WS_MINMAXBOX | WS_SHADOW | extra, "Form");
  }
  static std::vector<int> rect(const WND *w) { return {w->left, w->top, w->right, w->bottom}; }
};

TEST_F(VakChild, UnhandledMessagesAnswerOneAndScrollRequestsDoNothing) {
  WND *w = formWindow(10, 5, WS_VSCROLL | WS_HSCROLL);
  EXPECT_EQ(w->style & (WS_VSCROLL | WS_HSCROLL), 0u);  // a form window never scrolls
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(SendMessage(w, WM_GETTEXT, reinterpret_cast<long>(buffer), sizeof buffer), 1);
  EXPECT_EQ(buffer[0], 'x');
  struct Case {
    int message;
    long result;
  } cases[] = {{TM_SCROLLLINE, 0}, {TM_SCROLLCOLUMN, 0}, {TM_SCROLLPAGE, 1}, {TM_SCROLLPAGEH, 1}};
  for (const Case &c : cases) EXPECT_EQ(SendMessage(w, c.message, 1, 0), c.result) << c.message;
}

TEST_F(VakChild, ThreeMinimisedSiblingsTakeTheThreeRightmostIconSlots) {
  std::vector<WND *> windows = {formWindow(2, 2), formWindow(20, 4), formWindow(40, 6)};
  std::vector<std::vector<int>> expected = {{70, 22, 79, 24}, {60, 22, 69, 24}, {50, 22, 59, 24}};
  for (size_t i = 0; i < windows.size(); ++i) {
    SendMessage(windows[i], WM_COMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(windows[i]->showState, SHOW_MINIMISED);
    EXPECT_EQ(rect(windows[i]), expected[i]) << i;
    EXPECT_EQ(windows[i]->style & (WS_SHADOW | WS_SIZABLE), 0u);
  }
  // Restore puts the rectangle and the style back.
  SendMessage(windows[1], WM_COMMAND, SC_RESTORE, 0);
  EXPECT_EQ(windows[1]->showState, SHOW_NORMAL);
  EXPECT_EQ(rect(windows[1]), std::vector<int>({20, 4, 49, 11}));
  EXPECT_NE(windows[1]->style & WS_SHADOW, 0u);
  EXPECT_EQ(windows[1]->savedStyle, 0u);
}

TEST_F(VakChild, MaximiseFillsTheParentsClientAreaAndRestoreComesBack) {
  WND *w = formWindow(10, 5);
  SendMessage(w, WM_COMMAND, SC_MAXIMIZE, 0);
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  Rect area = GetClientScreenRect(desktop);
  EXPECT_EQ(rect(w), std::vector<int>({area.left, area.top, area.right, area.bottom}));
  EXPECT_EQ(w->style & WS_SHADOW, 0u);
  // Minimised from maximised, a restore maximises again; the next one restores.
  SendMessage(w, WM_MINIMIZE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_MINIMISED);
  SendMessage(w, WM_RESTORE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  SendMessage(w, WM_RESTORE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  EXPECT_EQ(rect(w), std::vector<int>({10, 5, 39, 12}));
  EXPECT_NE(w->style & WS_SHADOW, 0u);
}

TEST_F(VakChild, TheCaptionBoxes) {
  WND *w = formWindow(10, 5);
  auto press = [&](int x) { SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(w->left + x, w->top)); };
  press(w->width - 2);
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  press(w->width - 2);
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  press(w->width - 3);
  EXPECT_EQ(w->showState, SHOW_MINIMISED);
  press(w->width - 2);  // restores a minimised window
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  press(2);  // the system-menu box does nothing
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  EXPECT_EQ(rect(w), std::vector<int>({10, 5, 39, 12}));
  // The third button on the system-menu box closes the window.
  SendMessage(w, WM_MBUTTONDOWN, 0, PackPos(w->left + 2, w->top));
  EXPECT_EQ(QueuedPosts(WM_DESTROY, w), 1);
}

TEST_F(VakChild, TheCloseKeyAltSpaceAndOtherKeys) {
  WND *w = formWindow(10, 5);
  SendMessage(w, WM_KEYDOWN, KEY_SPACE, KEY_SHIFT_POPUP);
  ASSERT_NE(WSOpenSystemMenu(), nullptr);
  DestroyWindow(WSOpenSystemMenu());
  clearRecords();
  SendMessage(w, WM_KEYDOWN, 'a', 0);
  EXPECT_EQ(QueuedPosts(WM_KEYDOWN, desktop), 1);
  SendMessage(w, WM_KEYDOWN, KEY_CLOSE, 0);
  EXPECT_FALSE(WSIsLive(w));
  // Without a system-menu box the close key goes to the parent.
  WND *plain = make(CLS_VAKCHILD, 10, 5, 8, 30, desktop, WS_VISIBLE | WS_BORDER);
  SendMessage(plain, WM_KEYDOWN, KEY_CLOSE, 0);
  EXPECT_TRUE(WSIsLive(plain));
  EXPECT_EQ(QueuedPosts(WM_KEYDOWN, desktop), 2);
  // Close as a command destroys it.
  SendMessage(plain, WM_COMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(WSIsLive(plain));
}

TEST_F(VakChild, TheColourQueryAsksTheLanguageWindow) {
  WND *w = formWindow(10, 5);
  makeLanguage(w, 4);
  WSHooks().WMGetWindowProperty = [](int number, int property) { return long(number * 10 + property); };
  EXPECT_EQ(SendMessage(w, FI_COLOURQUERY, 1, 0), 44);
  EXPECT_EQ(SendMessage(w, FI_COLOURQUERY, 0, 0), 43);
}

}  // namespace
