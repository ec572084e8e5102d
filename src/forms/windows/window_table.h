// The language window table: the numbered slots, the state of each open
// window (geometry, colours, border, cursor, its cell buffer and its copy of
// the window system variables), the stacking list (head: the current
// window) and the z list (head: the topmost window), and every operation on
// them. Window numbers are slot numbers; window 0 is the background window
// "BACKSCREEN"; -1 as an argument means the current window.
//
// Invariants the operations rely on:
//  1. A slot is in use exactly while its `window` is non-null; every list
//     link names an in-use slot or is -1.
//  2. A window is in the z list exactly while its slot is shown.
//  3. The output window follows the current window: every link and unlink
//     of the stacking list reselects it.
//  4. A cell buffer holds height x width cells, border included.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "forms/windows/virtual_screen.h"
#include "interpreter/interpreter_hooks.h"
#include "windows/formwin/window_formwin.h"


// Error codes of the window table (those the window system raises too are
// its own).
inline constexpr int kWMErrNoMemory = kErrorWindowMemory;
inline constexpr int kWMErrNoSlot = kErrorNoFreeSlot;
inline constexpr int kWMErrNoCurrent = kErrorNoCurrentWindow;
inline constexpr int kWMErrOutside = 3803;
inline constexpr int kWMErrPosition = 3804;
inline constexpr int kWMErrStatement = 3805;
inline constexpr int kWMErrNotOpen = 3806;
inline constexpr int kWMErrNotShown = 3809;
inline constexpr int kWMErrBackgroundOpen = kErrorBackgroundOpen;
inline constexpr int kWMErrCloseBackground = 3811;
inline constexpr int kWMErrHideBackground = 3812;
inline constexpr int kWMErrMoveBackground = 3813;
inline constexpr int kWMErrParentNotOpen = 3816;

// Placements of a show, a move and the z list.
inline constexpr int kPlaceBack = 10;  // just above the background window
inline constexpr int kPlaceTop = 11;   // on top

// Bits of the window state (named as the fields below use them; the window
// system's names where it sets them).
inline constexpr int kWMStyleKeepsFocus = kWindowStyleKeepsFocus;
inline constexpr int kWMStyleFramed = kWindowStyleFramed;
inline constexpr int kWMKindChild = kWindowKindChild;
inline constexpr int kWMOutputStatusLine = 0x2;
inline constexpr int kWMOutputMenuBar = 0x4;
inline constexpr int kWMOutputHad = 0x8;
inline constexpr int kWMOutputCaption = kOutputHasCaption;
inline constexpr int kWMNibblesNoPaint = 0x40;
inline constexpr int kWMOptionProperty1 = 0x80;
inline constexpr int kWMOptionProperty2 = 0x100;
inline constexpr int kWMStatusTextLimit = 256;
inline constexpr int kWMNameLimit = 18;

// One entry of a window's child table.
struct WMChildEntry {
  int16_t inUse = 0, reserved = 0, child = -1, next = -1, previous = -1;
};

struct WMWindow {
  int16_t number = 0;
  char name[20] = {};
  int16_t nameLength = 0;
  int16_t windowTag = 0;
  uint32_t windowId = 0;
  WMCell *cells = nullptr;  // height x width cells (MEMTryAlloc)
  WND *activeChild = nullptr;
  void *rowRecords = nullptr;
  WND *platform = nullptr;
  int16_t textRows = 0, textColumns = 0;
  int16_t groupOwner = 0;
  int16_t furtherValues[3] = {};
  uint8_t borderStyle = 0, styleBits = 0, kindBits = 0, outputBits = 0;
  int16_t windowState = 1;
  int16_t parent = -1;
  int16_t notificationBits = 0;
  int16_t optionBits = 0;
  int32_t formHeight = 0, formWidth = 0;
  bool holdsForm = false, holdsMenu = false;  // marked by the form run time while one is open in it
  uint8_t navigationMode = 1;
  uint8_t stateNibbles = 0;
  char title[23] = {};
  void (*closeCallback)(int number) = nullptr;
  void (*statusCallback)(int number) = nullptr;
  WND *statusBar = nullptr;
  std::string statusText;  // kept for the status bar (at most 256)
  bool keepsStatusText = false;
  int16_t colourBits = 0;
  int32_t rgbForeground = 0, rgbBackground = 0;
  int16_t height = 0, width = 0, cellCount = 0;
  int16_t row = 1, column = 1;
  uint8_t textAttribute = 0, foregroundSlot = 20, backgroundSlot = 17;
  int16_t border = 0;
  char borderCharacters[8] = {};
  uint8_t borderAttribute = 0, borderForeground = 0, borderColour = 0;
  uint8_t fillCharacter = ' ';
  int16_t opaque = 0;
  int16_t cursorRow = 1, cursorColumn = 1;
  bool redraw = true;
  WindowState variables;  // the window's copy of the window system variables
  int16_t groupLinks[2] = {-1, -1};
};

struct WMWindowSlot {
  int16_t inUse = 0, shown = 0;
  WMWindow *window = nullptr;
  int16_t previous = -1, next = -1;  // stacking list
  int16_t above = -1, below = -1;    // z list
  WMChildEntry *children = nullptr;
  int16_t groupLinks[2] = {-1, -1};
};

