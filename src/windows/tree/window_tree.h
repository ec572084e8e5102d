// The window tree: the class table, window creation and destruction, the
// sibling (z-order) lists, window longs and text, style operations and
// predicates, focus moves between siblings, menu item look-up, and the
// window system's memory wrappers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "windows/tree/window_records.h"

// Class table.
void WSInitClassTable(WNDCLASS *classes);
const WNDCLASS &WSClass(int windowClass);
// The class table in force (tests may change an entry; the reset restores it).
WNDCLASS *WSClassTable();
const char *WSClassName(int windowClass);
// The procedure of a class, or of its nearest ancestor class with one.
WNDPROC WSClassProcedure(int windowClass);
// Calls the procedure of the class (or its nearest ancestor with one);
// 1 when no class on the chain has one.
long WSCallClassProc(int windowClass, WND *window, int message, long wparam, long lparam);
// Calls the procedure of the window's own class, or of its parent class
// when the window's class has none (for procedures that wrap a class).
long WSCallWindowClassProc(WND *window, int message, long wparam, long lparam);
// Calls the procedure of the parent class of a class.
long WSCallParentClassProc(int windowClass, WND *window, int message, long wparam, long lparam);

// Creation and the window-system globals.
WND *CreateWindow(int windowClass, const char *title, int x, int y, int height, int width, void *createData, WND *parent,
                  WNDPROC wndProc, uint32_t style);
WND *GetDesktopWindow();
// Whether a window record is live (not destroyed).
bool IsWindow(const WND *window);
WND *GetFocus();
// Sends WM_DESTROY (the window and all under it are freed).
void DestroyWindow(WND *window);
// The destruction of WM_DESTROY in the default procedure; a focus left on
// the window goes to its parent, or is dropped.
void WSDestroyWindow(WND *window, bool focusToParent = true);
// Frees a record and what it owns, without messages (test reset only).
void WSFreeRecord(WND *window);
// Every live child of a window: the linked ones bottom to top, then the unlinked ones.
void WSChildren(WND *window, std::vector<WND *> &out);

// Window text and longs.
void SetWindowText(WND *window, const char *text);
long GetWindowLong(WND *window, int index);
long SetWindowLong(WND *window, int index, long value);
// The border bit 0x4000 as the style, the extended style and the size decide.
uint32_t WSBorderRule(uint32_t style, uint32_t exStyle, int height, int width);

// Position and z-order.
long SetWindowPos(WND *window, long insertAfter, int x, int y, int width, int height, int flags);
void SetWindowZOrder(WND *window, long insertAfter);
void AppendWindowAfter(WND *window, WND *sibling);
void WSLinkOnTop(WND *window);
void WSLinkAtBottom(WND *window);
void WSUnlink(WND *window);
void WSRaiseWindowChain(WND *window);

// Style operations and predicates.
WND *SetWindowStyleBits(WND *window, uint32_t bits);
WND *ClearWindowStyleBits(WND *window, uint32_t bits);
bool IsWindowShown(const WND *window);
bool IsWindowVisible(const WND *window);
bool IsWindowEnabled(const WND *window);
WND *GetParent(const WND *window);
void *GetWindowData(const WND *window);
bool IsWithinWindow(const WND *window, const WND *ancestor);
void RepaintWindow(WND *window, long flag);
int WSIsTrue(long value);
bool IsClassOrDerived(const WND *window, int windowClass);
bool IsComboBox(const WND *window);
bool HasFrameTitle(const WND *window);
bool IsLayoutEditorClass(const WND *window);
bool IsGraphicClass(const WND *window);
// The nearest ancestor (from the parent) that is a user language window.
WND *GetFormWindow(const WND *window);

// Moves and focus moves.
void MoveWindowBy(WND *window, int dx, int dy);
void FocusNextWindow();
void FocusParentWindow();
void LeaveMenuBarFocus();

// Menu item look-up.
MenuItem *FindMenuItem(Menu *menu, long id);
MenuPopup *FindMenuEntry(Menu *menu, long id);
uint32_t IsPopupMenuItem(Menu *menu, long id);
void EnableMenuItemFlag(Menu *menu, long id);
void GrayMenuItemFlag(Menu *menu, long id);

// Memory.
void *WSCalloc(size_t count, size_t size);
void *WSMalloc(size_t size);
void *WSRealloc(void *block, size_t size);
void WSFree(void *block);
void WSOutOfMemory();

// The number of live window records.
size_t WSLiveWindowCount();

// Test hook only: every window freed and every global of the window system
// back to its state at process start.
void WSResetForTests();
