// SendMessage: paints and their update region, keys and presses only for a
// visible window or the capture top, the suppressing zero result, and every
// system request of the table on the recording terminal.
#include "window_fixture.h"
#include "windows/window_state.h"

#include <tuple>

namespace {
class Send : public DesktopTest {
 protected:
};

// The edges are inclusive: a window of 12 by 12 cells is covered by {0, 0, 11, 11}. An empty
// update rectangle is recognised by its right edge of -1 alone, so the tests check that edge
// instead of calling this.
bool sameRect(const Rect &a, Rect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

TEST_F(Send, PaintGoesOnlyToAVisibleWindowAndWithRedrawOffGrowsTheUpdateRectangle) {
  WND *hidden = make(CLS_NORMAL, 1, 1, 5, 10, desktop, 0);
  clearRecords();
  // A paint for a hidden window is dropped entirely: the answer is 1, the procedure is not called
  // and nothing is kept for later.
  EXPECT_EQ(SendMessage(hidden, WM_PAINT, 0, 1), 1);
  EXPECT_TRUE(messagesOf(hidden).empty());
  EXPECT_EQ(hidden->updateRect.right, -1);

  WND *w = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  w->redraw = 0;
  clearRecords();
  // The rectangle travels as a pointer in wparam, in cells of the window. With redraw off it is
  // kept as the update rectangle and a deferred paint is queued.
  Rect r = {1, 1, 3, 2};
  EXPECT_EQ(SendMessage(w, WM_PAINT, reinterpret_cast<long>(&r), 1), 1);
  EXPECT_TRUE(messagesOf(w).empty());
  EXPECT_TRUE(sameRect(w->updateRect, r));
  EXPECT_EQ(QueuedPaints(w), 1);
  Rect r2 = {0, 4, 2, 4};
  SendMessage(w, WM_NCPAINT, reinterpret_cast<long>(&r2), 0);
  // The frame paint grows the same rectangle: {1, 1, 3, 2} joined with {0, 4, 2, 4} takes the
  // smallest left and top and the largest right and bottom. The paint already queued serves both.
  EXPECT_TRUE(sameRect(w->updateRect, {0, 1, 3, 4}));
  EXPECT_EQ(QueuedPaints(w), 1);

  // Redraw on: the procedure paints and the rectangle is validated.
  w->redraw = 1;
  // This covers all 10 by 5 cells, and so the whole pending rectangle; that is why nothing remains
  // to be painted and the queued paint is withdrawn.
  Rect all = {0, 0, 9, 4};
  SendMessage(w, WM_PAINT, reinterpret_cast<long>(&all), 1);
  EXPECT_EQ(countOf(w, WM_PAINT), 1);
  EXPECT_EQ(w->updateRect.right, -1);
  EXPECT_EQ(QueuedPaints(w), 0);
  // A negative coordinate: ignored with result 1.
  clearRecords();
  Rect bad = {-1, 0, 3, 3};
  EXPECT_EQ(SendMessage(w, WM_PAINT, reinterpret_cast<long>(&bad), 1), 1);
  EXPECT_TRUE(messagesOf(w).empty());
  // An exclusive hit-test window makes every paint one with the occlusion check.
  SendMessage(nullptr, SR_SETHITTEST, 1, reinterpret_cast<long>(w));
  // The message is sent with lparam 1, but the procedure must see 0.
  SendMessage(w, WM_PAINT, 0, 1);
  auto paints = messagesOf(w, WM_PAINT);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].lparam, 0);
}