// The program the forms library runs in: the agent (window system present,
// the default) or the interactive environment (the terminal only).
enum class WMProgram { Agent, Interactive };
void WMSetProgram(WMProgram program);
WMProgram WMCurrentProgram();

struct WMManager {
  WMWindowSlot *slots = nullptr;
  int size = 0;
  int current = -1, output = -1;
  int zHead = -1, zTail = -1;
  int backgroundPosition = 3;  // 1 at the z head, 2 at the tail, 3 not listed
  bool started = false;
  bool consoleInput = false, consoleOutput = false, raiseOnActivation = true;
  bool storeBackscreen = false;
  bool formInput = false;
  bool creating = false;  // a platform window is being created
  uint8_t fillCharacter = ' ', textAttribute = 0, backgroundColour = 1, borderColour = 1, foregroundColour = 8;
  int gap = 2;
  int doubleClick = 0;
  std::string newline = "\n";
  char *history = nullptr;            // the console history line buffers (MEMTryAlloc)
  int historyNext = 0;                // the history slot the next stored line takes
  WindowState live;                   // the current-window variables
};
WMManager &WMState();

// Frees every window and the table (tests and the program's end).
void WMResetForTests();

// Table and slot access. A slot that is not in use gives null.
WMWindow *WMWindowAt(int number);
// The window of a number, -1 the current window; 0 and the number in
// *resolved, or 3802 (no current window) / 3806 (outside the table or free).
int WMResolve(int number, int *resolved);
// 3806 when the slot is not in use (nothing before the manager is started).
int WMCheckWindowOpen(int number);
int WMFindWindowById(uint32_t id);
int WMOwnerAt(int row, int column);
// Pushes the window's description as message arguments 2 to 10.
void WMPushWindowArgs(int number);
int WMTakeFreeSlot();
bool WMAllocWindow(int slot);
bool WMAllocWindowCells(int slot, int count);
void WMFreeWindow(int slot);

// Stacking and z lists.
int WMLinkWindow(int number, bool onTop);
void WMUnlinkWindow(int number);
int WMSelectWindow(int number, int where, int breakFlag);
void WMZInsert(int number, int placement);
void WMZRemove(int number);
void WMSaveVariables(int number);
void WMRestoreVariables(int number);
int WMPrepareWindow(int number);
void WMSetOutputWindow(int number);

// Showing, painting and hiding.
int WMShowWindow(int number, int placement);
int WMHideWindow(int number);
int WMPaintWindow(int number, int placement);
void WMPaintWindowPart(int number, int placement, int top, int left, int bottom, int right, bool covered);
void WMUncoverArea(int number);
int WMBringToFront(int number);
int WMRaise(int number, int force);
int WMSendToBack(int number);
int WMActivateWindow(int number);
void WMSetWindowRedraw(int number, bool on);

// Geometry.
int WMClampWindow(int *row, int *column, int *height, int *width);
int WMAlignPosition(int parent, int axis, int code, int size);
int WMMoveWindow(int number, int row, int column, int placement);
void WMWindowExtent(int number, int *rows, int *columns);

// Contents.
int WMClearWindow(int number, int mode, int repaint);
int WMWriteText(int attribute, int row, int column, const char *text, int foreground, int background, int number);
int WMSetCursor(int row, int column, int number);
int WMSetWindowColour(int number, int which, int colour);

// Opening and closing.
// Opens a character window: 0 and its number, or an error code and -1.
int WMOpenWindow(const WindowRecord &record, int *number);
// Test hook only: the next platform window cannot be created.
void WMTestFailNextPlatformWindow();
int WMCloseWindow(int number);

// Repaints after another program used the screen.
void WMRedrawWindows();
void WMResetDisplay();
void WMRepaintScreen();

// Queries by number (a number outside the table or a free slot answers
// false / 0) and their setters (3806 there).
bool WMIsFramed(int number);
bool WMOutputIsFramed();
bool WMHasStatusLine(int number);
bool WMHasMenu(int number);
bool WMIsSlotShown(int number);
bool WMIsWindowSelectable(int number);
bool WMIsModalWindow(int number);
bool WMIsOverlappedFramed(int number);
bool WMPaintEnabled(int number);
bool WMIsWindowObscured(int number);
bool WMIsWindowOpen(const char *name, int length);
int WMGetPlatformWindow(int number, WND **out);
int WMGetWindowProperty(int number, int property, long *out);
int WMSetWindowProperty(int number, int property, int value);
int WMWindowMoved(int number, int column, int row);
int WMWindowResized(int number, int deltaWidth, int deltaHeight);
void WMSetStatusText(int number, const char *text);
void WMResendStatusText(int number);
void WMSetFormSize(int height, int width);
void WMSetFormInput(bool on);
bool WMFormInputActive();

// Queries by platform window.
int WMWindowOfPlatform(WND *window);
bool WMIsLanguageWindow(WND *window);
bool WMIsUserWindow(WND *window);
bool WMIsWindowShown(WND *window);
int WMWindowFillCharacter(WND *window);
bool WMWindowHasOutput(WND *window);
bool WMWindowTooSmall(WND *window, int width, int height);
// The text of consecutive cells of a window sharing attribute and colours
// (MEMAlloc, null when empty) and their attribute word.
char *WMGetCellRun(WND *window, int row, int column, int length, int *attribute);
int WMColourAttribute(int attribute, int foreground, int background, int flags);
