// VakPopupWndProc, the framed form window: what it adds to VAKCHILD — the
// close request to the forms run time, its menu bar (from a menu record as
// creation data) and status bar, the status texts, its keys and Alt.
#include <vector>

#include "windows/messages/window_defproc.h"
#include "windows/screen/window_device.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

// Handles the messages in which a framed form window differs from its parent class and hands the
// rest to that class through childProc. Creation runs the parent's step first and then adds the
// menu bar and status bar; destruction removes both bars before the parent's step. Keys go to a
// running move or size, then to the window keys, and then to the input queue or the menu bar.
// Closing is posted, so the window outlives the command that asks for it.
constexpr long kCommandClose = 53;
constexpr long kCloseRequest = 61536;  // the close request the forms run time sees

long childProc(WND *w, int message, long wparam, long lparam) {
  return WSCallParentClassProc(CLS_VAKPOPUP, w, message, wparam, lparam);
}

// Works on a copy of the child list, since TM_CLEAR is sent on the way. The depth test ends the
// descent: windows at depth 64 are still reset, but their children are not visited.
void resetDescendants(WND *w, int depth) {
  std::vector<WND *> children;
  WSChildren(w, children);
  for (WND *c : children) {
    WSCopyClassColours(c);
    if (c->windowClass == CLS_TEXT) SendMessage(c, TM_CLEAR, 0, 0);
    if (depth < 64 && WSIsLive(c)) resetDescendants(c, depth + 1);
  }
}

void makeStatusBar(WND *w) {
  if (WSIsLive(w->statusBarWindow)) DestroyWindow(w->statusBarWindow);
  // The bar lies on the window's bottom row between the side borders: a width of 40 with a border
  // of 1 gives 38 columns starting at left + 1.
  const int border = WSBorderColumns(w->style);
  const int width = w->width - 2 * border;
  WND *bar = CreateWindow(CLS_STATUSBAR, nullptr, w->left + border, w->bottom, 1, width, nullptr, w, nullptr, 0);
  w->statusBarWindow = bar;
  if (bar) bar->style |= WS_VISIBLE;
}

long create(WND *w, long wparam, long lparam) {
  resetDescendants(w, 0);
  long result = childProc(w, WM_CREATE, wparam, lparam);
  if (!WSIsLive(w)) return result;
  if (Menu *menu = static_cast<Menu *>(w->createData)) {
    // Cleared before SetMenu, which stores the menu in the window, so the record is no longer
    // reachable as creation data.
    w->createData = nullptr;
    if (SetMenu(w, menu) && WSIsLive(w->menuBarWindow)) w->menuBarWindow->style |= WS_VISIBLE;
  }
  if (WSIsLive(w) && (w->style & WS_STATUSROW)) makeStatusBar(w);
  return result;
}

long destroy(WND *w, long wparam, long lparam) {
  WindowSystemState &s = WS();
  // Read before the parent's WM_DESTROY, after which w is not touched again. The pointer is then
  // just compared, not followed.
  Menu *menu = w->menu;
  if (WSIsLive(w->menuBarWindow)) DestroyWindow(w->menuBarWindow);
  if (WSIsLive(w->statusBarWindow)) DestroyWindow(w->statusBarWindow);
  if (s.menus.current && s.menus.current == menu) s.menus.current = nullptr;
  long result = childProc(w, WM_DESTROY, wparam, lparam);
  WND *desktop = s.desktop;
  // If no menu is current any more, the desktop's bar is given its own menu again.
  if (!s.menus.current && WSIsLive(desktop) && WSIsLive(desktop->menuBarWindow)) {
    SendMessage(desktop->menuBarWindow, MB_SETMENU, reinterpret_cast<long>(desktop->menu), 0);
  }
  return result;
}

long key(WND *w, long k, long shift) {
  // During a move or size the parent class gets every key, so the window keys and the menu bar
  // cannot interrupt it.
  if (WSTrackingMove() || WSTrackingSize()) return childProc(w, WM_KEYDOWN, k, shift);
  if (WSWindowKey(w, k)) return 1;
  switch (k) {
    case KEY_COMMAND:
      return 1;
    default:
      break;
  }
  if (shift & KEY_SHIFT_POPUP) {
    PushInputEvent(WM_KEYDOWN, int(k), int(shift));
  } else if (WSIsLive(w->menuBarWindow)) {
    PostMessage(w->menuBarWindow, WM_KEYDOWN, k, shift);
  }
  return 1;
}

// Null and empty text both clear the bar. A window without a status bar still answers 1, and the
// bar is tested again before painting because the first message may have ended it.
long statusText(WND *w, const char *text) {
  WND *status = w->statusBarWindow;
  if (!WSIsLive(status)) return 1;
  if (!text || !*text) {
    SendMessage(status, TM_CLEAR, 0, 0);
  } else {
    SendMessage(status, WM_SETTEXT, reinterpret_cast<long>(text), 0);
  }
  if (WSIsLive(status)) SendMessage(status, WM_PAINT, 0, 0);
  return 1;
}

}  // namespace

long VakPopupWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_COMMAND:
      if (wparam >= SC_RESTORE && wparam <= SC_MAXIMIZE) return childProc(w, message, wparam, lparam);
      // Only a request goes out here and the window stays open; kCommandClose posts the actual
      // WM_DESTROY. Commands outside the SC_RESTORE to SC_MAXIMIZE range end here with 1.
      if (wparam == SC_CLOSE) PostMessage(w, WM_SYSCOMMAND, kCloseRequest, 0);
      if (wparam == kCommandClose) PostMessage(w, WM_DESTROY, 0, 0);
      return 1;
    case WM_CREATE:
      return create(w, wparam, lparam);
    case WM_DESTROY:
      return destroy(w, wparam, lparam);
    case WM_KEYDOWN:
      return key(w, wparam, lparam);
    case WM_KEY2:
      if (!(lparam & KEY_SHIFT_POPUP)) break;
      if (WSIsLive(w->menuBarWindow)) {
        // If the bar already has the focus, menu mode is not requested a second time, but F10 is
        // still sent to it.
        if (WS().focus != w->menuBarWindow) {
          SendMessage(nullptr, SR_HIDECARET, 0, 0);
          PostMessage(w, MM_ENTERMENU, 0, 0);
        }
        SendMessage(w->menuBarWindow, WM_KEYDOWN, KEY_F10, 0);
      }
      return 1;
    case WM_NOTIFYPARENT:
      return statusText(w, reinterpret_cast<const char *>(wparam));
    default:
      break;
  }
  return childProc(w, message, wparam, lparam);
}
