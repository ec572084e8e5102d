// The SCROLLBAR class (a bar of one row or one column with two arrows, a
// track and a thumb, holding a position in a range) and the STATUSBAR class
// (the one-row status line of a form window).
#pragma once
#include "windows/tree/window_records.h"

long ScrollBarWndProc(WND *window, int message, long wparam, long lparam);
long StatusBarWndProc(WND *window, int message, long wparam, long lparam);

// Whether a screen point lies on the thumb of a SCROLLBAR of the current
// output window.
int ScrollBarThumbAt(WND *window, int x, int y);

// The thumb cell of a position of the bar (the position clamped first).
int WSScrollBarThumb(const WND *window, long position);

// A status bar shows at most its width less this many characters.
inline constexpr int kStatusBarMargin = 3;
