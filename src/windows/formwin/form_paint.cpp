// The paint of a form window from its language window's cells: the
// rectangle (less the rightmost column of a bordered window), the fill of a
// framed window with status line or menu (its descendants painted over
// it), the runs of equal attribute read from the cells (held back from the
// terminal while the window is obscured), blanks when the cells are too
// small, then the overlapping descendants painted over it.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/memory/allocator.h"
#include "windows/screen/window_device.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

bool ask(bool (*hook)(int), int number) { return hook && hook(number); }

int windowAttribute(const WND *w) {
  return (w->colours[COLOUR_TEXT_FG] & 0xf) | (w->colours[COLOUR_TEXT_BG] & 0xf) << 4;
}

void fillRow(WND *w, int row, int from, int to, char c, bool escapes) {
  std::string blanks(size_t(to - from + 1), c);
  if (escapes) {
    SetTextColours(w);
    DrawWindowText(w, blanks.c_str(), from, row);
  } else {
    DrawWindowTextAttr(w, blanks.c_str(), from, row, windowAttribute(w));
  }
}

// One client row from the cells, run by run.
void paintRow(WND *w, int row, int from, int to, int clientLeft, int clientTop) {
  const WindowHooks &h = WSHooks();
  for (int x = from; x <= to;) {
    int attribute = 0;
    char *run = h.WMGetCellRun(w, row - clientTop, x - clientLeft, to - x + 1, &attribute);
    const int length = run ? int(std::min<size_t>(std::char_traits<char>::length(run), size_t(to - x + 1))) : 0;
    if (length == 0) {
      MEMFree(run);
      fillRow(w, row, x, to, ' ', false);
      return;
    }
    run[length] = 0;
    DrawWindowTextAttr(w, run, x, row, attribute);
    MEMFree(run);
    x += length;
  }
}

// Every visible descendant that overlaps a screen area is repainted.
void repaintDescendants(WND *w, const Rect &area, int depth) {
  std::vector<WND *> children;
  for (WND *c = w->firstChild; c; c = c->nextSibling) children.push_back(c);
  for (WND *c : children) {
    if (!WSIsLive(c) || !(c->style & WS_VISIBLE)) continue;
    if (IsRectEmpty(IntersectRect(WSWindowRect(c), area))) continue;
    SendMessage(c, WM_PAINT, 0, 1);
    if (WSIsLive(c)) SendMessage(c, WM_NCPAINT, 0, 0);
    if (WSIsLive(c) && depth < 64) repaintDescendants(c, area, depth + 1);
  }
}

}  // namespace

void WSPaintFormWindow(WND *w, const Rect *rect) {
  const WindowHooks &h = WSHooks();
  const int number = WSWindowOfPlatform(w);
  if (!IsWindowVisible(w) || !ask(h.WMPaintEnabled, number)) return;
  Rect r = rect ? *rect : Rect{0, 0, w->width - 1, w->height - 1};
  if (w->style & WS_BORDER) {
    if (r.left >= w->width - 1) return;
    r.right = std::min(r.right, w->width - 2);
  }
  const int clientLeft = WSBorderColumns(w->style), clientTop = WSTopRows(w->style);
  const int clientRight = w->width - 1 - WSBorderColumns(w->style);
  const int clientBottom = w->height - 1 - WSBottomRows(w->style);
  r.left = std::max(r.left, clientLeft);
  r.top = std::max(r.top, clientTop);
  r.right = std::min(r.right, clientRight);
  r.bottom = std::min(r.bottom, clientBottom);
  if (r.left > r.right || r.top > r.bottom) return;
  EraseMousePointer();
  const bool framed = WSIsFramed(number);
  const bool output = h.WMWindowHasOutput && h.WMWindowHasOutput(w);
  const Rect screen = {w->left + r.left, w->top + r.top, w->left + r.right, w->top + r.bottom};
  if (framed && (ask(h.WMHasStatusLine, number) || ask(h.WMHasMenu, number))) {
    const char fill = char(h.WMWindowFillCharacter ? h.WMWindowFillCharacter(w) : ' ');
    for (int y = r.top; y <= r.bottom; ++y) fillRow(w, y, r.left, r.right, fill, true);
    repaintDescendants(w, screen, 0);
    if (!output) {
      DrawMousePointer();
      return;
    }
  }
  if (output || !framed) {
    const int width = r.right - clientLeft + 1, height = r.bottom - clientTop + 1;
    const bool small = !h.WMGetCellRun || (h.WMWindowTooSmall && h.WMWindowTooSmall(w, width, height));
    const bool hold = ask(h.WMIsWindowObscured, number);
    if (hold) WSHoldOutput();
    for (int y = r.top; y <= r.bottom; ++y) {
      if (small) {
        fillRow(w, y, r.left, r.right, ' ', false);
      } else {
        paintRow(w, y, r.left, r.right, clientLeft, clientTop);
      }
    }
    if (hold) WSReleaseOutput();
  }
  if (WSIsLive(w)) repaintDescendants(w, screen, 0);
  DrawMousePointer();
}
