// The console inside a language window: the writer of terminal output (line
// wrap and scrolling), the line editor of terminal input with its history of
// kWMHistoryLines slots of kWMHistoryLineBytes bytes (a ring; each slot holds
// a NUL-ended line), and the run-time hooks through which the text channels
// read and write the terminal in a window.
//
// The writer's cursor is the window's cursor. After a character in the last
// column the cursor stands past the right edge (one column beyond the text
// area) until the next character, which wraps first; so output that ends in
// the last cell of the last row scrolls only when more output follows.
#pragma once

inline constexpr int kWMHistoryLines = 20, kWMHistoryLineBytes = 8000;
inline constexpr int kWMErrNoConsoleRoom = 3814;
inline constexpr int kWMErrConsolePanic = 3815;

// Writes text into a window (-1 the current window) from its cursor.
void WMConsoleWrite(int window, const char *text);
// Scrolls rows first to last (1-based rows of the cell buffer) up by one over
// columns cells from first column; the last row gets the fill character.
void WMScrollWindow(int window, int firstRow, int firstColumn, int columns, int lastRow);
// How many times the console writer scrolled a window since the start.
long WMConsoleScrollCount();

// The console line editor: reads a line into buffer (at most length - 1
// characters, NUL-ended). The line's length, or -1 when no input can come
// (the buffer is then empty).
int WMConsoleReadLine(int window, char *buffer, int length);
// History slot i (0 to kWMHistoryLines - 1); "" without a history.
const char *WMHistorySlot(int i);
// The slot the next stored line takes.
int WMHistoryNext();

// The text channels' console hooks (the runtime layer's consoleWindowShown,
// consoleOutputSuppressed, consoleWrite, consoleReadLine).
void WMInstallConsoleHooks();
