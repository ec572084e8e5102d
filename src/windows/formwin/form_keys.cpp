// The window keys that the desktop and the framed form window share: 785
// destroys the window, 787 moves the focus on, 836 opens the system menu.
#include "windows/formwin/window_formwin.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/tree/window_tree.h"

namespace {
constexpr long KEY_DESTROY = 785;
constexpr long KEY_FOCUSNEXT = 787;
constexpr long KEY_SYSMENU = 836;
}  // namespace

bool WSWindowKey(WND *w, long key) {
  switch (key) {
    case KEY_DESTROY:
      PostMessage(w, WM_DESTROY, 0, 0);
      return true;
    case KEY_FOCUSNEXT:
      FocusNextWindow();
      return true;
    case KEY_SYSMENU:
      OpenSystemMenu(w);
      return true;
    default:
      return false;
  }
}
