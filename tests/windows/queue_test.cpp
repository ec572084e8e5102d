// The start of the window system, the post ring, the deferred-paint ring,
// PeekMessage, the input ring and PollMouse.
#include "window_fixture.h"
#include "windows/window_state.h"

namespace {
class Queues : public WindowTest {};
}  // namespace

// Both stacks, both message rings, the input ring and the caret are filled first, so that the
// checks show the start clearing old state and not merely finding it empty.
TEST_F(Queues, InitWindowSystem) {
  WindowSystemState &s = WS();
  WND *d = makeDesktop();
  WND *w = make(CLS_NORMAL, 1, 1, 3, 10, d);
  SendMessage(w, SR_PUSHMODAL, 1, 0);
  SendMessage(w, SR_PUSHCAPTURE, 1, 0);
  PostMessage(w, WM_COMMAND, 0, 0);
  PushInputEvent(WM_KEYDOWN, 65, 0);
  InvalidateRect(w, nullptr);
  PlaceCaret(7, 3);
  int depth = WSCursorStackDepth();
  EXPECT_EQ(InitWindowSystem(), 1);
  // The cursor stack is the exception: it is not emptied, but gains the caret position found at
  // the start, here column 7 and row 3.
  EXPECT_EQ(WSCursorStackDepth(), depth + 1);
  EXPECT_EQ(s.cursorStack[depth].column, 7);
  EXPECT_EQ(s.cursorStack[depth].row, 3);
  EXPECT_EQ(s.lastMouseX, -1);
  EXPECT_EQ(s.lastMouseY, -1);
  EXPECT_EQ(s.captureTop, nullptr);
  EXPECT_EQ(s.modalTop, nullptr);
  EXPECT_FALSE(s.captureExclusive);
  EXPECT_FALSE(s.modalExclusive);
  EXPECT_EQ(s.inputCount, 0);
  EXPECT_EQ(s.paintCount, 0);
  // A removed value of 1 marks a slot as free, in this ring and in the post ring.
  for (const MSG &m : s.paint) EXPECT_EQ(m.removed, 1);
  // Every slot removed, then message 1 posted to no window.
  ASSERT_EQ(s.postCount, 1);
  EXPECT_EQ(s.post[0].message, WM_START);
  EXPECT_EQ(s.post[0].window, nullptr);
  EXPECT_EQ(s.post[0].removed, 0);
  for (int i = 1; i < kPostRingSlots; ++i) ASSERT_EQ(s.post[i].removed, 1) << i;
}

