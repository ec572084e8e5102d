// ApplicationWndProc, the desktop window: its commands, its focus (handing
// a focus request to the current language window while form input runs),
// its size of at least 31 columns, its keys and the quit message its
// destruction posts; and DesktopWindowProc, which the language window
// manager gives it.
#include <algorithm>

#include "windows/messages/window_defproc.h"
#include "windows/screen/window_device.h"
#include "windows/formwin/window_formwin.h"
#include "windows/window_hooks.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

constexpr long kCommandClose = 53;      // the close command of the menus
constexpr int WM_FORMFOCUS = 180;       // a focus request for the current language window
constexpr int kMinimumWidth = 31;

long defaultProc(WND *w, int message, long wparam, long lparam) {
  return DefWindowProc(w, message, wparam, lparam);
}

// Closing is posted, not sent, so the handler that issued the command finishes before the window
// is destroyed.
long command(WND *w, long id, long lparam) {
  if (id >= SC_RESTORE && id <= SC_MAXIMIZE) return defaultProc(w, WM_COMMAND, id, lparam);
  if (id == SC_CLOSE || id == kCommandClose) {
    PostMessage(w, WM_DESTROY, 0, 0);
    return 1;
  }
  WND *focus = WS().focus;
  // Other commands go to the focus window. The desktop itself is left out, since it would post the
  // command back to itself without end, and so is its menu bar.
  if (focus && focus != w && focus != w->menuBarWindow) PostMessage(focus, WM_COMMAND, id, lparam);
  return 1;
}

long focus(WND *w, long wparam, long lparam) {
  WindowSystemState &s = WS();
  const bool has = s.focus == w;
  // Only a real change is handled here: gaining while not focused or losing while focused.
  // Anything else takes the default path.
  if (!((wparam == 1 && !has) || (wparam == 0 && has))) return defaultProc(w, WM_SETFOCUS, wparam, lparam);
  if (!wparam) {
    s.focus = nullptr;
    if (w->style & WS_VISIBLE) SendMessage(w, WM_NCPAINT, 0, 0);
    return 1;
  }
  const bool started = WSLanguageLayerStarted();
  // The old focus window is told of its loss while s.focus still names it. Its handler may destroy
  // w, hence the check that follows.
  if (started && s.focus) SendMessage(s.focus, WM_SETFOCUS, 0, 0);
  if (!WSIsLive(w)) return 0;
  if (w->menu && s.menus.current != w->menu && WSIsLive(w->menuBarWindow)) {
    SendMessage(w->menuBarWindow, MB_SETMENU, reinterpret_cast<long>(w->menu), 0);
  }
  if (started && WSFormInputActive()) {
    WND *platform = WSGetPlatformWindow(-1);
    const int number = platform ? WSWindowOfPlatform(platform) : -1;
    if (platform && number >= 0 && WSIsWindowShown(number)) {
      // The window number travels in the high half of lparam: 3 gives 0x30000. The desktop does
      // not take the focus on this path.
      PostMessage(platform, WM_FORMFOCUS, reinterpret_cast<long>(platform), long(number) << 16);
      return 1;
    }
  }
  // Set before the message below, so code that paints the frame already finds w as the focus
  // window.
  s.focus = w;
  SendMessage(w, (w->style & WS_VISIBLE) ? WM_NCPAINT : WM_SHOWWINDOW, 0, 0);
  return 1;
}

long size(WND *w, long wparam, long lparam) {
  (void)wparam;
  // Edges are inclusive, so 30 is added to the left edge: with left 5, a requested right edge of
  // 20 becomes 35. The height has no minimum here.
  const int right = std::max(PosX(lparam), w->left + kMinimumWidth - 1);
  const long extent = PackPos(right, PosY(lparam));
  // Read before the window is hidden, so that a desktop that was hidden from the start is not
  // shown afterwards.
  const bool visible = (w->style & WS_VISIBLE) != 0;
  if (visible) SendMessage(w, WM_HIDEWINDOW, 0, 0);
  if (!WSIsLive(w)) return 0;
  defaultProc(w, WM_SIZE, 1, extent);
  if (visible && WSIsLive(w)) SendMessage(w, WM_SHOWWINDOW, 0, 0);
  return 1;
}

// The order decides who gets a key: a running move or resize first, then WSWindowKey, and only
// what is left is posted to the menu bar.
long key(WND *w, long k, long shift) {
  if (WSTrackingMove() || WSTrackingSize()) return defaultProc(w, WM_KEYDOWN, k, shift);
  if (WSWindowKey(w, k)) return 1;
  switch (k) {
    case KEY_COMMAND:
      return defaultProc(w, WM_KEYDOWN, k, shift);
    default:
      if (WSIsLive(w->menuBarWindow)) PostMessage(w->menuBarWindow, WM_KEYDOWN, k, shift);
      return 1;
  }
}

}  // namespace

long ApplicationWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  WindowSystemState &s = WS();
  switch (message) {
    case WM_COMMAND:
      return command(w, wparam, lparam);
    case WM_CREATE:
      // Recorded before the default handling, so code that runs during the creation can already
      // find the desktop.
      s.desktop = w;
      return defaultProc(w, message, wparam, lparam);
    case WM_HIDEWINDOW:
      if (s.focus == w) s.focus = nullptr;
      return defaultProc(w, message, wparam, lparam);
    case WM_DESTROY:
      s.desktopDestroyed = true;
      PostMessage(nullptr, WM_QUIT, 0, 0);
      defaultProc(w, message, wparam, lparam);
      // Cleared only after the default destruction, which may still need the desktop, and only if
      // no other window has taken its place.
      if (s.desktop == w) s.desktop = nullptr;
      return 1;
    case WM_SETFOCUS:
      return focus(w, wparam, lparam);
    case WM_PAINT:
      // A hidden desktop reports the paint as done without drawing.
      if (!(w->style & WS_VISIBLE)) return 1;
      if (!WSLanguageLayerStarted()) return defaultProc(w, message, wparam, lparam);
      WSPaintFormWindow(w, reinterpret_cast<const Rect *>(wparam));
      return 1;
    case WM_SIZE:
      return size(w, wparam, lparam);
    case WM_MINIMIZE:
      return 1;
    case WM_KEYDOWN:
      return key(w, wparam, lparam);
    case WM_KEY2:
      if (!(lparam & KEY_SHIFT_POPUP)) break;
      if (WSIsLive(w->menuBarWindow)) {
        // The caret is hidden only when the focus is outside the menu bar; the bar then gets F10
        // as if it had been typed.
        if (s.focus != w->menuBarWindow) SendMessage(nullptr, SR_HIDECARET, 0, 0);
        SendMessage(w->menuBarWindow, WM_KEYDOWN, KEY_F10, 0);
      }
      return 1;
    default:
      break;
  }
  return defaultProc(w, message, wparam, lparam);
}

long DesktopWindowProc(WND *w, int message, long wparam, long lparam) {
  // Until the language layer has started, a request to show the desktop is swallowed and reported
  // as done, so it does not appear early.
  if (message == WM_SHOWWINDOW && !WSLanguageLayerStarted()) return 1;
  return WSCallWindowClassProc(w, message, wparam, lparam);
}
