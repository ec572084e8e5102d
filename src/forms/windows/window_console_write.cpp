// The console writer of a language window (WMConsoleWrite) and the scroll
// of a window's text area (WMScrollWindow).
#include <algorithm>
#include <string>

#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_console.h"
#include "forms/windows/window_table.h"
#include "runtime/io/null_terminal.h"
#include "windows/screen/window_device.h"

namespace {

// Puts text into a window's cell buffer character by character and sends it to the screen in row
// segments. WMConsoleWrite gathers the characters of a row and flushes them when the row or the
// text ends or a control character moves the cursor. In the last row it calls WMScrollWindow
// instead, which shifts the cells and repaints a shown window. The cursor is kept in locals during
// the write and goes back to the record at the end.
constexpr char kBell = 7, kLineFeed = 10, kReturn = 13, kFormFeed = 12, kTab = 9;
long scrolls = 0;

}  // namespace

long WMConsoleScrollCount() { return scrolls; }

void WMScrollWindow(int window, int firstRow, int firstColumn, int columns, int lastRow) {
  int n = 0;
  if (WMResolve(window, &n)) return;
  WMWindow *w = WMWindowAt(n);
  if (firstRow < 1 || lastRow > w->height || firstColumn < 1 || firstColumn + columns - 1 > w->width) return;
  // Going from the top down, each row is copied up before the row below overwrites it.
  for (int r = firstRow; r < lastRow; ++r) {
    WMCell *to = &w->cells[(r - 1) * w->width + firstColumn - 1];
    const WMCell *from = to + w->width;
    for (int c = 0; c < columns; ++c) to[c] = from[c];
  }
  WMCell *last = &w->cells[(lastRow - 1) * w->width + firstColumn - 1];
  // Only the character changes; the last row keeps its attributes and colours.
  for (int c = 0; c < columns; ++c) last[c].character = w->fillCharacter;
  ++scrolls;
  if (WMState().slots[n].shown) WMPaintWindow(n, kPlaceBack);
}

void WMConsoleWrite(int window, const char *text) {
  int n = 0;
  if (!text || WMResolve(window, &n)) return;
  const bool interactive = WMCurrentProgram() == WMProgram::Interactive;
  if (interactive && n == 0) return;
  WMManager &m = WMState();
  WMWindow *w = WMWindowAt(n);
  w->outputBits |= kWMOutputHad;
  const int b = w->border ? 1 : 0;
  const int rows = w->height - 2 * b, cols = w->width - 2 * b;
  if (rows < 1 || cols < 1) return;
  const uint8_t fg = interactive ? w->foregroundSlot : uint8_t(GetSysColor(w->foregroundSlot));
  const uint8_t bg = interactive ? w->backgroundSlot : uint8_t(GetSysColor(w->backgroundSlot));
  // The cell buffer is filled either way; this decides only whether segments also go to the
  // screen.
  const bool toScreen = m.slots[n].shown && (m.backgroundPosition != 1 || n == 0);
  // Text coordinates, 1-based; a column of cols + 1 waits for its wrap.
  int r = std::clamp(w->cursorRow - b, 1, rows), c = std::clamp(w->cursorColumn - b, 1, cols + 1);
  std::string segment;
  int segmentColumn = 1;
  auto flush = [&] {
    if (!segment.empty() && toScreen) {
      // With the window at row 3 and a border, text row 2 is screen row 3 + 1 + 2 - 1 = 5.
      WMPutScreenString(w->textAttribute, w->row + b + r - 1, w->column + b + segmentColumn - 1, segment.data(),
                        int(segment.size()), fg, bg, n, true);
    }
    segment.clear();
  };
  // A scroll repaints the whole window: the segment then needs no write.
  auto nextRow = [&] {
    if (r == rows) {
      segment.clear();
      WMScrollWindow(n, b + 1, b + 1, cols, b + rows);
    } else {
      flush();
      ++r;
    }
    c = 1;
  };
  for (const char *p = text; *p; ++p) {
    char ch = *p;
    switch (ch) {
      case kBell:
        if (WMScreenTerminal().bell) WMScreenTerminal().bell();
        continue;
      case kLineFeed:
        nextRow();
        continue;
      case kReturn:
        flush();
        c = 1;
        continue;
      case kFormFeed:
        flush();
        WMClearWindow(n, 1, 1);
        r = c = 1;
        continue;
      case kTab:
        ch = ' ';
        break;
      default:
        break;
    }
    // With 10 columns the tenth character leaves c at 11, and the eleventh wraps here before it is
    // stored.
    if (c > cols) nextRow();
    if (segment.empty()) segmentColumn = c;
    // The buffer includes the border, so a row is w->width cells long and the text starts b cells
    // in.
    w->cells[(b + r - 1) * w->width + b + c - 1] = WMCell{int16_t(n), uint8_t(ch), w->textAttribute, fg, bg};
    segment += ch;
    ++c;
  }
  flush();
  w->cursorRow = int16_t(b + r);
  w->cursorColumn = int16_t(b + c);
}