TEST_F(Send, UpdateRegionUnionAndValidation) {
  WND *w = make(CLS_NORMAL, 1, 1, 12, 12, desktop);
  Rect a = {2, 1, 5, 1}, b = {0, 3, 1, 3};
  InvalidateRect(w, &a);
  InvalidateRect(w, &b);
  // One rectangle is kept, not a list, so the union also holds cells that neither request named,
  // such as column 5 of row 3.
  EXPECT_TRUE(sameRect(w->updateRect, {0, 1, 5, 3}));
  EXPECT_EQ(QueuedPaints(), 1);

  w->updateRect = {0, 0, 9, 9};
  Rect top = {0, 0, 9, 2};
  ValidateRect(w, &top);
  // The validated part must span the full width or height at one edge. What is left begins at the
  // validated edge itself: after rows 0 to 2, row 2 is still included.
  EXPECT_TRUE(sameRect(w->updateRect, {0, 2, 9, 9}));
  w->updateRect = {0, 0, 9, 9};
  // Taking out the middle would leave a ring, which one rectangle cannot describe, so nothing is
  // validated.
  Rect inner = {3, 3, 5, 5};
  ValidateRect(w, &inner);
  EXPECT_TRUE(sameRect(w->updateRect, {0, 0, 9, 9}));
  struct Case {
    Rect validate;
    Rect left;
  } edges[] = {
      {{0, 0, 2, 9}, {2, 0, 9, 9}},
      {{0, 7, 9, 9}, {0, 0, 9, 7}},
      {{8, 0, 9, 9}, {0, 0, 8, 9}},
  };
  // The same rule for the left, bottom and right edges: validating columns 8 to 9 leaves 0 to 8.
  // The rectangle is set anew each time because ValidateRect changes it.
  for (const Case &c : edges) {
    w->updateRect = {0, 0, 9, 9};
    ValidateRect(w, &c.validate);
    EXPECT_TRUE(sameRect(w->updateRect, c.left)) << c.validate.left << "," << c.validate.top;
  }
  // A rectangle that holds it all, and null, empty it and withdraw the 185.
  w->updateRect = {0, 0, 9, 9};
  Rect big = {0, 0, 20, 20};
  ValidateRect(w, &big);
  EXPECT_EQ(w->updateRect.right, -1);
  EXPECT_EQ(QueuedPaints(w), 0);
  // A null rectangle stands for the whole window, both here and when validating.
  InvalidateRect(w, nullptr);
  EXPECT_TRUE(sameRect(w->updateRect, {0, 0, 11, 11}));
  ValidateRect(w, nullptr);
  EXPECT_EQ(w->updateRect.right, -1);
  EXPECT_EQ(QueuedPaints(w), 0);
}

TEST_F(Send, UpdateWindowPaintsThePendingRectangleFrameFirstWhenBordered) {
  WND *w = make(CLS_NORMAL, 1, 1, 5, 10, desktop, WS_VISIBLE | WS_BORDER);
  // The right edge lies beyond the 10 columns of the window; the update must still paint once and
  // leave the rectangle empty.
  Rect r = {0, 0, 30, 2};
  InvalidateRect(w, &r);
  clearRecords();
  UpdateWindow(w);
  auto m = messagesOf(w);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].message, WM_NCPAINT);
  EXPECT_EQ(m[1].message, WM_PAINT);
  EXPECT_EQ(w->updateRect.right, -1);
  EXPECT_EQ(QueuedPaints(w), 0);
  // Redraw off: nothing.
  InvalidateRect(w, nullptr);
  // Redraw goes off only after the rectangle is pending. UpdateWindow then sends nothing but keeps
  // the rectangle, so the paint is not lost.
  w->redraw = 0;
  clearRecords();
  UpdateWindow(w);
  EXPECT_TRUE(messagesOf(w).empty());
  EXPECT_NE(w->updateRect.right, -1);
}

