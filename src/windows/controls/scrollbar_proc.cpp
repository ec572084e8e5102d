// ScrollBarWndProc: the stand-alone scroll bar: its range, steps and
// position, the thumb computed from the position, the paint, clicks on the
// arrows and the track, and the thumb drag.
#include <algorithm>
#include <cstdint>

#include "windows/controls/window_bars.h"
#include "windows/messages/window_defproc.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Keeps a value, sbPos, within sbMin and sbMax and shows it as a thumb cell, sbThumb, on a track
// of sbTrack cells between two arrows. setPosition derives the thumb from the value, so measure
// must have set the track first. A drag runs the other way: click records the bar in the shared
// scrollBarDrag, dragTo moves only the thumb, and release turns the thumb cell back into a value.
static constexpr int32_t kDefaultMax = 100;
static constexpr int32_t kDefaultLineStep = 1;
static constexpr int32_t kDefaultPageStep = 10;

static long clampPosition(const WND *w, long position) {
  // std::clamp needs its limits in order, so an inverted range yields sbMin instead.
  if (w->sbMax < w->sbMin) return w->sbMin;
  return std::clamp(position, long(w->sbMin), long(w->sbMax));
}

// Thumb cells run from 1 to sbTrack. With range 0 to 100 and 10 cells, position 45 gives 450 / 100
// = 4 with rest 50, and an exact half is not rounded up; 46 leaves rest 60 and gives 5. Position 0
// is raised to cell 1.
int WSScrollBarThumb(const WND *w, long position) {
  position = clampPosition(w, position);
  // 64 bits are needed because the difference of two 32-bit limits, and its product with the
  // track, can exceed 32.
  int64_t span = int64_t(w->sbMax) - w->sbMin;
  if (span <= 0 || w->sbTrack < 1) return 1;
  if (position == w->sbMax) return w->sbTrack;
  int64_t scaled = (int64_t(position) - w->sbMin) * w->sbTrack;
  int64_t q = scaled / span;
  if (2 * (scaled % span) > span) ++q;
  return int(std::clamp<int64_t>(q, 1, w->sbTrack));
}

// Changes the value and the thumb together but paints nothing; callers repaint when they need to.
static void setPosition(WND *w, long position) {
  w->sbPos = int32_t(clampPosition(w, position));
  w->sbThumb = WSScrollBarThumb(w, w->sbPos);
}

static void measure(WND *w) {
  // A width of 1 decides that the bar is vertical. One 12 cells high then has a track of 10, the
  // two arrows taking the rest.
  w->sbVertical = w->width == 1 ? 1 : 0;
  w->sbTrack = (w->sbVertical ? w->height : w->width) - 2;
}

// The character of a cell along the bar.
static int barChar(const WND *w, int d) {
  int length = w->sbTrack + 2;
  if (d == 0) return w->sbVertical ? LC_UP_ARROW : LC_LEFT_ARROW;
  if (d == length - 1) return w->sbVertical ? LC_DOWN_ARROW : LC_RIGHT_ARROW;
  return d == w->sbThumb ? LC_THUMB : LC_TRACK;
}

// Window-relative cell of an offset along the bar.
static void cellOf(const WND *w, int d, int *x, int *y) {
  *x = w->sbVertical ? 0 : d;
  *y = w->sbVertical ? d : w->height - 1;
}

static void paint(WND *w, const Rect *rect) {
  if (!IsWindowVisible(w)) return;
  Rect all = {0, 0, w->width - 1, w->height - 1};
  // The rectangle is window-relative with inclusive edges, hence the width - 1 and height - 1
  // above.
  Rect r = rect ? IntersectRect(*rect, all) : all;
  if (IsRectEmpty(r)) return;
  WindowSystemState &s = WS();
  // The shared flag is raised only for this drawing and must be put back on the way out.
  int16_t saved = s.occlusionCheck;
  if (!w->sbVertical && s.focus != w) s.occlusionCheck = 1;
  SetTextColours(w);
  EraseMousePointer();
  for (int d = 0; d < w->sbTrack + 2; ++d) {
    int x = 0, y = 0;
    cellOf(w, d, &x, &y);
    if (PointInRect(r, x, y)) PutWindowChar(w, barChar(w, d), x, y);
  }
  DrawMousePointer();
  s.occlusionCheck = saved;
}

static void repaint(WND *w) { SendMessage(w, WM_PAINT, 0, 0); }

// The offset along the bar of a screen point.
static int offsetOf(const WND *w, long pos) {
  // May be negative or past the end during a drag; dragTo limits it.
  return w->sbVertical ? PosY(pos) - w->top : PosX(pos) - w->left;
}

