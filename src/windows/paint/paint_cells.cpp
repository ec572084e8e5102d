// The screen buffer's cell primitives, the routine that hands a run of cells
// to the terminal, the colour-mode flag and the output-hold counter.
#include <cstring>

#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/paint/window_paint.h"
#include "windows/window_state.h"

// Keeps the screen as a buffer of 32-bit cells and sends changes to the terminal as runs of text.
// PutScreenCell and RestoreScreenRect update the buffer first and then call WSWriteRun, which
// sends nothing while the output hold counter is above zero. Positions off the screen are ignored
// on writing and read as 0.
static bool onScreen(int x, int y) { return x >= 0 && y >= 0 && x < WS().screenWidth && y < WS().screenHeight; }

void WSWriteRun(int x, int y, const uint32_t *cells, int count) {
  WindowSystemState &s = WS();
  if (count <= 0 || s.outputHold > 0) return;
  char text[kLineBufferSize + 1];
  if (count > kLineBufferSize) count = kLineBufferSize;
  for (int i = 0; i < count; ++i) text[i] = char(cells[i] & 0xff);
  text[count] = 0;
  // The first cell gives the colours and flags for the whole run, so callers must pass cells that
  // differ only in their low byte.
  uint32_t c = cells[0];
  // The character is in bits 0 to 7, the foreground in 8 to 11, the background in 12 to 15 and the
  // flags in 16 to 23. A cell 0x1741 is an A with foreground 7 and background 1, sent as colour
  // 0x17.
  int fg = (c >> 8) & 0xf, bg = (c >> 12) & 0xf, flags = (c >> 16) & 0xff;
  const TerminalOps &t = WSTerm();
  // The terminal call takes the row first and counts from 1, while the buffer counts from 0.
  if (t.writeText) t.writeText(y + 1, x + 1, text, count, flags, fg | bg << 4, count);
}

uint32_t GetScreenCell(int x, int y) {
  if (!onScreen(x, y)) return 0;
  return WS().cells[size_t(y) * WS().screenWidth + x];
}

void PutScreenCell(int x, int y, uint32_t cell) {
  if (!onScreen(x, y)) return;
  uint32_t &slot = WS().cells[size_t(y) * WS().screenWidth + x];
  if (slot == cell) return;
  slot = cell;
  WSWriteRun(x, y, &cell, 1);
}

// The rectangle cut to the screen; false when nothing of it is on the screen.
static bool cutToScreen(int &left, int &top, int &right, int &bottom) {
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right >= WS().screenWidth) right = WS().screenWidth - 1;
  if (bottom >= WS().screenHeight) bottom = WS().screenHeight - 1;
  return left <= right && top <= bottom;
}

void SaveScreenRect(int left, int top, int right, int bottom, uint32_t *cells) {
  int w = right - left + 1;
  if (w <= 0 || bottom < top) return;
  // The pointer is taken off the screen first, so that its image is not saved with the cells.
  EraseMousePointer();
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) cells[size_t(y - top) * w + (x - left)] = GetScreenCell(x, y);
  }
  DrawMousePointer();
}

void RestoreScreenRect(int left, int top, int right, int bottom, const uint32_t *cells) {
  int w = right - left + 1;
  int l = left, t = top, r = right, b = bottom;
  if (w <= 0 || !cutToScreen(l, t, r, b)) return;
  WindowSystemState &s = WS();
  for (int y = t; y <= b; ++y) {
    // The source keeps its uncut width w, so cut cells are skipped: with left = -2 and l = 0 each
    // row starts at its third cell.
    const uint32_t *row = cells + size_t(y - top) * w + (l - left);
    uint32_t *screen = &s.cells[size_t(y) * s.screenWidth];
    int n = r - l + 1;
    std::memcpy(screen + l, row, sizeof(uint32_t) * n);
    // Each row is split where the colours or flags change, or at kLineBufferSize cells, which
    // WSWriteRun would otherwise cut off.
    for (int i = 0; i < n;) {
      int j = i + 1;
      while (j < n && (row[j] & 0xffffff00u) == (row[i] & 0xffffff00u) && j - i < kLineBufferSize) ++j;
      WSWriteRun(l + i, y, row + i, j - i);
      i = j;
    }
  }
}

void WSSetColourMode(bool on) { WS().colourMode = on; }
bool WSColourMode() { return WS().colourMode; }
// Holds nest: output resumes when every hold is released. The buffer still changes meanwhile, but
// the release itself does not send those changes.
void WSHoldOutput() { ++WS().outputHold; }
void WSReleaseOutput() {
  if (WS().outputHold > 0) --WS().outputHold;
}
