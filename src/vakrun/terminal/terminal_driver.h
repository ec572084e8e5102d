// The terminal driver of vakrun: it loads the terminal description named by
// VAKTERM (or TERM) from the installation home, writes texts at screen
// positions with display attributes and colours, places, shows and hides
// the cursor, clears the screen, switches the terminal between line mode
// and screen mode and reads keys, turning the byte sequences of special
// keys into KeyCodes. All output goes through standard output's 8192-byte
// buffer; cursor moves are recorded and written only when output or a key
// read needs them, so a run of moves costs one sequence.
#pragma once
#include <cstdint>

struct TerminalDescription;

// Results and messages of TRMOpen.
enum : int16_t {
  TRM_ERR_OPEN_FAILED = 9988,     // returned after one of the three below was raised
  TRM_ERR_NO_TERMINAL = 9990,     // neither VAKTERM nor TERM is set
  TRM_ERR_NO_DESCRIPTION = 9991,  // the description file cannot be opened (argument 5: its path)
  TRM_ERR_BAD_DESCRIPTION = 9992, // short, or another version (arguments 1, 2: version / 100, % 100)
};

// Terminal modes, cursor modes, key-read modes.
enum : int { TRM_LINE_MODE = 1, TRM_SCREEN_MODE = 2 };
enum : int { TRM_CURSOR_HIDDEN = 0, TRM_CURSOR_VISIBLE = 1 };
enum : int { TRM_READ_RAW = 1, TRM_READ_KEYS = 2 };
// Display attributes of TRMWriteText, and its cookie flags (for terminals
// whose attributes take screen cells).
enum : int { TRM_BLINK = 1, TRM_BOLD = 2, TRM_REVERSE = 4, TRM_UNDERLINE = 8, TRM_GRAPHICS = 0x40 };
enum : int { TRM_COOKIE_WRITE = 1, TRM_COOKIE_BEFORE = 2, TRM_COOKIE_AFTER = 4 };
// The longest description path (characters); a longer one is not opened.
enum : int { TRM_PATH_MAX = 119 };

// Loads the description and sets the screen size; 0, or 9988 after raising
// 9990, 9991 or 9992 (rows and columns then stay 1).
int16_t TRMOpen();
// Byte 7 at column 1 of the last row of the current output area; 0.
int TRMBell();
// With colour output the background colour's text and foreground 16's,
// then the clear-screen text; the cursor pending at 1, 1; 0.
int TRMClearScreen(int window, int fill, int background, int border);
// 1 visible, 0 hidden: nothing when unchanged, else its text, flushed.
void TRMSetCursorMode(int mode);
int TRMCursorMode();
// The cursor-visible text, when a description was loaded.
void TRMRestoreCursor();
// At the end of a program that never opened the terminal (a failed
// start-up): loads the description without messages, so that the cursor
// can be shown; nothing when none can be read.
void TRMLoadQuietly();
// Records a pending cursor move (1-based); TRMPlaceCursor writes it.
void TRMSetCursorPos(int row, int column);
void TRMPlaceCursor();
// The next key read discards typed-ahead input; TRMFlushInput does it now.
void TRMRequestInputFlush();
void TRMFlushInput();
// The key time-out in seconds (-1 none; 0 stands for 0.3 seconds).
void TRMSetTimeout(int seconds);
int TRMTimeout();
// 1 arms the one-shot real-time interval timer with the time-out; any
// other mode disarms it.
void TRMArmTimer(int mode);
// One KeyCode (TRM_READ_KEYS) or one byte (other modes). 457 when the
// time-out passes; 267 at once when standard input is at its end or fails,
// and at every later call.
int TRMReadKey(int mode);
// Writes length bytes of text at row, column with the attributes and the
// colours (foreground 1 to 16, background 1 to 16, where 9 to 16 stand for
// 1 to 8). The caller's text is never changed. 0.
int TRMWriteText(int cookieFlags, int attributes, int row, int column, const char *text, int length, int foreground,
                 int background);
// 1 line mode, 2 screen mode (below); TRMGetTermMode the mode in force.
void TRMSetTermMode(int mode);
int TRMGetTermMode();

// The current output area (the terminal's size after TRMOpen; a window
// selected for output narrows it) and the terminal's size.
void TRMSetOutputArea(int rows, int columns);
int TRMRows();
int TRMColumns();
int TRMScreenRows();
int TRMScreenColumns();
// Whether colour output is on, whether output is flushed after each write
// (callers clear it around bulk repaints), and the background colour that
// line mode returns to.
bool TRMColourOutput();
void TRMSetFlushAfterWrite(bool on);
void TRMSetLineBackground(int colour);
// Whether a description was loaded, and the loaded description.
bool TRMDescriptionLoaded();
const TerminalDescription &TRMDescription();

// The driver's entries of the installed terminal operations.
struct TerminalOps;
const TerminalOps &TRMDriverTable();

// Test hook only: the driver's state as at process start.
void TRMResetForTests();
