// Helpers shared by the menu bar, the pop-down menus and the menu mode:
// the title table, the items of a pop-up and the open pop-downs.
#pragma once
#include "windows/tree/window_records.h"

// Whether the slot ends the pop-up slots of a menu.
inline bool MenuSlotsEnd(const MenuPopup *p) { return !p->title || p->title == MenuEndTitle(); }
// The number of titles the bar laid out (the titles that fit).
int MenuShownTitles(const Menu *menu);
// The visible first column of title i on its bar.
inline int MenuTitleColumn(const Menu *menu, int i) { return menu->titles[i].start - 4 * i; }
// The lower-cased mnemonic letter of a text (0 without one).
int MenuMnemonicOf(const char *text);
// The number of items of a pop-up (up to the item without text).
int MenuItemCount(const MenuPopup *popup);
// The item of the open pop-down's pop-up at the index when its id matches,
// else the item of the menu with the id (null for none).
MenuItem *MenuCommandItem(Menu *menu, long id, long index);
// The live open pop-down (null when none is open).
WND *MenuOpenPopDown();
// Makes the parent's menu the current menu when the parent is a language window.
void MenuTakeCurrent(WND *bar);

// The bar's keys (40), press (64), command (3), and its pop-down opening
// (101) and closing (111).
long MenuBarKey(WND *bar, long key, long shift);
long MenuBarPress(WND *bar, long pos);
long MenuBarCommand(WND *bar, long id, long index);
long MenuBarOpen(WND *bar, long which, long subMenu);
long MenuBarClosed(WND *bar);
