// FrameWndProc and BoxWndProc: the group frame, which shows and paints its
// children with it, and the boxes GRAPHIC and BOX, which draw a window
// frame in their frame colours; both take no focus and hand presses and
// releases to their parent. A window made without an item record is left
// to NORMAL.
#include <vector>

#include "windows/controls/window_controls.h"
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_device.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

static long normal(WND *w, int message, long wparam, long lparam) {
  return DefWindowProc(w, message, wparam, lparam);
}

static long toParent(WND *w, int message, long wparam, long lparam) {
  if (w->parent) PostMessage(w->parent, message, wparam, lparam);
  return 1;
}

// 12 and 14: the frame, then every child that is not being destroyed.
static void showFrame(WND *w, int message, long wparam, long lparam) {
  if (!w->inSiblingList) WSLinkOnTop(w);
  if (w->parent && !IsWindowVisible(w->parent)) return;
  bool full = message == WM_SHOWWINDOW;
  if (full) HideMousePointer();
  if ((w->style & WS_SAVEBITS) && !w->savedCells) SaveWindowBackground(w);
  w->style |= WS_VISIBLE;
  WindowSystemState &s = WS();
  WND *saved = s.frameShowing;
  s.frameShowing = w;
  SendMessage(w, WM_PAINT, 0, full ? 1 : 0);
  s.frameShowing = saved;
  if (WSIsLive(w)) SendMessage(w, WM_NCPAINT, 0, 0);
  std::vector<WND *> children;
  for (WND *c = WSIsLive(w) ? w->firstChild : nullptr; c; c = c->nextSibling) children.push_back(c);
  for (WND *c : children) {
    if (WSIsLive(c) && c->parent == w && c->showState != SHOW_DESTROYING) SendMessage(c, message, wparam, lparam);
  }
  if (full) ShowMousePointer();
}

long FrameWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  if (!w->formItem) return normal(w, message, wparam, lparam);
  switch (message) {
    case WM_SHOWCLIPPED:
    case WM_SHOWWINDOW:
      showFrame(w, message, wparam, lparam);
      return 1;
    case WM_SETFOCUS:
      return 0;
    case WM_PAINT:
      normal(w, message, wparam, lparam);
      if (WSIsLive(w) && WS().frameShowing != w) {
        RelayToChildren(w, WM_PAINT, wparam, lparam);
        if (WSIsLive(w)) RelayToChildren(w, WM_NCPAINT, wparam, lparam);
      }
      return 1;
    case WM_LBUTTONDOWN:
    case WM_BUTTONUP:
      return toParent(w, message, wparam, lparam);
    default:
      return normal(w, message, wparam, lparam);
  }
}

long BoxWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  if (!w->formItem) return normal(w, message, wparam, lparam);
  switch (message) {
    case WM_SETFOCUS:
      return 0;
    case WM_PAINT:
      w->colours[COLOUR_TEXT_FG] = w->colours[COLOUR_FRAME_FG];
      [[fallthrough]];
    case WM_NCPAINT:
      if (IsWindowVisible(w)) WSPaintFrame(w, reinterpret_cast<const Rect *>(wparam));
      return 1;
    case WM_LBUTTONDOWN:
    case WM_BUTTONUP:
      return toParent(w, message, wparam, lparam);
    default:
      return normal(w, message, wparam, lparam);
  }
}