TEST_F(Send, KeysAndPressesReachOnlyAVisibleWindowOrTheCaptureTop) {
  WND *hidden = make(CLS_NORMAL, 1, 1, 5, 10, desktop, 0);
  for (int m : {WM_KEYDOWN, WM_KEY2, WM_RBUTTONDOWN, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_BUTTONUP}) {
    clearRecords();
    // The answer is 1 although the procedure never saw the message, so a caller cannot tell from
    // the result that it was withheld.
    EXPECT_EQ(SendMessage(hidden, m, 65, 0), 1) << m;
    EXPECT_TRUE(messagesOf(hidden).empty()) << m;
  }
  // Being the capture top is enough to receive keys; the window is still hidden.
  SendMessage(hidden, SR_PUSHCAPTURE, 0, 0);
  clearRecords();
  SendMessage(hidden, WM_KEYDOWN, 65, 0);
  EXPECT_EQ(countOf(hidden, WM_KEYDOWN), 1);
}

TEST_F(Send, AZeroResultSuppressesTheRequest) {
  WND *w = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  SendMessage(nullptr, SR_SHOWCARET, 0, 0);
  // The window's procedure is made to answer 0 to this request, which stops the system from
  // carrying it out: the caret stays shown. Once the answer is cleared, the same request hides it.
  answers[{w, SR_HIDECARET}] = 0;
  SendMessage(w, SR_HIDECARET, 0, 0);
  EXPECT_TRUE(WSCaretShown());
  answers.clear();
  SendMessage(w, SR_HIDECARET, 0, 0);
  EXPECT_FALSE(WSCaretShown());
  // 17 to no window hides the caret; to a window it is a focus message only.
  SendMessage(nullptr, SR_SHOWCARET, 0, 0);
  SendMessage(w, WM_SETFOCUS, 1, 0);
  EXPECT_TRUE(WSCaretShown());
  // The records are cleared so that the terminal call checked below can only come from the message
  // to no window.
  clearRecords();
  EXPECT_EQ(SendMessage(nullptr, WM_SETFOCUS, 0, 0), 1);
  EXPECT_FALSE(WSCaretShown());
  EXPECT_EQ(termCalls, (std::vector<TermCall>{{TermCall::CURSOR_MODE, 0}}));
}

TEST_F(Send, ModalAndCaptureStacks) {
  WindowSystemState &s = WS();
  WND *a = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  WND *b = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  WND *c = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  // A bare record, not a window on the stack; only its link field is used.
  WND record{};
  // Both stacks follow the same rules, so one sequence runs for each, reaching the top, the flag
  // and the link through pointers.
  for (auto [push, pop, top, exclusive, link] :
       {std::tuple{SR_PUSHMODAL, SR_POPMODAL, &s.modalTop, &s.modalExclusive, &WND::modalLink},
        std::tuple{SR_PUSHCAPTURE, SR_POPCAPTURE, &s.captureTop, &s.captureExclusive, &WND::captureLink}}) {
    SCOPED_TRACE(push);
    SendMessage(a, push, 0, 0);
    SendMessage(b, push, 1, 0);
    EXPECT_EQ(*top, b);
    EXPECT_TRUE(*exclusive);
    EXPECT_EQ(b->*link, a);
    // The old top into the record given in lparam.
    SendMessage(c, push, 0, reinterpret_cast<long>(&record));
    EXPECT_EQ(record.*link, b);
    EXPECT_EQ(*top, c);
    // The flag belongs to the latest push: wparam 0 clears what the push before it had set.
    EXPECT_FALSE(*exclusive);
    c->*link = b;
    // Not the top, wparam 0: unlinked from inside.
    SendMessage(b, pop, 0, 0);
    EXPECT_EQ(*top, c);
    EXPECT_EQ(c->*link, a);
    EXPECT_EQ(b->*link, nullptr);
    // The top.
    SendMessage(c, pop, 0, 0);
    EXPECT_EQ(*top, a);
    // Not found: the stack is emptied.
    SendMessage(b, pop, 0, 0);
    EXPECT_EQ(*top, nullptr);
    SendMessage(a, push, 1, 0);
    SendMessage(b, push, 1, 0);
    // No window: emptied, the exclusive flag cleared.
    SendMessage(nullptr, pop, 0, 0);
    EXPECT_EQ(*top, nullptr);
    EXPECT_FALSE(*exclusive);
    // wparam not 0 from below the top: the top becomes the window's link.
    SendMessage(a, push, 0, 0);
    SendMessage(b, push, 0, 0);
    SendMessage(c, push, 0, 0);
    // The chain is c, b, a again. The window's link is a, so the window and everything above it
    // leave the stack in one step.
    SendMessage(b, pop, 1, 0);
    EXPECT_EQ(*top, a);
    // Leaves the stack empty, so that the run for the other stack does not start with these
    // windows as leftovers.
    SendMessage(nullptr, pop, 0, 0);
  }
}

