// FMFieldInputLoop: the start, the passes and the end of field input.
#include <cstring>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/capture/capture_file.h"
#include "forms/display/field_checks.h"
#include "forms/display/field_display.h"
#include "forms/display/field_search.h"
#include "forms/editing/edit_fields.h"
#include "forms/editing/field_editing.h"
#include "forms/fields/field_table.h"
#include "forms/validation/field_validation.h"
#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_table.h"
#include "runtime/io/null_terminal.h"
#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "vakrun/console_pause.h"
#include "vakrun/forms/field_input.h"
#include "vakrun/windows/window_variants.h"

namespace {

// Runs keyboard input on the open form. Each pass shows the current field, reads a key from the
// capture file or the terminal, and gives it to takeKey, which sorts it by class; what is left
// goes through toField to the editing engine and through moveOn to another field. These helpers
// return true when input ends, with the exit type and the required field left in Loop for the
// final report. The current field is an index in the live form state, so it is looked up again on
// each pass, while lastVisited and screenHeld outlive a run.
enum : int { kKeyMode = 1, kRawMode = 2 };
enum : int { kReadRaw = 1, kReadKeys = 2 };
enum : int { kLineMode = 1, kScreenMode = 2 };
constexpr int kCursorVisible = 1;
constexpr int kFunctionKeysProperty = 2;

int lastVisited = 0;  // instance index of the field last visited (0 none)

// The display text decides when there is one, else the value. A length of 0, blanks alone or no
// buffer at all count as empty.
bool emptyField(const FieldInstance &f) {
  const uint8_t *text = f.displayText ? f.displayText : f.value;
  int length = f.displayText ? f.displayLength : f.valueLength;
  if (!text) return true;
  for (int i = 0; i < length; ++i)
    if (text[i] != ' ') return false;
  return true;
}

bool requiredEmpty(const FieldInstance &f) {
  return (f.attributes.input & FM_INPUT_REQUIRED) && FMIsEditable(&f) && emptyField(f);
}

bool transmitField(const FieldInstance &f) { return (f.attributes.input & FM_INPUT_TRANSMIT) != 0; }

bool functionKeysOn() {
  long on = 0;
  WMGetWindowProperty(FMOutputWindow(), kFunctionKeysProperty, &on);
  return on != 0;
}

// A range test: it relies on the codes of function keys 1 to 10 being consecutive.
bool isFunctionKey(int key) { return key >= KCFunctionKey(1) && key <= KCFunctionKey(10); }

bool isMovementKey(int key) {
  return key == KC_TABFORWARD || key == KC_TABBACK || key == FM_KEY_BACK_TO_END || key == KC_HOME || key == KC_END;
}

// The index may stand outside the table, as moveOn sets it to -1 or nextInstance; the result is
// then null, which the callers must expect.
FieldInstance *currentField() {
  FormRuntimeState *s = FMLive();
  return s->current >= 0 && s->current < s->nextInstance ? s->table[size_t(s->current)] : nullptr;
}

// The field FMFindNextField left current, entered as the editing engine
// expects (fresh entry, cursor offset, event numbers).
FieldInstance *enterFound(FieldInstance *found) {
  if (!found) return nullptr;
  return FMSetCurrentField(FMLive()->current);
}

// Makes the field current with the cursor on its first cell.
FieldInstance *enterField(FieldInstance *f) {
  // FMSetCurrentField takes a table index, so the pointer is searched for first. A field that is
  // not in the table changes nothing and gives null.
  FormRuntimeState *s = FMLive();
  for (int i = 0; i < s->nextInstance; ++i) {
    if (s->table[size_t(i)] != f) continue;
    s->edit.cursorRow = f->row;
    s->edit.cursorColumn = f->column;
    return FMSetCurrentField(i);
  }
  return nullptr;
}

FieldInstance *firstField(const FMInputRequest &r) {
  FormRuntimeState *s = FMLive();
  // When roaming, the requested position is tried first, then the next field after the current
  // one, then the field under the cursor, and last a search with key 0.
  if (s->positioning == FM_POSITION_ROAM) {
    if (r.row > 0 && r.column > 0 && FMFindFieldAt(r.row, r.column) == FM_FOUND) {
      s->edit.cursorRow = int16_t(r.row);
      s->edit.cursorColumn = int16_t(r.column);
      return FMSetCurrentField(s->display.hit);
    }
    if (s->current >= 0) return enterFound(FMFindNextField(KC_TABFORWARD));
    if (FMFindFieldAt(s->edit.cursorRow, s->edit.cursorColumn) == FM_FOUND) return FMSetCurrentField(s->display.hit);
    return enterFound(FMFindNextField(0));
  }
  // Field numbers count from 1, table indexes from 0: number 3 is table[2]. The default of -1
  // fails the test and falls through to the current field.
  if (r.fieldNumber >= 1 && r.fieldNumber <= s->nextInstance) {
    FieldInstance *f = s->table[size_t(r.fieldNumber - 1)];
    if (FMFieldEnterable(*f)) return enterField(f);
  }
  // Input goes on in the field it ended in (an entry-check field that
  // ended it included), else in the first.
  if (FieldInstance *f = currentField(); f && FMFieldEnterable(*f)) return f;
  return enterFound(FMFindNextField(0));
}

int readKey(int inputMode) {
  int key = 0;
  const FMCaptureState &c = FMCapture();
  const bool replayed = c.playback && FMReplayKey(&key);
  // Playback is looked up again after FMReplayKey, which closes the file at its end. The pager
  // then learns at once that keys come from the terminal, and this same call reads one there.
  RUNSetKeysReplayed(FMCapture().playback);
  if (!replayed) key = WMReadKeyInWindow(inputMode == kKeyMode ? kReadKeys : kReadRaw, -1);
  if (FMCapture().capture) FMCaptureKey(key);
  // The break flag replaces the key only after the capture, so the capture file holds the key that
  // was read and not KC_BREAK.
  if (RTBreakFlag()) key = KC_BREAK;
  return key;
}

void placeCursor(FieldInstance *f) {
  if (f) FMPlaceEditCursor(*f);
  int row = 0, column = 0;
  WMPendingCursor(&row, &column);
  const TerminalOps &t = WMScreenTerminal();
  if (t.setCursorPos && row > 0 && column > 0) t.setCursorPos(row, column);
}

void blankMessageLine() {
  FMDisplayState &d = FMShown();
  // The flag limits the blanking to passes where a message is up; without it each key would wipe
  // the window's last row.
  if (!d.messageLine) return;
  int rows = 0, columns = 0;
  const int window = FMOutputWindow();
  WMWindowExtent(window, &rows, &columns);
  const std::string blanks(size_t(columns > 0 ? columns : 0), ' ');
  WMWriteText(0, rows, 1, blanks.c_str(), 0, 0, window);
  d.messageLine = false;
}

void showEveryField() {
  FormRuntimeState *s = FMLive();
  for (int i = 0; i < s->nextInstance; ++i) FMRedisplayField(s->table[size_t(i)]);
}

// The fields a load left to be shown again.
void showFieldsAgain() {
  FormRuntimeState *s = FMLive();
  for (int i = 0; i < s->nextInstance; ++i)
    if (FieldInstance *f = s->table[size_t(i)]; f->screen == FM_SCREEN_AGAIN) FMShowFieldValue(f);
}

bool anyEnterable() {
  FormRuntimeState *s = FMLive();
  for (int i = 0; i < s->nextInstance; ++i)
    if (FMFieldEnterable(*s->table[size_t(i)])) return true;
  return false;
}

// The state of one run of the loop.
struct Loop {
  int inputMode = kKeyMode;
  // Set for a key that nothing used; the next pass rings the bell and clears it.
  bool notTaken = false;
  int exitType = -1;
  int key = 0;
  const FieldInstance *required = nullptr;
};

// A movement key leaves the field (step 8 of a pass); true when input ends.
bool moveOn(Loop &l, FieldInstance *f, int key, bool afterTransmit) {
  // The checks run from cheap to final: a required field must hold something, then its content is
  // normalised and validated, and only then may a transmit field end input or the search move on.
  // A failed check shows its message and keeps the field current.
  FormRuntimeState *s = FMLive();
  if (f && requiredEmpty(*f)) {
    FMValidationMessage(f, FM_MISSING_REQUIRED, 0);
    return false;
  }
  if (f) {
    FMNormaliseField(*f);
    if (const int16_t code = FMValidateField(f, FM_CHECK_SHOW)) {
      int rows = 0, columns = 0;
      FMEditWindowSize(&rows, &columns);
      FMValidationMessage(f, code, rows);
      return false;
    }
    if (transmitField(*f)) {
      // After a transmit key an empty required field takes the cursor and input goes on. After a
      // plain movement key input ends all the same, and the field is only reported.
      const FieldInstance *left = FMCheckRequiredFields(afterTransmit ? FM_CHECK_FIRST : FM_CHECK_LAST);
      if (afterTransmit && left) {
        enterField(const_cast<FieldInstance *>(left));
        return false;
      }
      l.required = left;
      l.exitType = FM_EXIT_TRANSMIT_FIELD;
      return true;
    }
  }
  // The index is put just outside the table before the search: -1 for Home, nextInstance for End.
  if (s->positioning == FM_POSITION_LEAVE_AT_ENDS && (key == KC_HOME || key == KC_END))
    s->current = key == KC_HOME ? -1 : s->nextInstance;
  s->display.direction = key == KC_TABFORWARD || key == KC_END ? 1 : -1;
  enterFound(FMFindNextField(key));
  return false;
}

// One key through the editing engine and the movement (steps 7 to 10);
// true when input ends.
bool toField(Loop &l, FieldInstance *f, int key, bool afterTransmit) {
  if (!f) {
    l.notTaken = true;
    return false;
  }
  int k = key;
  if (FMFieldInputKey(&k, f) == 0) {
    // The engine may rewrite the key through the pointer. If it used the key up but turned it into
    // a forward tab, the field is left as if Tab had been pressed.
    if (k == KC_TABFORWARD && key != KC_TABFORWARD) return moveOn(l, f, k, afterTransmit);
    return false;
  }
  if (FMIsEditKey(k)) {
    FMEditKey(&k, f);
    return false;
  }
  // Return arrives here only when it is not in the form's transmit, exit or ignored lists; it then
  // acts as Tab.
  if (k == KC_RETURN || k == KC_ENTER || k == KC_CONTROL_BASE + '\n') k = KC_TABFORWARD;
  if (FMIsCursorKey(k)) {
    // FMFieldKey works on a copy, so both the key pressed and the key it made of it can be tested
    // for movement; the pressed one wins.
    int searched = k;
    FieldInstance *stays = FMFieldKey(&searched, f);
    if (stays) {
      if (stays != f) enterField(stays);
      return false;
    }
    if (isMovementKey(searched) || isMovementKey(k)) return moveOn(l, f, isMovementKey(k) ? k : searched, afterTransmit);
    return false;
  }
  if (k == FM_KEY_SCROLL_BACK) {
    f->scroll = 0;
    FMRedisplayField(f);
    return false;
  }
  l.notTaken = true;
  return false;
}

// One pass after the key was read (steps 4 to 10); true when input ends.
bool takeKey(Loop &l, int key) {
  FormRuntimeState *s = FMLive();
  FieldInstance *f = currentField();
  blankMessageLine();
  // Tested before the key classes, so the form's key lists have no effect on the insert key.
  if (key == KC_INSERT_MODE) {
    s->insertMode = s->insertMode == FM_MODE_INSERT ? FM_MODE_OVERTYPE : FM_MODE_INSERT;
    return false;
  }
  const int keyClass = FMKeyClass(key);
  if (keyClass == FM_CLASS_IGNORED) {
    l.notTaken = true;
    return false;
  }
  if (keyClass == FM_CLASS_TRANSMIT) {
    if (f && requiredEmpty(*f)) {
      FMValidationMessage(f, FM_MISSING_REQUIRED, 0);
      return false;
    }
    // The transmit key is handed on as a forward tab, so the exit is reported as transmitfield and
    // not as transmitkey.
    if (f && transmitField(*f)) return moveOn(l, f, KC_TABFORWARD, true);
  }
  if (keyClass == FM_CLASS_TRANSMIT || keyClass == FM_CLASS_EXIT) {
    FieldInstance *back = f ? FMLeaveField(f, keyClass) : nullptr;
    // An exit key ends input even when FMLeaveField returns a field, which is then reported as
    // required. A transmit key ends it only when none comes back; otherwise the cursor goes to
    // that field.
    if (keyClass == FM_CLASS_EXIT || !back) {
      l.required = keyClass == FM_CLASS_TRANSMIT ? nullptr : back;
      l.exitType = keyClass == FM_CLASS_EXIT ? FM_EXIT_EXIT_KEY : FM_EXIT_TRANSMIT_KEY;
      return true;
    }
    enterField(back);
    return false;
  }
  // The window property matters only for function keys in none of the form's lists, since listed
  // ones were handled above.
  if (isFunctionKey(key) && !functionKeysOn()) {
    l.notTaken = true;
    return false;
  }
  if (key == KCFunctionKey(1) || key == FM_KEY_REDRAW) {
    WMRefreshCurrent();
    if (WMState().current < 0) showEveryField();
    return false;
  }
  if (s->positioning == FM_POSITION_LEAVE_AT_ENDS && !anyEnterable()) {
    l.notTaken = true;
    return false;
  }
  return toField(l, f, key, false);
}

}  // namespace

