// Showing, painting and hiding a language window, the repaint of the area
// a window uncovers, raising, sending to the back and activation.
#include <algorithm>

#include "forms/windows/window_table.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/tree/window_tree.h"

namespace {

// Does not check the number; callers resolve it or look up the window first.
WMWindowSlot &slot(int n) { return WMState().slots[n]; }

bool agent() { return WMCurrentProgram() == WMProgram::Agent; }

void send(int n, int message, long wparam = 0, long lparam = 0) {
  const WMWindow *w = WMWindowAt(n);
  // Does nothing outside Agent or without a living platform window, so the callers below send
  // without asking.
  if (agent() && w && w->platform && IsWindow(w->platform)) SendMessage(w->platform, message, wparam, lparam);
}

// A framed window with a status line or a menu that has had no output is
// painted by the window system alone.
bool paintedByWindowSystem(const WMWindow *w) {
  return (w->styleBits & kWMStyleFramed) && !(w->outputBits & kWMOutputHad) &&
         (w->outputBits & (kWMOutputStatusLine | kWMOutputMenuBar));
}

struct Area {
  int top, left, bottom, right;
};

// The window's screen rectangle cut at the screen edges (1-based).
Area screenArea(const WMWindow *w) {
  // A window at row -2 with height 10 gives rows 1 to 7. One wholly off the screen gives top past
  // bottom or left past right, which uncover and WMPaintWindow test before going on.
  return Area{std::max<int>(w->row, 1), std::max<int>(w->column, 1),
              std::min(w->row + w->height - 1, WMScreenHeight()), std::min(w->column + w->width - 1, WMScreenWidth())};
}

// Writes the window's cells that fall inside an area, run by run of one row.
void writeCells(int n, int placement, const Area &a) {
  const WMWindow *w = WMWindowAt(n);
  const bool respect = placement == kPlaceBack;
  std::string text;
  for (int r = 0; r < w->height; ++r) {
    const int row = w->row + r;
    if (row < a.top || row > a.bottom) continue;
    int c = 0;
    while (c < w->width) {
      const int column = w->column + c;
      const WMCell &first = w->cells[r * w->width + c];
      // Cells with owner -1 are left out unless the window is opaque, so what the screen shows
      // there stays.
      if (column < a.left || column > a.right || (first.owner == -1 && !w->opaque)) {
        ++c;
        continue;
      }
      text.clear();
      const int start = column;
      // The first cell always matches itself, so each run takes at least one cell and the outer
      // loop moves on.
      while (c < w->width && w->column + c <= a.right) {
        const WMCell &cell = w->cells[r * w->width + c];
        if ((cell.owner == -1 && !w->opaque) || cell.attribute != first.attribute ||
            cell.foreground != first.foreground || cell.background != first.background) {
          break;
        }
        text.push_back(char(cell.character));
        ++c;
      }
      WMPutScreenString(first.attribute, row, start, text.data(), int(text.size()), first.foreground,
                        first.background, n, respect);
    }
  }
}

// The repaint of an area a window leaves: the windows below it (from below,
// down to but not the background) painted into it until one covers it.
void uncover(int n, int below, const Area &a) {
  WMManager &m = WMState();
  const WMWindow *w = WMWindowAt(n);
  if (m.backgroundPosition == 1 || paintedByWindowSystem(w)) return;
  if (a.top > a.bottom || a.left > a.right) return;
  const int mode = WMGetRepaintMode();
  // Deferred while the area is saved and the lower windows are written. The old mode comes back on
  // the failure path too, and before the saved area is repainted.
  WMSetRepaintMode(kRepaintDeferred);
  if (WMSaveScreenArea(a.top, a.left, a.bottom, a.right, 1, n) != 0) {
    WMSetRepaintMode(mode);
    return;
  }
  // Ends at the background as well as at the end of the chain, as neither 0 nor -1 is above 0.
  for (int k = below; k > 0; k = slot(k).below) {
    const WMWindow *lower = WMWindowAt(k);
    // One window has to cover the whole area to end the loop: rows 1 to 20 and columns 1 to 80
    // cover an area of rows 5 to 10 and columns 10 to 40. Two windows that cover it only together
    // do not.
    const bool covered = lower->row <= a.top && lower->column <= a.left && lower->row + lower->height - 1 >= a.bottom &&
                         lower->column + lower->width - 1 >= a.right;
    WMPaintWindowPart(k, kPlaceBack, a.top, a.left, a.bottom, a.right, covered);
    if (covered) break;
  }
  WMSetRepaintMode(mode);
  // The mouse pointer is taken off for the repaint and drawn again on the new contents.
  if (agent()) EraseMousePointer();
  WMRepaintSavedArea(m.gap);
  if (agent()) DrawMousePointer();
}

// The 0-based rectangle where the window is topmost.
Rect ownedRect(int n) {
  const Area a = screenArea(WMWindowAt(n));
  Rect r{0, 0, 0, 0};
  // Takes columns before rows, counted from 0, hence the subtractions.
  WMFindOwnedArea(a.left - 1, a.top - 1, a.right - 1, a.bottom - 1, &r, n);
  return r;
}

int fail(int n, int code) {
  // Hands over the window number that goes with the error, then returns the code so that callers
  // can fail in one statement.
  WMPushWindowArgs(n);
  return code;
}

}  // namespace

