// The execution of a window statement over the window operations, the
// statement options and the window attribute statement.
#include <strings.h>

#include <cstring>

#include "forms/windows/window_statements.h"
#include "forms/windows/window_table.h"
#include "runtime/errors/errors.h"

namespace {

constexpr int kArgCode = 11;
constexpr int kWhichBackground = 12, kWhichBorder = 13, kWhichForeground = 29;
constexpr int kSizeBoth = 10000, kSizeRows = 1000, kSizeColumns = 100;
constexpr uint8_t kActivationKindUsual = 2;

bool interactive() { return WMCurrentProgram() == WMProgram::Interactive; }

// Serves both statement codes and option numbers: the rejected number becomes message argument 11,
// and the caller gets 3805 to return.
int unknownCode(int code) {
  ERRPushInt16(kArgCode, int16_t(code));
  return kWMErrStatement;
}

int windowNamed(const std::string &name);

// The statement's target: the open window of the definition id, the open
// window the name operand gives, or the output window.
int target(const WindowRequest &r, int *n) {
  const WMManager &m = WMState();
  int found = m.output;
  // A definition id takes precedence, and when no open window has it the name is not tried.
  // Without an id or a name, the output window stays the target.
  if (r.definitionId != 0) {
    found = WMFindWindowById(r.definitionId);
  } else if (r.name != kNoOperand && r.name != TR_NULL_HANDLE) {
    const std::string name = WMEvalText(r.name);
    found = windowNamed(name);
    if (found < 0) ERRPushText(2, name.c_str());
  }
  // This also catches the case of no output window, where found is still -1. On failure *n is left
  // untouched.
  if (found < 0 || !WMWindowAt(found)) return kWMErrNotOpen;
  *n = found;
  return 0;
}

// The open window of a name (case-insensitive), -1 none.
int windowNamed(const std::string &name) {
  const WMManager &m = WMState();
  for (int n = 0; n < m.size; ++n) {
    const WMWindow *w = WMWindowAt(n);
    // Comparing the lengths first prevents a prefix match, so MAIN does not find MAINT. The search
    // goes by slot number, so of several windows with the same name the lowest slot wins.
    if (w && size_t(w->nameLength) == name.size() && strncasecmp(w->name, name.c_str(), name.size()) == 0) return n;
  }
  return -1;
}

// The parent an open names: its number, or 3816 when it is not open.
int parentOf(const WindowRequest &r, int *parent) {
  *parent = 0;
  if (!r.namesParent) return 0;
  // Unlike target, an id that is not found falls back to the name. An open that names no parent
  // has already returned with parent 0, the background window.
  int found = r.parentId ? WMFindWindowById(r.parentId) : -1;
  if (found < 0 && !r.parentName.empty()) found = windowNamed(r.parentName);
  if (found < 0) {
    ERRPushText(2, r.parentName.c_str());
    return kWMErrParentNotOpen;
  }
  *parent = found;
  return 0;
}

int open(WindowRequest &r, int *window) {
  // The operands override a copy, so r.record keeps the definition's own geometry.
  WindowRecord record = r.record;
  int parent = 0;
  if (int rc = parentOf(r, &parent)) return rc;
  bool rowGiven = false, columnGiven = false, heightGiven = false, widthGiven = false;
  const int16_t row = WMEvalShort(r.row, &rowGiven);
  const int16_t column = WMEvalShort(r.column, &columnGiven);
  const int16_t height = WMEvalShort(r.height, &heightGiven);
  const int16_t width = WMEvalShort(r.width, &widthGiven);
  // A position code in the statement's values wins over the row and column operands, although
  // those have been evaluated. A column operand without a row matches no branch, and the record
  // keeps its position.
  if (r.columnValue == kPositionCodeColumn) {
    record.row = r.rowValue;
    record.column = kPositionCodeColumn;
  } else if (rowGiven && !columnGiven) {
    // Only a row operand: it holds a position code.
    record.row = row;
    record.column = kPositionCodeColumn;
  } else if (rowGiven) {
    record.row = row;
    record.column = column;
  }
  if (heightGiven) record.height = height;
  if (widthGiven) record.width = width;
  // One size without the other is passed on as a requested state: 1 for height alone, -1 for width
  // alone. With both or neither, the record's own state stands.
  if (heightGiven && !widthGiven) record.requestedState = 1;
  if (widthGiven && !heightGiven) record.requestedState = -1;
  // The form's size replaces height and width operands too. A border adds a cell on each side, so
  // a 10 by 40 form gets a 12 by 42 window.
  if (r.showsForm) {
    const int frame = record.border ? 2 : 0;
    record.height = r.formHeight + frame;
    record.width = r.formWidth + frame;
  }
  int n = -1, rc = 0;
  // The parent number is used only in the other branch; here it has merely been checked to be
  // open.
  if (interactive() || r.characterKind) {
    rc = WMOpenWindow(record, &n);
    // With just one size given, the state is changed after the open, so WMPrepareWindow runs once
    // it is set. If the window is current, live has to be copied again, since it is separate from
    // the window's own variables.
    if (n >= 0 && (heightGiven != widthGiven)) {
      WMWindow *w = WMWindowAt(n);
      w->windowState = int16_t(heightGiven ? 2 : 3);
      WMPrepareWindow(n);
      if (WMState().current == n) WMState().live = w->variables;
      WMSetOutputWindow(WMState().current);
    }
  } else {
    rc = WSNewWindow(record, &n, parent);
    // The number decides, not rc: a window that was created along with an error is still shown,
    // and the first error is the one returned.
    if (n >= 0) {
      const int shown = WMShowWindow(n, kPlaceTop);
      if (rc == 0) rc = shown;
    }
  }
  *window = n;
  return rc;
}

int move(const WindowRequest &r, int n) {
  const WMWindow *w = WMWindowAt(n);
  int row = r.row != kNoOperand ? WMEvalShort(r.row) : r.rowValue;
  int column = r.column != kNoOperand ? WMEvalShort(r.column) : r.columnValue;
  // The position code is kept only when no column operand replaces it and the program is not
  // interactive.
  if (r.columnValue == kPositionCodeColumn && r.column == kNoOperand && !interactive()) {
    column = kPositionCodeColumn;
  } else if (!r.rowGiven) {
    row = w->row;
    column = w->column;
  } else if (!r.columnGiven) {
    // Only a row operand: a position code (the interactive program takes
    // a row and keeps the column).
    column = interactive() ? w->column : kPositionCodeColumn;
  }
  // The last two digits of the sub-code hold the placement: 110 gives 10, the back, while 111 or 0
  // gives the top.
  return WMMoveWindow(n, row, column, r.subCode % 100 == kPlaceBack ? kPlaceBack : kPlaceTop);
}

// Statements 245 and 246: the window, row and column for the caller.
int resolve(const WindowRequest &r, int n, WindowResolved *out) {
  WindowResolved local;
  // A caller that passes no result structure still has its operands evaluated, into a local one.
  WindowResolved &res = out ? *out : local;
  res.window = n;
  res.row = r.row != kNoOperand ? WMEvalShort(r.row) : r.rowValue;
  res.column = r.column != kNoOperand ? WMEvalShort(r.column) : r.columnValue;
  if (r.code == WM_STMT_SCROLL) return 0;
  // The largest limit is tested first, since 10000 would pass the smaller tests too. So 12000
  // gives row and column -1, 1500 gives row 0 and column -1, 250 gives row -1 and column 0, and
  // below 100 the evaluated values stand.
  if (r.subCode >= kSizeBoth) {
    res.row = res.column = -1;
  } else if (r.subCode >= kSizeRows) {
    res.row = 0;
    res.column = -1;
  } else if (r.subCode >= kSizeColumns) {
    res.row = -1;
    res.column = 0;
  }
  return 0;
}

}  // namespace