const char *const FormExitNames[FM_EXIT_NAMES] = {
    "enterfield          ", "exitkey             ", "panicexit           ", "transmitfield       ",
    "transmitkey         ", "timeout             ", "breakexit           ",
};

int FMKeyClass(int key) {
  const FormRuntimeState *s = FMLive();
  if (!s) return FM_CLASS_OTHER;
  if (FMKeyListed(s->ignoredKeys, int16_t(key))) return FM_CLASS_IGNORED;
  if (FMKeyListed(s->exitKeys, int16_t(key))) return FM_CLASS_EXIT;
  if (FMKeyListed(s->transmit, int16_t(key))) return FM_CLASS_TRANSMIT;
  return FM_CLASS_OTHER;
}

bool FMIsNewFieldVisit(const FieldInstance *f) {
  if (!f || !f->definition) return false;
  const int index = FMInstanceIndex(f);
  const bool fresh = (f->definition->record[CFR_FLAGS1] & FM_DEF_ENTRY_CHECK) && index != lastVisited;
  // Stored for fields without the flag too. If flagged field 3 ended input, the next run stays in
  // it without a second exit; after a visit to field 4, entering 3 ends input again.
  lastVisited = index;
  return fresh;
}

void FMForgetFieldVisit() { lastVisited = 0; }

