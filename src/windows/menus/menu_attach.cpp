// Attaching a menu to a window and freeing a detached menu: the title table,
// the MENUBAR window below the caption, and the texts, items and sub-menus
// of every pop-up slot.
#include "runtime/memory/allocator.h"
#include "windows/screen/window_geometry.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

// Attaches a menu record to a window and frees whole menu trees. SetMenu replaces the window's
// MENUBAR child, builds an empty title table and hands the menu to the new bar; with a null menu
// it detaches and frees the old one. Freeing walks the slots up to the end title and the items up
// to one without text, going down into sub-menus.
constexpr int kMaxMenuDepth = 64;

// The end title is recognised by its address, not its characters; freeSubMenu uses the same test
// to avoid freeing it.
bool endOfSlots(const MenuPopup *p) { return !p->title || p->title == MenuEndTitle(); }

void freeItems(MenuPopup *popup, int depth);

void freeSubMenu(MenuPopup *sub, int depth) {
  if (!sub) return;
  if (sub->title != MenuEndTitle()) MEMFree(sub->title);
  freeItems(sub, depth + 1);
  MEMFree(sub);
}

// An item's text must be non-null to count, as the first null text ends the array.
void freeItems(MenuPopup *popup, int depth) {
  if (!popup->items || depth > kMaxMenuDepth) return;
  for (MenuItem *item = popup->items; item->text; ++item) {
    MEMFree(item->text);
    MEMFree(item->shortcut);
    MEMFree(item->help);
    freeSubMenu(item->subMenu, depth);
  }
  MEMFree(popup->items);
  popup->items = nullptr;
}

}  // namespace

void WSFreeMenu(Menu *menu) {
  if (!menu) return;
  MEMFree(menu->titles);
  if (menu->popups) {
    for (MenuPopup *p = menu->popups; !endOfSlots(p); ++p) {
      MEMFree(p->title);
      freeItems(p, 0);
    }
    MEMFree(menu->popups);
  }
  MEMFree(menu);
}

// Gives 0 only when the title table cannot be allocated; a dead window or the menu already set
// gives 1 with nothing done.
long SetMenu(WND *window, Menu *menu) {
  if (!WSIsLive(window) || menu == window->menu) return 1;
  if (!menu) {
    Menu *old = window->menu;
    if (WSIsLive(window->menuBarWindow)) DestroyWindow(window->menuBarWindow);
    window->menuBarWindow = nullptr;
    window->style &= ~uint32_t(WS_MENUBAR);
    // The bar is gone and the window's pointer cleared before the record is freed, so neither
    // still refers to it.
    window->menu = nullptr;
    WSFreeMenu(old);
    return 1;
  }
  window->menu = menu;
  if (WSIsLive(window->menuBarWindow)) DestroyWindow(window->menuBarWindow);
  window->menuBarWindow = nullptr;
  MEMFree(menu->titles);
  menu->titles = nullptr;
  if (menu->count > 0) {
    menu->titles = static_cast<MenuTitle *>(MEMAlloc(sizeof(MenuTitle) * size_t(menu->count)));
    if (!menu->titles) return 0;
    for (long i = 0; i < menu->count; ++i) menu->titles[i] = MenuTitle{};
  }
  window->style |= WS_MENUBAR;
  const int border = WSBorderColumns(window->style);
  // With a caption the bar goes one row below the top, so top 5 gives row 6. For left 10, right 49
  // and a border of 1 it starts at column 11 and is 38 wide.
  const int row = (window->style & WS_CAPTION) ? window->top + 1 : window->top;
  const int width = window->right - window->left + 1 - 2 * border;
  WND *bar = CreateWindow(CLS_MENUBAR, nullptr, window->left + border, row, 1, width, nullptr, window, nullptr, 0);
  if (!bar) return 1;
  window->menuBarWindow = bar;
  menu->window = bar;
  SendMessage(bar, MB_SETMENU, reinterpret_cast<long>(menu), 0);
  return 1;
}