void WMPaintWindowPart(int n, int placement, int top, int left, int bottom, int right, bool) {
  writeCells(n, placement, Area{top, left, bottom, right});
}

void WMUncoverArea(int n) {
  const WMWindow *w = WMWindowAt(n);
  if (w) uncover(n, slot(n).below, screenArea(w));
}

int WMPaintWindow(int n, int placement) {
  WMManager &m = WMState();
  WMWindow *w = WMWindowAt(n);
  // A missing or hidden window is not an error; there is nothing to paint.
  if (!w || !slot(n).shown) return 0;
  if ((w->styleBits & kWMStyleFramed) && (w->outputBits & (kWMOutputStatusLine | kWMOutputMenuBar))) {
    // The window system shows its part of the window first. Without output there are no cells to
    // add, and the work ends there.
    send(n, WM_SHOWWINDOW);
    if (!(w->outputBits & kWMOutputHad)) return 0;
  }
  const Area a = screenArea(w);
  if (a.top > a.bottom || a.left > a.right) return 0;
  const int mode = WMGetRepaintMode();
  WMSetRepaintMode(kRepaintDeferred);
  if ((w->styleBits & kWMStyleFramed) && (w->outputBits & kWMOutputHad)) {
    WMBlankOwnedArea(n, a.top, a.left, a.bottom, a.right);
  }
  if (int rc = WMSaveScreenArea(a.top, a.left, a.bottom, a.right, 0, n)) {
    // The mode has to be restored here as well, or later output would stay deferred.
    WMSetRepaintMode(mode);
    return rc;
  }
  writeCells(n, placement, a);
  WMSetRepaintMode(mode);
  if (agent()) EraseMousePointer();
  WMRepaintSavedArea(m.gap);
  if (agent()) DrawMousePointer();
  return 0;
}

int WMShowWindow(int number, int placement) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  WMManager &m = WMState();
  WMWindowSlot &s = slot(n);
  WMWindow *w = s.window;
  if (s.shown) return 0;
  // A background in front goes behind the others before the window takes its place in the order.
  if (m.backgroundPosition == 1 && n != 0) WMResetDisplay();
  WMZInsert(n, placement);
  if (m.started) {
    const bool behindCurrent = m.current >= 0 && slot(m.current).next == 0;
    // The clipped form is sent only for a window placed at the back while the current window's
    // next link is not 0. In the other cases the normal message is sent, and a child also becomes
    // its parent's active child.
    if (placement == kPlaceBack && !behindCurrent) {
      send(n, WM_SHOWCLIPPED);
    } else {
      send(n, WM_SHOWWINDOW);
      if ((w->kindBits & kWMKindChild) && w->parent >= 0) {
        if (WMWindow *parent = WMWindowAt(w->parent)) parent->activeChild = w->platform;
      }
    }
  }
  // Set before painting, because WMPaintWindow returns at once for a slot that is not shown. If
  // painting fails, the mark and the place in the order are taken back.
  s.shown = 1;
  if (paintedByWindowSystem(w) || (n == 0 && !m.storeBackscreen)) return 0;
  if (int rc = WMPaintWindow(n, placement)) {
    WMZRemove(n);
    s.shown = 0;
    return fail(n, rc);
  }
  return 0;
}

int WMHideWindow(int number) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  if (n == 0) return fail(n, kWMErrHideBackground);
  WMWindowSlot &s = slot(n);
  if (!s.shown) return 0;
  // The owned rectangle and the window below are read while the window is still in the order;
  // WMZRemove changes the links they depend on.
  Rect r = ownedRect(n);
  const int below = s.below;
  WMZRemove(n);
  send(n, WM_HIDEWINDOW, reinterpret_cast<long>(&r));
  // The window is looked up again after the message, and the area is repainted only if it still
  // exists.
  if (WMWindowAt(n)) uncover(n, below, screenArea(WMWindowAt(n)));
  s.shown = 0;
  return 0;
}

