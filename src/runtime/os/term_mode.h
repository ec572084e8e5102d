// Terminal modes of standard input (normal and raw) and the clearing of the
// window system's screen buffer. Returning to normal mode tells the window
// system, which hides a shown mouse pointer.
#pragma once

// 0: on the first switch read and keep standard input's settings as the
// normal ones and build the raw ones; then act as 1. 1: normal mode. 2 or 3:
// raw mode (becomes 2). A call with the current mode does nothing. Without a
// terminal on standard input nothing is built and no settings are applied.
void OSSetTermMode(int mode);
// 0 before the first switch, 1 normal, 2 raw.
int OSTermMode();
// Sets every cell of the window system's screen buffer to the blank cell
// 0xff000020.
void OSClearScreenCells();

// The texts of the terminal description written on mode changes (all empty
// in the agent, which has no terminal description).
struct OSTerminalTexts {
  const char *screenModeOn = "";
  const char *screenModeOff = "";
  const char *colourReset = "";
  const char *background1 = "";
  bool coloursInUse = false;
};
void OSSetTerminalTexts(const OSTerminalTexts &texts);

// Test hook only: forget the kept settings and return to mode 0.
void OSTermModeResetForTests();
