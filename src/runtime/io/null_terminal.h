// The null terminal: the agent runs without a terminal, so the operations the
// forms, windows and line editor use to drive one form a layer with a fixed
// screen of 80 columns by 24 rows that draws nothing and reads keys only from
// a key source that a test installs (none in a real installation). The
// operations are also collected in a table, the place where a real terminal
// driver stands in a program that has one.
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
};
const TerminalOps &TRMNullTable();
