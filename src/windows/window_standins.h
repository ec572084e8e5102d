// What the later parts of the window system build, reached through stand-ins
// until they exist: the class procedures (each passes everything to the
// procedure of its parent class), the system menu, the message box, and the
// form-window and scroll-bar queries of the message pump (they answer 0). Each later module takes its
// declarations out of this header.
#pragma once
#include "window_records.h"

// Class procedures.
long ApplicationWndProc(WND *window, int message, long wparam, long lparam);
long MenuBarWndProc(WND *window, int message, long wparam, long lparam);
long PopDownMenuWndProc(WND *window, int message, long wparam, long lparam);
long VakChildWndProc(WND *window, int message, long wparam, long lparam);
long VakPopupWndProc(WND *window, int message, long wparam, long lparam);

// System menu.
long SystemMenuProc(WND *window, int message, long wparam, long lparam);
void OpenSystemMenu(WND *window);

// Message box: types and the result of the default OK button.
enum MessageBoxType : int { MB_NONE = 0, MB_OK = 1, MB_OKCANCEL = 2 };
inline constexpr int MB_RESULT_OK = 0;
int MessageBox(const char *text, const char *caption, int type, int defaultButton);
// Test observer of every message box (null: none).
void WSSetMessageBoxObserver(void (*observer)(const char *text, const char *caption));

// The item table of a form window (null: none).
DialogTemplate *FormItemTable(WND *window);

// Form windows and scroll bars.
int FormWindowMouseFilter(WND *window, int message, int x, int y);
int IsListBoxScrollHit(WND *window, int x);
