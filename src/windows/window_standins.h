// What the later parts of the window system build, reached through stand-ins
// until they exist: the class procedures (each passes everything to the
// procedure of its parent class), the system menu, and the form-window and
// scroll-bar queries of the message pump (they answer 0). Each later module
// takes its declarations out of this header.
#pragma once
#include "window_menus.h"
#include "window_msgbox.h"
#include "window_records.h"

// Class procedures.
long ApplicationWndProc(WND *window, int message, long wparam, long lparam);
long VakChildWndProc(WND *window, int message, long wparam, long lparam);
long VakPopupWndProc(WND *window, int message, long wparam, long lparam);


// The item table of a form window (null: none).
DialogTemplate *FormItemTable(WND *window);

// Form windows and scroll bars.
int FormWindowMouseFilter(WND *window, int message, int x, int y);
int IsListBoxScrollHit(WND *window, int x);
