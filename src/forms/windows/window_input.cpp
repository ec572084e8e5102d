// WMscrmap, the one wait for input of the language windows, with the
// terminal key read, the focus-switch protocol and the double-click memory.
#include <chrono>

#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_input.h"
#include "forms/windows/window_table.h"
#include "runtime/errors/errors.h"
#include "runtime/io/null_terminal.h"
#include "runtime/os/break_flag.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/screen/window_device.h"
#include "windows/window_state.h"

namespace {

// The null terminal's answer when it has no key.
constexpr int kNoTerminalKey = 1;
constexpr int kTickMs = 55;
// A double click turns a button key into its double-click key.
constexpr int kDoubleClickStep = 3;

struct InputState {
  bool active = false;
  bool exhausted = false;
  bool cursorOn = false;
  int keyTimeout = -1;
  // Focus switch.
  int switchState = 0;
  // The window being left and the character of the switch request. State 0 of WMFocusSwitch stores
  // both, because the next wait starts with a cleared record and must rebuild the request from
  // them.
  int leaving = -1, asked = -1;
  // Double click.
  bool firstPending = false;
  int firstRow = 0, firstColumn = 0;
  uint32_t firstWindowId = 0;
  long firstTicks = 0;
  long (*ticks)() = nullptr;
};

InputState &IS() {
  static InputState s;
  return s;
}

// The steady clock does not jump when the time of day is set, so the difference of two readings
// stays usable. The division drops the rest: 1000 ms gives 18 ticks.
long realTicks() {
  using namespace std::chrono;
  return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / kTickMs);
}

long nowTicks() { return IS().ticks ? IS().ticks() : realTicks(); }

// Gives 0 where no window is found, so two clicks on such a cell still compare as the same place.
uint32_t definitionAt(int row, int column) {
  const WMWindow *w = WMWindowAt(WMOwnerAt(row, column));
  return w ? w->windowId : 0;
}

bool isMouseKey(int key) { return key >= WMK_BUTTON1 && key <= WMK_MOUSE_LAST; }

// The double-click test of a mouse key from the terminal.
void doubleClick(WMInputRecord *r) {
  InputState &s = IS();
  const long now = nowTicks();
  const uint32_t id = definitionAt(r->mouseRow, r->mouseColumn);
  const bool sameButton = r->key == WMK_BUTTON1 || r->key == WMK_BUTTON2 || r->key == WMK_BUTTON3;
  // The second click must hit the same cell and the same window definition, and the gap must be
  // strictly below the limit: with a limit of 9 ticks, a gap of 8 passes and one of 9 starts a new
  // pair.
  if (s.firstPending && sameButton && r->mouseRow == s.firstRow && r->mouseColumn == s.firstColumn &&
      id == s.firstWindowId && now - s.firstTicks < WMState().doubleClick) {
    // Keys 442, 443 and 444 become 445, 446 and 447. Clearing the pending flag makes a third click
    // the first of a new pair.
    r->key += kDoubleClickStep;
    WS().mouseButtons |= kWMMouseDoubleClick;
    s.firstPending = false;
    return;
  }
  s.firstPending = true;
  s.firstRow = r->mouseRow;
  s.firstColumn = r->mouseColumn;
  s.firstWindowId = id;
  s.firstTicks = now;
}

void showCursor(bool on) {
  const TerminalOps &t = WMScreenTerminal();
  if (t.setCursorMode) t.setCursorMode(on ? 1 : 0);
}

}  // namespace

bool WMInputActive() { return IS().active; }
bool WMInputExhausted() { return IS().exhausted; }
void WMSetCursorSwitch(bool on) { IS().cursorOn = on; }
void WMSetKeyboardTimeout(int seconds) { IS().keyTimeout = seconds; }
void WMSetTickSource(long (*ticks)()) { IS().ticks = ticks; }
int WMFocusSwitchState() { return IS().switchState; }

void WMResetInput() {
  InputState &s = IS();
  // The tick source outlives the reset, so a clock set by a test stays in place; the cursor switch
  // and the time-out go back to their defaults with the rest.
  long (*ticks)() = s.ticks;
  s = InputState();
  s.ticks = ticks;
}

bool WMTakeBreak() {
  InputState &s = IS();
  const bool pending = s.switchState != 0;
  s.switchState = 0;
  return pending;
}

// Moves the switch one step per call; 1 means the record holds a key to hand out, 0 that the wait
// goes on. If the old window wants the leave notice and the new one the enter notice, successive
// waits return 477, 466 and 478. Without the leave notice the request goes out unchanged and state
// 1 is skipped.
int WMFocusSwitch(int window, WMInputRecord *record, int) {
  InputState &s = IS();
  const WMWindow *w = WMWindowAt(window);
  const int notify = w ? w->notificationBits : 0;
  switch (s.switchState) {
    case 0:
      s.leaving = window;
      s.asked = record->character;
      if (notify & kWMNotifyLeave) {
        record->key = WMK_LEAVEWINDOW;
        s.switchState = 1;
      } else {
        s.switchState = 2;
      }
      return 1;
    case 1: {
      s.switchState = 2;
      record->kind = WMI_WINDOW;
      record->systemFlag = true;
      record->character = s.asked;
      const WMWindow *left = WMWindowAt(s.leaving);
      // The platform window is put back only if the wait is still on the window being left and
      // that window still exists.
      if (s.leaving == window && left) record->platform = left->platform;
      record->key = WMK_SWITCHWINDOW;
      return 1;
    }
    default:
      s.switchState = 0;
      if (notify & kWMNotifyEnter) {
        record->kind = WMI_WINDOW;
        record->systemFlag = true;
        record->character = -1;
        record->key = WMK_ENTERWINDOW;
        return 1;
      }
      return 0;
  }
}

