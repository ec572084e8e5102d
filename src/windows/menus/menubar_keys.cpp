// The keys, presses and commands of a MENUBAR: system-menu keys, Alt and a
// title's letter, Return and Down, F10 and Escape, Right and Left between
// the titles; a press on a title; a chosen item's command (a sub-menu
// opens beside the open pop-down, any other command goes to the owner).
#include <cctype>

#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"
#include "windows/menus/menus_internal.h"

namespace {

// Input on the bar becomes selections, opened pop-downs and commands here. MenuBarKey and
// MenuBarPress pick a title and send MB_OPENPOPUP back to the bar instead of building a box
// themselves, and MenuBarCommand handles an item chosen in a box. They share menu->selected, where
// -1 means no title, and the open pop-down and cascade stack in WS().menus. A sent message may
// destroy the bar, hence the WSIsLive checks before it is used again.
constexpr long KEY_SYSMENU = 836;

bool opensSystemMenu(long key) { return key == ' ' || key == '-' || key == '_' || key == KEY_SYSMENU; }

void repaint(WND *bar) { SendMessage(bar, WM_PAINT, 0, 0); }

// Only laid-out titles are searched and the first match wins. A title without a mnemonic holds 0,
// so the letter passed in must not be 0.
int titleWithMnemonic(const Menu *menu, int letter) {
  const int shown = MenuShownTitles(menu);
  for (int i = 0; i < shown; ++i) {
    if (menu->titles[i].mnemonic == letter) return i;
  }
  return -1;
}

void escape(WND *bar) {
  Menu *menu = bar->menu;
  if (WS().focus != bar || MenuOpenPopDown()) return;
  if (menu) menu->selected = -1;
  repaint(bar);
  if (!WSIsLive(bar)) return;
  PostMessage(bar, MM_LEAVEMENU, 0, 0);
  if (bar->parent) SendMessage(bar->parent, WM_SETFOCUS, 1, 0);
}

// Right (+1) and Left (-1) between the titles that fit.
void step(WND *bar, int direction) {
  Menu *menu = bar->menu;
  const int shown = MenuShownTitles(menu);
  if (shown == 0) return;
  const int selected = int(menu->selected);
  int next;
  if (direction > 0) {
    // With 3 titles, selected 2 goes on to 0, and -1 (none) also gives 0.
    next = selected + 1 >= shown ? 0 : selected + 1;
  } else {
    // With 3 titles, 0, -1 or a stale 5 all give 2.
    next = selected <= 0 || selected >= shown ? shown - 1 : selected - 1;
  }
  menu->selected = next;
  // With a box open, MB_OPENPOPUP replaces it by the neighbour's and repaints the bar itself.
  if (MenuOpenPopDown()) {
    SendMessage(bar, MB_OPENPOPUP, next, 0);
  } else {
    repaint(bar);
  }
}

}  // namespace

long MenuBarKey(WND *bar, long key, long) {
  Menu *menu = bar->menu;
  WND *parent = bar->parent;
  const int letter = MnemonicLetter(int(key));
  if (!MenuOpenPopDown()) {
    if (parent && (parent->style & WS_SYSMENU) && opensSystemMenu(key)) {
      OpenSystemMenu(parent);
      return 1;
    }
    if (letter && menu) {
      int title = titleWithMnemonic(menu, letter);
      if (title >= 0) {
        SendMessage(bar, WM_SETFOCUS, 1, 0);
        if (WSIsLive(bar)) SendMessage(bar, MB_OPENPOPUP, title, 0);
        return 1;
      }
    }
  }
  MenuTakeCurrent(bar);
  switch (key) {
    case KEY_ACCEPT:
    case KEY_DOWN:
      if (!MenuOpenPopDown() && menu && menu->selected >= 0 && menu->selected < MenuShownTitles(menu)) {
        SendMessage(bar, MB_OPENPOPUP, menu->selected, 0);
      }
      return 1;
    case KEY_F10:
      // F10 enters the bar when it is idle; otherwise escape leaves it, which does nothing while a
      // pop-down is open.
      if (WS().focus != bar && !MenuOpenPopDown()) {
        SendMessage(bar, WM_SETFOCUS, 1, 0);
        if (!WSIsLive(bar)) return 1;
        if (menu && menu->selected == -1) menu->selected = 0;
        repaint(bar);
      } else {
        escape(bar);
      }
      return 1;
    case KEY_CANCEL:
      escape(bar);
      return 1;
    case KEY_RIGHT:
    case KEY_LEFT:
      if (menu) step(bar, key == KEY_RIGHT ? 1 : -1);
      return 1;
    default:
      break;
  }
  // A letter that gets this far matched no shown title, as a match returned above.
  if (letter && !MenuOpenPopDown()) {
    SendMessage(bar, WM_KEYDOWN, KEY_F10, 0);
    if (WSIsLive(parent)) PostMessage(parent, WM_KEYDOWN, std::tolower(letter), KEY_SHIFT_POPUP);
  }
  return 1;
}

long MenuBarPress(WND *bar, long pos) {
  Menu *menu = bar->menu;
  if (!menu) return 1;
  const int x = PosX(pos) - bar->left;
  const int shown = MenuShownTitles(menu);
  for (int i = 0; i < shown; ++i) {
    const int first = MenuTitleColumn(menu, i);
    // The end counts escape bytes, 4 for each earlier title and 4 of its own, plus one closing
    // column. For "&File" then "&Edit", the second has start 13 and end 21, so it answers columns
    // 9 to 12.
    const int last = menu->titles[i].end - 4 * i - 5;
    if (x < first || x > last) continue;
    if (i != menu->selected || !MenuOpenPopDown()) {
      SendMessage(bar, MB_OPENPOPUP, i, 0);
      if (WSIsLive(bar)) PostMessage(bar, MM_ENTERMENU, 0, 0);
    }
    break;
  }
  return 1;
}

long MenuBarCommand(WND *bar, long id, long index) {
  MenuModeState &m = WS().menus;
  // Looked up before anything closes, because the index refers to the open pop-down's items.
  MenuItem *item = MenuCommandItem(bar->menu, id, index);
  WND *open = MenuOpenPopDown();
  if (item && (item->flags & MF_POPUP) && item->subMenu) {
    if (!open || m.depth >= kCascadeEntries) return 1;
    // Pushed before the sub-menu opens, since opening replaces the open pop-down and MenuBarClosed
    // needs this entry to return to it.
    m.cascade[m.depth++] = open;
    // A failed open takes the push back, but only while this entry is still on top, as a close
    // during the send may have removed it.
    if (!SendMessage(bar, MB_OPENPOPUP, reinterpret_cast<long>(item->subMenu), 1) && m.depth > 0 &&
        m.cascade[m.depth - 1] == open) {
      m.cascade[--m.depth] = nullptr;
    }
    return 1;
  }
  if (open) DestroyWindow(open);
  if (!WSIsLive(bar)) return 1;
  WND *parent = bar->parent;
  if (parent) {
    SendMessage(parent, WM_SETFOCUS, 1, 0);
    if (WSIsLive(parent)) PostMessage(parent, WM_COMMAND, id, index);
  }
  return 1;
}