FMInputRequest FMReadInputRequest(TreePoolHandle statement, int code) {
  FMInputRequest r;
  TreePoolHandle in = statement;
  if (code == XS_FORM_DISPLAY) {
    const uint8_t *p = NDFetch(statement, FormDisplayNode::kSize);
    in = p ? BYTGetU16LE(p + FormDisplayNode::kInput) : TreePoolHandle(TR_NULL_HANDLE);
  }
  const uint8_t *p = in != TR_NULL_HANDLE ? NDFetch(in, FormInNode::kSize) : nullptr;
  // Without an input node the defaults stand: no position, field number -1 and no flush.
  if (!p) return r;
  r.row = int16_t(BYTGet16LE(p + FormInNode::kZero));
  r.column = int16_t(BYTGet16LE(p + FormInNode::kZero2));
  r.fieldNumber = int16_t(BYTGet16LE(p + FormInNode::kMinusOne));
  r.flush = BYTGet16LE(p + FormInNode::kBit5) != 0;
  return r;
}

namespace {
bool screenHeld = false;
}  // namespace

void FMHoldScreen(bool held) { screenHeld = held; }
bool FMScreenHeld() { return screenHeld; }

void FMEnterScreen() {
  const TerminalOps &t = WMScreenTerminal();
  // A terminal already in screen mode is left alone, so forms shown while the screen is held are
  // not cleared and painted anew.
  if (!t.getTermMode || t.getTermMode() == kScreenMode) return;
  if (t.setTermMode) t.setTermMode(kScreenMode);
  const WMWindow *background = WMWindowAt(0);
  if (t.clearScreen && background)
    t.clearScreen(0, background->fillCharacter, background->backgroundSlot, background->borderColour);
  WMRepaintTerminal();
}