TEST_F(Send, CaretRequests) {
  WND *edit = make(CLS_TEXTBOX, 10, 5, 4, 20, desktop, WS_VISIBLE | WS_BORDER, "e");
  WND *other = make(CLS_NORMAL, 1, 1, 4, 20, desktop);
  // The caret request of a window counts only while it has the focus, so the text box is given it
  // first.
  SendMessage(edit, WM_SETFOCUS, 1, 0);
  SendMessage(nullptr, SR_SHOWCARET, 0, 0);
  clearRecords();
  // With no window: screen cells.
  SendMessage(nullptr, SR_PLACECARET, 0, PackPos(3, 2));
  int column = -1, row = -1;
  GetCursorPosition(&column, &row);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 2);
  // With the focus window: a client cell.
  SendMessage(edit, SR_PLACECARET, 0, PackPos(4, 1));
  // The request writes through the two addresses, which are those of 32-bit integers. The client
  // cell 4, 1 becomes screen cell 15, 7: the window's corner at 10, 5, one cell of border, then
  // the offset.
  int32_t x = -1, y = -1;
  SendMessage(nullptr, SR_GETCURSOR, reinterpret_cast<long>(&x), reinterpret_cast<long>(&y));
  EXPECT_EQ(x, 10 + 1 + 4);
  EXPECT_EQ(y, 5 + 1 + 1);
  EXPECT_EQ(WSCaretOwner(), edit);
  // Another window: nothing.
  SendMessage(other, SR_PLACECARET, 0, PackPos(0, 0));
  GetCursorPosition(&column, &row);
  EXPECT_EQ(column, 15);
  EXPECT_EQ(termCalls, (std::vector<TermCall>{{TermCall::SYNC_CURSOR, 0}, {TermCall::SYNC_CURSOR, 0}}));
  clearRecords();
  SendMessage(nullptr, SR_HIDECARET, 0, 0);
  SendMessage(nullptr, SR_SHOWCARET, 0, 0);
  EXPECT_EQ(termCalls, (std::vector<TermCall>{{TermCall::CURSOR_MODE, 0}, {TermCall::CURSOR_MODE, 1}}));
}

TEST_F(Send, CursorSaveStackRequests) {
  PlaceCaret(1, 2);
  for (int i = 0; i < 50; ++i) SendMessage(nullptr, SR_PUSHCURSOR, 0, 0);
  EXPECT_EQ(WSCursorStackDepth(), 50);
  // The caret moves before the extra push, so the pop can tell which position was on top: it gives
  // back 1, 2, hence 9, 9 was never stored.
  PlaceCaret(9, 9);
  SendMessage(nullptr, SR_PUSHCURSOR, 0, 0);  // the 51st is ignored
  EXPECT_EQ(WSCursorStackDepth(), 50);
  SendMessage(nullptr, SR_POPCURSOR, 0, 0);
  int column, row;
  GetCursorPosition(&column, &row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 2);
  // Only 49 entries are left for these 60 pops; the others find the stack empty and must not take
  // the depth below 0.
  for (int i = 0; i < 60; ++i) SendMessage(nullptr, SR_POPCURSOR, 0, 0);
  EXPECT_EQ(WSCursorStackDepth(), 0);
}

