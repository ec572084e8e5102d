// vakrun's window-manager variants (see window_variants.h).
#include "vakrun/windows/window_variants.h"

#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_table.h"
#include "runtime/errors/errors.h"
#include "runtime/io/null_terminal.h"
#include "runtime/terminal/key_names.h"

namespace {

// Restacks windows, repaints the screen and reads keys on top of the shared window table and the
// terminal operations. A release is a detach followed by a new link, and a refresh either rebuilds
// the whole screen or rewrites only the cells outside the current window. A key read for a window
// activates it first and then falls through to the plain read.
constexpr int kBackground = 0;

}  // namespace

int WMDetachWindow(int number) {
  // The table's unlink keeps the output window with the current one
  // (invariant 3 of the window table), which cannot fail here.
  if (!WMWindowAt(number)) return kWMErrNotOpen;
  WMUnlinkWindow(number);
  return 0;
}

int WMReleaseWindow(int number, int mode) {
  int n = 0;
  // On failure n holds no usable window, so the number as given is pushed for the message; later
  // failures push the resolved one.
  if (int rc = WMResolve(number, &n)) {
    WMPushWindowArgs(number);
    return rc;
  }
  if (mode == 1 && n == WMState().current) return 0;
  int rc = WMDetachWindow(n);
  if (rc == 0) rc = WMLinkWindow(n, mode != 0);
  if (rc != 0) WMPushWindowArgs(n);
  return rc;
}

int WMCurrentForeignArea() {
  const int current = WMState().current;
  if (current < 0) return 0;
  Rect area{};
  if (!WMFindForeignArea(0, 0, WMScreenWidth() - 1, WMScreenHeight() - 1, &area, current)) return 0;
  // The area counts from 0 and the repaint from 1: a cell at row 0, column 0 is passed as 1, 1.
  WMRepaintTerminalArea(area.top + 1, area.left + 1, area.bottom + 1, area.right + 1);
  return 1;
}

void WMRefreshCurrent() {
  const WMManager &m = WMState();
  const WMWindow *background = WMWindowAt(kBackground);
  if (m.zHead == kBackground && background) {
    const TerminalOps &t = WMScreenTerminal();
    if (t.clearScreen)
      t.clearScreen(kBackground, background->fillCharacter, background->backgroundSlot, background->borderColour);
    // The virtual screen is reset even when the terminal has no clear operation, so window 0 is
    // painted over a fresh state.
    WMResetScreen(kBackground, background->fillCharacter, background->backgroundSlot, background->borderColour);
    WMPaintWindow(kBackground, kPlaceTop);
    return;
  }
  WMCurrentForeignArea();
}

int WMReadKey(int mode) {
  const TerminalOps &t = WMScreenTerminal();
  if (t.readKeyMode) return t.readKeyMode(mode);
  return t.readKey ? t.readKey() : KC_PANIC;
}

int WMReadKeyInWindow(int mode, int number) {
  const int window = number == -1 ? WMState().current : number;
  if (window < 0) {
    WMPushWindowArgs(number);
    ERRRaise(kWMErrNoCurrent);
    return KC_PANIC;
  }
  if (int rc = WMActivateWindow(window)) {
    WMPushWindowArgs(window);
    ERRRaise(rc);
    return KC_PANIC;
  }
  return WMReadKey(mode);
}