static long click(WND *w, long pos) {
  WindowSystemState &s = WS();
  if (!s.scrollBarDrag) {
    int d = offsetOf(w, pos);
    // Without track cells sbThumb is still 1, which on a two-cell bar is the second arrow. The
    // sbTrack test lets that press step instead of starting a drag.
    if (d == w->sbThumb && w->sbTrack >= 1) {
      s.scrollBarDrag = w;
    } else {
      long step = 0;
      if (d == 0) {
        step = -w->sbLineStep;
      } else if (d == w->sbTrack + 1) {
        step = w->sbLineStep;
      } else {
        // A press on the track moves one page towards the side that was clicked.
        step = d < w->sbThumb ? -w->sbPageStep : w->sbPageStep;
      }
      setPosition(w, long(w->sbPos) + step);
      repaint(w);
    }
  }
  if (WSIsLive(w) && s.focus != w) SendMessage(w, WM_SETFOCUS, 1, 0);
  return 1;
}

static void dragTo(WND *w, long pos) {
  // With 10 track cells, offset 14 becomes 10 and -3 becomes 1. The inner max keeps the limits in
  // order when there is no track.
  int cell = std::clamp(offsetOf(w, pos), 1, std::max(w->sbTrack, 1));
  if (cell == w->sbThumb) return;
  int x = 0, y = 0;
  SetTextColours(w);
  HideMousePointer();
  cellOf(w, w->sbThumb, &x, &y);
  // Only the two affected cells are redrawn. The old one is wiped while sbThumb still names it, so
  // sbThumb is updated last.
  PutWindowChar(w, LC_TRACK, x, y);
  cellOf(w, cell, &x, &y);
  PutWindowChar(w, LC_THUMB, x, y);
  ShowMousePointer();
  w->sbThumb = cell;
}

static void release(WND *w) {
  WindowSystemState &s = WS();
  if (s.scrollBarDrag != w) return;
  // Ended before any message is sent, so nothing reached from here still sees a drag.
  s.scrollBarDrag = nullptr;
  int64_t span = int64_t(w->sbMax) - w->sbMin + 1;
  // With range 0 to 100 and 10 cells, cell 5 gives 5 * 101 / 10 = 50. Cell 10 gives 101, which the
  // min below brings back to 100.
  int64_t position = w->sbMin + int64_t(w->sbThumb) * span / std::max(w->sbTrack, 1);
  setPosition(w, long(std::min<int64_t>(position, w->sbMax)));
  repaint(w);
  if (WSIsLive(w)) SendMessage(w, SR_PLACECARET, 0, PackPos(0, 0));
}

long ScrollBarWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_CREATE:
      w->sbMin = 0;
      w->sbMax = kDefaultMax;
      w->sbLineStep = kDefaultLineStep;
      w->sbPageStep = kDefaultPageStep;
      // Range and track must both be set before setPosition, which computes the thumb from them.
      measure(w);
      setPosition(w, 0);
      return WSCallParentClassProc(CLS_SCROLLBAR, w, message, wparam, lparam);
    case WM_PAINT:
      paint(w, reinterpret_cast<const Rect *>(wparam));
      return 1;
    case WM_LBUTTONDOWN:
      return click(w, lparam);
    case WM_MOUSEMOVE:
      // Movement without a drag of this bar goes on to the parent class.
      if (WS().scrollBarDrag == w) {
        dragTo(w, lparam);
        return 1;
      }
      break;
    case WM_BUTTONUP:
      release(w);
      return 1;
    case SBM_SETRANGE:
      w->sbMin = int32_t(wparam);
      w->sbMax = int32_t(lparam);
      return 1;
    case SBM_SETPOS:
      if (wparam != w->sbPos) {
        setPosition(w, wparam);
        // lparam decides whether the new position is shown at once.
        if (lparam) repaint(w);
      }
      return 1;
    case SBM_GETPOS:
      // The position is returned through the pointer in wparam as 32 bits; the result itself is
      // always 1.
      if (wparam) *reinterpret_cast<int32_t *>(wparam) = w->sbPos;
      return 1;
    case SBM_SETSTEPS:
      w->sbLineStep = int32_t(wparam);
      w->sbPageStep = int32_t(lparam);
      return 1;
    case WM_SETSIZE: {
      long result = WSCallParentClassProc(CLS_SCROLLBAR, w, message, wparam, lparam);
      if (!WSIsLive(w)) return result;
      // Measured after the parent class has handled the new size. The position then restarts at 0
      // or the nearest limit, so a range of 5 to 20 gives 5.
      measure(w);
      setPosition(w, 0);
      return result;
    }
    default:
      break;
  }
  return WSCallParentClassProc(CLS_SCROLLBAR, w, message, wparam, lparam);
}

int ScrollBarThumbAt(WND *w, int x, int y) {
  if (!WSIsLive(w) || w->windowClass != CLS_SCROLLBAR) return 0;
  WND *output = WSOutputPlatformWindow();
  // Answers only for a bar whose form window is the current output window.
  if (!output || GetFormWindow(w) != output) return 0;
  int cellX = 0, cellY = 0;
  cellOf(w, w->sbThumb, &cellX, &cellY);
  // Compares only the coordinate along the bar, so the caller must already know that the point
  // lies on it.
  return w->sbVertical ? (y == w->top + cellY) : (x == w->left + cellX);
}
