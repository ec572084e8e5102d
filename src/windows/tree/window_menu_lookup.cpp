// Look-up of menu items by id over the menu records.
#include "windows/tree/window_tree.h"

// A slot list may end with a null title or with the MenuEndTitle marker, which is compared as a
// pointer and must not be read as text.
static bool endOfSlots(const MenuPopup *p) { return !p->title || p->title == MenuEndTitle(); }

static MenuItem *findInPopup(MenuPopup *popup, long id, int depth) {
  // The depth limit ends the search if sub-menus refer back to each other.
  if (!popup || !popup->items || depth > 64) return nullptr;
  for (MenuItem *item = popup->items; item->text; ++item) {
    // An item is tested before its own sub-menu and later items, so with duplicate ids the first
    // in that order wins.
    if (item->id == id) return item;
    if (MenuItem *found = findInPopup(item->subMenu, id, depth + 1)) return found;
  }
  return nullptr;
}

MenuItem *FindMenuItem(Menu *menu, long id) {
  if (!menu || !menu->popups) return nullptr;
  for (MenuPopup *p = menu->popups; !endOfSlots(p); ++p) {
    if (MenuItem *found = findInPopup(p, id, 0)) return found;
  }
  return nullptr;
}

MenuPopup *FindMenuEntry(Menu *menu, long id) {
  if (!menu || !menu->popups) return nullptr;
  for (MenuPopup *p = menu->popups; !endOfSlots(p); ++p) {
    // Compares the ids of top-level entries only; items inside them are left to FindMenuItem.
    if (p->id == id) return p;
  }
  return nullptr;
}

uint32_t IsPopupMenuItem(Menu *menu, long id) {
  MenuItem *item = FindMenuItem(menu, id);
  // Yields 0x8 or 0, and 0 also when the id is not found.
  return item ? (item->flags & MF_POPUP) : 0;
}

void EnableMenuItemFlag(Menu *menu, long id) {
  if (MenuItem *item = FindMenuItem(menu, id)) item->flags &= ~uint32_t(MF_GRAYED);
}

void GrayMenuItemFlag(Menu *menu, long id) {
  if (MenuItem *item = FindMenuItem(menu, id)) item->flags |= MF_GRAYED;
}
