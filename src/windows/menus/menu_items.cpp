// The item operations on the menu records: check marks, grey items, new
// texts of titles and items, and the look-ups of a window's menu.
#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/os/string_utils.h"
#include "windows/window_hooks.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Finds a window's menu and changes its titles and items in place. Checking and greying alter just
// the item's flags and report the earlier state, without repainting; a new title is also passed to
// a live menu bar, which is then painted. The look-ups give null for a dead window or a null menu.
Menu *GetMenu(WND *window) { return WSIsLive(window) ? window->menu : nullptr; }

WND *GetMenuWindow(Menu *menu) { return menu ? menu->window : nullptr; }

void DrawMenuBar(WND *window) {
  if (!WSIsLive(window) || !WSIsLive(window->menuBarWindow)) return;
  window->menuBarWindow->style |= WS_VISIBLE;
  SendMessage(window->menuBarWindow, WM_SHOWWINDOW, 0, 0);
}

// Gives 1 if the item was checked before; 0 means either unchecked or not found.
long CheckMenuItem(Menu *menu, long id, long check) {
  if (!menu) {
    MessageBox("Internal Error", "Improper menuitem checking", MB_OK, 1);
    return 0;
  }
  MenuItem *item = FindMenuItem(menu, id);
  if (!item) return 0;
  long before = (item->flags & MF_CHECKED) ? 1 : 0;
  if (check) {
    item->flags |= MF_CHECKED;
  } else {
    item->flags &= ~uint32_t(MF_CHECKED);
  }
  return before;
}

// Reports whether the item was enabled, the reverse of the grey flag. Only the lowest bit of grey
// counts: 1 and 3 grey the item, 2 enables it.
long EnableMenuItem(Menu *menu, long id, long grey) {
  MenuItem *item = menu ? FindMenuItem(menu, id) : nullptr;
  if (!item) return 0;
  long wasEnabled = (item->flags & MF_GRAYED) ? 0 : 1;
  if (grey & 1) {
    item->flags |= MF_GRAYED;
  } else {
    item->flags &= ~uint32_t(MF_GRAYED);
  }
  return wasEnabled;
}

long SetMenuItemText(Menu *menu, long id, const char *text) {
  if (!menu) return 0;
  if (!text) text = "";
  // Titles are searched before items, so an id found as a title never reaches the item branch.
  if (MenuPopup *popup = FindMenuEntry(menu, id)) {
    const bool mark = std::strchr(text, '&') == nullptr;
    size_t length = std::strlen(text);
    // Without an '&' one is put in front: "File" needs 6 bytes for "&File" and its NUL, and
    // "&File" itself also needs 6.
    char *title = static_cast<char *>(MEMAlloc(length + (mark ? 2 : 1)));
    char *p = title;
    if (mark) *p++ = '&';
    std::memcpy(p, text, length + 1);
    // Freed after the copy, so text may point into the old title.
    MEMFree(popup->title);
    popup->title = title;
    if (WSIsLive(menu->window)) {
      SendMessage(menu->window, MB_SETMENU, reinterpret_cast<long>(menu), 0);
      SendMessage(menu->window, WM_PAINT, 0, 0);
    }
    return 1;
  }
  MenuItem *item = FindMenuItem(menu, id);
  if (!item) return 0;
  MEMFree(item->text);
  MEMFree(item->shortcut);
  MEMFree(item->help);
  item->text = item->shortcut = item->help = nullptr;
  if (WSHooks().MNUSetItemText) {
    WSHooks().MNUSetItemText(item, text);
  } else {
    item->text = UTStrDup(text);  // an item without text would end the array
  }
  return 1;
}
