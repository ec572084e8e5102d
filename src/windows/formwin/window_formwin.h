// The desktop and the language windows' platform side: the APPLICATION
// class procedure and the procedure the language window manager gives the
// desktop, and the colour operations of a form window.
#pragma once
#include <cstddef>

#include "window_records.h"

long ApplicationWndProc(WND *window, int message, long wparam, long lparam);
// Answers a show with 1 (and nothing else) until the language window
// manager is started; everything else goes to the class procedure.
long DesktopWindowProc(WND *window, int message, long wparam, long lparam);
// The VAKCHILD class procedure, the form window of a language window.
long VakChildWndProc(WND *window, int message, long wparam, long lparam);
// The VAKPOPUP class procedure, the framed form window (its own menu bar
// and status bar).
long VakPopupWndProc(WND *window, int message, long wparam, long lparam);

// The window keys of the desktop and a framed form window (785 destroy,
// 787 focus on, 836 system menu); false for any other key.
bool WSWindowKey(WND *window, long key);

// Paints a rectangle of a form window (window-relative; null: the whole
// window) from its language window's cells.
void WSPaintFormWindow(WND *window, const Rect *rect);

// Called by the message pump for presses and releases on a form window: on
// a movable window a press on the caption row and any release are sent to
// the window (1, consumed); else 0.
int FormWindowMouseFilter(WND *window, int message, int x, int y);

// The first pair's colours from colour numbers: foreground 1 to 16 gives
// index (foreground mod 17) - 1, background 1 to 8 index background - 1 and
// 9 and above (background - 1) mod 8; 0 and below leave the colour as it is.
void SetWindowColors(WND *window, int foreground, int background);
// The third pair's background from a colour number c of 1 and above:
// (c mod 9) - 1 (9 gives -1, the class default).
void SetFrameBackground(WND *window, int colour);

// The colour values of a language window that its platform window shows.
struct WindowColourValues {
  int colourBits;        // 4: the foreground is given as RGB, 8: the background
  int rgbForeground;     // colour indexes of the RGB colours
  int rgbBackground;
  int foregroundSlot;    // system colour slots
  int backgroundSlot;
  int textAttribute;     // bit 4: reverse
};
inline constexpr int kColourBitRgbForeground = 4;
inline constexpr int kColourBitRgbBackground = 8;
inline constexpr int kTextAttributeReverse = 0x10;
// Gives the platform window its colours (SetWindowColors and
// SetFrameBackground): RGB indexes when RGB colours are in use and the
// colour bits mark them, else the slots' colours; swapped for reverse.
void WSApplyWindowColors(WND *window, const WindowColourValues &values);

// A language window's title and status text (number -1: the current
// window). The title is shown only by a window with a caption and is cut to
// 64 characters; the status text goes to a window with a status line, cut
// to 256. 0, or kErrorNoCurrentWindow for -1 without a current window.
inline constexpr int kErrorNoCurrentWindow = 3802;
inline constexpr size_t kWindowTitleLimit = 64;
inline constexpr size_t kWindowStatusLimit = 256;
int WSSetWindowTitle(int number, const char *text);
int WSSetWindowStatus(int number, const char *text);