TEST_F(Send, MouseRequests) {
  // Before InitMouse there is no mouse, and the request answers 0.
  EXPECT_EQ(SendMessage(nullptr, SR_MOUSEPRESENT, 0, 0), 0);
  InitMouse();
  EXPECT_EQ(SendMessage(nullptr, SR_MOUSEPRESENT, 0, 0), 1);
  int32_t x = -1, y = -1;
  SendMessage(nullptr, SR_GETMOUSEPOS, reinterpret_cast<long>(&x), reinterpret_cast<long>(&y));
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 12);
  WSSetMouseStateForTests(3, 4, MOUSE_RIGHT, false);
  EXPECT_EQ(SendMessage(nullptr, SR_MOUSEBUTTONS, 0, 0), MOUSE_RIGHT);
  WSEnableMouse(true);
  SendMessage(nullptr, SR_DRAWPOINTER, 0, 0);
  EXPECT_TRUE(MousePointerShown());
  SendMessage(nullptr, SR_ERASEPOINTER2, 0, 0);
  EXPECT_FALSE(MousePointerShown());
  // The pointer is shown again so that the second of the two erase requests has something to
  // erase.
  ShowMousePointer();
  SendMessage(nullptr, SR_ERASEPOINTER, 0, 0);
  EXPECT_FALSE(MousePointerShown());
  // Request 50 returns at once; 31, 32, 60, 61, 69 do nothing.
  for (int n : {SR_WAITMOUSE, SR_NOP31, SR_NOP32, SR_NOP60, SR_NOP61, SR_SETMOUSEPOS}) {
    EXPECT_EQ(SendMessage(nullptr, n, 0, 0), 1) << n;
  }
}

TEST_F(Send, TimeOutRequests) {
  EXPECT_EQ(SendMessage(nullptr, SR_TIMEOUTQUERY, 0, 0), 1);
  EXPECT_EQ(SendMessage(nullptr, SR_TIMEOUTON, 0, 0), 1);
  EXPECT_EQ(timeout, 100000);
  SendMessage(nullptr, SR_TIMEOUTOFF, 0, 0);
  EXPECT_EQ(timeout, -1);
  // Only the requests for on and off reach the terminal; the query before them leaves no call
  // behind.
  EXPECT_EQ(termCalls, (std::vector<TermCall>{{TermCall::SET_TIMEOUT, 100000}, {TermCall::SET_TIMEOUT, -1}}));
}

TEST_F(Send, ExclusiveHitTestWindowRequests) {
  WND *w = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  WindowSystemState &s = WS();
  SendMessage(nullptr, SR_SETHITTEST, 1, reinterpret_cast<long>(w));
  EXPECT_EQ(s.hitTestWindow, w);
  // With wparam 2 the window is cleared even though one is passed in lparam.
  SendMessage(nullptr, SR_SETHITTEST, 2, reinterpret_cast<long>(w));
  EXPECT_EQ(s.hitTestWindow, nullptr);
  // The swap answers whether a window was set before it: 0 the first time, then 1 when it is taken
  // away.
  EXPECT_EQ(SendMessage(nullptr, SR_SWAPHITTEST, 1, reinterpret_cast<long>(w)), 0);
  EXPECT_EQ(s.hitTestWindow, w);
  EXPECT_EQ(SendMessage(nullptr, SR_SWAPHITTEST, 0, 0), 1);
  EXPECT_EQ(s.hitTestWindow, nullptr);
}

TEST_F(Send, RequestsWorkBeforeTheWindowSystemStarts) {
  // InitWindowSystem is not called after the reset; only the terminal is set, which the caret
  // request can use.
  WSResetForTests();
  WSSetTerminal(&terminal);
  EXPECT_EQ(SendMessage(nullptr, SR_SHOWCARET, 0, 0), 1);
  EXPECT_TRUE(WSCaretShown());
  // A number that is no known request is answered with 1 and ignored.
  EXPECT_EQ(SendMessage(nullptr, 9999, 1, 2), 1);
}
