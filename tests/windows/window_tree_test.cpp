// The sibling lists, z-order operations, window longs, window text, style
// operations and SetWindowPos.
#include "window_fixture.h"

namespace {
// Builds small window trees on the fixture's desktop, runs one tree, style or position operation
// and reads the outcome back. Order is checked through childList, which lists siblings from bottom
// to top, so the last entry is the topmost window. Messages land in the fixture's records and
// internal errors in its boxes; both pile up, so a test clears them just before the step it
// measures. The windows use the recording procedure, which lets a test check both the messages
// sent and the state they leave.
class WindowTree : public DesktopTest {
 protected:
};
}  // namespace

TEST_F(WindowTree, AHiddenWindowIsInNoListAndShowingLinksItOnTop) {
  WND *a = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  WND *hidden = make(CLS_NORMAL, 2, 2, 3, 10, desktop, 0);
  WND *b = make(CLS_NORMAL, 3, 3, 3, 10, desktop);
  // A window made with style 0 has its parent set but is not linked among the siblings, so the
  // list below holds only a and b.
  EXPECT_EQ(hidden->inSiblingList, 0);
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{a, b}));
  SendMessage(hidden, WM_SHOWWINDOW, 0, 0);
  // The place comes from the moment of showing, not of making: hidden was made second, yet it ends
  // above b.
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{a, b, hidden}));
  EXPECT_TRUE(IsWindowShown(hidden));
  SendMessage(a, WM_HIDEWINDOW, 0, 0);
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{b, hidden}));
  EXPECT_EQ(a->inSiblingList, 0);
  EXPECT_FALSE(IsWindowShown(a));
  // Taking out the bottom window must mend both ends: b becomes firstChild and may not point back
  // to a, while lastChild stays the topmost window.
  EXPECT_EQ(b->prevSibling, nullptr);
  EXPECT_EQ(hidden->nextSibling, nullptr);
  EXPECT_EQ(desktop->firstChild, b);
  EXPECT_EQ(desktop->lastChild, hidden);
}

TEST_F(WindowTree, SetWindowZOrderTopBottomAndAfterASibling) {
  WND *bar = make(CLS_MENUBAR, 0, 0, 1, 80, desktop);
  WND *a = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  WND *b = make(CLS_NORMAL, 2, 2, 3, 10, desktop);
  WND *c = make(CLS_NORMAL, 3, 3, 3, 10, desktop);
  // Linked at bottom it stays above the menu bar.
  SetWindowZOrder(c, ZORDER_BOTTOM);
  // The bottom for an ordinary window is the first place above the menu bar, so c moves from last
  // to second and bar keeps index 0.
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{bar, c, a, b}));
  SetWindowZOrder(c, ZORDER_TOP);
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{bar, a, b, c}));
  // After a window: directly below it.
  SetWindowZOrder(c, ZOrderAfter(b));
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{bar, a, c, b}));
  // After the first child: linked at bottom, above the menu bar.
  SetWindowZOrder(b, ZOrderAfter(bar));
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{bar, b, a, c}));
  // Only menu bars: on top.
  WND *lone = make(CLS_NORMAL, 1, 1, 3, 10, bar, 0);
  // The menu bar itself serves as parent here, so that its list can hold a single menu bar and
  // nothing else. The other child is made hidden and joins the list only when shown.
  WND *bar2 = make(CLS_MENUBAR, 0, 0, 1, 80, bar);
  SendMessage(lone, WM_SHOWWINDOW, 0, 0);
  SetWindowZOrder(lone, ZORDER_BOTTOM);
  // With no ordinary sibling to go under, the bottom place and the top place are the same:
  // directly above bar2.
  EXPECT_EQ(childList(bar), (std::vector<WND *>{bar2, lone}));
}

TEST_F(WindowTree, SetWindowZOrderMinusOneAndMinusTwoAreNotImplemented) {
  WND *a = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  WND *b = make(CLS_NORMAL, 2, 2, 3, 10, desktop);
  for (long place : {long(ZORDER_TOPMOST), long(ZORDER_NOTOPMOST)}) {
    // Emptied on each pass, so the count of one below proves that each of the two values raises
    // its own box.
    boxes.clear();
    SetWindowZOrder(a, place);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "SetWindowZOrder - option not implemented");
    EXPECT_EQ(boxes[0].caption, "Internal Error");
    // After the error the order is as it was; the request is dropped, not turned into a plain top
    // or bottom.
    EXPECT_EQ(childList(desktop), (std::vector<WND *>{a, b}));
  }
}

