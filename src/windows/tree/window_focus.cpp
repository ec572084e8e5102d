// Focus moves between siblings and to the parent, and MoveWindowBy.
#include <vector>

#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Gives the focus to the deepest window of the chosen window's activeChild chain.
static void focusChosen(WND *chosen) {
  int guard = 0;
  // The descent stops at a missing or dead activeChild, and the 10000-step cap ends it even if the
  // links formed a loop.
  while (chosen && chosen->activeChild && WSIsLive(chosen->activeChild) && guard++ < 10000) {
    chosen = chosen->activeChild;
  }
  if (chosen && chosen->showState != SHOW_DESTROYING) SendMessage(chosen, WM_SETFOCUS, 1, 0);
}

void FocusNextWindow() {
  WND *f = WS().focus;
  if (!f || !f->parent) return;
  std::vector<WND *> list;
  for (WND *c = f->parent->firstChild; c; c = c->nextSibling) list.push_back(c);
  // The list size stands for "not found", as for a focus window that is not linked under its
  // parent. With three siblings and the focus at index 1 the loop tries 2, then 0; when not found
  // it tries 1, 2, 0. An empty list never enters the loop, so the modulo never divides by zero.
  size_t start = list.size();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == f) start = i;
  }
  // The parent is the fallback when no sibling qualifies.
  WND *chosen = f->parent;
  for (size_t step = 1; step < list.size() + (start == list.size() ? 1 : 0); ++step) {
    WND *c = list[(start + step) % list.size()];
    if (c == f) break;
    if (c->windowClass == CLS_MENUBAR || c->showState == SHOW_MINIMISED || !IsWindowVisible(c)) continue;
    chosen = c;
    break;
  }
  focusChosen(chosen);
}

void FocusParentWindow() {
  WND *f = WS().focus;
  if (!f || !f->parent) return;
  WND *p = f->parent;
  // Must come before focusChosen, which would otherwise follow activeChild straight back down to
  // the window being left. The link stays cleared even when the next check returns without moving
  // the focus.
  if (p->activeChild == f) p->activeChild = nullptr;
  if (WSIsLanguageWindow(p) && !WSIsSlotShown(WSWindowOfPlatform(p))) return;
  focusChosen(p);
}

void LeaveMenuBarFocus() {
  for (int i = 0; i < 2; ++i) {
    WND *f = WS().focus;
    if (!f || f->windowClass != CLS_MENUBAR) return;
    FocusParentWindow();
  }
}

void MoveWindowBy(WND *w, int dx, int dy) {
  if (!WSIsLive(w)) return;
  bool shown = IsWindowShown(w);
  bool parentVisible = !w->parent || IsWindowVisible(w->parent);
  if (shown && parentVisible) {
    // A window on screen moves by message, and only directly under a user window; otherwise it
    // keeps its position.
    if (IsWindowVisible(w) && WSIsUserWindow(w->parent)) {
      SendMessage(w, WM_MOVE, 0, PackPos(w->left + dx, w->top + dy));
    }
    return;
  }
  // Nothing is on screen here, so the edges are shifted without a message; height and width stay
  // valid because opposite edges move together.
  auto shift = [dx, dy](WND *x) {
    x->left += dx;
    x->right += dx;
    x->top += dy;
    x->bottom += dy;
  };
  shift(w);
  if (w->windowClass == CLS_COMBOBOX) {
    // A combo box keeps another window record in createData; it has its own coordinates and must
    // shift by the same amount.
    WND *list = static_cast<WND *>(w->createData);
    if (WSIsLive(list)) shift(list);
  }
}
