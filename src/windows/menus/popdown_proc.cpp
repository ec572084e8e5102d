// PopDownMenuWndProc, the POPDOWNMENU class (a list box): creation takes the
// capture, modal and cursor stacks and the focus, destruction gives them
// back and tells the bar. Its item lines, keys and presses are not built yet
// and go to the list box.
#include "window_menus.h"
#include "window_messages.h"
#include "window_queue.h"
#include "window_state.h"
#include "window_tree.h"

namespace {

long listProc(WND *w, int message, long wparam, long lparam) {
  return WSCallClassProc(CLS_LISTBOX, w, message, wparam, lparam);
}

// Moves the window up or left so that it ends on the screen.
void keepOnScreen(WND *w) {
  const int width = WS().screenWidth, height = WS().screenHeight;
  int dx = w->right >= width ? w->right - (width - 1) : 0;
  int dy = w->bottom >= height ? w->bottom - (height - 1) : 0;
  if (dx > 0 && dx > w->left) dx = w->left > 0 ? w->left : 0;
  if (dy > 0 && dy > w->top) dy = w->top > 0 ? w->top : 0;
  w->left -= dx, w->right -= dx;
  w->top -= dy, w->bottom -= dy;
}

}  // namespace

long PopDownMenuWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_CREATE: {
      w->style &= ~uint32_t(WS_CAPTION | WS_HSCROLL | WS_VSCROLL);
      keepOnScreen(w);
      long result = listProc(w, message, wparam, lparam);
      if (!WSIsLive(w)) return result;
      SendMessage(w, SR_PUSHCAPTURE, 0, 0);
      SendMessage(w, SR_PUSHMODAL, 0, 0);
      SendMessage(w, SR_PUSHCURSOR, 0, 0);
      SendMessage(w, SR_HIDECARET, 0, 0);
      if (!w->focusBeforeMenu) w->focusBeforeMenu = WS().focus;
      WS().focus = w;
      return result;
    }
    case WM_DESTROY: {
      SendMessage(w, SR_POPCAPTURE, 0, 0);
      SendMessage(w, SR_POPMODAL, 0, 0);
      SendMessage(w, SR_POPCURSOR, 0, 0);
      WND *back = w->focusBeforeMenu;
      w->focusBeforeMenu = nullptr;
      if (WSIsLive(back)) WS().focus = back;
      WND *bar = w->parent;
      long result = listProc(w, message, wparam, lparam);
      if (WSIsLive(bar) && bar->windowClass == CLS_MENUBAR) SendMessage(bar, MB_POPUPCLOSED, 0, 0);
      return result;
    }
    default:
      break;
  }
  return listProc(w, message, wparam, lparam);
}
