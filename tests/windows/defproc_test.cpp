// DefWindowProc row by row: show and hide, focus, system commands, the
// window-manager keys, tracking by keyboard and mouse, move and size,
// minimise, maximise and restore, the redraw switch, hit test and texts.
#include <cstring>

#include "window_fixture.h"
#include "windows/window_state.h"

namespace {
// Drives DefWindowProc by sending messages to small window trees and checking both the changed
// records and the logged message traffic. Direct sends act at once, while posted messages and
// input events take effect when DispatchMessages runs, so tests that depend on them drain the
// queue before looking. In a child list the last entry is the top window. Move and size tracking
// works on a shared outline window, and the real window changes when the tracking ends.
class DefProc : public DesktopTest {
 protected:
  DefProc() : DesktopTest(true) {}
  // Keeps just the message numbers one window received, in order of arrival, so a whole exchange
  // can be compared as one list.
  std::vector<int> sequence(WND *w) const {
    std::vector<int> out;
    for (const RecordedMessage &r : messagesOf(w)) out.push_back(r.message);
    return out;
  }
};
}  // namespace

TEST_F(DefProc, ShowPaintsThenShowsTheChildrenBottomToTopSkippingHiddenLanguageSlots) {
  WND *w = make(CLS_NORMAL, 1, 1, 20, 60, desktop, 0);
  WND *c1 = make(CLS_NORMAL, 2, 2, 3, 10, w);
  WND *c2 = make(CLS_NORMAL, 2, 6, 3, 10, w);
  WND *lang = make(CLS_VAKCHILD, 2, 10, 3, 10, w, 0);
  makeLanguage(lang, 5, false);
  // Created in a hidden parent: not shown, not linked.
  EXPECT_EQ(c1->inSiblingList, 0);
  // Links the children by hand, in bottom-to-top order; with an empty sibling list the show would
  // have nobody to pass on to.
  for (WND *c : {c1, c2, lang}) AppendWindowAfter(c, nullptr);
  boxes.clear();
  clearRecords();
  SendMessage(w, WM_SHOWWINDOW, 0, 0);
  // An exact list: the frame is painted after the client area, and nothing else reaches w.
  EXPECT_EQ(sequence(w), (std::vector<int>{WM_SHOWWINDOW, WM_PAINT, WM_NCPAINT}));
  auto paint = messagesOf(w, WM_PAINT);
  // The last parameter tells the two kinds of show apart: 1 for this one, 0 for the clipped show
  // further down.
  EXPECT_EQ(paint[0].lparam, 1);
  std::vector<WND *> shown;
  // Collects from the common log rather than per window, because the order between siblings is
  // what is being checked.
  for (const RecordedMessage &r : records) {
    if (r.message == WM_SHOWWINDOW && r.window != w) shown.push_back(r.window);
  }
  EXPECT_EQ(shown, (std::vector<WND *>{c1, c2}));
  EXPECT_TRUE(IsWindowShown(c2));
  EXPECT_FALSE(IsWindowShown(lang));
  EXPECT_EQ(childList(desktop).back(), w);
  // 12 shows with the occlusion check and passes 12 on.
  SendMessage(w, WM_HIDEWINDOW, 0, 0);
  clearRecords();
  SendMessage(w, WM_SHOWCLIPPED, 0, 0);
  EXPECT_EQ(messagesOf(w, WM_PAINT)[0].lparam, 0);
  EXPECT_EQ(countOf(c1, WM_SHOWCLIPPED), 1);
  // Hide: unlinked, the visible bit cleared; the children keep theirs.
  SendMessage(w, WM_HIDEWINDOW, 0, 0);
  EXPECT_FALSE(IsWindowShown(w));
  EXPECT_EQ(w->inSiblingList, 0);
  // The child's own bit survives, but visibility also depends on the ancestors, so c1 counts as
  // shown and yet not visible.
  EXPECT_TRUE(IsWindowShown(c1));
  EXPECT_FALSE(IsWindowVisible(c1));
}

