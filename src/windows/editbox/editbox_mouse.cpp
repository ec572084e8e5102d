// The mouse in an edit control: the press that puts the caret, the drag
// that selects, the border clicks that scroll while dragging, and the
// release that ends the press.
#include <algorithm>

#include "windows/editbox/editbox_internal.h"
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_geometry.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/textbox/window_textbox.h"

bool EBDragging(const WND *w) { return WS().editPress == w && WS().editDragging; }

// The shared state holds plain pointers; left in place, they would point to a window that is gone,
// or match a new one at the same address.
void EBForget(const WND *w) {
  WindowSystemState &s = WS();
  if (s.editKeySelection == w) s.editKeySelection = nullptr;
  if (s.editPress == w) s.editPress = nullptr, s.editDragging = false;
}

// The line and column under a client cell, cut to the text; false below the last line.
static bool cellPosition(const WND *w, int row, int column, int *line, int *col) {
  // A click past the line's end lands on the end: with firstColumn 10, cell 25 and a line of 20
  // characters, 35 is cut to 20.
  int l = w->firstLine + row;
  if (l >= w->lineCount) return false;
  *line = l;
  *col = std::clamp(w->firstColumn + column, 0, EBLineLength(w, l));
  return true;
}

// A press on the border of a window whose selection is being dragged.
static bool borderScroll(WND *w, int x, int y) {
  if (!EBDragging(w) || !(w->style & WS_BORDER)) return false;
  int message = 0;
  long arg = 0;
  // Rows are tested before columns, so a corner scrolls vertically.
  if (y == 0 || y == w->height - 1) {
    message = TM_SCROLLLINE, arg = y == 0 ? 0 : 1;
  } else if (x == 0 || x == w->width - 1) {
    message = TM_SCROLLCOLUMN, arg = x == 0 ? 0 : 1;
  } else {
    return false;
  }
  int oldEnd = w->selEndLine;
  SendMessage(w, message, arg, 0);
  if (!WSIsLive(w)) return true;
  // The selection's end follows the caret as the scroll message left it.
  w->selEndLine = w->caretLine;
  w->selEndColumn = w->caretColumn;
  EBDrawLines(w, oldEnd, w->selEndLine);
  EBPlaceCaret(w);
  return true;
}

static long press(WND *w, long lparam) {
  int x = PosX(lparam) - w->left, y = PosY(lparam) - w->top;
  // Must come before the client test, which would hand a press on the border to the parent.
  if (borderScroll(w, x, y)) return 1;
  Rect client = GetClientScreenRect(w);
  if (!PointInRect(client, PosX(lparam), PosY(lparam))) return EBParentProc(w, WM_LBUTTONDOWN, 0, lparam);
  int row = PosY(lparam) - client.top, column = PosX(lparam) - client.left;
  if (!EBMulti(w)) {
    int at = w->firstColumn + column;
    // A press past the text's end, or with a selection standing, leaves the caret alone.
    if (!EBHasSelection(w) && at <= EBLineLength(w, 0)) {
      w->caretLine = 0;
      w->caretColumn = at;
      EBSyncRow(w);
      EBPlaceCaret(w);
    }
    return 1;
  }
  if (EBHasSelection(w)) {
    EBClearSelection(w);
    EBRepaint(w);
  }
  int line = 0, col = 0;
  if (!cellPosition(w, row, column, &line, &col)) return 1;
  // Happens when the view is scrolled beyond a short line: with firstColumn 10 and a length of 4,
  // col is 4.
  if (col < w->firstColumn) {
    w->firstColumn = 0;
    EBRepaint(w);
  }
  w->caretLine = line;
  w->caretColumn = col;
  EBSyncRow(w);
  WindowSystemState &s = WS();
  // Nothing is selected yet; the first move makes this position the selection's anchor.
  s.editPress = w;
  s.editDragging = false;
  s.editPressLine = line;
  s.editPressColumn = col;
  EBPlaceCaret(w);
  return 1;
}

static long move(WND *w, long lparam) {
  WindowSystemState &s = WS();
  if (s.editPress != w || !EBMulti(w)) return EBParentProc(w, WM_MOUSEMOVE, 0, lparam);
  Rect client = GetClientScreenRect(w);
  int R = WSTextRows(w), W = WSTextWidth(w);
  // A drag outside the client area counts as its nearest cell; the inner max keeps the bounds of
  // std::clamp in order when there are no rows.
  int row = std::clamp(PosY(lparam) - client.top, 0, std::max(R - 1, 0));
  int column = std::clamp(PosX(lparam) - client.left, 0, std::max(W - 1, 0));
  int line = 0, col = 0;
  if (!cellPosition(w, row, column, &line, &col)) {
    line = std::max(w->lineCount - 1, 0);
    col = EBLineLength(w, line);
  }
  if (!s.editDragging) {
    s.editDragging = true;
    w->selStartLine = w->selEndLine = s.editPressLine;
    w->selStartColumn = w->selEndColumn = s.editPressColumn;
  }
  int oldEnd = w->selEndLine;
  w->selEndLine = line;
  w->selEndColumn = col;
  w->caretLine = line;
  w->caretColumn = col;
  EBSyncRow(w);
  EBDrawLines(w, oldEnd, line);
  EBPlaceCaret(w);
  return 1;
}

static long release(WND *w, long lparam) {
  WindowSystemState &s = WS();
  if (s.editPress == w) {
    // Dragging upwards leaves the end before the start; a click without a move has nothing to
    // order.
    if (s.editDragging) EBOrderSelection(w);
    s.editPress = nullptr;
    s.editDragging = false;
    EBPlaceCaret(w);
  }
  // The parent gets the release whether or not the press was here, unless the window has gone.
  return WSIsLive(w) ? EBParentProc(w, WM_BUTTONUP, 0, lparam) : 1;
}

long EBMouse(WND *w, int message, long wparam, long lparam) {
  if (WSTrackingMove() || WSTrackingSize()) return EBParentProc(w, message, wparam, lparam);
  switch (message) {
    case WM_LBUTTONDOWN:
      return press(w, lparam);
    case WM_MOUSEMOVE:
      return move(w, lparam);
    default:
      return release(w, lparam);
  }
}
