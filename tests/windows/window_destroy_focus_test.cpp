// Destruction of windows with all under them, MoveWindowBy, the focus moves
// between siblings and to the parent, and the menu item look-up.
#include "window_fixture.h"
#include "windows/window_state.h"

namespace {
class DestroyAndFocus : public DesktopTest {
 protected:
};
}  // namespace

TEST_F(DestroyAndFocus, DestroyTakesTheOwnedWindowFirstThenTheChildrenTopDown) {
  WND *owned = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  WND *w = make(CLS_NORMAL, 5, 5, 10, 40, desktop);
  WND *c1 = make(CLS_NORMAL, 6, 6, 2, 5, w);
  WND *c2 = make(CLS_NORMAL, 6, 8, 2, 5, w);
  WND *hiddenChild = make(CLS_NORMAL, 6, 9, 2, 5, w, 0);
  WND *grandchild = make(CLS_NORMAL, 7, 9, 1, 2, c2);
  SetWindowLong(w, GWL_OWNED, reinterpret_cast<long>(owned));
  clearRecords();
  DestroyWindow(w);
  std::vector<WND *> order;
  for (const RecordedMessage &r : records) {
    if (r.message == WM_DESTROY) order.push_back(r.window);
  }
  EXPECT_EQ(order, (std::vector<WND *>{w, owned, c2, grandchild, c1, hiddenChild}));
  for (WND *gone : {owned, w, c1, c2, hiddenChild, grandchild}) EXPECT_FALSE(WSIsLive(gone));
  EXPECT_EQ(desktop->firstChild, nullptr);
  // A call naming a freed record does nothing.
  EXPECT_EQ(SendMessage(w, WM_SHOWWINDOW, 0, 0), 0);
  EXPECT_EQ(GetWindowLong(c1, GWL_LONG0), 0);
}

TEST_F(DestroyAndFocus, DestroyingTheFocusPathLeavesTheFocusOnASurvivor) {
  WND *w = make(CLS_NORMAL, 5, 5, 10, 40, desktop);
  WND *child = make(CLS_NORMAL, 6, 6, 3, 10, w);
  WND *grandchild = make(CLS_NORMAL, 7, 7, 1, 3, child);
  SendMessage(grandchild, WM_SETFOCUS, 1, 0);
  ASSERT_EQ(GetFocus(), grandchild);
  DestroyWindow(child);
  EXPECT_EQ(GetFocus(), w);
  EXPECT_EQ(w->activeChild, nullptr);
  SendMessage(grandchild, WM_SETFOCUS, 1, 0);  // freed: nothing
  EXPECT_EQ(GetFocus(), w);
  DestroyWindow(w);
  EXPECT_EQ(GetFocus(), desktop);
}

TEST_F(DestroyAndFocus, DestroyLeavesTheStacksAndPurgesTheQueuedMessages) {
  WND *keep = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  WND *bottom = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  WND *w = make(CLS_NORMAL, 5, 5, 10, 40, desktop);
  WND *child = make(CLS_NORMAL, 6, 6, 3, 10, w);
  SendMessage(bottom, SR_PUSHMODAL, 0, 0);
  SendMessage(w, SR_PUSHMODAL, 0, 0);
  SendMessage(keep, SR_PUSHMODAL, 0, 0);  // w is inside the modal stack now
  SendMessage(w, SR_PUSHCAPTURE, 1, 0);   // and alone on the capture stack
  PostMessage(w, WM_COMMAND, 1, 0);
  PostMessage(child, WM_COMMAND, 2, 0);
  PostMessage(keep, WM_COMMAND, 3, 0);
  InvalidateRect(w, nullptr);
  clearRecords();
  DestroyWindow(w);
  EXPECT_EQ(countOf(w, SR_POPCAPTURE), 1);
  EXPECT_EQ(countOf(w, SR_POPMODAL), 1);
  WindowSystemState &s = WS();
  EXPECT_EQ(s.captureTop, nullptr);
  EXPECT_EQ(s.modalTop, keep);
  EXPECT_EQ(keep->modalLink, bottom);  // w was unlinked from inside
  EXPECT_EQ(QueuedPosts(WM_COMMAND), 1);
  EXPECT_EQ(QueuedPosts(WM_COMMAND, keep), 1);
  EXPECT_EQ(QueuedPaints(), 0);
}

