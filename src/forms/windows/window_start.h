// The start of the language window manager and of the forms and windows
// run time (statement 100): the window system, its desktop window, the
// virtual screen, the window table with its background window
// "BACKSCREEN"; and the hooks through which the window system and the
// interpreter reach the window table.
#pragma once
#include <cstdint>

// Starts the manager: the console history buffers, the table of slots and
// their child tables, the background window shown at the back. 0, 3800, or
// the background window's open error.
int WMInit(int maxWindows, int fillCharacter, int textAttribute, int backgroundColour, int foregroundColour);
// Statement 100's work: the window system sized from the terminal layer
// and started with its desktop (the agent), the virtual screen and WMInit
// with maxWindows slots;
// the screen's size out. 0 or the code raised (3700, 3800, ...).
int FMStartWindowRuntime(int maxWindows, int16_t *rows, int16_t *columns);
// Fills the window system's window-table hooks, and the interpreter's
// window hooks with the dictionary's framing question.
void WMInstallWindowHooks();
void WMInstallLowerHooks();
// The forms' release of a window's form and menu buffers, the close
// callback every window gets.
void FMReleaseWindowForms(int number);
