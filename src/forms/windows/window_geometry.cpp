// The geometry of the language windows: fitting a position and size to the
// screen, the position codes 4 to 12, moving a window and the area a child
// of a window reaches.
#include <algorithm>

#include "forms/windows/window_table.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/screen/window_geometry.h"
#include "windows/tree/window_tree.h"

namespace {

// Works out where windows stand, in 1-based screen cells. A column of -2 makes the row a position
// code, which WMAlignPosition turns into a real row or column, one axis per call. WMClampWindow
// forces position and size onto the screen and still gives usable values when it returns
// kWMErrOutside. WMMoveWindow combines the two, uncovering a shown window before its position
// changes and raising it again afterwards.
constexpr int kPositionCode = -2;
constexpr int kFirstCode = 4, kLastCode = 12;
constexpr int kAxisRows = 1;

// The offset of a code along an axis for a free room.
int offsetOf(int code, int axis, int free) {
  const bool rows = axis == kAxisRows;
  // Code 8 with 10 free cells gives 5 along the rows and 10 along the columns: centred at the
  // right edge.
  switch (code) {
    case 4: return free / 2;
    case 5: return rows ? free : free / 2;
    case 6: return rows ? 0 : free / 2;
    case 7: return rows ? free / 2 : 0;
    case 8: return rows ? free / 2 : free;
    case 9: return 0;
    case 10: return rows ? 0 : free;
    case 11: return rows ? free : 0;
    case 12: return free;
    default: return 0;
  }
}

}  // namespace

int WMClampWindow(int *row, int *column, int *height, int *width) {
  const int rows = WMScreenHeight(), columns = WMScreenWidth();
  int result = 0;
  // A valid code stays in row, since it is not resolved here; only the size is fitted to the
  // screen.
  if (*column == kPositionCode) {
    if (*row < kFirstCode || *row > kLastCode) {
      *row = 1;
      *column = 1;
      result = kWMErrOutside;
    }
    if (*height <= 0 || *height > rows) *height = rows;
    if (*width <= 0 || *width >= columns) *width = columns;
    return result;
  }
  if (*row <= 0 || *column <= 0) result = kWMErrOutside;
  *row = std::max(*row, 1);
  *column = std::max(*column, 1);
  // A size not given reaches to the screen's edge: from row 20 of 24 it is 5 rows.
  if (*height <= 0) *height = std::max(rows - *row + 1, 1);
  if (*width <= 0) *width = std::max(columns - *column + 1, 1);
  if (*height > rows) {
    *height = rows;
    result = kWMErrOutside;
  }
  if (*width > columns) {
    *width = columns;
    result = kWMErrOutside;
  }
  // The size was cut first, so this shift cannot go below 1: height 10 at row 20 of 24 moves to
  // row 15.
  if (*row + *height - 1 > rows) {
    *row = rows - *height + 1;
    result = kWMErrOutside;
  }
  if (*column + *width - 1 > columns) {
    *column = columns - *width + 1;
    result = kWMErrOutside;
  }
  return result;
}

void WMWindowExtent(int number, int *rows, int *columns) {
  const WMWindow *w = WMWindowAt(number);
  if (!w) {
    *rows = WMScreenHeight();
    *columns = WMScreenWidth();
    return;
  }
  *rows = w->textRows;
  *columns = w->textColumns;
}

int WMAlignPosition(int parent, int axis, int code, int size) {
  int rows = WMScreenHeight(), columns = WMScreenWidth();
  if (parent >= 0 && WMWindowAt(parent)) WMWindowExtent(parent, &rows, &columns);
  // With 24 rows, size 10 and code 4, 14 are free, the offset is 7 and the position 8. A window
  // larger than its room starts at 1.
  const int free = (axis == kAxisRows ? rows : columns) - size;
  return (free > 0 ? offsetOf(code, axis, free) : 0) + 1;
}

int WMMoveWindow(int number, int row, int column, int) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) {
    WMPushWindowArgs(number);
    return rc;
  }
  if (n == 0) {
    WMPushWindowArgs(n);
    return kWMErrMoveBackground;
  }
  WMManager &m = WMState();
  WMWindow *w = WMWindowAt(n);
  const bool shown = m.slots[n].shown != 0;
  // Done while the record still holds the old position.
  if (shown) WMUncoverArea(n);
  int height = w->height, width = w->width, result = 0;
  if (column == kPositionCode) {
    if (row < kFirstCode || row > kLastCode) result = kWMErrOutside;
    const int parent = (w->kindBits & kWMKindChild) ? w->parent : -1;
    // Kept apart because row is overwritten before the column is worked out.
    const int code = row;
    row = WMAlignPosition(parent, kAxisRows, code, height);
    column = WMAlignPosition(parent, 2, code, width);
    if (const WMWindow *p = parent > 0 ? WMWindowAt(parent) : nullptr) {
      // The aligned position counts within the parent's text area: row 3 in a bordered parent at
      // row 5 is screen row 3 + 4 + 1 = 8.
      row += p->row - 1 + (p->border ? 1 : 0);
      column += p->column - 1 + (p->border ? 1 : 0);
    }
  }
  // Height and width are local copies, so the move changes only the window's position. A position
  // off the screen is corrected and the move goes on, with the code returned at the end.
  if (int rc = WMClampWindow(&row, &column, &height, &width)) result = rc;
  w->row = int16_t(row);
  w->column = int16_t(column);
  if (WMCurrentProgram() == WMProgram::Agent && w->platform && IsWindow(w->platform)) {
    // The message takes 0-based coordinates, column first.
    SendMessage(w->platform, WM_MOVE, 0, PackPos(column - 1, row - 1));
    // The platform window reported its own move; the manager's values hold.
    w->row = int16_t(row);
    w->column = int16_t(column);
  }
  WMPrepareWindow(n);
  if (m.current == n) m.live = w->variables;
  if (m.output == n) WMSetOutputWindow(n);
  if (shown) WMRaise(n, 1);
  if (result) WMPushWindowArgs(n);
  return result;
}