int WMSetOption(int option, const char *value) {
  // Only the first character counts: "1" and "10" switch the option on, while null, an empty text
  // or "yes" switches it off.
  const bool on = value && value[0] == '1';
  WMManager &m = WMState();
  switch (option) {
    case WM_OPTION_CONSOLE_INPUT: m.consoleInput = on; return 0;
    case WM_OPTION_CONSOLE_OUTPUT: m.consoleOutput = on; return 0;
    case WM_OPTION_RAISE: m.raiseOnActivation = on; return 0;
    case WM_OPTION_NO_EFFECT: return 0;
    default: return unknownCode(option);
  }
}

int WMSetAttributes(int n, const WindowRequest &r) {
  WMWindow *w = WMWindowAt(n);
  if (!w) return kWMErrNotOpen;
  const std::string title = WMEvalText(r.title);
  const std::string status = WMEvalText(r.status);
  if (r.number != kNoOperand) WMEvalShort(r.number);
  if (r.text != kNoOperand) WMEvalText(r.text);
  if (r.file != kNoOperand) WMEvalPath(r.file);
  // Clearing comes last, so a bit in both masks ends up off: 0x5 with set 0x2 and clear 0x1 gives
  // 0x6.
  w->notificationBits = int16_t((w->notificationBits | r.notifySet) & ~r.notifyClear);
  const uint32_t set = r.setMask, clear = r.clearMask;
  if (set & kWMSetNavigation) w->navigationMode = r.navigation;
  if (set & kWMSetOption1) w->optionBits |= kWMOptionProperty1;
  if (set & kWMSetOption2) w->optionBits |= kWMOptionProperty2;
  if (set & kWMSetTitle) {
    // An error here or in the steps below returns at once, and the changes already made stay in
    // the window.
    if (int rc = WSSetWindowTitle(n, title.c_str())) return rc;
  }
  if (set & kWMSetStatus) {
    if (int rc = WSSetWindowStatus(n, status.c_str())) return rc;
  }
  if (set & kWMSetBackground) {
    if (int rc = WMSetWindowColour(n, kWhichBackground, r.background)) return rc;
  }
  if (set & kWMSetForeground) {
    if (int rc = WMSetWindowColour(n, kWhichForeground, r.foreground)) return rc;
  }
  if (set & kWMSetBorder) {
    if (int rc = WMSetWindowColour(n, kWhichBorder, r.border)) return rc;
  }
  w = WMWindowAt(n);
  // A low nibble of 1 is left alone. Otherwise the output window keeps its high nibble, so 0x22
  // becomes 0x21, while any other window gets 0x11.
  if ((set & kWMSetActivation) && (w->stateNibbles & 0xf) != 1) {
    w->stateNibbles = uint8_t((w->stateNibbles & 0xf0) | 1);
    if (n != WMState().output) w->stateNibbles = uint8_t(1 << 4 | 1);
  }
  if (set & kWMSetKeepsFocus) w->styleBits |= kWMStyleKeepsFocus;
  // The clear mask is applied after the set mask, so an attribute named in both ends up cleared;
  // for the activation that means 0x22.
  if (clear & kWMSetOption1) w->optionBits &= ~kWMOptionProperty1;
  if (clear & kWMSetOption2) w->optionBits &= ~kWMOptionProperty2;
  if (clear & kWMSetActivation) w->stateNibbles = uint8_t(2 << 4 | kActivationKindUsual);
  if (clear & kWMSetKeepsFocus) w->styleBits &= ~kWMStyleKeepsFocus;
  return 0;
}