TEST_F(WindowTree, AppendWindowAfterIntoAnEmptyListWarnsAndLinksOnTop) {
  WND *parent = make(CLS_NORMAL, 1, 1, 10, 40, desktop);
  WND *w = make(CLS_NORMAL, 2, 2, 3, 10, parent, 0);
  // The parent's list is empty because w was made hidden. The call warns but still links the
  // window, so the caller does not lose it.
  AppendWindowAfter(w, nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "AppendWindowAfter called with no sibling");
  EXPECT_EQ(boxes[0].caption, "Internal warning");
  EXPECT_EQ(childList(parent), (std::vector<WND *>{w}));
  EXPECT_EQ(w->inSiblingList, 1);
  // A sibling that is not in the list: on top.
  WND *x = make(CLS_NORMAL, 2, 2, 3, 10, parent, 0);
  WND *y = make(CLS_NORMAL, 2, 2, 3, 10, parent, 0);
  // y was made with style 0 and never shown, so it cannot mark a place. Unlike the null sibling
  // above, this adds no box: the count stays at 1.
  AppendWindowAfter(x, y);
  EXPECT_EQ(childList(parent), (std::vector<WND *>{w, x}));
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(WindowTree, RaisingAChainRaisesEachAncestorAndSkipsToTheFormWindowOverAFrame) {
  WND *a = make(CLS_NORMAL, 1, 1, 20, 60, desktop);
  WND *form = make(CLS_VAKCHILD, 2, 2, 15, 50, desktop, WS_VISIBLE | WS_BORDER);
  makeLanguage(form, 1);
  WND *other = make(CLS_NORMAL, 3, 3, 3, 10, form);
  WND *frame = make(CLS_FRAME, 1, 1, 8, 30, form, WS_VISIBLE | WS_BORDER);
  WND *frameTop = make(CLS_NORMAL, 1, 1, 2, 5, form);
  WND *inner1 = make(CLS_NORMAL, 1, 1, 2, 5, frame);
  WND *inner2 = make(CLS_NORMAL, 1, 4, 2, 5, frame);
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{a, form}));
  // Puts the form below a first; otherwise it would be on top already and the raise at the desktop
  // level could not be seen.
  SetWindowZOrder(form, ZORDER_BOTTOM);
  WSRaiseWindowChain(inner1);
  // Within the frame the raise works as usual: inner1 started below inner2 and is now above it.
  EXPECT_EQ(childList(frame), (std::vector<WND *>{inner2, inner1}));
  // The frame itself keeps its place: the raise goes on at the form window.
  EXPECT_EQ(childList(form), (std::vector<WND *>{other, frame, frameTop}));
  EXPECT_EQ(childList(desktop), (std::vector<WND *>{a, form}));
}

TEST_F(WindowTree, WindowLongs) {
  WND *w = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  WND *owned = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  for (int index : {GWL_LONG0, GWL_LONG2, GWL_LONG6, GWL_LONG10, GWL_LONG14}) {
    // SetWindowLong gives back the previous value, hence 0 on a new window and 1000 + index on the
    // second call. Adding the index gives each slot its own number, so a write that spilled into a
    // neighbour would show.
    EXPECT_EQ(SetWindowLong(w, index, 1000 + index), 0) << index;
    EXPECT_EQ(SetWindowLong(w, index, 2000 + index), 1000 + index) << index;
    EXPECT_EQ(GetWindowLong(w, index), 2000 + index) << index;
  }
  // Ties each index to its field: the number in the field's name is the index, so long6 must hold
  // 2000 + 6.
  EXPECT_EQ(w->long0, 2000);
  EXPECT_EQ(w->long2, 2002);
  EXPECT_EQ(w->long6, 2006);
  EXPECT_EQ(w->long10, 2010);
  EXPECT_EQ(w->long14, 2014);
  // A window pointer travels as a long; the 0 returned means that no owned window was set before.
  EXPECT_EQ(SetWindowLong(w, GWL_OWNED, reinterpret_cast<long>(owned)), 0);
  EXPECT_EQ(w->ownedWindow, owned);
  EXPECT_EQ(GetWindowLong(w, GWL_OWNED), reinterpret_cast<long>(owned));
  // -4 is read only.
  long proc = reinterpret_cast<long>(&WindowTest::recordingProc);
  EXPECT_EQ(GetWindowLong(w, GWL_WNDPROC), proc);
  // The attempt returns the present procedure and changes nothing, and the empty box list at the
  // end shows that it is not reported as an error either.
  EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<long>(&DefWindowProc)), proc);
  EXPECT_EQ(w->wndProc, &WindowTest::recordingProc);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTree, AnUnknownWindowLongIndexShowsAnInternalError) {
  WND *w = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  // Index 7 lies between the known 6 and 10. Both calls answer 0, which is also a valid stored
  // value, so only the box tells the error apart.
  EXPECT_EQ(SetWindowLong(w, 7, 5), 0);
  EXPECT_EQ(GetWindowLong(w, 7), 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "SetWindowLong - unknown offset");
  EXPECT_EQ(boxes[1].text, "GetWindowLong - unknown offset");
  EXPECT_EQ(boxes[0].caption, "Internal Error");
  EXPECT_EQ(boxes[1].caption, "Internal Error");
}