int WMReadTerminalKey(WMInputRecord *record) {
  const TerminalOps &t = WMScreenTerminal();
  int key = t.readKey ? t.readKey() : kNoTerminalKey;
  // Tested after the read, so a break raised while the terminal waited replaces the key that came
  // back.
  if (RTBreakFlag()) key = WMK_BREAK;
  record->key = key;
  record->character = key;
  record->kind = isMouseKey(key) ? WMI_MOUSE : WMI_KEY;
  if (record->kind == WMI_MOUSE) {
    int x = 0, y = 0;
    GetMousePosition(&x, &y);
    record->mouseRow = y + 1;
    record->mouseColumn = x + 1;
  }
  return key;
}

int WMscrmap(int mode, int window, WMInputRecord *record, int console) {
  WMManager &m = WMState();
  InputState &s = IS();
  // Cleared ahead of the early returns, so the flag speaks of this call alone.
  s.exhausted = false;
  if (window == -1) {
    if (m.current < 0) {
      ERRRaise(kWMErrNoCurrent);
      return WMK_PANIC;
    }
    window = m.current;
  }
  *record = WMInputRecord();
  if (RTBreakFlag()) {
    record->kind = WMI_KEY;
    record->key = WMK_BREAK;
    return WMK_BREAK;
  }
  s.active = true;
  // The destructor clears the flag on each way out from here, early returns included.
  struct Inactive {
    ~Inactive() { IS().active = false; }
  } inactive;
  if (console) {
    WMTakeBreak();
  } else if (s.switchState != 0 && WMFocusSwitch(window, record, 0)) {
    return record->key;
  }
  if (window != 0) {
    if (int rc = WMActivateWindow(window)) {
      ERRRaise(rc);
      return WMK_PANIC;
    }
  }
  // Only the agent's framed windows read platform messages; a console read uses the terminal even
  // on a framed window.
  const bool framed = WMIsFramed(window) && WMCurrentProgram() == WMProgram::Agent;
  const bool terminalRead = !framed || console;
  const bool cursor = terminalRead && (s.cursorOn || console);
  bool armed = false;
  if (terminalRead) {
    showCursor(cursor);
  } else if (s.keyTimeout >= 0) {
    SendMessage(WS().desktop, SR_TIMEOUTQUERY, s.keyTimeout, 0);
    if (WSTerm().setTimeout) WSTerm().setTimeout(s.keyTimeout);
    armed = true;
  }
  int key = 0;
  for (;;) {
    if (terminalRead) {
      WMReadTerminalKey(record);
      // In the agent this key means that no terminal can deliver input, so reading on would loop
      // for ever. A console read ends with 259, another with 267.
      if (WMCurrentProgram() == WMProgram::Agent && record->key == kNoTerminalKey) {
        s.exhausted = true;
        record->kind = WMI_KEY;
        record->key = console ? WMK_BREAK : WMK_PANIC;
        key = record->key;
        break;
      }
    } else {
      WMReadPlatformInput(record, mode, console);
      if (record->kind == WMI_KEY && record->key == WMK_TIMEOUT && record->message.message == WM_TIMEOUT && !armed) {
        s.exhausted = true;
        record->key = console ? WMK_BREAK : WMK_PANIC;
        key = record->key;
        break;
      }
    }
    if (RTBreakFlag()) {
      record->kind = WMI_KEY;
      record->key = key = WMK_BREAK;
      break;
    }
    if (record->kind == WMI_KEY) {
      // A time-out this call did not arm belongs to something else and is read past.
      if (framed && record->key == WMK_TIMEOUT && !(armed && record->message.message == WM_TIMEOUT)) continue;
      key = record->key;
      break;
    }
    if (record->kind == WMI_WINDOW) {
      const int k = record->key;
      if (k == WMK_MENUCOMMAND || k == WMK_WINDOWEVENT || k == WMK_ACTIVATED || k == WMK_SYSTEMCLOSE) {
        key = k;
        break;
      }
      // A console read stays on its window, so the request falls through to the continue below.
      if (k == WMK_SWITCHWINDOW && !console && WMFocusSwitch(window, record, k)) {
        key = record->key;
        break;
      }
      // Handed out as a key, and only to a console read on window 0.
      if (k == WMK_CONSOLEEND && console && window == 0) {
        record->kind = WMI_KEY;
        key = k;
        break;
      }
      continue;
    }
    if (record->kind == WMI_MOUSE) {
      if (console) continue;
      if (!framed && MousePresent()) doubleClick(record);
      key = record->key;
      break;
    }
  }
  // Undoes only what this call switched on.
  if (terminalRead && cursor) showCursor(false);
  return key;
}
