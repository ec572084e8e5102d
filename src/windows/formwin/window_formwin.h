// The desktop and the language windows' platform side: the APPLICATION
// class procedure and the procedure the language window manager gives the
// desktop, and the colour operations of a form window.
#pragma once
#include <cstddef>

#include "windows/tree/window_records.h"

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

// Repaints a screen rectangle (0-based) in every language window of the
// window's tree except the window itself: each window over the part whose
// cells it owns, its children only when it repainted something (the
// desktop always passes on).
void RedrawRectExcept(WND *window, const Rect &rect);

// The window record that WSNewWindow opens: the compiled window statement's
// record filled from the window definition.
inline constexpr uint32_t kBackgroundWindowId = 66536;
inline constexpr int32_t kTwipNotGiven = int32_t(0x80000001u);
inline constexpr int kPositionCodeColumn = -2;  // the row holds a position code 4 to 12
struct WindowRecord {
  uint32_t definitionId;
  int windowTag;
  char name[19];  // 18 characters and a NUL
  int nameLength;
  int height, width;
  int row, column;  // 1-based; column -2: row is a position code
  int textAttribute;
  int foregroundSlot, backgroundSlot;
  int border;
  char borderCharacters[8];
  int borderAttribute, borderForeground, borderColour;
  int fillCharacter;
  int opaque;
  int requestedState;  // 1 maximised, -1 minimised
  int captionKind;     // 0 none, 1, 2
  int windowKind;      // 2: a child of another language window
  int flags;           // kRecord* below
  int32_t twipRow, twipColumn, twipHeight, twipWidth;
  long rgbForeground, rgbBackground;
  int colourBits;
  int notificationBits;
  int activationKind;  // low 4 bits
  const char *title;
  int titleLength;
};
inline constexpr int kRecordMovable = 0x1;
inline constexpr int kRecordSizable = 0x2;
inline constexpr int kRecordKeepsFocus = 0x10;
inline constexpr int kRecordStatusLine = 0x800;

// The values a new language window's state takes (steps of the open that
// the window table stores), named as the state's fields.
inline constexpr int kWindowStyleKeepsFocus = 0x80;
inline constexpr int kWindowStyleFramed = 0x40;
inline constexpr int kWindowKindChild = 0x1;
inline constexpr int kOutputHasCaption = 0x10;
inline constexpr int kBorderStylePlatform = 1;
inline constexpr int kBorderStyleCells = 3;
inline constexpr int kBorderStyleBackground = 4;
struct WMWindowValues {
  int number;
  char name[20];
  int nameLength;
  int windowTag;
  uint32_t windowId;
  WND *platformWindow;
  int textRows, textColumns;
  int groupOwner;
  int furtherValues[3];  // 0, width and height at open
  int borderStyle;
  int styleBits;
  int kindBits;
  int outputBits;
  int windowState;  // 1 normal, 2 maximised, 3 minimised
  int parent;
  int notificationBits;
  int optionBits;
  int formHeight, formWidth;
  int navigationMode;
  int stateNibbles;
  char title[23];  // 22 characters and a NUL
  void (*closeCallback)(int number);
  void (*statusCallback)(int number);
  WND *statusBar;
  bool statusText;  // a status text of 256 characters is kept
  int colourBits;
  int rgbForeground, rgbBackground;  // colour indexes of the RGB colours
  int height, width;
  int cellCount;
  int row, column;
  int textAttribute;
  int foregroundSlot, backgroundSlot;
  int border;
  char borderCharacters[8];
  int borderAttribute, borderForeground, borderColour;
  int fillCharacter;
  int opaque;
  int cursorRow, cursorColumn;
};

// Opens a language window other than a character window: a slot of the
// window table with its state and cells, and its platform window (the
// desktop for the background window, a VAKPOPUP for a bordered record, a
// VAKCHILD child of the desktop otherwise). 0 and the slot in number, or an
// error code (3800 no memory, 3801 no free slot, 3810 the background window
// again, or the first failing step's) and -1; the name is the second
// argument of the message.
inline constexpr int kErrorWindowMemory = 3800;
inline constexpr int kErrorNoFreeSlot = 3801;
inline constexpr int kErrorBackgroundOpen = 3810;
int WSNewWindow(const WindowRecord &record, int *number, int parent);
