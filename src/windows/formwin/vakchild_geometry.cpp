// VAKCHILD's moves and size changes: the language window is told, the
// window is hidden for the change, its menu bar, controls and status bar
// follow, the columns and rows a growing window uncovers are blanked, and a
// shown window is shown again with Escape for its menu bar.
#include <algorithm>
#include <string>
#include <vector>

#include "windows/formwin/formwin_internal.h"
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

std::vector<WND *> childrenOf(WND *w) {
  std::vector<WND *> children;
  WSChildren(w, children);
  return children;
}

// The status bar on the bottom row, as wide as the client area.
void placeStatusBar(WND *w) {
  WND *bar = w->statusBarWindow;
  if (!WSIsLive(bar) || bar->parent != w) return;
  const int border = WSBorderColumns(w->style);
  SendMessage(bar, WM_MOVE, 0, PackPos(w->left + border, w->bottom));
  if (WSIsLive(bar)) SendMessage(bar, WM_SIZE, 0, PackPos(w->right - border, w->bottom));
}

// Blank cells in the window's colours over the screen cells a grown window
// newly covers (right of the old right edge, below the old bottom).
void blankUncovered(WND *w, int oldRight, int oldBottom) {
  const uint32_t blank = MakeCell(' ', w->colours[COLOUR_TEXT_FG], w->colours[COLOUR_TEXT_BG], 0);
  const Rect screen = {0, 0, WSScreenWidth() - 1, WSScreenHeight() - 1};
  auto fill = [&](Rect r) {
    r = IntersectRect(r, screen);
    if (IsRectEmpty(r)) return;
    std::vector<uint32_t> row(size_t(r.right - r.left + 1), blank);
    for (int y = r.top; y <= r.bottom; ++y) {
      for (int x = r.left; x <= r.right; ++x) PutScreenCell(x, y, blank);
      WSWriteRun(r.left, y, row.data(), int(row.size()));
    }
  };
  if (w->right > oldRight) fill({oldRight + 1, w->top, w->right, std::min(oldBottom, w->bottom)});
  if (w->bottom > oldBottom) fill({w->left, oldBottom + 1, w->right, w->bottom});
}

}  // namespace

void VCEscapeMenuBar(WND *w) {
  if (WSIsLive(w->menuBarWindow)) SendMessage(w->menuBarWindow, WM_KEYDOWN, KEY_CANCEL, 0);
}

void VCMove(WND *w, int x, int y) {
  if (x == w->left && y == w->top) return;
  const WindowHooks &h = WSHooks();
  const int number = WSWindowOfPlatform(w);
  if (number >= 0 && h.WMWindowMoved) h.WMWindowMoved(number, x, y);
  if (!WSIsLive(w)) return;
  const bool shown = IsWindowShown(w);
  if (shown) SendMessage(w, WM_FORMNOTIFY2, 0, 0);
  if (!WSIsLive(w)) return;
  const int dx = x - w->left, dy = y - w->top;
  w->left = x;
  w->top = y;
  w->right = x + w->width - 1;
  w->bottom = y + w->height - 1;
  if (w->showState == SHOW_NORMAL) w->restoreRect = WSWindowRect(w);
  for (WND *c : childrenOf(w)) {
    if (WSIsLive(c) && c->parent == w && c->windowClass == CLS_MENUBAR) {
      SendMessage(c, WM_MOVE, 0, PackPos(c->left + dx, c->top + dy));
    }
  }
  OffsetItemWindows(w, dy, dx);
  placeStatusBar(w);
  if (shown && WSIsLive(w)) {
    SendMessage(w, WM_SHOWWINDOW, 0, 0);
    if (WSIsLive(w)) VCEscapeMenuBar(w);
  }
}

void VCSize(WND *w, int right, int bottom, bool askedByManager) {
  if (right == w->right && bottom == w->bottom) return;
  const WindowHooks &h = WSHooks();
  const int number = WSWindowOfPlatform(w);
  if (!askedByManager && number >= 0 && h.WMWindowResized) {
    h.WMWindowResized(number, (right - w->left + 1) - w->width, (bottom - w->top + 1) - w->height);
  }
  if (!WSIsLive(w)) return;
  const bool shown = IsWindowShown(w);
  if (shown) SendMessage(w, WM_FORMNOTIFY2, 0, 0);
  if (!WSIsLive(w)) return;
  const int oldRight = w->right, oldBottom = w->bottom;
  w->right = right;
  w->bottom = bottom;
  w->height = bottom - w->top + 1;
  w->width = right - w->left + 1;
  if (w->showState == SHOW_NORMAL) w->restoreRect = WSWindowRect(w);
  const Rect client = GetClientScreenRect(w);
  const int border = WSBorderColumns(w->style);
  for (WND *c : childrenOf(w)) {
    if (!WSIsLive(c) || c->parent != w) continue;
    if (c->showState == SHOW_MAXIMISED) {
      SendMessage(c, WM_SIZE, 0, PackPos(client.right, client.bottom));
    } else if (c->windowClass == CLS_MENUBAR) {
      SendMessage(c, WM_SIZE, 0, PackPos(w->right - border, c->bottom));
      if (WSIsLive(c) && w->menu) SendMessage(c, MB_SETMENU, reinterpret_cast<long>(w->menu), 0);
    }
  }
  placeStatusBar(w);
  if (shown && WSIsLive(w)) {
    blankUncovered(w, oldRight, oldBottom);
    SendMessage(w, WM_SHOWWINDOW, 0, 0);
    if (WSIsLive(w)) VCEscapeMenuBar(w);
  }
}
