// Menus of a window: the item operations on the menu records (check, enable,
// rename) and the look-ups of a window's menu and its bar.
#pragma once
#include "windows/tree/window_records.h"

// The window's menu record (null for none) and the bar window of a menu.
Menu *GetMenu(WND *window);
WND *GetMenuWindow(Menu *menu);
// Makes the window's menu bar visible and shows it.
void DrawMenuBar(WND *window);
// Sets (check non-zero) or clears the check mark of the item; the previous
// state of the mark (0 when no item has the id). A null menu is an internal
// error: a message box, and 0.
long CheckMenuItem(Menu *menu, long id, long check);
// Greys the item (bit 0 of grey set) or enables it; 1 when it was enabled
// before, 0 when it was grey, when no item has the id or without a menu.
long EnableMenuItem(Menu *menu, long id, long grey);
// Renames a pop-up title (an '&' put in front when the text has none; the
// bar lays the menu out again) or an item (through the forms run time);
// 1 when a title or an item had the id, else 0 (also without a menu).
long SetMenuItemText(Menu *menu, long id, const char *text);

// Attaches the menu to the window (its bar on the row below the caption)
// or, with a null menu, detaches and frees the window's menu with all its
// texts, items and sub-menus; 1, or 0 when the title table cannot be made.
long SetMenu(WND *window, Menu *menu);
// Frees a menu record and everything it holds.
void WSFreeMenu(Menu *menu);
// The MENUBAR and POPDOWNMENU class procedures.
long MenuBarWndProc(WND *window, int message, long wparam, long lparam);
long PopDownMenuWndProc(WND *window, int message, long wparam, long lparam);
// Opens the system menu of a window (nothing while one is open) and its
// procedure.
void OpenSystemMenu(WND *window);
long SystemMenuProc(WND *window, int message, long wparam, long lparam);

// The box width of a pop-up: the longest item text less 1, the longest
// shortcut and 5, and 2 more when an item opens a sub-menu.
int MenuBoxWidth(const MenuPopup *popup);
// The system menu shared by all windows.
MenuPopup *SystemMenu();
// Sets the grey bits of the system menu's first five items for a window's
// show state and style.
void SetSystemMenuGreys(const WND *window);
// The active menu of the window system (the system menu while it is open).
MenuPopup *WSActiveMenu();
// The open system menu window (null when none is open).
WND *WSOpenSystemMenu();
// Forgets the active and open system menu (test reset).
void WSResetMenuState();

// The menu mode, entered with *window the window that received 182: works
// the messages of the menu until 184, 179, the idle message, a second
// command or a press outside the menu. 1 when a message (the second
// command, the press with the window under the pointer, or the quit or
// end-modal message that stopped the pump) is handed back in the outs.
int MenuModalLoop(WND **window, int *message, long *wparam, long *lparam);
// The open pop-down (null when none is open) and the number of pop-downs
// stacked below it.
WND *WSOpenPopDown();
int WSCascadeDepth();
