// The contents of a language window: clearing its cells (with the border
// drawn into them), writing text, the cursor and the colour slots.
#include <algorithm>
#include <cstring>

#include "forms/windows/window_table.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_device.h"
#include "windows/tree/window_tree.h"

namespace {

// Changes a window's cell buffer, cursor and colours in its record, and passes the change to the
// screen when the window is shown. Callers give rows and columns of the text area; the border is
// added before they are stored or used to find a cell. WMWriteText sends only the text it wrote,
// while WMClearWindow goes over the whole buffer and can repaint the window. WMSetWindowColour
// ends in WMClearWindow so that the cells already filled take the new colours. A failed call
// pushes the window's message arguments before it returns the code.
constexpr int kDefaultBackgroundSlot = 17, kDefaultForegroundSlot = 20;
constexpr int kWhichBackground = 12, kWhichBorder = 13;
constexpr int kColourBitsBackgroundRgb = 8, kColourBitsForegroundRgb = 4;
constexpr int kRgbThreshold = 0xff;  // a colour above is given as RGB
// Border characters in the record's order.
enum { kTopLeft, kTop, kTopRight, kRight, kLeft, kBottomLeft, kBottom, kBottomRight };

int fail(int n, int code) {
  WMPushWindowArgs(n);
  return code;
}

// Needs at least 2 rows and 2 columns, which WMClearWindow checks before the call. Rows and
// columns are 0-based here, and the edge loops leave out the corners, which are set last.
void drawBorder(WMWindow *w) {
  const int h = w->height, wd = w->width;
  auto put = [&](int r, int c, int which) {
    WMCell &cell = w->cells[r * wd + c];
    cell.character = uint8_t(w->borderCharacters[which]);
    cell.attribute = w->borderAttribute;
    cell.foreground = w->borderForeground;
    cell.background = w->borderColour;
    cell.owner = w->number;
  };
  for (int c = 1; c < wd - 1; ++c) {
    put(0, c, kTop);
    put(h - 1, c, kBottom);
  }
  for (int r = 1; r < h - 1; ++r) {
    put(r, 0, kLeft);
    put(r, wd - 1, kRight);
  }
  put(0, 0, kTopLeft);
  put(0, wd - 1, kTopRight);
  put(h - 1, 0, kBottomLeft);
  put(h - 1, wd - 1, kBottomRight);
}

}  // namespace

// Mode 1 also empties the characters and sends the cursor home; another mode keeps both and renews
// only attribute, colours and owner.
int WMClearWindow(int number, int mode, int repaint) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  WMManager &m = WMState();
  WMWindow *w = WMWindowAt(n);
  const uint8_t fg = uint8_t(GetSysColor(w->foregroundSlot)), bg = uint8_t(GetSysColor(w->backgroundSlot));
  // Inside a border the first text cell is row 2, column 2 of the window.
  if (mode == 1) w->cursorRow = w->cursorColumn = w->border ? 2 : 1;
  // The loop covers the border cells as well, so the border has to be drawn after it.
  for (int i = 0; i < w->cellCount; ++i) {
    WMCell &cell = w->cells[i];
    if (mode == 1) cell.character = w->fillCharacter;
    cell.attribute = w->textAttribute;
    cell.foreground = fg;
    cell.background = bg;
    cell.owner = int16_t(n);
  }
  if (w->border && w->borderStyle != kBorderStylePlatform && w->height >= 2 && w->width >= 2) drawBorder(w);
  if (repaint == 1 && m.slots[n].shown) {
    if (n == 0 && !m.storeBackscreen && m.zHead == 0) {
      WMResetScreen(0, w->fillCharacter, w->backgroundSlot, w->borderColour);
    } else if (int rc = WMPaintWindow(n, kPlaceBack)) {
      return fail(n, rc);
    }
  }
  return 0;
}

int WMWriteText(int attribute, int row, int column, const char *text, int foreground, int background, int number) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  WMWindow *w = WMWindowAt(n);
  w->outputBits |= kWMOutputHad;
  const int b = w->border ? 1 : 0;
  // From here row and column count from the window's edge, border included.
  row += b;
  column += b;
  const int right = w->width - b;  // the last text column
  // A start outside the text area writes nothing and still returns 0.
  if (!text || row < 1 || row > w->height - b || column < 1 || column > right) return 0;
  // Text is cut at the edge, not wrapped: in a bordered window 20 wide, text column 15 becomes 16,
  // the last text column is 19, and at most 4 characters fit.
  const int length = std::min<int>(int(std::strlen(text)), right - column + 1);
  for (int i = 0; i < length; ++i) {
    WMCell &cell = w->cells[(row - 1) * w->width + (column - 1 + i)];
    cell = WMCell{int16_t(n), uint8_t(text[i]), uint8_t(attribute), uint8_t(foreground), uint8_t(background)};
  }
  if (WMState().slots[n].shown) {
    WMPutScreenString(attribute, w->row + row - 1, w->column + column - 1, text, length, foreground, background, n,
                      true);
  }
  return 0;
}

int WMSetCursor(int row, int column, int number) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  WMWindow *w = WMWindowAt(n);
  const int b = w->border ? 1 : 0;
  // The position is stored as given; WMConsoleWrite brings it into the text area at its next
  // write.
  w->cursorRow = int16_t(row + b);
  w->cursorColumn = int16_t(column + b);
  if (WMState().slots[n].shown) WMPlaceCursor(w->row + w->cursorRow - 1, w->column + w->cursorColumn - 1);
  return 0;
}

int WMSetWindowColour(int number, int which, int colour) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  WMWindow *w = WMWindowAt(n);
  const bool background = which == kWhichBackground || which == kWhichBorder;
  // Colour 0 asks for the default: slot 17 for the background and the border, slot 20 for the
  // foreground.
  if (colour == 0) colour = background ? kDefaultBackgroundSlot : kDefaultForegroundSlot;
  if (colour > kRgbThreshold) {
    if (which == kWhichBackground) {
      w->colourBits |= kColourBitsBackgroundRgb;
      w->rgbBackground = RgbToColorIndex(colour);
    } else if (which != kWhichBorder) {
      w->colourBits |= kColourBitsForegroundRgb;
      w->rgbForeground = RgbToColorIndex(colour);
    }
  } else {
    uint8_t &target =
        which == kWhichBackground ? w->backgroundSlot : (which == kWhichBorder ? w->borderColour : w->foregroundSlot);
    // The slot already holds this colour, so the repaint is saved.
    if (target == colour) return 0;
    target = uint8_t(colour);
  }
  // In the agent a live platform window gets the new colours before the cells are painted again.
  if (WMCurrentProgram() == WMProgram::Agent && w->platform && IsWindow(w->platform)) {
    WSApplyWindowColors(w->platform, {w->colourBits, w->rgbForeground, w->rgbBackground, w->foregroundSlot,
                                      w->backgroundSlot, w->textAttribute});
  }
  // Mode 2 keeps the window's text and cursor while the cells are recoloured.
  return WMClearWindow(n, 2, 1);
}
