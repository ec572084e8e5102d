// vakrun's variants of the language window manager's stacking, repaint and
// key-read operations: vakrun has no window system, so the screen is
// repainted from the virtual screen through the terminal operations and
// keys come from the terminal driver.
#pragma once

// Takes the window out of the stacking list: the current window's next
// becomes current and is selected for output, another window's neighbours
// are linked to each other; both links of the window become -1. 0.
int WMDetachWindow(int number);
// Mode 1 on the current window does nothing; otherwise the window is
// detached and linked again with the mode as its on-top flag. A failure
// pushes the window's description and returns the code.
int WMReleaseWindow(int number, int mode);
// Repaints the screen: with window 0 at the head of the z order the whole
// screen is cleared and repainted in window 0's fill character and
// colours; otherwise what the current window does not own.
void WMRefreshCurrent();
// Writes the cells of the virtual screen that the current window does not
// own (the smallest rectangle around them) to the terminal again; 1 when
// there were any, else 0.
int WMCurrentForeignArea();
// Activates the window (-1: the current one) and reads one key in the mode
// (2 keys, 1 raw bytes). Without a current window 3802 is raised, a failing
// activation is raised, and both return 267.
int WMReadKeyInWindow(int mode, int number);
// One key of the terminal driver in the mode.
int WMReadKey(int mode);
