// The null terminal: fixed 80 by 24 screen, no device, keys only from a key source.
#include "runtime/io/null_terminal.h"

// Plays the part of a terminal without a device: output calls draw nothing, and those with a
// result return 0 or one of their arguments, while a few setters record their value in the statics
// below. TRMNullTable gathers the operations into one table, and TRMTerminal hands out that table
// or the one a program installed. The statics exist once per process, so all callers share one key
// source and one time-out.
static int columns = 80;
static int rows = 24;
static bool redrawNeeded = false;
static int keyTimeout = -1;
static int (*keySource)() = nullptr;
static int cursorMode = 1;
static const TerminalOps *installed = nullptr;

int TRMNullOpen() {
  columns = 80;
  rows = 24;
  return 0;
}
int TRMNullBell() { return 0; }
int TRMNullRefreshRegion(int, int, int, int) { return 0; }
int TRMNullSetCursorMode(int mode) { return mode; }
int TRMNullSyncCursor() { return 0; }
void TRMNullPlaceCursor() {}
void TRMNullSetRedraw() { redrawNeeded = true; }
int TRMNullSetTimeout(int seconds) {
  keyTimeout = seconds;
  return seconds;
}
int TRMNullTimeout() { return keyTimeout; }
int TRMNullArmTimer(int mode) { return mode; }
// Does not wait by itself: the stored time-out is not consulted here, and without a key source the
// answer is 1 at once.
int TRMNullReadKey() { return keySource ? keySource() : 1; }
void TRMNullSetKeySource(int (*source)()) { keySource = source; }
int TRMNullWriteText(int, int, const char *, int, int, int, int count) { return count; }
void TRMNullBeginUpdate() {}
void TRMNullEndUpdate() {}

int TRMNullSetTermMode(int mode) { return mode; }
int TRMNullGetTermMode() { return 1; }
int TRMNullClearScreen(int, int, int, int) { return 0; }
void TRMNullRestoreCursor() {}
void TRMNullSetCursorPos(int, int) {}
void TRMNullRequestInputFlush() {}
void TRMNullFlushInput() {}
int TRMNullReadKeyMode(int) { return TRMNullReadKey(); }
int TRMNullWriteTextAt(int, int, int, int, const char *, int, int, int background) { return background; }
int TRMNullCursorMode() { return cursorMode; }
void TRMNullSetOutputArea(int, int) {}

int TRMNullColumns() { return columns; }
int TRMNullRows() { return rows; }
bool TRMNullRedrawNeeded() { return redrawNeeded; }

const TerminalOps &TRMNullTable() {
  // The entries are matched to TerminalOps by position, so both lists must keep the same order;
  // columns and rows have the same type, and swapping them would still compile.
  static const TerminalOps ops = {TRMNullOpen,        TRMNullBell,       TRMNullRefreshRegion, TRMNullSetCursorMode,
                                  TRMNullSyncCursor,  TRMNullPlaceCursor, TRMNullSetRedraw,     TRMNullSetTimeout,
                                  TRMNullArmTimer,    TRMNullReadKey,    TRMNullWriteText,     TRMNullBeginUpdate,
                                  TRMNullEndUpdate,   TRMNullColumns,    TRMNullRows,          TRMNullSetTermMode,
                                  TRMNullGetTermMode, TRMNullClearScreen, TRMNullRestoreCursor, TRMNullSetCursorPos,
                                  TRMNullRequestInputFlush, TRMNullFlushInput, TRMNullReadKeyMode, TRMNullWriteTextAt,
                                  TRMNullCursorMode,  TRMNullSetOutputArea};
  return ops;
}

const TerminalOps &TRMTerminal() { return installed ? *installed : TRMNullTable(); }

// Only the pointer is kept, so the table must live as long as it is installed.
void TRMSetTerminal(const TerminalOps *ops) { installed = ops; }
