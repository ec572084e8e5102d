// STAND-IN for the later parts of the window system (see window_standins.h).
#include "window_standins.h"

#include "window_messages.h"
#include "window_tree.h"

#define PASS_TO_PARENT(proc, cls) \
  long proc(WND *window, int message, long wparam, long lparam) { \
    return WSCallParentClassProc(cls, window, message, wparam, lparam); \
  }

PASS_TO_PARENT(VakPopupWndProc, CLS_VAKPOPUP)


int FormWindowMouseFilter(WND *, int, int, int) { return 0; }
