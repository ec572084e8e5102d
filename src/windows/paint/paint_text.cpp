// Window-relative text output: characters and texts with colour escapes,
// clipped to the screen and the window's visible part (or, with the
// occlusion check on, cell by cell by the occlusion test); only the stretch
// that differs from the screen buffer is stored and written, in runs of
// equal attribute. Also the padded line, the client-relative forms and the
// text helpers.
#include <cstring>
#include <utility>

#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/paint/window_paint.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

// The state that drawText carries from cell to cell. list records that the starting colours were
// exchanged, so that colour escapes in colour mode are exchanged too.
struct Pen {
  int fg, bg, flags;
  bool list;
};

// The colours a window's text starts in: the current colours with the style
// bits of its field (or of its text flags) and the list flag.
Pen entryPen(const WND *w) {
  WindowSystemState &s = WS();
  Pen p{s.currentForeground, s.currentBackground, 0, false};
  int bits = 0, list = 0;
  if (w->formItem && w->formItem->field) {
    WSFieldStyleBits(w->formItem->field, &bits, &list);
  } else {
    WSStyleBitsFromFlags(w->textFlags, &bits, &list);
  }
  if (bits) {
    // The style bits go both into the foreground and into the cell's flag byte.
    p.fg |= bits;
    p.flags = bits;
  }
  if (list) {
    p.list = true;
    // The bright bit is dropped before the foreground becomes the background: 15 on 1 turns into 1
    // on 7.
    int fg = p.fg % 8;
    p.fg = p.bg;
    p.bg = fg;
  }
  // Compares the current colours, not the pen's, so an exchange above does not affect the test. A
  // match replaces the style flags.
  if (!s.colourMode && w->colours[COLOUR_HIGHLIGHT_FG] == s.currentForeground &&
      w->colours[COLOUR_HIGHLIGHT_BG] == s.currentBackground) {
    p.flags = kFlagHighlight;
  }
  return p;
}

// The columns [left, right] of a screen row that text of the window may
// reach with the occlusion check off; false when none.
bool visibleSpan(const WND *w, int row, int &left, int &right) {
  left = 0;
  right = WSScreenWidth() - 1;
  Rect r = WSWindowRect(w);
  // A clipped window is cut to its own rectangle and to each ancestor's client area in turn; one
  // hidden ancestor hides it all.
  if (!(w->style & WS_UNCLIPPED)) {
    for (const WND *a = w->parent; a; a = a->parent) {
      if (!(a->style & WS_VISIBLE)) return false;
      // A combo box's own list may extend beyond the box, so the box does not clip it, though the
      // box must still be visible.
      if (a == w->parent && a->windowClass == CLS_COMBOBOX && a->createData == w) continue;
      r = IntersectRect(r, GetClientScreenRect(a));
    }
  } else if (w->windowClass == CLS_MENUBAR && w->parent) {
    r = IntersectRect(r, WSWindowRect(w->parent));
  } else {
    // Other unclipped windows are bounded by the screen alone, not even by their own rectangle.
    return true;
  }
  if (IsRectEmpty(r) || row < r.top || row > r.bottom) return false;
  if (r.left > left) left = r.left;
  if (r.right < right) right = r.right;
  return left <= right;
}

// Takes window-relative coordinates, while childHolds takes screen coordinates.
bool onFrameBorder(const WND *w, int x, int y) {
  return x == 0 || y == 0 || x == w->width - 1 || y == w->height - 1;
}

bool childHolds(const WND *w, int x, int y) {
  for (const WND *c = w->firstChild; c; c = c->nextSibling) {
    if ((c->style & WS_VISIBLE) && PointInRect(WSWindowRect(c), x, y)) return true;
  }
  return false;
}

// Stores the cells from screen column start on the row, writing only what differs.
void storeCells(int start, int row, const uint32_t *cells, int count) {
  WindowSystemState &s = WS();
  // The buffer is stored row by row. Nothing is checked here, so the caller must already have
  // clipped start and count to the screen.
  uint32_t *screen = &s.cells[size_t(row) * s.screenWidth + start];
  // Only the ends are trimmed: if cells 3 and 6 of ten differ, cells 3 to 6 are all stored and
  // written, the equal ones between them included.
  int first = 0, last = count - 1;
  while (first < count && screen[first] == cells[first]) ++first;
  while (last >= first && screen[last] == cells[last]) --last;
  if (first > last) return;
  std::memcpy(screen + first, cells + first, sizeof(uint32_t) * (last - first + 1));
  // WSWriteRun takes the attribute from a run's first cell, so a new run starts wherever bits 8-23
  // change.
  for (int i = first; i <= last;) {
    int j = i + 1;
    while (j <= last && (cells[j] & 0xffff00u) == (cells[i] & 0xffff00u)) ++j;
    WSWriteRun(start + i, row, cells + i, j - i);
    i = j;
  }
}

