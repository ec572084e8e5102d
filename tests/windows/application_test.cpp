// The desktop window (APPLICATION): commands, focus and the focus request
// for the current language window, the least width, the ignored minimise,
// keys, Alt, destruction; the desktop procedure of the window manager; and
// the colour operations of a form window.
#include <vector>

#include "menu_fixture.h"
#include "windows/formwin/window_formwin.h"

namespace {

class Application : public DesktopTest {
 protected:
  static bool yes() { return true; }
};

TEST_F(Application, Commands) {
  WND *child = make(CLS_NORMAL, 5, 5, 5, 20, desktop);
  SendMessage(child, WM_SETFOCUS, 1, 0);
  // Minimise goes to the default procedure, whose minimise the desktop ignores.
  SendMessage(desktop, WM_COMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(desktop->showState, SHOW_NORMAL);
  for (long close : {long(SC_CLOSE), 53L}) {
    SendMessage(desktop, WM_COMMAND, close, 0);
    EXPECT_EQ(QueuedPosts(WM_DESTROY, desktop), 1) << close;
    WSDropQueuedMessages(desktop);
  }
  SendMessage(desktop, WM_COMMAND, 200, 7);
  std::vector<MSG> posted = QueuedMessages(WM_COMMAND, child);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wparam, 200);
  EXPECT_EQ(posted[0].lparam, 7);
  // Not while the desktop has the focus.
  WSDropQueuedMessages(child);
  SendMessage(desktop, WM_SETFOCUS, 1, 0);
  ASSERT_EQ(GetFocus(), desktop);
  SendMessage(desktop, WM_COMMAND, 200, 7);
  EXPECT_EQ(QueuedPosts(WM_COMMAND), 0);
}

TEST_F(Application, WhileFormInputRunsTheFocusGoesToTheCurrentLanguageWindow) {
  WND *form = make(CLS_NORMAL, 5, 5, 5, 20, desktop);
  makeLanguage(form, 3);
  fake.current = 3;
  SendMessage(form, WM_SETFOCUS, 1, 0);
  WSHooks().WMLayerStarted = yes;
  WSHooks().WMFormInputActive = yes;
  WSHooks().WMIsWindowShown = [](int number) { return number == 3; };
  clearRecords();
  EXPECT_EQ(SendMessage(desktop, WM_SETFOCUS, 1, 0), 1);
  // The focus window lost the focus first; the request went to the form.
  ASSERT_EQ(countOf(form, WM_SETFOCUS), 1);
  EXPECT_EQ(messagesOf(form, WM_SETFOCUS)[0].wparam, 0);
  std::vector<MSG> requests = QueuedMessages(180, form);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].wparam, reinterpret_cast<long>(form));
  EXPECT_EQ(requests[0].lparam, 3L << 16);
  EXPECT_NE(GetFocus(), desktop);
  // Without form input the desktop takes the focus; losing it clears it.
  WSHooks().WMFormInputActive = nullptr;
  SendMessage(desktop, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(GetFocus(), desktop);
  SendMessage(desktop, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(GetFocus(), nullptr);
  // Hiding a desktop with the focus drops it.
  SendMessage(desktop, WM_SETFOCUS, 1, 0);
  SendMessage(desktop, WM_HIDEWINDOW, 0, 0);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Application, TheDesktopKeepsAtLeast31ColumnsAndIgnoresMinimise) {
  struct Case {
    int right, expected;
  } cases[] = {{10, 30}, {30, 30}, {60, 60}};
  for (const Case &c : cases) {
    SendMessage(desktop, WM_SIZE, 0, PackPos(c.right, 20));
    EXPECT_EQ(desktop->right, c.expected) << c.right;
    EXPECT_EQ(desktop->bottom, 20);
    EXPECT_NE(desktop->style & WS_VISIBLE, 0u);
  }
  SendMessage(desktop, WM_MINIMIZE, 0, 0);
  EXPECT_EQ(desktop->showState, SHOW_NORMAL);
}

TEST_F(Application, Keys) {
  Menu *menu = MakeMenu({{"&File", {{"&Open", 11}}}});
  SetMenu(desktop, menu);
  WND *bar = desktop->menuBarWindow;
  ASSERT_NE(bar, nullptr);
  DrawMenuBar(desktop);
  SendMessage(desktop, WM_KEYDOWN, 785, 0);
  EXPECT_EQ(QueuedPosts(WM_DESTROY, desktop), 1);
  WSDropQueuedMessages(desktop);
  SendMessage(desktop, WM_KEYDOWN, 836, 0);
  ASSERT_NE(WSOpenSystemMenu(), nullptr);
  EXPECT_EQ(WSOpenSystemMenu()->parent, desktop);
  DestroyWindow(WSOpenSystemMenu());
  SendMessage(desktop, WM_KEYDOWN, 'x', 0);
  std::vector<MSG> keys = QueuedMessages(WM_KEYDOWN, bar);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wparam, 'x');
  WSDropQueuedMessages(bar);
  // F1 goes to the default procedure, not to the bar.
  SendMessage(desktop, WM_KEYDOWN, KEY_COMMAND, 0);
  EXPECT_EQ(QueuedMessages(WM_KEYDOWN, bar).size(), 0u);
  // 787 moves the focus on.
  WND *a = make(CLS_NORMAL, 5, 5, 5, 20, desktop);
  WND *b = make(CLS_NORMAL, 30, 5, 5, 20, desktop);
  SendMessage(a, WM_SETFOCUS, 1, 0);
  SendMessage(desktop, WM_KEYDOWN, 787, 0);
  EXPECT_NE(GetFocus(), a);
  (void)b;
  // Alt on 49 activates the menu bar.
  SendMessage(desktop, WM_KEY2, 'q', KEY_SHIFT_POPUP);
  EXPECT_EQ(GetFocus(), bar);
  SetMenu(desktop, nullptr);
}

