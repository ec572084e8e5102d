// The repaints after another program used the screen: every window redrawn,
// the display reset (the background window sent behind the others) and the
// whole screen repainted.
#include <vector>

#include "forms/windows/window_table.h"
#include "runtime/io/null_terminal.h"
#include "windows/paint/window_paint.h"
#include "windows/screen/window_geometry.h"
#include "windows/tree/window_tree.h"

namespace {

void resetWithBackground() {
  const WMWindow *b = WMWindowAt(0);
  if (b) WMResetScreen(0, b->fillCharacter, b->backgroundSlot, b->borderColour);
}

}  // namespace

void WMRedrawWindows() {
  WMManager &m = WMState();
  for (int n = m.zTail; n >= 0; n = m.slots[n].above) {
    if (n != 0) WMSetWindowRedraw(n, true);
  }
  if (m.backgroundPosition == 1) resetWithBackground();
  if (WMWindowAt(0)) {
    WMRaise(0, 2);
    WMSelectWindow(0, 1, 2);
  }
}

void WMResetDisplay() {
  WMManager &m = WMState();
  if (m.backgroundPosition != 1) return WMRepaintScreen();
  // The background goes behind every other window.
  WMSelectWindow(0, 2, 2);
  WMZRemove(0);
  WMZInsert(0, kPlaceBack);
  WMSetWindowRedraw(0, true);
  for (int n = m.zTail; n >= 0; n = m.slots[n].above) {
    if (n != 0) WMPaintWindow(n, kPlaceTop);
  }
}

void WMRepaintScreen() {
  WMManager &m = WMState();
  if ((m.zHead == 0 && !m.storeBackscreen) || m.backgroundPosition == 1) {
    resetWithBackground();
    WMPlaceCursor(1, 1);
    return;
  }
  if (WMCurrentProgram() != WMProgram::Agent) return WMRepaintTerminal();
  // The window system's own screen is copied aside, blanked and restored
  // between the terminal's begin and end of an update.
  int count = 0;
  uint32_t *cells = WSScreenCells(&count);
  if (!cells || count <= 0) return;
  std::vector<uint32_t> copy(cells, cells + count);
  const TerminalOps &t = WMScreenTerminal();
  t.beginUpdate();
  for (int i = 0; i < count; ++i) cells[i] = uint32_t(' ');
  RestoreScreenRect(0, 0, WSScreenWidth() - 1, WSScreenHeight() - 1, copy.data());
  t.endUpdate();
}