void drawText(WND *w, const char *text, int x, int y, bool escapes, int attribute) {
  WindowSystemState &s = WS();
  if (!text || !WSIsLive(w)) return;
  int col = x + w->left, row = y + w->top;
  // A negative column is let through, because the text may still reach the screen further right.
  if (col >= s.screenWidth || row < 0 || row >= s.screenHeight || !(w->style & WS_VISIBLE)) return;
  Pen entry;
  if (escapes) {
    entry = entryPen(w);
  } else {
    // Unpacks foreground, background and flags: 0x1017 gives 7, 1 and 0x10.
    entry = {attribute & 0xf, (attribute >> 4) & 0xf, (attribute >> 8) & 0xff, false};
  }
  Pen pen = entry;
  uint32_t cells[kLineBufferSize];
  int count = 0, start = -1;
  bool check = s.occlusionCheck != 0;
  const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
  // c moves on only for a character, so escapes take no column.
  for (int c = col; *p && count < kLineBufferSize && c < s.screenWidth; ++p) {
    if (escapes && *p == kEscColour) {
      // A cut-off escape ends the text; stepping over it would pass the NUL.
      if (!p[1] || !p[2]) break;
      int fg = p[1] & 0x7f, bg = p[2] & 0x7f;
      p += 2;
      if (s.colourMode) {
        // Keeps a list entry exchanged even when the text sets its own colours.
        if (entry.list) std::swap(fg, bg);
      } else {
        pen.flags = kFlagEscape;
      }
      pen.fg = fg;
      pen.bg = bg;
      continue;
    }
    if (escapes && *p == kEscReset) {
      // Restores the flags as well as the colours.
      pen = entry;
      continue;
    }
    if (escapes && *p == kEscHighlight) {
      pen.flags = kFlagHighlight;
      continue;
    }
    int sc = c++;
    // Characters left of the screen are dropped, but the escapes among them have still taken
    // effect. From column -2, "abcd" leaves c and d in columns 0 and 1.
    if (sc < 0) continue;
    if (start < 0) start = sc;
    uint32_t cell = MakeCell(*p, pen.fg, pen.bg, pen.flags);
    int wx = sc - w->left, wy = row - w->top;
    if (check && !WSCellShown(w, wx, wy)) {
      // A covered cell takes the screen's present value, so the array stays contiguous and storing
      // it changes nothing there.
      cell = GetScreenCell(sc, row);
    } else if (w->windowClass == CLS_FRAME && !onFrameBorder(w, wx, wy) && childHolds(w, sc, row)) {
      // Inside a frame window, cells that belong to a visible child are kept.
      cell = GetScreenCell(sc, row);
    }
    cells[count++] = cell;
  }
  if (count == 0) return;
  int from = start, to = start + count - 1;
  if (!check) {
    // With the check off, the finished cells are clipped as one span instead.
    int left, right;
    if (!visibleSpan(w, row, left, right)) return;
    if (from < left) from = left;
    if (to > right) to = right;
    if (from > to) return;
  }
  // The offset skips the cells clipped on the left: text from column 5 with a span from column 8
  // starts at cells + 3.
  storeCells(from, row, cells + (from - start), to - from + 1);
}

}  // namespace

void DrawWindowText(WND *w, const char *text, int x, int y) { drawText(w, text, x, y, true, 0); }

void DrawWindowTextAttr(WND *w, const char *text, int x, int y, int attribute) {
  drawText(w, text, x, y, false, attribute);
}

void PutWindowChar(WND *w, int ch, int x, int y) {
  // The occlusion test is made here whatever the occlusionCheck setting is.
  if (!WSIsLive(w) || !WSCellShown(w, x, y)) return;
  WindowSystemState &s = WS();
  int fg = s.currentForeground, bg = s.currentBackground, flags = 0;
  if (w->formItem && w->formItem->field) {
    int bits = 0, list = 0;
    WSFieldStyleBits(w->formItem->field, &bits, &list);
    fg |= bits;
    flags = bits;
    if (list) {
      // The same exchange as in entryPen, with the bright bit dropped from the new background.
      int old = fg % 8;
      fg = bg;
      bg = old;
    }
  }
  PutScreenCell(x + w->left, y + w->top, MakeCell(ch, fg, bg, flags));
}

