// StatusBarWndProc: the status line shows the first line of its text, at
// most its width less three characters, on a row of blanks; it has no frame.
#include <algorithm>
#include <string>

#include "windows/controls/window_bars.h"
#include "windows/screen/window_device.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

static void paint(WND *w) {
  std::string line(size_t(std::max(w->width, 0)), ' ');
  if (w->text) {
    size_t room = size_t(std::max(w->width - kStatusBarMargin, 0));
    const char *t = w->text;
    for (size_t i = 0; i < room && t[i] && t[i] != '\n' && t[i] != '\r'; ++i) line[i] = t[i];
  }
  WindowSystemState &s = WS();
  int16_t saved = s.occlusionCheck;
  if (!(w->style & WS_UNCLIPPED)) s.occlusionCheck = 1;
  SetTextColours(w);
  DrawClientText(w, line.c_str(), 0, 0);
  s.occlusionCheck = saved;
}

long StatusBarWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_PAINT:
      if (IsWindowVisible(w)) paint(w);
      return 1;
    case WM_NCPAINT:
      return 1;
    default:
      return WSCallParentClassProc(CLS_STATUSBAR, w, message, wparam, lparam);
  }
}