TEST_F(WindowTree, SettingTheStyleAppliesTheBorderRule) {
  WND *w = make(CLS_NORMAL, 1, 1, 5, 10, desktop);
  // Two rows high, against five for w: the height is what keeps a border off this window in the
  // cases below.
  WND *flat = make(CLS_NORMAL, 1, 1, 2, 10, desktop);
  struct Case {
    WND *window;
    uint32_t exStyle;
    uint32_t value;
    bool border;
  } cases[] = {
      {w, 0, WS_VISIBLE | WS_BORDER, false},        {w, 0, WS_VISIBLE | WS_OWNVSCROLL, true},
      {w, WS_EX_BORDERED, WS_VISIBLE, true},        {flat, 0, WS_VISIBLE | WS_OWNHSCROLL, false},
      {flat, WS_EX_BORDERED, WS_VISIBLE | WS_BORDER, false},
  };
  // The WS_BORDER bit passed in does not decide. The five-row window gets a border from
  // WS_OWNVSCROLL or WS_EX_BORDERED but not from WS_BORDER alone; the two-row window gets none
  // even with WS_EX_BORDERED and WS_BORDER together.
  for (const Case &c : cases) {
    // Written straight into the record so that the rule runs only in the GWL_STYLE call being
    // tested.
    c.window->exStyle = c.exStyle;
    long old = long(c.window->style);
    EXPECT_EQ(SetWindowLong(c.window, GWL_STYLE, long(c.value)), old);
    EXPECT_EQ((c.window->style & WS_BORDER) != 0, c.border) << std::hex << c.value;
    // Apart from the border bit, the style must arrive exactly as given.
    EXPECT_EQ(c.window->style & ~uint32_t(WS_BORDER), c.value & ~uint32_t(WS_BORDER));
  }
  // Setting -20 applies the rule to the new extended style and the current style.
  w->style = WS_VISIBLE;
  // The returned old value is already WS_EX_BORDERED, left in w by the third case of the table.
  // The style was reset by hand, so the border found next comes from this call.
  EXPECT_EQ(SetWindowLong(w, GWL_EXSTYLE, WS_EX_BORDERED), long(WS_EX_BORDERED));
  EXPECT_NE(w->style & WS_BORDER, 0u);
  EXPECT_EQ(SetWindowLong(w, GWL_EXSTYLE, 0), long(WS_EX_BORDERED));
  EXPECT_EQ(w->style & WS_BORDER, 0u);
  EXPECT_EQ(GetWindowLong(w, GWL_EXSTYLE), 0);
}

TEST_F(WindowTree, ClearingTheShadowInvalidatesTheParentsRowBelow) {
  WND *parent = make(CLS_NORMAL, 5, 4, 15, 60, desktop);
  WND *w = make(CLS_NORMAL, 10, 6, 3, 8, parent, WS_VISIBLE | WS_SHADOW);
  // The shadow bit stays set in this first change, so nothing is invalidated; a right edge of -1
  // is the empty update rectangle.
  SetWindowLong(w, GWL_STYLE, WS_VISIBLE | WS_SHADOW | WS_MOVABLE);
  EXPECT_EQ(parent->updateRect.right, -1);
  SetWindowLong(w, GWL_STYLE, WS_VISIBLE);
  // The row below the window (screen row 9) from column 11 to 18, in the parent's cells.
  EXPECT_EQ(parent->updateRect.left, 6);
  // The window covers rows 6 to 8 and columns 10 to 17, and its shadow lies one column to the
  // right. With the parent at column 5 and row 4, columns 11 to 18 become 6 to 13 and row 9
  // becomes 5.
  EXPECT_EQ(parent->updateRect.top, 5);
  EXPECT_EQ(parent->updateRect.right, 13);
  EXPECT_EQ(parent->updateRect.bottom, 5);
  EXPECT_EQ(QueuedPaints(parent), 1);
}