int WMRaise(int n, int force) {
  WMManager &m = WMState();
  WMWindow *w = WMWindowAt(n);
  if (!w) return fail(n, kWMErrNotOpen);
  bool onTop;
  if (n == 0) onTop = m.backgroundPosition == 1;
  else onTop = m.zHead == n || (m.backgroundPosition == 1 && m.zHead == 0 && slot(0).below == n);
  // Force 1 moves and paints even a window already on top; with other values such a window stays
  // as it is.
  if (!onTop || force == 1) {
    if (n != 0) send(n, WM_SHOWWINDOW);
    // Only a shown window is in the order and has to be taken out before it is linked in again.
    if (slot(n).shown) WMZRemove(n);
    WMWindowSlot &s = slot(n);
    s.above = -1;
    // Linked in at the head by hand: raising 5 over 3 makes 3 the one below 5, 5 the one above 3,
    // and 5 the head. In an empty order the window is the tail too.
    s.below = int16_t(m.zHead);
    if (m.zHead >= 0) slot(m.zHead).above = int16_t(n); else m.zTail = n;
    m.zHead = n;
    if (n == 0) m.backgroundPosition = 1;
  }
  if (paintedByWindowSystem(w)) return 0;
  if (onTop && force != 1) return 0;
  if (n == 0) {
    WMResetScreen(0, w->fillCharacter, w->backgroundSlot, w->borderColour);
    return 0;
  }
  // Redraw is off while the cells are written and comes back on before the result is tested, so a
  // failed paint does not leave it off.
  WMSetWindowRedraw(n, false);
  const int rc = WMPaintWindow(n, kPlaceTop);
  WMSetWindowRedraw(n, true);
  return rc ? fail(n, rc) : 0;
}

int WMBringToFront(int number) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  if (!slot(n).shown) return fail(n, kWMErrNotShown);
  // Sends a background in front behind the others first, so the window is not raised only to stay
  // under it.
  if (WMState().backgroundPosition == 1) WMResetDisplay();
  return WMRaise(n, 2);
}

int WMSendToBack(int number) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  WMManager &m = WMState();
  WMWindowSlot &s = slot(n);
  if (!s.shown) return fail(n, kWMErrNotShown);
  if (n != 0 && m.backgroundPosition == 1) WMResetDisplay();
  // Nothing to do when already at the back: directly above the background, or last in the order
  // while the background position is 3.
  if (n == 0 ? m.backgroundPosition == 2 : (s.below == 0 || (s.below < 0 && m.backgroundPosition == 3))) return 0;
  Rect r = ownedRect(n);
  // Kept from before the move, since WMZInsert gives the slot new links and the repaint must start
  // with the window that used to be below.
  const int below = s.below;
  const Area a = screenArea(s.window);
  WMZRemove(n);
  WMZInsert(n, kPlaceBack);
  send(n, WM_FORMNOTIFY1, reinterpret_cast<long>(&r));
  uncover(n, below, a);
  return 0;
}

int WMActivateWindow(int number) {
  int n = 0;
  if (int rc = WMResolve(number, &n)) return fail(number, rc);
  WMManager &m = WMState();
  // Selected before it is shown or raised; the first step that fails ends the activation with its
  // code.
  if (int rc = WMSelectWindow(n, 1, 1)) return rc;
  if (!slot(n).shown) {
    if (int rc = WMShowWindow(n, kPlaceTop)) return rc;
  } else if (n != 0 && m.raiseOnActivation) {
    if (int rc = WMBringToFront(n)) return rc;
  }
  if (m.backgroundPosition == 1 && n != 0) WMSendToBack(0);
  const WMWindow *w = WMWindowAt(n);
  // Window and cursor positions both count from 1, hence the -1: cursor row 1 in a window at row 5
  // is screen row 5.
  WMPlaceCursor(w->row + w->cursorRow - 1, w->column + w->cursorColumn - 1);
  return 0;
}

void WMSetWindowRedraw(int n, bool on) {
  WMWindow *w = WMWindowAt(n);
  if (!w) return;
  // Recorded even where send passes nothing on to a platform window.
  w->redraw = on;
  send(n, WM_SETREDRAW, on ? 1 : 0);
}