TEST_F(Application, DestroyingTheDesktopPostsTheQuitMessage) {
  DestroyWindow(desktop);
  EXPECT_EQ(GetDesktopWindow(), nullptr);
  EXPECT_TRUE(WS().desktopDestroyed);
  std::vector<MSG> quits = QueuedMessages(WM_QUIT, nullptr);
  EXPECT_EQ(quits.size(), 1u);
}

TEST_F(Application, TheDesktopProcedureAnswersShowUntilTheManagerIsStarted) {
  WND *w = CreateWindow(CLS_NORMAL, nullptr, 5, 5, 5, 20, nullptr, desktop, DesktopWindowProc, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessage(w, WM_SHOWWINDOW, 0, 0), 1);
  EXPECT_EQ(w->style & WS_VISIBLE, 0u);
  WSHooks().WMLayerStarted = yes;
  SendMessage(w, WM_SHOWWINDOW, 0, 0);
  EXPECT_NE(w->style & WS_VISIBLE, 0u);
}

TEST_F(Application, WindowColours) {
  WND *w = make(CLS_NORMAL, 5, 5, 5, 20, desktop);
  struct Case {
    int foreground, background;
    int8_t text, back;
  } cases[] = {{1, 1, 0, 0}, {16, 8, 15, 7}, {17, 9, -1, 0}, {5, 20, 4, 3}, {0, 0, 4, 3}, {-2, -1, 4, 3}};
  for (const Case &c : cases) {
    SetWindowColors(w, c.foreground, c.background);
    EXPECT_EQ(w->colours[COLOUR_TEXT_FG], c.text) << c.foreground;
    EXPECT_EQ(w->colours[COLOUR_TEXT_BG], c.back) << c.background;
  }
  struct Frame {
    int colour;
    int8_t back;
  } frames[] = {{1, 0}, {8, 7}, {9, -1}, {10, 0}, {0, 0}};
  for (const Frame &f : frames) {
    SetFrameBackground(w, f.colour);
    EXPECT_EQ(w->colours[COLOUR_FRAME_BG], f.back) << f.colour;
  }
  // From the slots, swapped for reverse, or from the RGB indexes.
  WS().sysColours[5] = 3;
  WS().sysColours[6] = 7;
  WindowColourValues v{0, 12, 2, 5, 6, 0};
  WSApplyWindowColors(w, v);
  EXPECT_EQ(w->colours[COLOUR_TEXT_FG], 2);
  EXPECT_EQ(w->colours[COLOUR_TEXT_BG], 6);
  EXPECT_EQ(w->colours[COLOUR_FRAME_BG], 6);
  v.textAttribute = kTextAttributeReverse;
  WSApplyWindowColors(w, v);
  EXPECT_EQ(w->colours[COLOUR_TEXT_FG], 6);
  EXPECT_EQ(w->colours[COLOUR_TEXT_BG], 2);
  v.textAttribute = 0;
  v.colourBits = kColourBitRgbForeground | kColourBitRgbBackground;
  WSApplyWindowColors(w, v);  // RGB colours not in use: still the slots
  EXPECT_EQ(w->colours[COLOUR_TEXT_FG], 2);
  WS().useRgbColours = true;
  WSApplyWindowColors(w, v);
  EXPECT_EQ(w->colours[COLOUR_TEXT_FG], 11);
  EXPECT_EQ(w->colours[COLOUR_TEXT_BG], 1);
}

}  // namespace