TEST_F(WindowTree, SetWindowTextForFrameTitleClassesAndForTheOthers) {
  WND *dialog = make(CLS_DIALOG, 1, 1, 5, 20, desktop);
  EXPECT_EQ(dialog->style & WS_CAPTION, 0u);
  clearRecords();
  SetWindowText(dialog, "Title");
  EXPECT_STREQ(dialog->title, "Title");
  // Setting a title also turns on the caption bit the dialog lacked, and one frame paint shows it.
  EXPECT_NE(dialog->style & WS_CAPTION, 0u);
  EXPECT_EQ(countOf(dialog, WM_NCPAINT), 1);
  clearRecords();
  // For a dialog a null text is ignored: the title stays and no message is sent.
  SetWindowText(dialog, nullptr);
  EXPECT_STREQ(dialog->title, "Title");
  EXPECT_TRUE(messagesOf(dialog).empty());

  WND *edit = make(CLS_TEXTBOX, 1, 1, 1, 20, desktop);
  clearRecords();
  SetWindowText(edit, "abc");
  auto m = messagesOf(edit);
  // The text control clears itself (83) before it takes the new text.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].message, WM_SETTEXT);
  EXPECT_STREQ(reinterpret_cast<const char *>(m[0].wparam), "abc");
  EXPECT_EQ(m[1].message, TM_CLEAR);
  EXPECT_EQ(m[2].message, WM_PAINT);
  EXPECT_STREQ(edit->text, "abc");
  // A text control keeps its content in text; title is left null.
  EXPECT_EQ(edit->title, nullptr);
  clearRecords();
  // A null text empties the control directly, so WM_SETTEXT is missing and only the clear and the
  // paint remain.
  SetWindowText(edit, nullptr);
  m = messagesOf(edit);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].message, TM_CLEAR);
  EXPECT_EQ(m[1].message, WM_PAINT);
}

TEST_F(WindowTree, StyleOperationsAndPredicates) {
  WND *parent = make(CLS_NORMAL, 1, 1, 10, 40, desktop);
  WND *child = make(CLS_NORMAL, 2, 2, 3, 10, parent);
  EXPECT_EQ(SetWindowStyleBits(child, WS_SIZABLE | WS_MOVABLE), child);
  EXPECT_EQ(child->style & (WS_SIZABLE | WS_MOVABLE), uint32_t(WS_SIZABLE | WS_MOVABLE));
  EXPECT_EQ(ClearWindowStyleBits(child, WS_SIZABLE), child);
  EXPECT_EQ(child->style & WS_SIZABLE, 0u);
  EXPECT_TRUE(IsWindowVisible(child));
  // Changed in the record rather than by WM_HIDEWINDOW, so only the bit differs. IsWindowShown
  // asks about the window itself, IsWindowVisible about its ancestors too.
  parent->style &= ~uint32_t(WS_VISIBLE);
  EXPECT_TRUE(IsWindowShown(child));
  EXPECT_FALSE(IsWindowVisible(child));
  parent->style |= WS_VISIBLE;
  EXPECT_TRUE(IsWindowEnabled(child));
  SetWindowStyleBits(parent, WS_DISABLED);
  // Disabling the parent is enough; the child's own style has no WS_DISABLED.
  EXPECT_FALSE(IsWindowEnabled(child));
  ClearWindowStyleBits(parent, WS_DISABLED);
  EXPECT_EQ(GetParent(child), parent);
  // A window counts as being within itself, while the relation does not hold from parent to child.
  EXPECT_TRUE(IsWithinWindow(child, child));
  EXPECT_TRUE(IsWithinWindow(child, desktop));
  EXPECT_FALSE(IsWithinWindow(parent, child));
  EXPECT_EQ(WSIsTrue(0), 0);
  EXPECT_EQ(WSIsTrue(-7), 1);
  clearRecords();
  RepaintWindow(child, 1);
  auto paints = messagesOf(child, WM_PAINT);
  ASSERT_EQ(paints.size(), 1u);
  // The second argument of RepaintWindow arrives as lparam, and wparam is 0 because no rectangle
  // is given.
  EXPECT_EQ(paints[0].wparam, 0);
  EXPECT_EQ(paints[0].lparam, 1);
}

