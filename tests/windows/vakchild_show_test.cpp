// VAKCHILD's own showing and hiding (to the back, at the back, for a move,
// with the controls that are not shown with their form), its destruction,
// its focus (taken for the current language window, turned into a
// window-switch request or refused with the bell for another one), the
// repaint of the other language windows over a rectangle, and the move and
// size modes with the outline's limits.
#include <vector>

#include "window_fixture.h"
#include "windows/formwin/window_formwin.h"
#include "windows/window_state.h"

namespace {

constexpr int WM_WINDOWSWITCH = 181;

struct FakeFocus {
  bool modal = false, selectable = true, obscured = false, output = false;
  std::vector<std::pair<WND *, Rect>> owned;  // the area each window owns
};
FakeFocus *focusState = nullptr;

class VakChildShow : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    focusState = &state;
    WindowHooks &h = WSHooks();
    h.WMCurrentWindow = [] { return WindowTest::current->fake.current; };
    h.WMIsModalWindow = [](int) { return focusState->modal; };
    h.WMIsWindowSelectable = [](int) { return focusState->selectable; };
    h.WMIsWindowObscured = [](int) { return focusState->obscured; };
    h.WMWindowHasOutput = [](WND *) { return focusState->output; };
    h.WMFindOwnedArea = [](int left, int top, int right, int bottom, Rect *out, WND *w) {
      for (auto &[window, area] : focusState->owned) {
        if (window != w) continue;
        *out = IntersectRect(area, Rect{left, top, right, bottom});
        return IsRectEmpty(*out) ? 0 : 1;
      }
      return 0;
    };
  }
  void TearDown() override {
    focusState = nullptr;
    DesktopTest::TearDown();
  }
  WND *form(int number, int x, int y, uint32_t style = WS_VISIBLE | WS_BORDER) {
    WND *w = make(CLS_VAKCHILD, x, y, 8, 30, desktop, style);
    makeLanguage(w, number);
    return w;
  }
  static std::vector<int> rectOf(const Rect &r) { return {r.left, r.top, r.right, r.bottom}; }
  FakeFocus state;
};