TEST_F(DefProc, AShowWithTheParentsRedrawOffFirstSendsRedrawOff) {
  WND *p = make(CLS_NORMAL, 1, 1, 20, 60, desktop);
  WND *c = make(CLS_NORMAL, 2, 2, 3, 10, p, 0);
  SendMessage(p, WM_SETREDRAW, 0, 1);
  // Cleared after the parent's switch, so a redraw message found in the log below was caused by
  // the show.
  clearRecords();
  SendMessage(c, WM_SHOWWINDOW, 0, 0);
  auto seq = sequence(c);
  ASSERT_GE(seq.size(), 2u);
  // The log is written on entry to the window procedure, so redraw-off in first place means it
  // arrived before the show message itself did.
  EXPECT_EQ(seq[0], WM_SETREDRAW);
  EXPECT_EQ(seq[1], WM_SHOWWINDOW);
  EXPECT_EQ(c->redraw, 0);
}

TEST_F(DefProc, RedrawGoesToEveryChildAndOnUpdatesThemAtOnce) {
  WND *p = make(CLS_NORMAL, 1, 1, 20, 60, desktop);
  WND *c = make(CLS_NORMAL, 2, 2, 3, 10, p);
  // A hidden sibling, to prove that the switch reaches children regardless of visibility.
  WND *hidden = make(CLS_NORMAL, 2, 2, 3, 10, p, 0);
  SendMessage(p, WM_SETREDRAW, 0, 0);
  EXPECT_EQ(p->redraw, 0);
  EXPECT_EQ(c->redraw, 0);
  EXPECT_EQ(hidden->redraw, 0);
  SendMessage(c, WM_PAINT, 0, 1);  // grows the update rectangle instead
  // The rectangle is relative to the window: width 10 gives a right edge of 9, although c ends at
  // screen column 11.
  EXPECT_EQ(c->updateRect.right, 9);
  clearRecords();
  SendMessage(p, WM_SETREDRAW, 1, 0);
  EXPECT_EQ(c->redraw, 1);
  // Exactly one paint for the pending area, after which the rectangle is empty again, marked by
  // -1.
  EXPECT_EQ(countOf(c, WM_PAINT), 1);
  EXPECT_EQ(c->updateRect.right, -1);
}

TEST_F(DefProc, FocusRecordsThePathRaisesTheChainAndShowsTheNewTop) {
  // a covers columns 1 to 30 and rows 1 to 10, b columns 20 to 49 and rows 5 to 14. The shared
  // cells are what make a change of focus show the new top instead of just repainting its frame.
  WND *a = make(CLS_NORMAL, 1, 1, 10, 30, desktop);
  WND *a1 = make(CLS_NORMAL, 2, 2, 3, 10, a);
  WND *b = make(CLS_NORMAL, 20, 5, 10, 30, desktop);  // overlaps a
  WND *b1 = make(CLS_NORMAL, 21, 6, 3, 10, b);
  SendMessage(a1, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(GetFocus(), a1);
  EXPECT_EQ(desktop->activeChild, a);
  EXPECT_EQ(a->activeChild, a1);
  // Focusing the grandchild a1 raised its top-level ancestor a over b, although b was created
  // later.
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{b, a}));
  clearRecords();
  SendMessage(b1, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(GetFocus(), b1);
  auto lost = messagesOf(a1, WM_SETFOCUS);
  // Exactly one message with a zero first parameter tells the old window that it lost the focus.
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].wparam, 0);
  EXPECT_EQ(countOf(a1, WM_NCPAINT), 1);  // its frame turns inactive
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{a, b}));
  EXPECT_EQ(countOf(b, WM_SHOWWINDOW), 1);  // the new side's top
  EXPECT_EQ(desktop->activeChild, b);
  EXPECT_EQ(a->activeChild, a1);  // the old path stays recorded

  // Tops that do not overlap any other desktop child: only frame paint, no show.
  WND *far = make(CLS_NORMAL, 60, 20, 3, 10, desktop);
  clearRecords();
  SendMessage(far, WM_SETFOCUS, 1, 0);
  EXPECT_EQ(countOf(far, WM_NCPAINT), 1);
  EXPECT_EQ(countOf(far, WM_SHOWWINDOW), 0);
  EXPECT_EQ(childList(desktop).back(), far);
  // A focus message for a window without the focus does nothing.
  clearRecords();
  SendMessage(a, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(GetFocus(), far);
  EXPECT_EQ(countOf(a, WM_NCPAINT), 0);
}

