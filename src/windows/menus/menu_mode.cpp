// MenuModalLoop, the menu mode of the language's message pump: it works the
// messages while a menu is used (cascades open, the first command goes to
// the bar, a second one or a press outside the menu goes back to the
// caller), then drops what is still queued for the last window and gives
// the status bar its unclipped bit and the status text back.
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"
#include "windows/menus/menus_internal.h"

namespace {

// The window that owns the menu: the bar's parent, or the window itself.
WND *menuOwner(WND *w) { return w && w->windowClass == CLS_MENUBAR && w->parent ? w->parent : w; }

bool tracking() { return WSTrackingMove() || WSTrackingSize(); }

bool opensSubMenu(WND *w, long id, long index) {
  Menu *menu = w && w->windowClass == CLS_MENUBAR ? w->menu : nullptr;
  MenuItem *item = MenuCommandItem(menu, id, index);
  return item && (item->flags & MF_POPUP) && item->subMenu;
}

// The stacked pop-down that holds the point (-1 none).
int stackedAt(int x, int y) {
  MenuModeState &m = WS().menus;
  for (int k = m.depth - 1; k >= 0; --k) {
    if (WSIsLive(m.cascade[k]) && PointInRect(WSWindowRect(m.cascade[k]), x, y)) return k;
  }
  return -1;
}

enum class PressOutcome { Delivered, Returned };

PressOutcome press(WND *w, long wparam, long lparam) {
  MenuModeState &m = WS().menus;
  const int x = PosX(lparam), y = PosY(lparam);
  const bool barRow = w && w->windowClass == CLS_POPDOWNMENU && w->parent &&
                      w->parent->windowClass == CLS_MENUBAR && y == w->parent->top;
  if (w && (PointInRect(WSWindowRect(w), x, y) || barRow)) {
    SendMessage(w, WM_LBUTTONDOWN, wparam, lparam);
    return PressOutcome::Delivered;
  }
  int k = stackedAt(x, y);
  if (k >= 0) {
    WND *keep = m.cascade[k];
    m.closing = k;
    if (WND *open = MenuOpenPopDown()) DestroyWindow(open);
    m.closing = -1;
    m.openPopDown = WSIsLive(keep) ? keep : nullptr;
    if (WSIsLive(keep)) {
      WS().focus = keep;
      SendMessage(keep, WM_LBUTTONDOWN, wparam, lparam);
    }
    return PressOutcome::Delivered;
  }
  if (WSIsLive(w)) SendMessage(w, WM_BUTTONUP, wparam, lparam);
  return PressOutcome::Returned;
}

}  // namespace

int MenuModalLoop(WND **window, int *message, long *wparam, long *lparam) {
  WND *owner = menuOwner(*window);
  WND *status = WSIsLive(owner) ? owner->statusBarWindow : nullptr;
  if (WSIsLive(status)) status->style &= ~uint32_t(WS_UNCLIPPED);
  int commands = 0;
  bool returned = false, byPress = false;
  WND *last = *window;
  for (;;) {
    WND *w = nullptr;
    int msg = 0;
    long wp = 0, lp = 0;
    const int got = GetMessage(&w, &msg, &wp, &lp);
    last = w;
    if (got == 0) {
      *window = w, *message = msg, *wparam = wp, *lparam = lp;
      returned = true;
      break;
    }
    if (msg == MM_LEAVEMENU || msg == WM_TIMEOUT) break;
    if (msg == WM_SYSCOMMAND) {
      if (WSIsLive(owner) && WSIsLive(owner->menuBarWindow)) {
        SendMessage(owner->menuBarWindow, WM_KEYDOWN, KEY_F10, 0);
      }
      break;
    }
    if (msg == WM_COMMAND) {
      if (opensSubMenu(w, wp, lp) || commands++ == 0) {
        SendMessage(w, msg, wp, lp);
        continue;
      }
      *window = w, *message = msg, *wparam = wp, *lparam = lp;
      returned = true;
      break;
    }
    if (msg == WM_LBUTTONDOWN) {
      if (press(w, wp, lp) == PressOutcome::Delivered) continue;
      *window = WindowFromPoint(PosX(lp), PosY(lp));
      *message = msg, *wparam = wp, *lparam = lp;
      returned = byPress = true;
      break;
    }
    const bool wasTracking = tracking();
    SendMessage(w, msg, wp, lp);
    if (wasTracking && !tracking()) break;
  }
  if (!byPress && WSIsLive(last)) WSDropQueuedMessages(last);
  if (WSIsLive(status)) status->style |= WS_UNCLIPPED;
  if (WSHooks().WMResendStatusText) WSHooks().WMResendStatusText();
  return returned ? 1 : 0;
}
