// The system menu: its six window commands, the grey bits from the window's
// show state and style, its place at the window's top-left or bottom-right,
// and SystemMenuProc, which works it by the keyboard only and sends the
// chosen command to the window.
#include <algorithm>
#include <cstring>

#include "windows/screen/window_geometry.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

// One static pop-up serves every window's system menu. OpenSystemMenu sets its grey flags for the
// given window, creates a pop-down box with SystemMenuProc as its procedure and hands it the
// items; the box's parent is the window that will receive the command. SystemMenuProc handles
// creation, destruction, mouse input and choosing, and leaves the rest to the pop-down class.
// Since the items are shared, only one system menu is open at a time.
enum SystemItem { ITEM_RESTORE, ITEM_MOVE, ITEM_SIZE, ITEM_MINIMIZE, ITEM_MAXIMIZE, ITEM_CLOSE, ITEM_COUNT };

char restoreText[] = "&Restore", moveText[] = "&Move", sizeText[] = "&Size", minimizeText[] = "Mi&nimize",
     maximizeText[] = "Ma&ximize", closeText[] = "&Close";
char restoreHelp[] = "ID_SYSRESTORE", moveHelp[] = "ID_SYSMOVE", sizeHelp[] = "ID_SYSSIZE",
     minimizeHelp[] = "ID_SYSMINIMIZE", maximizeHelp[] = "ID_SYSMAXIMIZE", closeHelp[] = "ID_SYSCLOSE";
char systemTitle[] = "System Menu";

// The order must follow SystemItem, because setGrey and LB_CHOOSE use its values as indexes. The
// empty last entry has no text, which ends every walk over the items.
MenuItem systemItems[ITEM_COUNT + 1] = {
    {restoreText, nullptr, SC_RESTORE, 0, 0, restoreHelp, nullptr},
    {moveText, nullptr, SC_MOVE, 0, 0, moveHelp, nullptr},
    {sizeText, nullptr, SC_SIZE, 0, 0, sizeHelp, nullptr},
    {minimizeText, nullptr, SC_MINIMIZE, 0, 0, minimizeHelp, nullptr},
    {maximizeText, nullptr, SC_MAXIMIZE, 0, 0, maximizeHelp, nullptr},
    {closeText, nullptr, SC_CLOSE, 0, 0, closeHelp, nullptr},
    {},
};
MenuPopup systemMenu = {systemTitle, 0, nullptr, 0, 0, ITEM_COUNT, systemItems};

MenuPopup *activeMenu = nullptr;
// Holds a single earlier value, put back when the system menu is destroyed.
MenuPopup *earlierActive = nullptr;
WND *openMenu = nullptr;

void setGrey(SystemItem item, bool enabled) {
  if (enabled) {
    systemItems[item].flags &= ~uint32_t(MF_GRAYED);
  } else {
    systemItems[item].flags |= MF_GRAYED;
  }
}

long popDownProc(WND *w, int message, long wparam, long lparam) {
  return WSCallClassProc(CLS_POPDOWNMENU, w, message, wparam, lparam);
}

}  // namespace

int MenuBoxWidth(const MenuPopup *popup) {
  int text = 0, shortcut = 0;
  bool sub = false;
  for (const MenuItem *item = popup ? popup->items : nullptr; item && item->text; ++item) {
    text = std::max(text, int(std::strlen(item->text)));
    if (item->shortcut) shortcut = std::max(shortcut, int(std::strlen(item->shortcut)));
    if (item->flags & MF_POPUP) sub = true;
  }
  // The 1 taken off is the ampersand, which is not shown. For the system menu the longest text is
  // "Mi&nimize" with 9 characters, so the width is 9 - 1 + 0 + 5 = 13.
  return text - 1 + shortcut + 5 + (sub ? 2 : 0);
}

MenuPopup *SystemMenu() { return &systemMenu; }
// Only forgets the pointers; a window that is still open is not destroyed.
void WSResetMenuState() {
  activeMenu = earlierActive = nullptr;
  openMenu = nullptr;
}
MenuPopup *WSActiveMenu() { return activeMenu; }
WND *WSOpenSystemMenu() { return WSIsLive(openMenu) ? openMenu : nullptr; }