TEST_F(VakChildShow, TheCurrentWindowsFormTakesTheFocusUnlessItsControlHasIt) {
  WND *other = make(CLS_NORMAL, 50, 1, 3, 10, desktop);
  WND *a = form(1, 2, 2);
  WND *control = make(CLS_NORMAL, 2, 2, 1, 8, a);
  fake.current = 1;
  SendMessage(other, WM_SETFOCUS, 1, 0);
  clearRecords();
  state.output = true;
  EXPECT_EQ(SendMessage(a, WM_SETFOCUS, 1, 0), 1);
  EXPECT_EQ(GetFocus(), a);
  ASSERT_EQ(countOf(other, WM_SETFOCUS), 1);
  EXPECT_EQ(messagesOf(other, WM_SETFOCUS)[0].wparam, 0);
  EXPECT_EQ(countOf(a, WM_PAINT), 1);  // it has output
  EXPECT_EQ(countOf(a, WM_NCPAINT), 1);
  // A control of the window keeps the focus.
  SendMessage(control, WM_SETFOCUS, 1, 0);
  ASSERT_EQ(GetFocus(), control);
  SendMessage(a, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(GetFocus(), control);
  // Losing the focus clears it only when it is here.
  SendMessage(a, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(GetFocus(), control);
  WS().focus = a;
  SendMessage(a, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(QueuedMessages(WM_WINDOWSWITCH, a).empty());
}

TEST_F(VakChildShow, FromItsMenuBarTheFocusComesBackWithASwitchRequest) {
  WND *a = form(1, 2, 2);
  WND *bar = make(CLS_MENUBAR, 3, 3, 1, 28, a);
  a->menuBarWindow = bar;
  fake.current = 1;
  WS().focus = bar;
  SendMessage(a, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(GetFocus(), a);
  std::vector<MSG> requests = QueuedMessages(WM_WINDOWSWITCH, a);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].wparam, 1);
  EXPECT_EQ(requests[0].lparam, reinterpret_cast<long>(a));
}

TEST_F(VakChildShow, AnotherLanguageWindowAsksForASwitchOrIsRefusedWithTheBell) {
  WND *a = form(1, 2, 2);
  WND *b = form(2, 40, 10);
  fake.current = 1;
  SendMessage(a, WM_SETFOCUS, 1, 0);
  ASSERT_EQ(GetFocus(), a);
  struct Case {
    bool modal, selectable;
    long result;
    int bells, requests;
  } cases[] = {{true, true, 0, 1, 0}, {false, false, 0, 1, 0}, {false, true, 1, 0, 1}};
  for (const Case &c : cases) {
    clearRecords();
    WSDropQueuedMessages(b);
    state.modal = c.modal;
    state.selectable = c.selectable;
    EXPECT_EQ(SendMessage(b, WM_SETFOCUS, 1, 0), c.result) << c.modal << c.selectable;
    EXPECT_EQ(bells, c.bells);
    EXPECT_EQ(GetFocus(), a);  // the focus stays where it was
    std::vector<MSG> requests = QueuedMessages(WM_WINDOWSWITCH, b);
    ASSERT_EQ(int(requests.size()), c.requests);
    if (c.requests) {
      EXPECT_EQ(requests[0].wparam, 2);
      EXPECT_EQ(requests[0].lparam, reinterpret_cast<long>(b));
    }
  }
}

TEST_F(VakChildShow, AnObscuredWindowIsBroughtForwardAndShown) {
  WND *a = form(1, 2, 2);
  WND *b = form(2, 10, 4);
  fake.current = 1;
  ASSERT_EQ(childList(desktop).back(), b);
  state.obscured = true;
  clearRecords();
  SendMessage(a, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(childList(desktop).back(), a);
  EXPECT_GE(countOf(a, WM_SHOWWINDOW), 1);
}

TEST_F(VakChildShow, ToTheBackAtTheBackAndHidden) {
  WND *bar = make(CLS_MENUBAR, 0, 0, 1, 80, desktop);
  WND *a = form(1, 2, 2);
  WND *b = form(2, 10, 4);
  SendMessage(a, WM_SETFOCUS, 1, 0);
  state.owned = {{b, Rect{10, 4, 20, 6}}};
  clearRecords();
  // 11: behind the siblings (above a menu bar at the bottom), the focus
  // dropped, the other language windows repaint the rectangle.
  Rect area = {5, 4, 20, 6};
  SendMessage(a, WM_FORMNOTIFY1, reinterpret_cast<long>(&area), 0);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(childList(desktop), std::vector<WND *>({bar, a, b}));
  std::vector<RecordedMessage> paints = messagesOf(b, WM_PAINT);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(rectOf(paints[0].rect), std::vector<int>({0, 0, 10, 2}));
  EXPECT_EQ(countOf(a, WM_PAINT), 0);
  // 13 hides for a move and keeps the place; 15 also unlinks and drops the focus.
  fake.current = 2;
  SendMessage(b, WM_SETFOCUS, 1, 0);
  SendMessage(b, WM_FORMNOTIFY2, 0, 0);
  EXPECT_EQ(b->style & WS_VISIBLE, 0u);
  EXPECT_TRUE(b->inSiblingList);
  EXPECT_EQ(GetFocus(), b);
  SendMessage(b, WM_SHOWWINDOW, 0, 0);
  SendMessage(b, WM_HIDEWINDOW, 0, 0);
  EXPECT_FALSE(b->inSiblingList);
  EXPECT_EQ(GetFocus(), nullptr);
  // 12 shows it at the back, its children too.
  WND *child = make(CLS_NORMAL, 1, 1, 2, 5, b, 0);
  clearRecords();
  SendMessage(b, WM_SHOWCLIPPED, 0, 0);
  EXPECT_NE(b->style & WS_VISIBLE, 0u);
  EXPECT_EQ(childList(desktop), std::vector<WND *>({bar, b, a}));
  EXPECT_EQ(countOf(b, WM_PAINT), 1);
  EXPECT_EQ(countOf(b, WM_NCPAINT), 1);
  EXPECT_EQ(countOf(child, WM_SHOWCLIPPED), 1);
}

TEST_F(VakChildShow, ShowBringsItForwardWithTheControlsShownWithTheirForm) {
  WND *a = form(1, 2, 2, WS_BORDER);
  WND *b = form(2, 10, 4);
  ASSERT_NE(CreateFormItemTable(a, 2), nullptr);
  int shownWithForm = 1, hiddenWithForm = 0;
  WND *shown = CreateFormText(a, 0, "x", 1, 1, 5, 1, 0, reinterpret_cast<FieldInstance *>(&shownWithForm));
  WND *held = CreateFormText(a, 1, "y", 1, 3, 5, 1, 0, reinterpret_cast<FieldInstance *>(&hiddenWithForm));
  WSHooks().CTLShowWithParent = [](FieldInstance *f) { return *reinterpret_cast<int *>(f) != 0; };
  SendMessage(a, WM_SHOWWINDOW, 0, 0);
  EXPECT_EQ(childList(desktop).back(), a);
  EXPECT_NE(a->style & WS_VISIBLE, 0u);
  EXPECT_NE(shown->style & WS_VISIBLE, 0u);
  EXPECT_EQ(held->style & WS_VISIBLE, 0u);
  (void)b;
  for (WND *c : {shown, held}) DestroyWindow(c);
  FreeFormItemTable(a);
}

TEST_F(VakChildShow, DestructionDropsTheFocusAndPurgesItsMessages) {
  WND *a = form(1, 2, 2);
  WND *control = make(CLS_NORMAL, 2, 2, 1, 8, a);
  SendMessage(control, WM_SETFOCUS, 1, 0);
  PostMessage(a, WM_KEYDOWN, 'x', 0);
  DestroyWindow(a);
  EXPECT_FALSE(WSIsLive(a));
  EXPECT_FALSE(WSIsLive(control));
  EXPECT_EQ(GetFocus(), nullptr);  // not handed to the desktop
  EXPECT_EQ(QueuedPosts(WM_KEYDOWN), 0);
}

TEST_F(VakChildShow, RedrawRectExceptRepaintsTheOwnedPartsOfTheOtherLanguageWindows) {
  WND *a = form(1, 2, 2);
  WND *inA = make(CLS_NORMAL, 1, 1, 2, 10, a);
  WND *b = form(2, 20, 3);
  WND *c = form(3, 40, 5);
  WND *plain = make(CLS_NORMAL, 5, 12, 4, 20, desktop);
  WND *inPlain = make(CLS_VAKCHILD, 1, 1, 2, 10, plain);
  makeLanguage(inPlain, 4);
  state.owned = {{a, Rect{2, 2, 31, 9}}, {c, Rect{40, 5, 69, 12}}, {inPlain, Rect{6, 13, 15, 14}}};
  clearRecords();
  RedrawRectExcept(c, Rect{0, 0, 79, 24});
  // a repaints its client area and its frame over what it owns.
  std::vector<RecordedMessage> paints = messagesOf(a, WM_PAINT);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(rectOf(paints[0].rect), std::vector<int>({0, 0, 29, 7}));
  EXPECT_EQ(countOf(a, WM_NCPAINT), 1);
  // Nothing for the window without owned cells, the excluded window, a
  // child that is no language window, or what lies under a window that
  // repainted nothing.
  for (WND *w : {b, c, inA, plain, inPlain}) EXPECT_EQ(countOf(w, WM_PAINT), 0) << w->left;
  // Only the part of the rectangle counts.
  clearRecords();
  RedrawRectExcept(c, Rect{10, 4, 12, 5});
  paints = messagesOf(a, WM_PAINT);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(rectOf(paints[0].rect), std::vector<int>({8, 2, 10, 3}));
  EXPECT_EQ(countOf(a, WM_NCPAINT), 0);
}

TEST_F(VakChildShow, TheSizeOutlineKeepsElevenColumnsAndFourRows) {
  WND *a = form(1, 10, 5, WS_VISIBLE | WS_BORDER | WS_SIZABLE | WS_MOVABLE);
  SendMessage(a, WM_COMMAND, SC_SIZE, 0);
  ASSERT_TRUE(WSTrackingSize());
  for (int i = 0; i < 40; ++i) SendMessage(a, WM_KEYDOWN, KEY_LEFT, 0);
  for (int i = 0; i < 20; ++i) SendMessage(a, WM_KEYDOWN, KEY_UP, 0);
  WND *outline = WSOutlineWindow();
  EXPECT_EQ(std::vector<int>({outline->left, outline->top, outline->right, outline->bottom}),
            std::vector<int>({10, 5, 20, 8}));
  SendMessage(a, WM_KEYDOWN, 'q', 0);  // swallowed
  EXPECT_TRUE(WSTrackingSize());
  SendMessage(a, WM_KEYDOWN, KEY_ACCEPT, 0);
  EXPECT_FALSE(WSTrackingSize());
  DispatchAll();
  EXPECT_EQ(std::vector<int>({a->left, a->top, a->right, a->bottom}), std::vector<int>({10, 5, 20, 8}));
  // A move by keyboard stays on the screen; Escape ends it without a change.
  SendMessage(a, WM_COMMAND, SC_MOVE, 0);
  ASSERT_TRUE(WSTrackingMove());
  for (int i = 0; i < 20; ++i) SendMessage(a, WM_KEYDOWN, KEY_LEFT, 0);
  EXPECT_EQ(outline->left, 0);
  SendMessage(a, WM_KEYDOWN, KEY_CANCEL, 0);
  EXPECT_FALSE(WSTrackingMove());
  DispatchAll();
  EXPECT_EQ(a->left, 10);
  // A mouse size from the corner keeps the same limits.
  SendMessage(a, WM_LBUTTONDOWN, 0, PackPos(a->right, a->bottom));
  ASSERT_TRUE(WSTrackingSize());
  SendMessage(a, WM_MOUSEMOVE, 0, PackPos(0, 0));
  EXPECT_EQ(std::vector<int>({outline->right, outline->bottom}), std::vector<int>({20, 8}));
  SendMessage(a, WM_MOUSEMOVE, 0, PackPos(50, 15));
  SendMessage(a, WM_BUTTONUP, 0, PackPos(50, 15));
  DispatchAll();
  EXPECT_EQ(std::vector<int>({a->right, a->bottom}), std::vector<int>({50, 15}));
}

}  // namespace