void FMLeaveScreen() {
  const TerminalOps &t = WMScreenTerminal();
  if (t.setTermMode) t.setTermMode(kLineMode);
  if (t.setCursorMode) t.setCursorMode(kCursorVisible);
}

int16_t FMFieldInputHook(TreePoolHandle statement, int code) {
  // Coming from the line mode of the prompt the terminal shows the virtual
  // screen; input leaves it in line mode with a visible cursor for the
  // prompt, unless a caller holds the screen (the painter between its
  // keys).
  FMEnterScreen();
  // A FORM DISPLAY without input only shows the form.
  bool input = code != XS_FORM_DISPLAY;
  if (!input)
    if (const uint8_t *p = NDFetch(statement, FormDisplayNode::kSize))
      input = BYTGetU16LE(p + FormDisplayNode::kInput) != TR_NULL_HANDLE;
  const int16_t rc = input ? FMFieldInputLoop(FMReadInputRequest(statement, code), nullptr) : int16_t(0);
  if (!screenHeld) FMLeaveScreen();
  return rc;
}

int16_t FMFieldInputLoop(const FMInputRequest &request, int *exitType) {
  FormBuffer *b = FMTables().live;
  if (!b || !b->open) return FM_ERR_NO_FORM;
  FormRuntimeState *s = FMLive();
  if (s->nextInstance != b->fieldCount) return FM_ERR_FIELD_COUNT;
  if (!b->valuesLoaded)
    if (const int16_t rc = FMLoadFieldValue(FMLoadRequest{})) return rc;
  showFieldsAgain();
  const TerminalOps &t = WMScreenTerminal();
  Loop l;
  s->display.direction = 0;
  s->display.messageLine = false;
  FieldInstance *f = firstField(request);
  // Typed-ahead input is kept during a replay, where the keys come from the file.
  if (request.flush && !FMCapture().playback && t.requestInputFlush) t.requestInputFlush();
  for (;;) {
    if (t.setTermMode) t.setTermMode(kScreenMode);
    if (l.notTaken && t.bell) t.bell();
    l.notTaken = false;
    f = currentField();
    if (f) {
      FMShowCurrentField(f);
      FMShowFieldMessage(f);
    }
    placeCursor(f);
    // Checked before a key is read, so entering such a field ends input without waiting for the
    // user.
    if (f && FMIsNewFieldVisit(f)) {
      l.required = FMCheckRequiredFields(FM_CHECK_LAST);
      l.exitType = FM_EXIT_ENTER_FIELD;
      break;
    }
    int key = readKey(l.inputMode);
    // The switch key is used up here and never reaches takeKey; pressed twice, it restores the
    // former mode.
    while (key == FM_KEY_RAW_SWITCH) {
      l.inputMode = l.inputMode == kKeyMode ? kRawMode : kKeyMode;
      key = readKey(l.inputMode);
    }
    l.key = key;
    // In key mode these three keys end input past the class lists, after FMLeaveField has dealt
    // with the field. In raw mode only the timeout ends it here.
    if (l.inputMode == kKeyMode && (key == KC_PANIC || key == KC_BREAK || key == KC_TIMEOUT)) {
      if (f) FMLeaveField(f, FM_CHECK_LAST);
      l.exitType = key == KC_PANIC ? FM_EXIT_PANIC : key == KC_BREAK ? FM_EXIT_BREAK : FM_EXIT_TIMEOUT;
      break;
    }
    if (l.inputMode == kRawMode && key == KC_TIMEOUT) {
      l.exitType = FM_EXIT_TIMEOUT;
      break;
    }
    if (takeKey(l, key)) break;
  }
  if (l.exitType == FM_EXIT_TRANSMIT_FIELD && !currentField()) l.exitType = FM_EXIT_TRANSMIT_KEY;
  // These exits report -1 as the key. An enterfield exit reports the last key read, or 0 when
  // input ended before the first read.
  const bool noKey = l.exitType == FM_EXIT_PANIC || l.exitType == FM_EXIT_BREAK || l.exitType == FM_EXIT_TIMEOUT;
  s->lastKey = int16_t(noKey ? -1 : l.key);
  FMReportFormExit(l.exitType, noKey ? -1 : l.key, l.required);
  if (exitType) *exitType = l.exitType;
  return 0;
}
