// The repaint of one changed run of the virtual screen in the agent: a
// paint message for one row segment to the platform window of the run's
// owner (each part of a run of mixed owners to its own window), adjusted
// for a framed window's border column and menu row.
#include <algorithm>

#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_table.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/screen/window_geometry.h"
#include "windows/tree/window_records.h"
#include "windows/tree/window_tree.h"

namespace {

// Paints one part of a run for its own window.
void paintPart(int row, int column, int length, int owner) {
  const WMWindow *w = WMWindowAt(owner);
  if (!w) return;
  if (WMIsFramed(owner) && w->border) {
    // Taken one column less, the segment is one longer so that it still
    // reaches the run's last cell.
    --column;
    ++length;
    if (w->outputBits & kWMOutputMenuBar) ++row;
  }
  WMPaintWindowRun(owner, row, column, length);
}

}  // namespace

void WMRepaintRun(int row, int column, const char *, int length, int owner) {
  if (length <= 0) return;
  if (owner != -1) return paintPart(row, column, length, owner);
  int start = column, partOwner = WMOwnerAt(row, column);
  for (int c = column + 1; c <= column + length; ++c) {
    const int next = c < column + length ? WMOwnerAt(row, c) : -2;
    if (next == partOwner) continue;
    if (partOwner >= 0) paintPart(row, start, c - start, partOwner);
    start = c;
    partOwner = next;
  }
}

void WMPaintWindowRun(int window, int row, int column, int length) {
  const WMWindow *w = WMWindowAt(window);
  if (!w || !w->platform || !IsWindow(w->platform) || length <= 0) return;
  WND *p = w->platform;
  Rect r;
  r.left = std::max(column - p->left, 1) - 1;
  r.top = r.bottom = row - p->top - 1;
  r.right = r.left + length - 1;
  SendMessage(p, WM_PAINT, reinterpret_cast<long>(&r), 0);
}