TEST_F(Queues, AFullPostRingWarnsAndLosesTheMessageUntilASlotIsRemoved) {
  WND *d = makeDesktop();
  WND *w = make(CLS_NORMAL, 1, 1, 3, 10, d);
  WND *other = make(CLS_NORMAL, 1, 1, 3, 10, d);
  InitWindowSystem();
  WindowSystemState &s = WS();
  // A screen without cells: the warning box writes its line and runs no
  // loop that would empty the ring.
  s.cells.clear();
  // The count starts at 1 because the start message already holds slot 0; these posts fill the
  // remaining slots exactly, without a warning.
  for (int i = 1; i < kPostRingSlots; ++i) PostMessage(w, WM_COMMAND, i, 0);
  ASSERT_EQ(s.postCount, kPostRingSlots);
  EXPECT_TRUE(boxes.empty());
  // The ring is full: the post raises the warning and its message is gone, as the count of 0 for
  // the other window shows.
  PostMessage(other, WM_COMMAND, -1, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No more slots for messages");
  EXPECT_EQ(boxes[0].caption, "Warning");
  EXPECT_EQ(QueuedPosts(WM_COMMAND, other), 0);
  // One removed slot (message 1 at slot 0, taken by a peek) is reused.
  MSG found;
  ASSERT_EQ(PeekMessage(&found, nullptr, WM_START, WM_START, 1), 1);
  // The warning comes a second time, yet this message is stored: it lands in slot 0, which the
  // peek freed, and the count stays at the full ring.
  PostMessage(other, WM_COMMAND, -2, 0);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(s.post[0].window, other);
  EXPECT_EQ(s.post[0].wparam, -2);
  EXPECT_EQ(s.post[0].removed, 0);
  EXPECT_EQ(s.postCount, kPostRingSlots);
}

TEST_F(Queues, TheEightyFirstDeferredPaintFlushesTheQueuedOnesOutermostFirst) {
  WND *d = makeDesktop();
  WND *parent = make(CLS_NORMAL, 1, 1, 20, 70, d);
  WND *child = make(CLS_NORMAL, 2, 2, 3, 10, parent);
  // The child is queued before its parent, the reverse of the order wanted for painting. With the
  // 79 others there are 81 windows, one more than the ring takes.
  std::vector<WND *> windows = {child, parent};
  for (int i = 0; i < 79; ++i) windows.push_back(make(CLS_NORMAL, 3, 3, 2, 2, parent));
  InitWindowSystem();
  clearRecords();
  for (int i = 0; i < 80; ++i) InvalidateRect(windows[size_t(i)], nullptr);
  EXPECT_EQ(QueuedPaints(), 80);
  EXPECT_TRUE(messagesOf(nullptr, WM_PAINT).empty());
  // This request finds 80 paints waiting, so they are sent first and only then is its own queued.
  InvalidateRect(windows[80], nullptr);
  std::vector<WND *> painted;
  for (const RecordedMessage &r : records) {
    if (r.message == WM_PAINT) painted.push_back(r.window);
  }
  ASSERT_EQ(painted.size(), 80u);
  // The parent must be painted before its children, or it would draw over them. Among the children
  // the queue order is not kept: the child queued first comes last.
  EXPECT_EQ(painted[0], parent);
  EXPECT_EQ(painted[1], windows[2]);
  EXPECT_EQ(painted[79], child);
  EXPECT_EQ(QueuedPaints(), 1);
  EXPECT_EQ(QueuedPaints(windows[80]), 1);
  // A right edge of -1 marks an empty update rectangle, so the flush also validated the window.
  EXPECT_EQ(parent->updateRect.right, -1);
}

TEST_F(Queues, PeekMessage) {
  WND *d = makeDesktop();
  WND *a = make(CLS_NORMAL, 1, 1, 3, 10, d);
  WND *b = make(CLS_NORMAL, 1, 1, 3, 10, d);
  InitWindowSystem();
  PostMessage(a, WM_COMMAND, 1, 0);
  PostMessage(b, WM_COMMAND, 2, 0);
  PostMessage(b, WM_NOTIFYPARENT, 3, 4);
  MSG found{};
  // The window filter skips the older message of the first window. Flags 0 leave the message
  // queued, so the next peek, for any window, still finds the older one.
  EXPECT_EQ(PeekMessage(&found, b, WM_COMMAND, WM_COMMAND, 0), 1);
  EXPECT_EQ(found.wparam, 2);
  EXPECT_EQ(PeekMessage(&found, nullptr, WM_COMMAND, WM_COMMAND, 0), 1);
  EXPECT_EQ(found.wparam, 1);
  // The two numbers are an inclusive range of messages. Flags 1 take the message out, so the same
  // peek repeated finds nothing.
  EXPECT_EQ(PeekMessage(&found, nullptr, 100, 150, 1), 1);
  EXPECT_EQ(found.message, WM_NOTIFYPARENT);
  EXPECT_EQ(found.lparam, 4);
  EXPECT_EQ(PeekMessage(&found, nullptr, 100, 150, 1), 0);
  // The first window still has its command queued, but that lies outside the range 2 to 2.
  EXPECT_EQ(PeekMessage(&found, a, 2, 2, 0), 0);
  // 185 lives in the deferred-paint ring: only flags exactly 1 find it.
  InvalidateRect(a, nullptr);
  EXPECT_EQ(PeekMessage(&found, nullptr, WM_UPDATE, WM_UPDATE, 0), 0);
  // Flags 3 have the lowest bit set too, and still do not reach the paint, which stays queued for
  // the exact 1 below.
  EXPECT_EQ(PeekMessage(&found, nullptr, 180, 190, 3), 0);
  EXPECT_EQ(QueuedPaints(a), 1);
  EXPECT_EQ(PeekMessage(&found, nullptr, WM_UPDATE, WM_UPDATE, 1), 1);
  EXPECT_EQ(found.window, a);
  EXPECT_EQ(QueuedPaints(a), 0);
}

TEST_F(Queues, AFullInputRingDropsTheEvent) {
  InitWindowSystem();
  WindowSystemState &s = WS();
  for (int i = 0; i < kInputRingSlots; ++i) PushInputEvent(WM_KEYDOWN, i, 0);
  PushInputEvent(WM_KEYDOWN, -1, 0);
  EXPECT_EQ(s.inputCount, kInputRingSlots);
  // The newest event lies just before the write index, which wraps from 0 to the last slot. It is
  // still the last one accepted, so the dropped -1 overwrote nothing.
  EXPECT_EQ(s.input[s.inputWrite == 0 ? kInputRingSlots - 1 : s.inputWrite - 1].x, kInputRingSlots - 1);
}

TEST_F(Queues, PollMousePushesAMoveOnlyForAChangedPositionThenTheButtonsAndTheTimeOut) {
  InitWindowSystem();
  WindowSystemState &s = WS();
  // The start set the last position to -1, -1, so the first poll sees any real position as a move.
  // The second poll finds the same cell and pushes nothing.
  WSSetMouseStateForTests(5, 6, 0, false);
  PollMouse();
  ASSERT_EQ(s.inputCount, 1);
  EXPECT_EQ(s.input[0].event, WM_MOUSEMOVE);
  EXPECT_EQ(s.input[0].x, 5);
  EXPECT_EQ(s.input[0].y, 6);
  PollMouse();
  EXPECT_EQ(s.inputCount, 1);
  // The position is unchanged, so no move comes with these: the release, three presses and the
  // time-out make five events after the first, six in all.
  WSSetMouseStateForTests(5, 6, MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE, true);
  pendingInput = INPUT_TIMEOUT;
  PollMouse();
  ASSERT_EQ(s.inputCount, 6);
  int expected[] = {WM_BUTTONUP, WM_RBUTTONDOWN, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_TIMEOUT};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.input[1 + i].event, expected[i]) << i;
  // The time-out carries 0, 0 and not the mouse position 5, 6.
  EXPECT_EQ(s.input[5].x, 0);
  EXPECT_EQ(s.input[5].y, 0);
}

TEST_F(Queues, PurgingAWindowRemovesItsMessagesAndThoseOfItsChildren) {
  WND *d = makeDesktop();
  WND *w = make(CLS_NORMAL, 1, 1, 10, 40, d);
  WND *child = make(CLS_NORMAL, 2, 2, 3, 10, w);
  WND *other = make(CLS_NORMAL, 2, 2, 3, 10, d);
  InitWindowSystem();
  // The focus is in the child, to show that purging the parent also takes the focus away from a
  // window below it.
  SendMessage(child, WM_SETFOCUS, 1, 0);
  PostMessage(w, WM_COMMAND, 0, 0);
  PostMessage(child, WM_COMMAND, 0, 0);
  PostMessage(other, WM_COMMAND, 0, 0);
  InvalidateRect(w, nullptr);
  InvalidateRect(child, nullptr);
  PurgeWindowMessages(w);
  EXPECT_EQ(QueuedPosts(WM_COMMAND), 1);
  EXPECT_EQ(QueuedPosts(WM_COMMAND, other), 1);
  EXPECT_EQ(QueuedPaints(w), 0);
  EXPECT_EQ(QueuedPaints(child), 1);  // only the window's own paint
  EXPECT_EQ(GetFocus(), nullptr);
}
