// The key target, WindowFromPoint and the two message pumps.
#include "window_fixture.h"
#include "windows/window_state.h"

namespace {
class Dispatch : public DesktopTest {
 protected:
  Dispatch() : DesktopTest(true) {}
};

struct Got {
  int result;
  WND *window;
  int message;
  long wparam, lparam;
};
Got get() {
  Got g{};
  g.result = GetMessage(&g.window, &g.message, &g.wparam, &g.lparam);
  return g;
}
}  // namespace

TEST_F(Dispatch, TheKeyTarget) {
  WND *a = make(CLS_NORMAL, 1, 1, 5, 20, desktop);
  WND *inA = make(CLS_NORMAL, 2, 2, 2, 5, a);
  WND *b = make(CLS_NORMAL, 30, 1, 5, 20, desktop);
  EXPECT_EQ(WSKeyTarget(), nullptr);
  SendMessage(a, SR_PUSHMODAL, 0, 0);
  EXPECT_EQ(WSKeyTarget(), a);  // no focus window
  SendMessage(inA, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(WSKeyTarget(), inA);  // within the shared modal top
  SendMessage(b, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(WSKeyTarget(), a);  // outside it
  SendMessage(nullptr, SR_POPMODAL, 0, 0);
  SendMessage(a, SR_PUSHMODAL, 1, 0);
  SendMessage(inA, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(WSKeyTarget(), a);  // exclusive
}

TEST_F(Dispatch, WindowFromPoint) {
  WND *a = make(CLS_NORMAL, 10, 5, 10, 30, desktop, WS_VISIBLE | WS_BORDER);
  WND *child = make(CLS_NORMAL, 11, 6, 3, 10, a);
  WND *clipped = make(CLS_NORMAL, 35, 6, 3, 10, a);  // reaches past a's client area
  WND *box = make(CLS_BOX, 50, 1, 4, 10, desktop);
  WND *b = make(CLS_NORMAL, 60, 10, 5, 10, desktop);
  EXPECT_EQ(WindowFromPoint(12, 7), child);
  EXPECT_EQ(WindowFromPoint(20, 12), a);
  EXPECT_EQ(WindowFromPoint(36, 7), clipped);
  EXPECT_EQ(WindowFromPoint(40, 7), desktop);  // clipped off by a's client area
  EXPECT_EQ(WindowFromPoint(0, 0), desktop);
  // A graphic window is hit on its corner cells only.
  EXPECT_EQ(WindowFromPoint(50, 1), box);
  EXPECT_EQ(WindowFromPoint(59, 4), box);
  EXPECT_EQ(WindowFromPoint(52, 2), desktop);
  // An exclusive hit-test window wins inside its rectangle.
  SendMessage(nullptr, SR_SETHITTEST, 1, reinterpret_cast<long>(b));
  EXPECT_EQ(WindowFromPoint(61, 11), b);
  SendMessage(b, SR_SETHITTEST, 1, reinterpret_cast<long>(a));
  EXPECT_EQ(WindowFromPoint(12, 7), a);
  EXPECT_EQ(WindowFromPoint(61, 11), b);
  SendMessage(nullptr, SR_SETHITTEST, 0, 0);
  // A shared capture keeps points within its top; an exclusive one takes all.
  SendMessage(a, SR_PUSHCAPTURE, 0, 0);
  EXPECT_EQ(WindowFromPoint(12, 7), child);
  EXPECT_EQ(WindowFromPoint(61, 11), a);
  SendMessage(nullptr, SR_POPCAPTURE, 0, 0);
  SendMessage(a, SR_PUSHCAPTURE, 1, 0);
  EXPECT_EQ(WindowFromPoint(12, 7), a);
}

TEST_F(Dispatch, DispatchMessagesDeliversInputThenPostsAndEndsOnQuit) {
  WND *a = make(CLS_NORMAL, 1, 1, 5, 20, desktop);
  WND *b = make(CLS_NORMAL, 30, 1, 5, 20, desktop);
  SendMessage(a, WM_SETFOCUS, 1, 0);
  // Nothing to do: -1 (after one poll for the mouse).
  EXPECT_EQ(DispatchMessages(), -1);
  clearRecords();
  PushInputEvent(WM_KEYDOWN, 65, 0);
  PushInputEvent(WM_LBUTTONDOWN, 31, 2);
  PostMessage(b, WM_COMMAND, 7, 0);
  // The key's 49 to the desktop was posted and delivered in the same pass.
  EXPECT_EQ(DispatchMessages(), -1);
  ASSERT_EQ(countOf(a, WM_KEYDOWN), 1);
  auto toB = messagesOf(b);
  ASSERT_GE(toB.size(), 2u);
  EXPECT_EQ(toB[0].message, WM_SETFOCUS);  // the press gives the focus first
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(countOf(b, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(messagesOf(b, WM_LBUTTONDOWN)[0].lparam, PackPos(31, 2));
  EXPECT_EQ(countOf(b, WM_COMMAND), 1);
  for (int end : {WM_QUIT, WM_ENDMODAL}) {
    PostMessage(b, WM_COMMAND, 1, 0);
    PostMessage(nullptr, end, 0, 0);
    PostMessage(b, WM_COMMAND, 2, 0);
    EXPECT_EQ(DispatchMessages(), 0) << end;
    EXPECT_EQ(QueuedPosts(WM_COMMAND, b), 1);
    DispatchMessages();
  }
}

TEST_F(Dispatch, AnUnconsumedKeyClimbsToEachAncestor) {
  WND *a = make(CLS_NORMAL, 1, 1, 20, 60, desktop);
  WND *b = make(CLS_NORMAL, 2, 2, 10, 30, a);
  WND *c = make(CLS_NORMAL, 3, 3, 3, 10, b);
  SendMessage(c, WM_SETFOCUS, 1, 0);
  clearRecords();
  PushInputEvent(WM_KEYDOWN, 65, 0);
  while (DispatchMessages() == 1) {
  }
  EXPECT_EQ(countOf(c, WM_KEYDOWN), 1);
  for (WND *up : {b, a, desktop}) {
    auto k = messagesOf(up, WM_KEY2);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].wparam, 65);
  }
}

TEST_F(Dispatch, GetMessageReturnsTimeOutWhenNothingIsLeft) {
  PostMessage(nullptr, WM_COMMAND, 0, 0);  // behind message 1
  timeout = 100000;
  Got g = get();
  EXPECT_EQ(g.result, 1);
  EXPECT_EQ(g.message, WM_COMMAND);
  g = get();
  EXPECT_EQ(g.result, 1);
  EXPECT_EQ(g.message, WM_TIMEOUT);
  EXPECT_EQ(g.window, nullptr);
  // The time-out input code: 30 from the poll, the time-out back to -1.
  SendMessage(nullptr, SR_TIMEOUTON, 0, 0);
  pendingInput = INPUT_TIMEOUT;
  clearRecords();
  g = get();
  EXPECT_EQ(g.message, WM_TIMEOUT);
  EXPECT_EQ(timeout, -1);
}

TEST_F(Dispatch, GetMessageReturnsSomePostsAndSendsTheOthers) {
  WND *a = make(CLS_NORMAL, 1, 1, 5, 20, desktop);
  for (int m : {int(WM_COMMAND), int(WM_LBUTTONDOWN), int(WM_BUTTONUP), 179, 180, 181, 182, 184}) {
    clearRecords();
    PostMessage(a, WM_NOTIFYPARENT + 1, 0, 0);  // sent on the way
    PostMessage(a, m, 5, 6);
    Got g = get();
    EXPECT_EQ(g.result, 1) << m;
    EXPECT_EQ(g.window, a);
    EXPECT_EQ(g.message, m);
    EXPECT_EQ(g.wparam, 5);
    EXPECT_EQ(g.lparam, 6);
    EXPECT_EQ(countOf(a, WM_NOTIFYPARENT + 1), 1) << m;
    EXPECT_EQ(countOf(a, m), 0) << m;
  }
  for (int end : {WM_QUIT, WM_ENDMODAL}) {
    PostMessage(nullptr, end, 0, 0);
    EXPECT_EQ(get().result, 0);
  }
}

TEST_F(Dispatch, GetMessageKeysThroughTheLanguageWindows) {
  WND *form = make(CLS_VAKCHILD, 10, 5, 10, 40, desktop, WS_VISIBLE | WS_BORDER);
  makeLanguage(form, 1);
  fake.current = 1;
  form->hThumb = 4;
  form->vThumb = 3;
  WND *bar = make(CLS_MENUBAR, 11, 5, 1, 38, form);
  WND *field = make(CLS_EDITBOX, 1, 1, 1, 10, form);
  // No key target: the current language window's platform window.
  PushInputEvent(WM_KEYDOWN, 65, 0);
  Got g = get();
  EXPECT_EQ(g.window, form);
  EXPECT_EQ(g.message, WM_KEYDOWN);
  EXPECT_EQ(g.wparam, 65);
  // 787 on a MENUBAR target sends it 394 and goes to the form window.
  SendMessage(bar, WM_SETFOCUS, 1, 0);
  clearRecords();
  PushInputEvent(WM_KEYDOWN, KEY_MENU, 0);
  g = get();
  EXPECT_EQ(g.window, form);
  EXPECT_EQ(g.wparam, KEY_MENU);
  auto f10 = messagesOf(bar, WM_KEYDOWN);
  ASSERT_EQ(f10.size(), 1u);
  EXPECT_EQ(f10[0].wparam, KEY_F10);
  // The thumb keys become presses for the form window's filter and are not returned.
  SendMessage(field, WM_SETFOCUS, 1, 0);
  for (int key : {KEY_HTHUMB, KEY_VTHUMB, KEY_HTHUMB2, KEY_VTHUMB2}) PushInputEvent(WM_KEYDOWN, key, 0);
  PushInputEvent(WM_KEYDOWN, 66, 0);
  g = get();
  EXPECT_EQ(g.window, field);
  EXPECT_EQ(g.wparam, 66);
  // 49 is sent to the key target.
  clearRecords();
  PushInputEvent(WM_KEY2, 67, 0);
  g = get();
  EXPECT_EQ(countOf(field, WM_KEY2), 1);
}

TEST_F(Dispatch, GetMessageMouseInput) {
  WND *a = make(CLS_NORMAL, 1, 1, 5, 20, desktop);
  WND *b = make(CLS_NORMAL, 30, 1, 5, 20, desktop);
  SendMessage(a, WM_SETFOCUS, 1, 0);
  // While the mouse is not enabled, presses are dropped.
  PushInputEvent(WM_LBUTTONDOWN, 31, 2);
  EXPECT_EQ(get().message, WM_TIMEOUT);
  WSEnableMouse(true);
  // A press on another window gives it the focus and is returned.
  clearRecords();
  PushInputEvent(WM_LBUTTONDOWN, 31, 2);
  Got g = get();
  EXPECT_EQ(g.message, WM_LBUTTONDOWN);
  EXPECT_EQ(g.window, b);
  EXPECT_EQ(g.lparam, PackPos(31, 2));
  EXPECT_EQ(GetFocus(), b);
  // A press on the focus window is returned; a refused focus drops the press.
  PushInputEvent(WM_LBUTTONDOWN, 32, 3);
  EXPECT_EQ(get().window, b);
  answers[{a, WM_SETFOCUS}] = 0;
  PushInputEvent(WM_LBUTTONDOWN, 2, 2);
  EXPECT_EQ(get().message, WM_TIMEOUT);
  EXPECT_EQ(GetFocus(), b);
  answers.clear();
  // Releases and the other buttons are returned; a move is sent.
  for (int m : {WM_BUTTONUP, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) {
    PushInputEvent(m, 2, 2);
    g = get();
    EXPECT_EQ(g.message, m);
    EXPECT_EQ(g.window, a);
  }
  clearRecords();
  PushInputEvent(WM_MOUSEMOVE, 2, 2);
  EXPECT_EQ(get().message, WM_TIMEOUT);
  EXPECT_EQ(countOf(a, WM_MOUSEMOVE), 1);
  // A disabled window takes no mouse input.
  SetWindowStyleBits(a, WS_DISABLED);
  PushInputEvent(WM_BUTTONUP, 2, 2);
  EXPECT_EQ(get().message, WM_TIMEOUT);
  ClearWindowStyleBits(a, WS_DISABLED);
  // Under an exclusive capture the press is returned at once.
  SendMessage(b, SR_PUSHCAPTURE, 1, 0);
  clearRecords();
  PushInputEvent(WM_LBUTTONDOWN, 2, 2);
  g = get();
  EXPECT_EQ(g.window, b);
  EXPECT_EQ(countOf(nullptr, WM_SETFOCUS), 0);
}

TEST_F(Dispatch, MouseInputOfAnUnframedLanguageWindowOtherThanTheOutputIsDropped) {
  WND *lang = make(CLS_VAKCHILD, 1, 1, 5, 20, desktop);
  makeLanguage(lang, 4);
  WND *a = make(CLS_NORMAL, 30, 1, 5, 20, desktop);
  SendMessage(a, WM_SETFOCUS, 1, 0);
  WSEnableMouse(true);
  PushInputEvent(WM_BUTTONUP, 2, 2);
  PushInputEvent(WM_LBUTTONDOWN, 2, 2);
  EXPECT_EQ(get().message, WM_TIMEOUT);
  EXPECT_EQ(GetFocus(), a);
  fake.output = 4;
  PushInputEvent(WM_BUTTONUP, 2, 2);
  Got g = get();
  EXPECT_EQ(g.message, WM_BUTTONUP);
  EXPECT_EQ(g.window, lang);
}

TEST_F(Dispatch, GetMessagePressesOnComboBoxes) {
  WND *a = make(CLS_NORMAL, 1, 1, 5, 20, desktop);
  WND *combo = make(CLS_COMBOBOX, 30, 2, 1, 12, desktop);
  WND *list = make(CLS_LISTBOX, 0, 0, 4, 12, combo, WS_VISIBLE | WS_UNCLIPPED);
  list->left = 30;
  list->right = 41;
  list->top = 3;
  list->bottom = 6;
  SendMessage(a, WM_SETFOCUS, 1, 0);
  WSEnableMouse(true);
  // A press on the drop-down list of a combo box gives the focus to the combo box.
  clearRecords();
  PushInputEvent(WM_LBUTTONDOWN, 31, 4);
  Got g = get();
  EXPECT_EQ(g.message, WM_LBUTTONDOWN);
  EXPECT_EQ(g.window, list);
  EXPECT_EQ(GetFocus(), combo);
  EXPECT_EQ(countOf(list, WM_SETFOCUS), 0);
  // On its top-right cell while an exclusive hit-test window exists: that
  // window is cleared and the combo box only gets the focus.
  SendMessage(a, WM_SETFOCUS, 1, 0);
  SendMessage(nullptr, SR_SETHITTEST, 1, reinterpret_cast<long>(list));
  clearRecords();
  PushInputEvent(WM_LBUTTONDOWN, 41, 2);
  g = get();
  EXPECT_EQ(g.message, WM_TIMEOUT);
  EXPECT_EQ(WS().hitTestWindow, nullptr);
  EXPECT_EQ(GetFocus(), combo);
}