void SetSystemMenuGreys(const WND *w) {
  const int state = w->showState;
  const uint32_t style = w->style;
  // A maximised window can be restored, and minimised if it has WS_MINMAXBOX, while Move, Size and
  // Maximize turn grey. Close is left as it is.
  setGrey(ITEM_RESTORE, state != SHOW_NORMAL);
  setGrey(ITEM_MOVE, (style & WS_MOVABLE) && state != SHOW_MAXIMISED);
  setGrey(ITEM_SIZE, state == SHOW_NORMAL && (style & WS_SIZABLE));
  setGrey(ITEM_MINIMIZE, state != SHOW_MINIMISED && (style & WS_MINMAXBOX));
  setGrey(ITEM_MAXIMIZE, state == SHOW_NORMAL && (style & WS_MINMAXBOX));
}

void OpenSystemMenu(WND *window) {
  // A second menu would change the grey flags under the first.
  if (!WSIsLive(window) || WSOpenSystemMenu()) return;
  SetSystemMenuGreys(window);
  const int width = MenuBoxWidth(&systemMenu);
  const int height = ITEM_COUNT + 2;
  const int screenWidth = WS().screenWidth, screenHeight = WS().screenHeight;
  // Asked for at the top-left (or the far end) and kept inside the client area.
  const int x = std::max(width + 1 < screenWidth ? 1 : screenWidth - width - 1, WSClientLeft(window));
  // The height is 6 + 2 = 8. On a 25-row screen 7 is below 24, so -1 is asked for and the client
  // top decides unless it lies higher still.
  const int y = std::max(height - 1 < screenHeight - 1 ? -1 : screenHeight - height - 2, WSClientTop(window));
  WND *menu = CreateWindow(CLS_POPDOWNMENU, nullptr, x, y, height, width, nullptr, window, SystemMenuProc, 0);
  if (!WSIsLive(menu)) return;
  // Recorded before the messages below, so that WSOpenSystemMenu already finds the box while they
  // run.
  openMenu = menu;
  SendMessage(menu, PM_SETITEMS, reinterpret_cast<long>(&systemMenu), 0);
  if (WSIsLive(menu)) SendMessage(menu, WM_SETFOCUS, 1, 0);
  if (WSIsLive(menu)) SendMessage(menu, WM_SHOWWINDOW, 0, 0);
}

long SystemMenuProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_CREATE:
      earlierActive = activeMenu;
      activeMenu = &systemMenu;
      // Set during creation, so the items are there even before PM_SETITEMS arrives.
      w->popup = &systemMenu;
      w->popupItem = 0;
      w->focusBeforeMenu = WS().focus;
      break;
    case WM_DESTROY: {
      activeMenu = earlierActive;
      earlierActive = nullptr;
      if (openMenu == w) openMenu = nullptr;
      // The pops are repeated here because the message goes straight to the list class below.
      // Passing it to the pop-down class as well would pop each stack twice.
      SendMessage(w, SR_POPCAPTURE, 0, 0);
      SendMessage(w, SR_POPMODAL, 0, 0);
      SendMessage(w, SR_POPCURSOR, 0, 0);
      WND *back = w->focusBeforeMenu;
      w->focusBeforeMenu = nullptr;
      if (WSIsLive(back)) WS().focus = back;
      WSCallClassProc(CLS_LISTBOX, w, message, wparam, lparam);
      if (WSIsLive(WS().focus)) SendMessage(WS().focus, MB_POPUPCLOSED, 0, 0);
      return 1;
    }
    case WM_KEY2:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_BUTTONUP:
      return 1;  // worked by the keyboard only
    case LB_CHOOSE: {
      // Posted, so the box is still there while the command is looked up and sent. It comes before
      // the checks, so a grey or out-of-range choice closes the menu too.
      PostMessage(w, WM_DESTROY, 0, 0);
      if (wparam < 0 || wparam >= ITEM_COUNT) return 1;
      w->popupItem = int32_t(wparam);
      const MenuItem &item = systemItems[wparam];
      if (item.flags & MF_GRAYED) {
        if (WSTerm().bell) WSTerm().bell();
        return 1;
      }
      if (WSIsLive(w->parent)) SendMessage(w->parent, WM_COMMAND, item.id, wparam);
      return 1;
    }
    default:
      break;
  }
  return popDownProc(w, message, wparam, lparam);
}