int VisibleTextLength(const char *text) {
  int n = 0;
  for (const uint8_t *p = reinterpret_cast<const uint8_t *>(text); p && *p; ++p) {
    if (*p == kEscColour) {
      // Each step is taken only if the next byte is not the NUL, so a cut-off escape cannot carry
      // p past the end.
      if (p[1]) ++p;
      if (p[1]) ++p;
    } else if (*p != kEscReset) {
      ++n;
    }
  }
  return n;
}

char *StripMnemonics(char *text) {
  if (!text) return text;
  char *out = text;
  for (const char *p = text; *p; ++p) {
    // Works in place, as out never gets ahead of p. Every '&' goes, so "&&" leaves nothing.
    if (*p != '&') *out++ = *p;
  }
  *out = 0;
  return text;
}

// Copies at most `visible` visible characters of the text (escapes kept) into out.
static int copyVisible(char *out, int room, const char *text, int visible) {
  int n = 0, shown = 0;
  const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
  while (p && *p && n < room - 1) {
    if (*p == kEscColour) {
      // An escape is copied whole or not at all, with one byte kept for the NUL.
      if (n + 3 > room - 1 || !p[1] || !p[2]) break;
      out[n++] = char(*p++);
      out[n++] = char(*p++);
      out[n++] = char(*p++);
      continue;
    }
    if (*p != kEscReset) {
      // Only a further visible character ends the copy, so escapes right after the last one are
      // kept.
      if (shown >= visible) break;
      ++shown;
    }
    out[n++] = char(*p++);
  }
  out[n] = 0;
  return n;
}

void DrawPaddedLine(WND *w, const char *text, int x, int y, bool pad) {
  if (!WSIsLive(w)) return;
  int border = WSBorderColumns(w->style);
  char line[kLineBufferSize + 1];
  // x is window-relative and counts the border, but the cut is to the full client width wherever
  // the text starts.
  int n = copyVisible(line, kLineBufferSize, text ? text : "", w->width - 2 * border);
  if (pad) {
    int shown = VisibleTextLength(line);
    // Pads up to the right border: at width 20, border 1 and x 3 the line is filled to 16 visible
    // characters, ending in column 18.
    for (int target = w->width - border - x; shown < target && n < kLineBufferSize; ++shown) {
      line[n++] = char(w->fillChar);
    }
    line[n] = 0;
  }
  DrawWindowText(w, line, x, y);
}

// The client width and visible rows of a window.
static void clientSize(const WND *w, int &width, int &rows) {
  width = w->width - 2 * WSBorderColumns(w->style);
  rows = w->height - WSTopRows(w->style) - WSBottomRows(w->style);
}

void PutClientChar(WND *w, int ch, int x, int y) {
  if (!WSIsLive(w)) return;
  int width, rows;
  clientSize(w, width, rows);
  // A start outside the client area draws nothing.
  if (x < 0 || y < 0 || x >= width || y >= rows) return;
  WindowSystemState &s = WS();
  int16_t saved = s.occlusionCheck;
  s.occlusionCheck = 1;
  PutWindowChar(w, ch, x + WSBorderColumns(w->style), y + WSTopRows(w->style));
  s.occlusionCheck = saved;
}

void DrawClientText(WND *w, const char *text, int x, int y) {
  if (!WSIsLive(w) || !text) return;
  int width, rows;
  clientSize(w, width, rows);
  if (x < 0 || y < 0 || x >= width || y >= rows) return;
  char line[kLineBufferSize + 1];
  // Cuts the text at the client's right edge, counting visible characters only.
  copyVisible(line, kLineBufferSize, text, width - x);
  WindowSystemState &s = WS();
  int16_t saved = s.occlusionCheck;
  // Forces the cell-by-cell test for this output, so cells covered by other windows are kept; the
  // old setting is restored afterwards.
  s.occlusionCheck = 1;
  DrawWindowText(w, line, x + WSBorderColumns(w->style), y + WSTopRows(w->style));
  s.occlusionCheck = saved;
}