TEST_F(DestroyAndFocus, MoveWindowByInItsThreeCases) {
  WND *form = make(CLS_VAKCHILD, 5, 5, 15, 60, desktop, WS_VISIBLE | WS_BORDER);
  makeLanguage(form, 2);
  WND *plain = make(CLS_NORMAL, 5, 5, 15, 60, desktop);
  // Visible in a user language window: a move message.
  WND *a = make(CLS_NORMAL, 2, 2, 2, 6, form);
  clearRecords();
  MoveWindowBy(a, 3, 1);
  auto moves = messagesOf(a, WM_MOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].lparam, PackPos(6 + 2 + 3, 6 + 2 + 1));
  EXPECT_EQ(a->left, 11);
  // Hidden: shifted directly, a COMBOBOX with its drop-down list.
  WND *combo = CreateWindow(CLS_COMBOBOX, nullptr, 1, 2, 1, 10, nullptr, form, recordingProc, 0);
  WND *list = ComboList(combo);
  ASSERT_NE(list, nullptr);
  int listLeft = list->left, listTop = list->top;
  clearRecords();
  MoveWindowBy(combo, -1, 2);
  EXPECT_TRUE(messagesOf(combo).empty());
  EXPECT_EQ(combo->left, 6 + 1 - 1);
  EXPECT_EQ(combo->right, combo->left + 9);
  EXPECT_EQ(combo->top, 6 + 2 + 2);
  EXPECT_EQ(list->left, listLeft - 1);
  EXPECT_EQ(list->top, listTop + 2);
  // Visible in a parent that is no user window: left in place.
  WND *b = make(CLS_NORMAL, 10, 10, 2, 6, plain);
  MoveWindowBy(b, 5, 5);
  EXPECT_EQ(b->left, 10);
  EXPECT_EQ(b->top, 10);
  // Visible with a hidden parent: shifted.
  plain->style &= ~uint32_t(WS_VISIBLE);
  MoveWindowBy(b, 5, 5);
  EXPECT_EQ(b->left, 15);
  EXPECT_EQ(b->bottom, 16);
}

TEST_F(DestroyAndFocus, FocusNextWindowSkipsMenuBarsMinimisedAndHiddenWindows) {
  WND *bar = make(CLS_MENUBAR, 0, 0, 1, 80, desktop);
  WND *a = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  WND *mini = make(CLS_NORMAL, 2, 2, 3, 10, desktop);
  WND *b = make(CLS_NORMAL, 3, 3, 3, 10, desktop);
  WND *bChild = make(CLS_NORMAL, 4, 4, 1, 3, b);
  mini->showState = SHOW_MINIMISED;
  SendMessage(bChild, WM_SETFOCUS, 1, 0);
  SendMessage(a, WM_SETFOCUS, 1, 0);
  ASSERT_EQ(GetFocus(), a);
  FocusNextWindow();
  // b, then down its activeChild chain.
  EXPECT_EQ(GetFocus(), bChild);
  SendMessage(b, WM_SETFOCUS, 1, 0);
  b->activeChild = nullptr;
  FocusNextWindow();  // wraps past the menu bar
  EXPECT_EQ(GetFocus(), a);
  (void)bar;
  // Alone among its siblings: the parent.
  WND *lone = make(CLS_NORMAL, 1, 1, 2, 2, a);
  SendMessage(lone, WM_SETFOCUS, 1, 0);
  a->activeChild = nullptr;
  lone->activeChild = nullptr;
  FocusNextWindow();
  EXPECT_EQ(GetFocus(), a);
}

TEST_F(DestroyAndFocus, FocusParentWindowAndLeaveMenuBarFocus) {
  WND *form = make(CLS_NORMAL, 5, 5, 15, 60, desktop, WS_VISIBLE | WS_BORDER);
  makeLanguage(form, 3, false);
  WND *inForm = make(CLS_NORMAL, 1, 1, 2, 5, form);
  SendMessage(inForm, WM_SETFOCUS, 1, 0);
  FocusParentWindow();  // the slot is not shown: nothing
  EXPECT_EQ(GetFocus(), inForm);
  EXPECT_EQ(form->activeChild, nullptr);
  fake.shownSlots.insert(3);
  FocusParentWindow();
  EXPECT_EQ(GetFocus(), form);

  WND *w = make(CLS_NORMAL, 1, 1, 10, 40, desktop);
  WND *bar = make(CLS_MENUBAR, 1, 1, 1, 40, w);
  WND *innerBar = make(CLS_MENUBAR, 1, 1, 1, 20, bar);
  SendMessage(innerBar, WM_SETFOCUS, 1, 0);
  LeaveMenuBarFocus();
  EXPECT_EQ(GetFocus(), w);
  // At most twice.
  WND *bar3 = make(CLS_MENUBAR, 1, 1, 1, 10, innerBar);
  SendMessage(bar3, WM_SETFOCUS, 1, 0);
  LeaveMenuBarFocus();
  EXPECT_EQ(GetFocus(), bar);
}