int WMExecSetAttributes(WindowRequest &r, int *window) {
  int n = -1;
  if (int rc = target(r, &n)) return rc;
  *window = n;
  return WMSetAttributes(n, r);
}

int WMExecRequest(WindowRequest &r, int *window, WindowResolved *resolved) {
  *window = -1;
  // These statements either need no target window or find their own; the rest go on to the shared
  // target lookup below.
  switch (r.code) {
    case WM_STMT_OPEN:
      return open(r, window);
    case WM_STMT_OPEN_BY_ID:
      if (interactive()) return unknownCode(r.code);
      return open(r, window);
    case WM_STMT_OPTION: {
      const std::string text = WMEvalText(r.optionText);
      return WMSetOption(r.option, text.c_str());
    }
    case WM_STMT_REDRAW:
      WMRedrawWindows();
      return 0;
    case WM_STMT_RESET:
      WMResetDisplay();
      return 0;
    case WM_STMT_SET_SHORT:
    case WM_STMT_SET:
      if (interactive()) return unknownCode(r.code);
      return WMExecSetAttributes(r, window);
    default:
      break;
  }
  // An unknown code is rejected before the target is looked up, so it is reported even when no
  // window is open. The range test relies on the codes from close to select being consecutive.
  const bool known = (r.code >= WM_STMT_CLOSE && r.code <= WM_STMT_SELECT) || r.code == WM_STMT_SIZE ||
                     r.code == WM_STMT_SCROLL || (interactive() && r.code == WM_STMT_INTERACTIVE_SIZE);
  if (!known) return unknownCode(r.code);
  int n = -1;
  if (int rc = target(r, &n)) return rc;
  *window = n;
  switch (r.code) {
    case WM_STMT_CLOSE: return WMCloseWindow(n);
    case WM_STMT_SHOW: return WMShowWindow(n, r.subCode % 100 == kPlaceBack ? kPlaceBack : kPlaceTop);
    case WM_STMT_HIDE: return WMHideWindow(n);
    case WM_STMT_ORDER: return r.subCode % 100 == kPlaceBack ? WMSendToBack(n) : WMBringToFront(n);
    case WM_STMT_MOVE: return move(r, n);
    case WM_STMT_CLEAR: return WMClearWindow(n, 1, 1);
    case WM_STMT_SELECT: return WMSelectWindow(n, r.subCode != 0 ? 2 : 1, 2);
    // Given the check above, only the two size statements and scroll arrive here.
    default: return resolve(r, n, resolved);
  }
}