TEST_F(DefProc, SystemCommandsAndTheirKeys) {
  // The system menu style matters for the close key further down; a window without it passes that
  // key on.
  WND *w = make(CLS_NORMAL, 10, 5, 6, 20, desktop, WS_VISIBLE | WS_SYSMENU | WS_MINMAXBOX, "w");
  clearRecords();
  SendMessage(w, WM_COMMAND, SC_MAXIMIZE, 0);
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  SendMessage(w, WM_COMMAND, SC_RESTORE, 0);
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  SendMessage(w, WM_COMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(w->showState, SHOW_MINIMISED);
  SendMessage(w, WM_COMMAND, SC_RESTORE, 0);
  clearRecords();
  // The key is translated into a command message carrying SC_DEFAULT, hence the cleared log and
  // the check for a single command.
  SendMessage(w, WM_KEYDOWN, KEY_COMMAND, 0);
  auto cmd = messagesOf(w, WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_EQ(cmd[0].wparam, SC_DEFAULT);
  // Space is consumed; 775 without a system menu is not.
  WND *plain = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  SendMessage(plain, WM_KEYDOWN, KEY_SPACE, 0);
  SendMessage(plain, WM_KEYDOWN, KEY_CLOSE, 0);
  // Two keys were sent but one post is counted: the close key went up to the parent as WM_KEY2,
  // while the space stopped at the window.
  EXPECT_EQ(QueuedPosts(WM_KEY2, desktop), 1);
  EXPECT_TRUE(WSIsLive(plain));
  // No dispatch follows, so the window must be gone by the time the send returns.
  SendMessage(w, WM_KEYDOWN, KEY_CLOSE, 0);
  EXPECT_FALSE(WSIsLive(w));
  WND *v = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  SendMessage(v, WM_COMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(WSIsLive(v));
}

TEST_F(DefProc, KeyboardMoveTracksTheOutlineAndEndsLikeARelease) {
  WindowSystemState &s = WS();
  // Row 0 is chosen so that the first key up has no room to move.
  WND *w = make(CLS_NORMAL, 10, 0, 5, 20, desktop, WS_VISIBLE | WS_MOVABLE);
  // The mouse's first report (a move to 0, 0) before the tracking starts.
  while (DispatchMessages() == 1) {
  }
  SendMessage(w, WM_COMMAND, SC_MOVE, 0);
  ASSERT_TRUE(WSTrackingMove());
  WND *outline = WSOutlineWindow();
  // Keyboard tracking makes the outline both the exclusive modal top, which brings it the keys,
  // and the capture top, which brings it the mouse.
  EXPECT_EQ(s.modalTop, outline);
  EXPECT_EQ(s.captureTop, outline);
  EXPECT_TRUE(s.modalExclusive);
  // Keys go to the outline (the exclusive modal top).
  PushInputEvent(WM_KEYDOWN, KEY_UP, 0);  // at row 0: stays
  PushInputEvent(WM_KEYDOWN, KEY_RIGHT, 0);
  PushInputEvent(WM_KEYDOWN, KEY_RIGHT, 0);
  PushInputEvent(WM_KEYDOWN, KEY_DOWN, 0);
  PushInputEvent(WM_KEYDOWN, 'x', 0);  // consumed
  while (DispatchMessages() == 1) {
  }
  // Up is refused at row 0 and down adds one, giving row 1; two steps right take column 10 to 12.
  // The window itself has not moved yet.
  EXPECT_EQ(outline->top, 1);
  EXPECT_EQ(outline->left, 12);
  EXPECT_EQ(w->left, 10);
  EXPECT_EQ(QueuedPosts(WM_KEY2), 0);
  clearRecords();
  PushInputEvent(WM_KEYDOWN, KEY_ACCEPT, 0);
  while (DispatchMessages() == 1) {
  }
  EXPECT_FALSE(WSTrackingMove());
  EXPECT_EQ(s.modalTop, nullptr);
  EXPECT_EQ(s.captureTop, nullptr);
  EXPECT_EQ(w->left, 12);
  EXPECT_EQ(w->top, 1);
  // One move message for the whole tracking, not one per key.
  EXPECT_EQ(countOf(w, WM_MOVE), 1);
}

TEST_F(DefProc, KeyUpAtRowZeroStaysAndCancelLeavesTheWindowInPlace) {
  WND *w = make(CLS_NORMAL, 10, 0, 5, 20, desktop, WS_VISIBLE | WS_MOVABLE);
  SendMessage(w, WM_COMMAND, SC_MOVE, 0);
  WND *outline = WSOutlineWindow();
  // Sent straight to the outline, so the result can be read without draining the queue.
  SendMessage(outline, WM_KEYDOWN, KEY_UP, 0);
  EXPECT_EQ(outline->top, 0);
  // Gives the outline a position that differs from the window's, so the cancel has something to
  // discard.
  SendMessage(outline, WM_KEYDOWN, KEY_LEFT, 0);
  EXPECT_EQ(outline->left, 9);
  SendMessage(outline, WM_KEYDOWN, KEY_CANCEL, 0);
  EXPECT_FALSE(WSTrackingMove());
  EXPECT_EQ(WS().captureTop, nullptr);
  // Drains the queue, so that a move posted by the cancel would show up in the checks below.
  while (DispatchMessages() == 1) {
  }
  EXPECT_EQ(w->left, 10);
  EXPECT_EQ(countOf(w, WM_MOVE), 0);
}

TEST_F(DefProc, MouseMoveByTheCaptionAndSizeByTheCornerNoSmallerThanElevenByFour) {
  WND *w = make(CLS_NORMAL, 10, 5, 8, 30, desktop, WS_VISIBLE | WS_MOVABLE | WS_SIZABLE, "w");
  // A press on the caption row at column 4 starts a move with grab column 4.
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(14, 5));
  ASSERT_TRUE(WSTrackingMove());
  WND *outline = WSOutlineWindow();
  EXPECT_EQ(WS().captureTop, outline);
  // Mouse tracking takes the capture but, unlike the keyboard kind, does not become modal.
  EXPECT_EQ(WS().modalTop, nullptr);
  // The grab column is subtracted from the pointer: 24 - 4 puts the left edge at 20, while the row
  // is used as it is.
  SendMessage(outline, WM_MOUSEMOVE, 0, PackPos(24, 9));
  EXPECT_EQ(outline->left, 20);
  EXPECT_EQ(outline->top, 9);
  // Kept inside the parent's client area less nothing: the desktop's last cell.
  SendMessage(outline, WM_MOUSEMOVE, 0, PackPos(200, 200));
  EXPECT_EQ(outline->left, 79);
  EXPECT_EQ(outline->top, 24);
  SendMessage(outline, WM_MOUSEMOVE, 0, PackPos(24, 9));
  SendMessage(outline, WM_BUTTONUP, 0, PackPos(24, 9));
  EXPECT_FALSE(WSTrackingMove());
  // The release ends the tracking at once, but the window takes its new place when the queue is
  // processed.
  while (DispatchMessages() == 1) {
  }
  EXPECT_EQ(w->left, 20);
  EXPECT_EQ(w->top, 9);
  // A press on the bottom-right corner starts a size.
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(w->right, w->bottom));
  ASSERT_TRUE(WSTrackingSize());
  // Far past the minimum on purpose. The outline stops at 11 columns by 4 rows from its top-left
  // corner: 20 + 11 - 1 is 30 and 9 + 4 - 1 is 12.
  SendMessage(outline, WM_MOUSEMOVE, 0, PackPos(0, 0));
  EXPECT_EQ(outline->right, 30);
  EXPECT_EQ(outline->bottom, 12);
  SendMessage(outline, WM_BUTTONUP, 0, 0);
  while (DispatchMessages() == 1) {
  }
  EXPECT_EQ(w->width, 11);
  EXPECT_EQ(w->height, 4);
  // Nothing starts while a tracking runs, and a maximised window does not move.
  SendMessage(w, WM_MAXIMIZE, 0, 0);
  // The same grab column on the caption that started a move earlier; the maximised state is what
  // prevents it now.
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(w->left + 4, w->top));
  EXPECT_FALSE(WSTrackingMove());
}