namespace {
// A menu built by hand: two top-level entries, the second with a sub-menu.
struct HandMenu {
  char fileTitle[6] = "&File";
  char editTitle[6] = "&Edit";
  char open[6] = "&Open";
  char quit[6] = "&Quit";
  char more[6] = "&More";
  char deep[6] = "&Deep";
  char copy[6] = "&Copy";
  MenuItem subItems[2] = {{deep, nullptr, 30, 0, 0, nullptr, nullptr}, {}};
  MenuPopup sub = {nullptr, 0, nullptr, 29, 0, 1, subItems};
  MenuItem fileItems[3] = {{open, nullptr, 11, 0, 0, nullptr, nullptr}, {quit, nullptr, 12, 0, MF_GRAYED, nullptr, nullptr}, {}};
  MenuItem editItems[3] = {{more, nullptr, 21, 0, MF_POPUP, nullptr, &sub}, {copy, nullptr, 30, 0, 0, nullptr, nullptr}, {}};
  MenuPopup popups[3] = {{fileTitle, 0, nullptr, 10, 0, 2, fileItems},
                         {editTitle, 0, nullptr, 20, 0, 2, editItems},
                         {MenuEndTitle(), 0, nullptr, 0, 0, 0, nullptr}};
  Menu menu = {-1, 2, nullptr, nullptr, popups};
};
}  // namespace

TEST_F(DestroyAndFocus, MenuItemLookUp) {
  HandMenu m;
  EXPECT_EQ(FindMenuItem(&m.menu, 12), &m.fileItems[1]);
  // Depth first: the sub-menu's item 30 comes before the later item 30.
  EXPECT_EQ(FindMenuItem(&m.menu, 30), &m.subItems[0]);
  EXPECT_EQ(FindMenuItem(&m.menu, 99), nullptr);
  EXPECT_EQ(FindMenuItem(nullptr, 11), nullptr);
  EXPECT_EQ(FindMenuEntry(&m.menu, 20), &m.popups[1]);
  EXPECT_EQ(FindMenuEntry(&m.menu, 21), nullptr);
  EXPECT_EQ(IsPopupMenuItem(&m.menu, 21), uint32_t(MF_POPUP));
  EXPECT_EQ(IsPopupMenuItem(&m.menu, 11), 0u);
  EnableMenuItemFlag(&m.menu, 12);
  EXPECT_EQ(m.fileItems[1].flags, 0u);
  GrayMenuItemFlag(&m.menu, 30);
  EXPECT_EQ(m.subItems[0].flags, uint32_t(MF_GRAYED));
  EXPECT_EQ(m.editItems[1].flags, 0u);
}

TEST_F(DestroyAndFocus, OutOfMemoryDestroysEverythingOnceAndCreationStops) {
  WND *w = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  make(CLS_NORMAL, 1, 1, 1, 2, w);
  WSOutOfMemory();
  EXPECT_EQ(GetDesktopWindow(), nullptr);
  EXPECT_TRUE(WS().live.empty());
  EXPECT_EQ(make(CLS_NORMAL, 1, 1, 3, 10, nullptr), nullptr);
  WSOutOfMemory();  // once per process: nothing more happens
  EXPECT_TRUE(WS().live.empty());
}

TEST_F(DestroyAndFocus, ADestroyedWindowsRecordIsNotGivenToTheWindowsMadeAfterIt) {
  WND *gone = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
  DestroyWindow(gone);
  // The windows made and destroyed while the record is held back never get
  // its address, so the old pointer stays not live.
  for (int i = 0; i + 1 < kRetiredRecordsHeld; ++i) {
    WND *next = make(CLS_NORMAL, 1, 1, 3, 10, desktop);
    ASSERT_NE(next, gone) << i;
    EXPECT_FALSE(WSIsLive(gone)) << i;
    DestroyWindow(next);
  }
}
