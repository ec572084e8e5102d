// Opening and closing the pop-downs of a MENUBAR: the box of a title under
// its column (ending within the bar), a sub-menu's box beside the current
// item of the open pop-down, the cascade stack of the pop-downs below the
// open one, and the close that takes the pop-downs above a kept one along.
#include <algorithm>

#include "windows/screen/window_geometry.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"
#include "windows/menus/menus_internal.h"

namespace {

void repaint(WND *bar) { SendMessage(bar, WM_PAINT, 0, 0); }

// The place of a sub-menu's box: beside the open pop-down's current item,
// ending at the bar's end when it would reach past it.
bool subMenuPlace(const WND *bar, int width, int &x, int &y) {
  WND *open = MenuOpenPopDown();
  if (!open) return false;
  y = open->top + open->popupItem - open->firstLine;
  x = open->right;
  if (x + width - 1 > bar->right) x = bar->right - width + 1;
  return true;
}

// The place of a title's box: under the title, ending within the bar.
void titlePlace(const WND *bar, const Menu *menu, int title, int width, int &x, int &y) {
  x = bar->left + MenuTitleColumn(menu, title);
  if (x + width - 1 > bar->right) x = bar->right - width + 1;
  if (x < bar->left) x = bar->left;
  y = bar->top + 1;
}

}  // namespace

int MenuItemCount(const MenuPopup *popup) {
  int n = 0;
  for (const MenuItem *i = popup ? popup->items : nullptr; i && i->text; ++i) ++n;
  return n;
}

WND *MenuOpenPopDown() {
  WND *open = WS().menus.openPopDown;
  return WSIsLive(open) ? open : nullptr;
}

MenuItem *MenuCommandItem(Menu *menu, long id, long index) {
  WND *open = MenuOpenPopDown();
  if (open && open->popup && index >= 0 && index < MenuItemCount(open->popup) &&
      open->popup->items[index].id == id) {
    return &open->popup->items[index];
  }
  return menu ? FindMenuItem(menu, id) : nullptr;
}

long MenuBarOpen(WND *bar, long which, long subMenu) {
  MenuModeState &m = WS().menus;
  Menu *menu = bar->menu;
  MenuPopup *popup;
  if (subMenu) {
    popup = reinterpret_cast<MenuPopup *>(which);
  } else {
    if (!menu || !menu->popups || which < 0 || which >= MenuShownTitles(menu)) return 0;
    menu->selected = -1;
    repaint(bar);
    if (!WSIsLive(bar)) return 0;
    popup = &menu->popups[which];
  }
  if (!popup) return 0;
  m.suppressPaint = true;
  int width = MenuBoxWidth(popup);
  if (WND *parent = bar->parent) {
    int room = parent->right - parent->left + 1 - ((parent->style & WS_BORDER) ? 2 : 0);
    width = std::min(width, room);
  }
  const int items = MenuItemCount(popup);
  const int height = items + 2;
  int x = 0, y = 0;
  if (subMenu) {
    if (!subMenuPlace(bar, width, x, y)) {
      m.suppressPaint = false;
      return 0;
    }
  } else {
    if (WND *open = MenuOpenPopDown()) DestroyWindow(open);
    if (!WSIsLive(bar)) return 0;
    menu->selected = which;
    titlePlace(bar, menu, int(which), width, x, y);
  }
  WND *down = CreateWindow(CLS_POPDOWNMENU, nullptr, x, y, height, width, nullptr, bar, nullptr, WS_SHADOW);
  if (!down || !WSIsLive(bar)) {
    m.suppressPaint = false;
    return 0;
  }
  m.openPopDown = down;
  if (!subMenu) {
    m.suppressPaint = false;
    repaint(bar);
    m.suppressPaint = true;
  }
  if (items > 0 && WSIsLive(down)) {
    SendMessage(down, PM_SETITEMS, reinterpret_cast<long>(popup), 0);
    if (WSIsLive(down)) SendMessage(down, WM_SETFOCUS, 1, 0);
    if (WSIsLive(down)) SendMessage(down, WM_SHOWWINDOW, 0, 0);
  }
  m.suppressPaint = false;
  return 1;
}

long MenuBarClosed(WND *bar) {
  MenuModeState &m = WS().menus;
  if (m.depth == 0) {
    m.openPopDown = nullptr;
    m.hoverRow = -1;
    if (bar->menu) bar->menu->selected = -1;
    if (!m.suppressPaint) {
      if (bar->parent) SendMessage(bar->parent, WM_SETFOCUS, 1, 0);
      if (WSIsLive(bar)) repaint(bar);
    }
    return 1;
  }
  --m.depth;
  WND *stacked = m.cascade[m.depth];
  m.cascade[m.depth] = nullptr;
  if (m.closing == -1 || m.closing < m.depth) {
    if (WSIsLive(stacked)) DestroyWindow(stacked);
  } else {
    m.openPopDown = WSIsLive(stacked) ? stacked : nullptr;
  }
  return 1;
}

WND *WSOpenPopDown() { return MenuOpenPopDown(); }
int WSCascadeDepth() { return WS().menus.depth; }
