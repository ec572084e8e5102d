// The menus of the language: a menu definition opened in a window's menu
// buffer becomes the descriptors the window system's menu bar and pop-downs
// show (Menu, MenuPopup, MenuItem of windows/tree/window_records.h): the
// form-level instance is the bar, pop-up groups are pop-up menus, the other
// fields are items. Items are hidden and shown again as their attributes
// change; the bar goes when the menu closes. Also the exit command.
//
// Descriptors (allocated through the run time's allocator, which never
// gives null outside a recovery point):
//   - a bar for n pop-ups has room for n + 2 slots, n + 1 initialised;
//     selected -1, count 0 at creation; an empty slot has a null title;
//   - a pop-up's item array has room for its item count + 1; the item after
//     the last has no text;
//   - an item's text always holds an "&" (one put in front when it has
//     none); a separator's text is the one character 3.
#pragma once
#include <cstdint>

#include "forms/cache/form_buffer.h"
#include "forms/fields/field_table.h"
#include "windows/tree/window_records.h"

// Item flags (the window system's, with the language's own).
constexpr uint32_t MNU_GREY = 0x1, MNU_CHECKED = 0x2, MNU_CHECK_ITEM = 0x4, MNU_SUBMENU = 0x8, MNU_ON_BAR = 0x10,
                   MNU_PUT_BACK = 0x400, MNU_SEPARATOR = 0x800;
enum : char { MNU_SEPARATOR_TEXT = 3 };

Menu *MNUNewMenuBar(int popups);
MenuPopup *MNUNewPopup(int items);
void MNUInitPopupSlot(MenuPopup *slot);
void MNUInitItem(MenuItem *item);
// The text before the first TAB (else the first backspace) with an "&" in
// front when it has none; the rest after that separator as the shortcut.
void MNUSetItemText(MenuItem *item, const char *text);
// Appends to the menu: a separator (flag 0x800); a pop-up on the bar (flag
// 0x10 without 8: the next slot gets the title, id and an item array for
// count + 1 items, *popup its address); else an item with its text, flags,
// id, help text and, with flag 8, *popup as its sub-menu.
void MNUAddItem(void *menu, uint32_t flags, MenuPopup **popup, const char *text, long id, int count,
                const char *help);
// The same at a position, moving the following items (or slots) up; a slot
// inserted on a bar tells the bar's window to take the menu again.
void MNUInsertItem(void *menu, int position, uint32_t flags, long id, MenuPopup **popup, const char *text,
                   const char *help);
// Removes a pop-up slot of the bar (when *popup pointed at it, it gets a
// copy first) or an item of a pop-up, moving the following ones down.
void MNURemoveBarItem(Menu *bar, int position, MenuPopup **popup);
void MNURemovePopupItem(MenuPopup *menu, int position);
// The position of a menu item among its parent's children, counting only
// the shown ones; -1 for no menu item or one not found.
int MNUItemPosition(const FieldInstance *field);
// Builds the descriptors of a menu from its instance (the bar) downwards;
// the menu bar is attached to the output window's platform window. The
// mnemonic letters of the bar's items, in order.
void MNUBuildFromForm(FieldInstance *field);
std::string MNUBuildMnemonics(const FieldInstance *bar);
// Detaches the menu of the output window when the live display is a menu
// bar, and removes the window's menu callback.
void MNURemoveMenuBar();
// A window's form buffer, when open, takes the menu-bar state of the
// window's menu buffer: attached only while the menu is open with its bar.
void MNUShareMenuBarState(const FormBuffer *menu, FormBuffer *form);
// Hides (flag 0x20 of the display set) or shows an item again at its
// visible position.
void MNUHideItem(FieldInstance *field);
void MNUShowItem(FieldInstance *field);
// After the item states of a menu statement changed: hides and shows the
// items whose visibility changed and redraws the bar of the output window;
// with storeMarked (a statement that sets or clears the checked attribute)
// the items marked by a changed check store their values.
void MNUSetItemStates(bool storeMarked = false);
// The menu of the output window's platform window (null none).
Menu *MNUCurrentMenu();
// The exit command: asks "Exit application?" in a Yes/No box; on Yes the
// interpreter's signal handler gets the hang-up.
void MNUCmdExit();
