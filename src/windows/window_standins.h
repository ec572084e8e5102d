// What the later parts of the window system build, reached through stand-ins
// until they exist: the class procedures of the form windows
// (each passes everything to the procedure of its parent class) and the
// form window's mouse filter of the message pump (it answers 0). Each later
// module takes its declarations out of this header.
#pragma once
#include "window_menus.h"
#include "window_msgbox.h"
#include "window_formitems.h"
#include "window_formwin.h"
#include "window_records.h"

// Class procedures.
long VakPopupWndProc(WND *window, int message, long wparam, long lparam);

// Form windows.
int FormWindowMouseFilter(WND *window, int message, int x, int y);