TEST_F(DefProc, CaptionBoxesAndTheMiddlePressOnTheSystemMenuBox) {
  WND *w = make(CLS_NORMAL, 10, 5, 8, 30, desktop, WS_VISIBLE | WS_MINMAXBOX | WS_SYSMENU, "w");
  // The maximise box is the second column from the right edge: in a window 30 wide that is offset
  // 28.
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(10 + 28, 5));
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  // Positions are taken from the record again because maximising changed the rectangle. The same
  // box now restores.
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(w->left + w->width - 2, w->top));
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  // One column further left, at width - 3, is the minimise box.
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(w->left + w->width - 3, w->top));
  EXPECT_EQ(w->showState, SHOW_MINIMISED);
  SendMessage(w, WM_RESTORE, 0, 0);
  SendMessage(w, WM_MBUTTONDOWN, 0, PackPos(w->left + 2, w->top));
  // The press posts the destroy message instead of sending it, so the window stays alive until the
  // loop below runs.
  EXPECT_EQ(QueuedPosts(WM_DESTROY, w), 1);
  while (DispatchMessages() == 1) {
  }
  EXPECT_FALSE(WSIsLive(w));
}

TEST_F(DefProc, MoveAndSizeMessages) {
  WND *w = make(CLS_NORMAL, 10, 5, 8, 30, desktop);
  WND *child = make(CLS_NORMAL, 12, 7, 2, 5, w);
  WND *maxChild = make(CLS_NORMAL, 11, 6, 2, 5, w);
  // A maximised child is set up before the move so that the resize later can show it following its
  // parent, while the normal child keeps its size.
  SendMessage(maxChild, WM_MAXIMIZE, 0, 0);
  clearRecords();
  SendMessage(w, WM_MOVE, 0, PackPos(20, 10));
  EXPECT_EQ(w->left, 20);
  EXPECT_EQ(w->right, 49);
  EXPECT_EQ(w->bottom, 17);
  EXPECT_EQ(w->restoreRect.left, 20);
  // The child shifts by the same 10 columns and 5 rows as its parent: 12, 7 becomes 22, 12.
  EXPECT_EQ(child->left, 22);
  EXPECT_EQ(child->top, 12);
  EXPECT_EQ(sequence(w).front(), WM_MOVE);
  EXPECT_EQ(countOf(w, WM_HIDEWINDOW), 1);
  EXPECT_EQ(countOf(w, WM_SHOWWINDOW), 1);
  clearRecords();
  SendMessage(w, WM_MOVE, 0, PackPos(20, 10));  // unchanged: nothing
  EXPECT_EQ(sequence(w), (std::vector<int>{WM_MOVE}));
  // WM_SIZE carries the new bottom-right corner, not a size: 59 - 20 + 1 is 40 columns and 19 - 10
  // + 1 is 10 rows.
  SendMessage(w, WM_SIZE, 0, PackPos(59, 19));
  EXPECT_EQ(w->width, 40);
  EXPECT_EQ(w->height, 10);
  EXPECT_EQ(w->restoreRect.right, 59);
  // A maximised child follows to the new client bottom-right.
  EXPECT_EQ(maxChild->right, 59);
  EXPECT_EQ(maxChild->bottom, 19);
  EXPECT_EQ(child->width, 5);
  // WM_SETSIZE carries width and height instead: 20 + 12 - 1 is 31 and 10 + 3 - 1 is 12.
  SendMessage(w, WM_SETSIZE, 0, PackPos(12, 3));
  EXPECT_EQ(w->right, 31);
  EXPECT_EQ(w->bottom, 12);
  // Windows with scroll bars of their own keep the border rule.
  WND *bars = make(CLS_NORMAL, 1, 1, 5, 10, desktop, WS_VISIBLE | WS_OWNVSCROLL);
  ASSERT_NE(bars->style & WS_BORDER, 0u);
  // Ten columns by two rows falls below the size that forces a border, so the resize has to take
  // the style bit away again.
  SendMessage(bars, WM_SETSIZE, 0, PackPos(10, 2));
  EXPECT_EQ(bars->style & WS_BORDER, 0u);
}

