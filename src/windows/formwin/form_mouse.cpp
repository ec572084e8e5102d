// FormWindowMouseFilter: the presses on a movable form window's caption row
// and every release go straight to the window, before the message pump
// delivers them itself.
#include "windows/formwin/window_formwin.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"

int FormWindowMouseFilter(WND *w, int message, int x, int y) {
  if (!WSIsLive(w) || !(w->style & WS_MOVABLE)) return 0;
  if (!((message == WM_LBUTTONDOWN && y == w->top) || message == WM_BUTTONUP)) return 0;
  SendMessage(w, message, 0, PackPos(x, y));
  return 1;
}
