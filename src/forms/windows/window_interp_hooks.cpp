// The interpreter's window hooks answered by the window manager: the window
// screen and its size, the repaints around an operating-system command, the
// current window's system variables, the form input mark and "$iswinopen";
// and the dictionary's question whether the output window is framed.
#include "forms/attributes/attribute_change.h"
#include "forms/statements/field_refs.h"
#include "forms/windows/window_console.h"
#include "forms/windows/window_start.h"
#include "forms/windows/window_table.h"
#include "dictionary/dictionary_hooks.h"
#include "interpreter/interpreter_hooks.h"

namespace {

void screenSize(int16_t *rows, int16_t *columns) {
  *rows = int16_t(WMScreenHeight());
  *columns = int16_t(WMScreenWidth());
}

void windowState(WindowState *state) {
  const WMManager &m = WMState();
  *state = m.live;
  if (m.current < 0) state->number = -1;
  state->pageHeight = int16_t(WMScreenHeight());
  state->pageWidth = int16_t(WMScreenWidth());
}

}  // namespace

void WMInstallLowerHooks() {
  InterpreterHooks &h = XSHooks();
  h.windowScreen = [] { return WMState().started; };
  h.screenSize = screenSize;
  h.redrawWindows = WMRedrawWindows;
  h.setCursor = [](int16_t row, int16_t column) { WMPlaceCursor(row, column); };
  h.resetDisplay = WMResetDisplay;
  h.repaintScreen = WMRepaintScreen;
  h.windowState = windowState;
  h.formInputActive = WMFormInputActive;
  h.setFormInput = WMSetFormInput;
  h.isWindowOpen = WMIsWindowOpen;
  h.formFieldAttribute = FMQueryFieldAttribute;
  DDHooks().outputFramed = WMOutputIsFramed;
  WMInstallConsoleHooks();
}