namespace {
// A made-up address that is only compared, never dereferenced, so no real field is needed.
FieldInstance *inactiveField = reinterpret_cast<FieldInstance *>(0x1234);
bool fieldInactive(FieldInstance *field) { return field == inactiveField; }
}  // namespace

TEST_F(WindowTree, AControlOfAnInactiveFieldIsNotEnabled) {
  WND *w = make(CLS_EDITBOX, 1, 1, 1, 10, desktop);
  DialogItem item{};
  item.field = inactiveField;
  w->formItem = &item;
  EXPECT_TRUE(IsWindowEnabled(w));
  WSHooks().CTLFieldInactive = fieldInactive;
  EXPECT_FALSE(IsWindowEnabled(w));
  // The item is a local of this test, so the window must let go of it before the body ends.
  w->formItem = nullptr;
}

TEST_F(WindowTree, SetWindowPosFlags) {
  WND *below = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  WND *w = make(CLS_NORMAL, 5, 5, 4, 12, desktop);
  WND *above = make(CLS_NORMAL, 9, 9, 3, 10, desktop);
  (void)below;
  // 7: only shows.
  clearRecords();
  EXPECT_EQ(SetWindowPos(w, ZORDER_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER), 1);
  auto m = messagesOf(w);
  // The total is one show message plus whatever paints followed, which rules out any move, size or
  // other message.
  ASSERT_EQ(m.size(), 1u + countOf(w, WM_PAINT) + countOf(w, WM_NCPAINT));
  EXPECT_EQ(m[0].message, WM_SHOWWINDOW);
  // 0x17: nothing.
  clearRecords();
  SetWindowPos(w, ZORDER_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOSHOW);
  EXPECT_TRUE(messagesOf(w).empty());
  // A move and a size, staying below the sibling above.
  clearRecords();
  SetWindowPos(w, ZORDER_TOP, 20, 7, 30, 1, SWP_NOZORDER);
  auto moves = messagesOf(w, WM_MOVEINPARENT);
  ASSERT_EQ(moves.size(), 1u);
  // The high 16 bits carry the row and the low 16 bits the column; WM_SETSIZE packs height and
  // width in the same way.
  EXPECT_EQ(moves[0].lparam, (7L << 16) | 20);
  auto sizes = messagesOf(w, WM_SETSIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].lparam, (1L << 16) | 30);
  EXPECT_EQ(w->left, 20);
  EXPECT_EQ(w->top, 7);
  EXPECT_EQ(w->width, 30);
  EXPECT_EQ(w->height, 1);
  // SWP_NOZORDER makes the ZORDER_TOP argument void, so w stays under its sibling.
  EXPECT_EQ(w->nextSibling, above);
  EXPECT_EQ(WSOcclusionCheck(), 0);
  // A height or width below 2 is sent as 1.
  clearRecords();
  SetWindowPos(w, ZORDER_TOP, 0, 0, 0, -3, SWP_NOMOVE | SWP_NOZORDER);
  sizes = messagesOf(w, WM_SETSIZE);
  ASSERT_EQ(sizes.size(), 1u);
  // Width 0 and height -3 both become 1. Without the limit, a negative height would spoil the
  // packed value.
  EXPECT_EQ(sizes[0].lparam, (1L << 16) | 1);
  // Flag 0x80 hides; without 4 the z-order follows (a hidden window stays unlinked).
  SetWindowPos(w, ZORDER_TOP, 0, 0, 0, 0, SWP_HIDEWINDOW);
  EXPECT_FALSE(IsWindowShown(w));
  EXPECT_EQ(w->inSiblingList, 0);
  SetWindowPos(w, ZORDER_BOTTOM, 0, 0, 0, 0, SWP_SHOWWINDOW);
  // Showing and reordering work in one call: the unlinked window is linked again and, with no menu
  // bar here, lands at the very bottom.
  EXPECT_EQ(desktop->firstChild, w);
}
