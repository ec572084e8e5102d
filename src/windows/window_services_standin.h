// Recording stand-in for the two window-system calls that terminal-mode
// changes make (SendMessage, HideMousePointer), used until the window system
// exists. Every call is recorded in order; WINInstallRuntimeHooks puts the
// stand-in into the run-time layer's hook table (the programs' start-up
// calls it).
#pragma once
#include <vector>

// Sends a message to a window's procedure; with no window it is a request to
// the window system itself. The stand-in records it and answers 0.
long SendMessage(void *window, int message, long p1, long p2);
// Marks the mouse pointer hidden.
void HideMousePointer();
// Whether the mouse pointer is shown (false at start).
bool MousePointerShown();

// One recorded call.
struct WINRecordedCall {
  enum Kind { SEND_MESSAGE, HIDE_MOUSE_POINTER } kind;
  void *window;
  int message;
  long p1;
  long p2;
};
const std::vector<WINRecordedCall> &WINRecordedCalls();
void WINClearRecordedCalls();
// Shows the mouse pointer (used where the pointer would be shown on a screen).
void WINShowMousePointer();

// Fills the run-time hooks sendMessage, mousePointerShown, hideMousePointer.
void WINInstallRuntimeHooks();
