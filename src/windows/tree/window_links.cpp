// The sibling (z-order) lists: linking, unlinking, raising a window chain,
// SetWindowZOrder, AppendWindowAfter and SetWindowPos.
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

void WSUnlink(WND *w) {
  // The flag makes a second unlink harmless. The parent pointer is kept, so the window can be
  // linked again under the same parent.
  if (!w || !w->inSiblingList) return;
  w->inSiblingList = 0;
  WND *p = w->parent;
  if (w->prevSibling) w->prevSibling->nextSibling = w->nextSibling;
  if (w->nextSibling) w->nextSibling->prevSibling = w->prevSibling;
  if (p) {
    // The list ends are corrected from the window's own links, so those links may be cleared only
    // afterwards.
    if (p->firstChild == w) p->firstChild = w->nextSibling;
    if (p->lastChild == w) p->lastChild = w->prevSibling;
  }
  w->nextSibling = w->prevSibling = nullptr;
}

// The top of the z-order is lastChild. The window must be unlinked beforehand, since its old
// neighbours are not updated here.
void WSLinkOnTop(WND *w) {
  WND *p = w->parent;
  if (!p) return;
  w->inSiblingList = 1;
  w->nextSibling = nullptr;
  w->prevSibling = p->lastChild;
  if (p->lastChild) {
    p->lastChild->nextSibling = w;
  } else {
    p->firstChild = w;
  }
  p->lastChild = w;
}

// Inserts the window directly below a linked sibling.
static void linkBelow(WND *w, WND *sibling) {
  // The parent must not be null: it is used when the sibling was the lowest child and firstChild
  // has to change. Callers check it.
  WND *p = w->parent;
  w->inSiblingList = 1;
  w->nextSibling = sibling;
  w->prevSibling = sibling->prevSibling;
  if (sibling->prevSibling) {
    sibling->prevSibling->nextSibling = w;
  } else {
    p->firstChild = w;
  }
  sibling->prevSibling = w;
}

void WSLinkAtBottom(WND *w) {
  WND *p = w->parent;
  if (!p) return;
  // Menu bars at the low end keep their place. With children M, A, B, where M is a menu bar, the
  // result is M, w, A, B; with only menu bars, or no children, the window goes on top. The window
  // must already be unlinked, or it could be picked as its own neighbour.
  WND *lowest = p->firstChild;
  while (lowest && lowest->windowClass == CLS_MENUBAR) lowest = lowest->nextSibling;
  if (!lowest) {
    WSLinkOnTop(w);
  } else {
    linkBelow(w, lowest);
  }
}

void AppendWindowAfter(WND *w, WND *sibling) {
  if (!WSIsLive(w)) return;
  // Unlinking first means the tests below see the list without this window. From here each path
  // with a parent must link it again, even one that was not in the list before.
  WSUnlink(w);
  WND *p = w->parent;
  if (!p) return;
  // True when the window has no linked sibling; after the warning it is still linked, or it would
  // drop out of the list.
  if (!p->firstChild) {
    MessageBox("AppendWindowAfter called with no sibling", "Internal warning", MB_OK, 1);
    WSLinkOnTop(w);
  } else if (sibling == p->firstChild) {
    // Going through the bottom rule rather than linkBelow keeps the window above a menu bar that
    // is the lowest child.
    WSLinkAtBottom(w);
  } else if (sibling && sibling != w && sibling->parent == p && sibling->inSiblingList) {
    linkBelow(w, sibling);
  } else {
    // A null sibling, the window itself, a child of another parent or an unlinked sibling all end
    // here.
    WSLinkOnTop(w);
  }
}

void SetWindowZOrder(WND *w, long insertAfter) {
  if (insertAfter == ZORDER_TOPMOST || insertAfter == ZORDER_NOTOPMOST) {
    MessageBox("SetWindowZOrder - option not implemented", "Internal Error", MB_OK, 1);
    return;
  }
  // Only a window in its parent's list has a place to change: a hidden
  // window stays out of every list until it is shown.
  if (!WSIsLive(w) || !w->inSiblingList) return;
  WSUnlink(w);
  if (insertAfter == ZORDER_TOP) {
    WSLinkOnTop(w);
  } else if (insertAfter == ZORDER_BOTTOM) {
    WSLinkAtBottom(w);
  } else {
    // Any value other than the named places is taken as a window pointer carried in a long.
    AppendWindowAfter(w, reinterpret_cast<WND *>(insertAfter));
  }
}

void WSRaiseWindowChain(WND *w) {
  int guard = 0;
  while (w && w->parent && guard++ < 10000) {
    // An unlinked window is not raised, but the climb still goes on to its ancestors.
    if (w->inSiblingList) {
      WSUnlink(w);
      WSLinkOnTop(w);
    }
    // Under a CLS_FRAME parent the climb jumps to the nearest user window, leaving any windows in
    // between in place. A null result ends the loop.
    w = w->parent->windowClass == CLS_FRAME ? GetFormWindow(w) : w->parent;
  }
}

long SetWindowPos(WND *w, long insertAfter, int x, int y, int width, int height, int flags) {
  if (!WSIsLive(w)) return 0;
  // Hiding wins over showing, and either one skips the move, size and frame steps.
  if (flags & SWP_HIDEWINDOW) {
    SendMessage(w, WM_HIDEWINDOW, 0, 0);
  } else if (flags & SWP_SHOWWINDOW) {
    SendMessage(w, WM_SHOWWINDOW, 0, 0);
  } else {
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
      // Remembered before the hide and show, which can change the window's place in the list, so
      // that it can be put back below the same sibling.
      WND *above = w->nextSibling;
      bool wasVisible = IsWindowVisible(w);
      if (wasVisible) SendMessage(w, WM_HIDEWINDOW, 0, 0);
      WSSetOcclusionCheck();
      if (!(flags & SWP_NOMOVE)) SendMessage(w, WM_MOVEINPARENT, 0, PackPos(x, y));
      if (!(flags & SWP_NOSIZE)) {
        // Both sizes are raised to at least 1; the width travels in the low half of lparam, the
        // height in the high half.
        int h = height < 2 ? 1 : height, wd = width < 2 ? 1 : width;
        SendMessage(w, WM_SETSIZE, 0, PackPos(wd, h));
      }
      // The messages above may have destroyed the window, so it is tested again before further
      // use.
      if (!WSIsLive(w)) return 1;
      if (wasVisible) SendMessage(w, WM_SHOWWINDOW, 0, 0);
      if (above && WSIsLive(above)) SetWindowZOrder(w, ZOrderAfter(above));
    }
    // Without SWP_NOSHOW the window is shown even if it was hidden before the call.
    if (!(flags & SWP_NOSHOW)) {
      WSSetOcclusionCheck();
      SendMessage(w, WM_SHOWWINDOW, 0, 0);
    }
    if (flags & SWP_FRAMECHANGED) {
      WSSetOcclusionCheck();
      SendMessage(w, WM_NCPAINT, 0, 0);
    }
    WSClearOcclusionCheck();
  }
  // Runs last, so it overrides the restored place. An insertAfter of 0 is ZORDER_TOP, so a caller
  // that wants the order kept must pass SWP_NOZORDER.
  if (!(flags & SWP_NOZORDER) && WSIsLive(w)) SetWindowZOrder(w, insertAfter);
  return 1;
}