TEST_F(DefProc, MinimisedWindowsTakeSlotsFromTheBottomRight) {
  WND *p = make(CLS_NORMAL, 0, 0, 20, 60, desktop);
  WND *a = make(CLS_NORMAL, 1, 1, 5, 20, p, WS_VISIBLE | WS_SIZABLE | WS_SHADOW | WS_VSCROLL);
  WND *b = make(CLS_NORMAL, 2, 2, 5, 20, p);
  WND *c = make(CLS_NORMAL, 3, 3, 5, 20, p);
  // Read from the record, not from the argument above, because creation may alter the style, for
  // example by dropping frame scroll bars when there is no mouse.
  uint32_t aStyle = a->style;
  SendMessage(a, WM_MINIMIZE, 0, 0);
  // A minimised window is 10 by 3 cells. The first slot ends one cell before the parent's last
  // column 59 and last row 19.
  EXPECT_EQ(a->left, 49);
  EXPECT_EQ(a->top, 16);
  EXPECT_EQ(a->right, 58);
  EXPECT_EQ(a->bottom, 18);
  EXPECT_EQ(a->showState, SHOW_MINIMISED);
  // The full style is parked here while the shadow, sizing and scroll-bar bits are off; restoring
  // copies it back and clears the field.
  EXPECT_EQ(a->savedStyle, aStyle);
  EXPECT_EQ(a->style & (WS_SHADOW | WS_SIZABLE | WS_VSCROLL), 0u);
  EXPECT_TRUE(IsWindowShown(a));
  SendMessage(b, WM_MINIMIZE, 0, 0);
  // The next slot lies ten columns to the left, in the same row.
  EXPECT_EQ(b->left, 39);
  EXPECT_EQ(b->top, 16);
  SendMessage(c, WM_MINIMIZE, 0, 0);  // moves once: onto the second's slot
  EXPECT_EQ(c->left, 39);
  EXPECT_EQ(c->top, 16);
  // A minimised window keeps its restore rectangle and comes back to it.
  SendMessage(a, WM_RESTORE, 0, 0);
  EXPECT_EQ(a->showState, SHOW_NORMAL);
  EXPECT_EQ(a->left, 1);
  EXPECT_EQ(a->width, 20);
  EXPECT_EQ(a->style, aStyle);
  EXPECT_EQ(a->savedStyle, 0u);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(a->inSiblingList, 1);
}

