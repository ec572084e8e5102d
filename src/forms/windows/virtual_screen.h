// The virtual screen: the composed picture of every language window, one
// cell per screen position, each cell remembering the window that owns it.
// Writes compare before they store and gather the changed cells into runs;
// a run is repainted through its owner's platform window (the agent) or
// written to the terminal (the interactive environment). Positions are
// 1-based (row 1 the top row) except in the two area searches, which take
// and return 0-based coordinates.
//
// WMCell (6 bytes; the same cell serves the windows' cell buffers):
//   owner      int16  language window that owns the cell, -1 none
//   character  uint8
//   attribute  uint8  1 blink, 2 bold, 4 reverse, 8 underline, 0x10 run
//                     boundary, 0x40 graphics; 128 the plain blank attribute
//   foreground uint8  1 to 16 (0 in a window's buffer: the window's own)
//   background uint8  1 to 8 (likewise)
#pragma once
#include <cstdint>
#include <string>

struct Rect;
struct TerminalOps;

struct WMCell {
  int16_t owner = -1;
  uint8_t character = ' ';
  uint8_t attribute = 0;
  uint8_t foreground = 0;
  uint8_t background = 0;
  bool operator==(const WMCell &o) const {
    return owner == o.owner && character == o.character && attribute == o.attribute && foreground == o.foreground &&
           background == o.background;
  }
  // Equal as the difference repaint compares (the owner not counted).
  bool looksLike(const WMCell &o) const {
    return character == o.character && attribute == o.attribute && foreground == o.foreground &&
           background == o.background;
  }
};
static_assert(sizeof(WMCell) == 6, "a cell is 6 bytes");

inline constexpr int kVSErrNoMemory = 3700;
inline constexpr int kVSErrSaveBusy = 3701;
inline constexpr int kVSErrNothingSaved = 3702;
inline constexpr uint8_t kVSAttrRunBoundary = 0x10;
inline constexpr uint8_t kVSAttrPlain = 128;
inline constexpr int kRepaintAtOnce = 1;
inline constexpr int kRepaintDeferred = 2;

// The terminal the virtual screen writes to in the interactive program
// (the null terminal unless set).
void WMSetScreenTerminal(const TerminalOps *ops);
const TerminalOps &WMScreenTerminal();

int WMInitScreen(int height, int width, int blankCharacter, int blankAttribute, int blankBackground,
                 int blankForeground);
// Frees the screen (tests and the program's end).
void WMFreeScreen();
int WMScreenHeight();
int WMScreenWidth();
// The cell at a 1-based position; null outside the screen.
const WMCell *WMScreenCell(int row, int column);
void WMBlankScreen();
int WMResetScreen(int window, int fillCharacter, int background, int border);
int WMPutScreenString(int attribute, int row, int column, const char *text, int length, int foreground,
                      int background, int owner, bool respectOwnership);
void WMRepaintRun(int row, int column, const char *text, int length, int owner);
void WMPaintWindowRun(int window, int row, int column, int length);
int WMFindOwnedArea(int left, int top, int right, int bottom, Rect *out, int window);
int WMFindForeignArea(int left, int top, int right, int bottom, Rect *out, int window);
void WMBlankOwnedArea(int window, int top, int left, int bottom, int right);
int WMSaveScreenArea(int top, int left, int bottom, int right, int clearFlag, int window);
int WMRepaintSavedArea(int gapPercent);
void WMSetRepaintMode(int mode);
int WMGetRepaintMode();
void WMPlaceCursor(int row, int column);
void WMPendingCursor(int *row, int *column);
// The interactive program's whole-screen repaint: every maximal run of
// equal attribute and colours, row by row, to the terminal.
void WMRepaintTerminal();
// The same over an area (1-based, bounds included, cut to the screen).
void WMRepaintTerminalArea(int top, int left, int bottom, int right);
