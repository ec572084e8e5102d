// The null terminal: the agent runs without a terminal, so the operations the
// forms, windows and line editor use to drive one form a layer with a fixed
// screen of 80 columns by 24 rows that draws nothing and reads keys only from
// a key source that a test installs (none in a real installation). The
// operations are also collected in a table, the place where a real terminal
// driver stands in a program that has one: the installed terminal
// (TRMTerminal) is the null terminal until a program installs its driver
// (vakrun does at start).
#pragma once

int TRMNullOpen();
int TRMNullBell();
int TRMNullRefreshRegion(int row, int column, int rows, int columns);
// 1 show, 0 hide; result its argument.
int TRMNullSetCursorMode(int mode);
int TRMNullSyncCursor();
void TRMNullPlaceCursor();
// Sets the redraw-needed flag.
void TRMNullSetRedraw();
// Stores the key-read time-out in seconds (-1: none armed); result its argument.
int TRMNullSetTimeout(int seconds);
// The key-read time-out in force (-1 at start).
int TRMNullTimeout();
// 1 arm, 2 disarm; result its argument.
int TRMNullArmTimer(int mode);
// The next key of the key source, or the key code 1 (no key).
int TRMNullReadKey();
// The key source (null: none): the next key, or 1 when it has none.
void TRMNullSetKeySource(int (*source)());
// Result its last argument.
int TRMNullWriteText(int row, int column, const char *text, int length, int attributes, int colours, int count);
void TRMNullBeginUpdate();
void TRMNullEndUpdate();

// The driver's operations, which the null terminal fills with ones that do
// nothing: the terminal mode (1 line, 2 screen) and its switch, the screen
// clear, the cursor put back to visible at the end, the pending cursor
// position, the input flush (asked for the next key read, or now), the key
// read by mode (2 keys, else bytes), the text write with cookie flags,
// attributes and colours, the cursor mode in force and the current output
// area.
int TRMNullSetTermMode(int mode);
int TRMNullGetTermMode();
int TRMNullClearScreen(int window, int fill, int background, int border);
void TRMNullRestoreCursor();
void TRMNullSetCursorPos(int row, int column);
void TRMNullRequestInputFlush();
void TRMNullFlushInput();
int TRMNullReadKeyMode(int mode);
int TRMNullWriteTextAt(int cookieFlags, int attributes, int row, int column, const char *text, int length,
                       int foreground, int background);
int TRMNullCursorMode();
void TRMNullSetOutputArea(int rows, int columns);

// The null terminal's state: the screen size and the redraw-needed flag.
int TRMNullColumns();
int TRMNullRows();
bool TRMNullRedrawNeeded();

// The terminal operations as a table.
struct TerminalOps {
  int (*open)();
  int (*bell)();
  int (*refreshRegion)(int row, int column, int rows, int columns);
  int (*setCursorMode)(int mode);
  int (*syncCursor)();
  void (*placeCursor)();
  void (*setRedraw)();
  int (*setTimeout)(int seconds);
  int (*armTimer)(int mode);
  int (*readKey)();
  int (*writeText)(int row, int column, const char *text, int length, int attributes, int colours, int count);
  void (*beginUpdate)();
  void (*endUpdate)();
  // The terminal's screen size.
  int (*columns)();
  int (*rows)();
  // The driver's operations (see above).
  int (*setTermMode)(int mode);
  int (*getTermMode)();
  int (*clearScreen)(int window, int fill, int background, int border);
  void (*restoreCursor)();
  void (*setCursorPos)(int row, int column);
  void (*requestInputFlush)();
  void (*flushInput)();
  int (*readKeyMode)(int mode);
  int (*writeTextAt)(int cookieFlags, int attributes, int row, int column, const char *text, int length,
                     int foreground, int background);
  int (*cursorMode)();
  void (*setOutputArea)(int rows, int columns);
};
const TerminalOps &TRMNullTable();

// The installed terminal: the null terminal's table unless a program set
// its own (null: the null terminal again).
const TerminalOps &TRMTerminal();
void TRMSetTerminal(const TerminalOps *ops);