TEST_F(DefProc, MaximiseAndRestoreAMinimisedWindowThatHadBeenMaximised) {
  WND *p = make(CLS_NORMAL, 5, 2, 20, 60, desktop, WS_VISIBLE | WS_BORDER);
  WND *w = make(CLS_NORMAL, 10, 5, 5, 20, p, WS_VISIBLE | WS_SHADOW);
  SendMessage(w, WM_MAXIMIZE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  // The parent spans 5, 2 to 64, 21; inside its border that leaves 6, 3 to 63, 20, which the
  // maximised window fills.
  EXPECT_EQ(w->left, 6);
  EXPECT_EQ(w->top, 3);
  EXPECT_EQ(w->right, 63);
  EXPECT_EQ(w->bottom, 20);
  EXPECT_EQ(w->style & WS_SHADOW, 0u);
  // The restore rectangle keeps the normal position throughout, so the way back survives both
  // state changes.
  EXPECT_EQ(w->restoreRect.left, 10);
  EXPECT_EQ(w->restoreRect.right, 29);
  SendMessage(w, WM_MINIMIZE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_MINIMISED);
  // The first restore returns to the maximised state and the second to the normal one. The shadow
  // comes back with that second step.
  SendMessage(w, WM_RESTORE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  EXPECT_EQ(w->left, 6);
  EXPECT_EQ(w->bottom, 20);
  SendMessage(w, WM_RESTORE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  EXPECT_EQ(w->left, 10);
  EXPECT_EQ(w->bottom, 9);
  EXPECT_NE(w->style & WS_SHADOW, 0u);
  SendMessage(w, WM_RESTORE, 0, 0);  // normal: nothing
  EXPECT_EQ(w->showState, SHOW_NORMAL);
}

TEST_F(DefProc, HitTestTextsAndTheCreateRow) {
  WND *p = make(CLS_NORMAL, 10, 5, 6, 20, desktop, WS_VISIBLE | WS_BORDER);
  WND *c = make(CLS_NORMAL, 11, 6, 3, 40, p);
  // The parameters are column and row. The child spans columns 11 to 50, but the parent's client
  // area ends at column 28, which decides between the two checks.
  EXPECT_EQ(SendMessage(c, WM_NCHITTEST, 20, 7), 1);
  EXPECT_EQ(SendMessage(c, WM_NCHITTEST, 40, 7), 0);  // clipped by the parent's client area
  WND *u = make(CLS_NORMAL, 11, 6, 3, 40, p, WS_VISIBLE | WS_UNCLIPPED);
  EXPECT_EQ(SendMessage(u, WM_NCHITTEST, 40, 7), 1);

  WND *dialog = make(CLS_DIALOG, 1, 1, 5, 20, desktop, WS_VISIBLE, "Dialog title");
  char buffer[8];
  // Seven characters plus the terminator fill the eight bytes, and the return value counts the
  // characters copied.
  EXPECT_EQ(SendMessage(dialog, WM_GETTEXT, reinterpret_cast<long>(buffer), sizeof buffer), 7);
  EXPECT_STREQ(buffer, "Dialog ");
  WND *edit = make(CLS_TEXTBOX, 1, 1, 1, 20, desktop);
  EXPECT_EQ(SendMessage(edit, WM_GETTEXT, reinterpret_cast<long>(buffer), sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  char text[] = "abcdef";
  // Lends the control a local array; the size of 7 includes the terminator.
  edit->text = text;
  edit->textSize = 7;
  // Room for four bytes gives three characters and a terminator, yet the result is the stored text
  // size, 7, not the copied length.
  EXPECT_EQ(SendMessage(edit, WM_GETTEXT, reinterpret_cast<long>(buffer), 4), 7);
  EXPECT_STREQ(buffer, "abc");
  // Takes the borrowed pointer back, so the window does not keep an address that dies with this
  // function.
  edit->text = nullptr;
  std::string longText(300, 'x');
  char out[300];
  // A filler without any terminator: strlen below finds an end solely because the copy wrote one,
  // after 255 characters, and the y at index 256 shows that writing stopped there.
  std::memset(out, 'y', sizeof out);
  // Source first, destination second. Both pointers travel in long parameters, so long must be
  // wide enough for a pointer.
  SendMessage(edit, WM_COPYTEXT, reinterpret_cast<long>(longText.c_str()), reinterpret_cast<long>(out));
  EXPECT_EQ(std::strlen(out), 255u);
  EXPECT_EQ(out[256], 'y');

  // Without a mouse the frame scroll bars go, except for list and combo boxes.
  WND *bars = make(CLS_NORMAL, 1, 1, 5, 20, desktop, WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
  WND *list = make(CLS_LISTBOX, 1, 1, 5, 20, desktop, WS_VISIBLE | WS_VSCROLL);
  EXPECT_EQ(bars->style & (WS_VSCROLL | WS_HSCROLL), 0u);
  EXPECT_NE(list->style & WS_VSCROLL, 0u);
  // Comes after the first two windows, since the scroll-bar styles are settled when a window is
  // created.
  InitMouse();
  WND *withMouse = make(CLS_NORMAL, 1, 1, 5, 20, desktop, WS_VISIBLE | WS_VSCROLL);
  EXPECT_NE(withMouse->style & WS_VSCROLL, 0u);
  // 49 and 141 go up to the parent.
  SendMessage(c, WM_NOTIFYPARENT, 3, 4);
  EXPECT_EQ(QueuedPosts(WM_NOTIFYPARENT, p), 1);
}
