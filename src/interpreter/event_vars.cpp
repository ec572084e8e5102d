// The event variables and the variable-text moves of the form run time
// (see event_vars.h).
#include "interpreter/event_vars.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "runtime/values/bytes.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/eval_internal.h"
#include "interpreter/interpreter_hooks.h"
#include "runtime/terminal/key_names.h"
#include "interpreter/sys_vars.h"
#include "runtime/terminal/key_names.h"
#include "runtime/values/values.h"

namespace {

// Publishes one gathered event in two places, the system-variable cells and the event record
// fields, and moves values between variables and plain text. XSSetEventVariables turns the event
// into names and numbers and passes them to text, flag and number, which write a cell and its
// matching fields together. The order counts: the accelerator case at the end overwrites fields
// filled earlier in the same call. XSVariableToText and XSSetVariableFromText both bind and
// evaluate the variable node first, then read or store through the descriptor this gives.
constexpr const char *kEventTypeNames[XS_EVENT_TYPES] = {"Window",    "Menu",        "MenuItem", "Form",
                                                         "FormField", "Accelerator", "System",   ""};
// The empty last entry is what a default EventInformation selects, so an event without a name is
// stored as blanks.
constexpr const char *kEventNames[XS_EVENT_NAMES] = {
    "GotFocus", "LostFocus", "LostFocusModified", "Modified", "Click",    "DoubleClick",
    "Closed",   "Break",     "Hangup",            "Timeout",  "PanicExit", "ExitKey",
    "TransmitKey", "Canceled", "WindowFocusSwitch", "RightClick", "ObjectEvent", ""};

constexpr int kTagBound = 18, kNameBound = 20, kKeyNameBound = 10;

// The system-variable ids of the event cells.
enum : int {
  kTransmitKey = 106, kFieldNum = 107, kCursorRow = 108, kCursorCol = 109, kFormModified = 110,
  kFormChanged = 116, kFormNum = 117, kSubscript = 118, kDirection = 119, kScrollingKey = 124,
  kCursorScreenRow = 136, kCursorScreenCol = 137, kFormExit = 145, kReqError = 146, kReqFormNum = 147,
  kReqFieldNum = 148, kReqSubscript = 149, kMouseClick = 152, kMouseWindow = 153, kMouseWindowNum = 154,
  kMouseScreenRow = 155, kMouseScreenCol = 156, kMouseRow = 157, kMouseCol = 158, kMouseFormNum = 159,
  kMouseFieldNum = 160, kMouseSubScript = 161, kMenuNum = 177, kMenuItemNum = 178, kEvent = 180,
  kEventType = 181, kMenuChanged = 182, kKeyPressed = 183, kCtrlKey = 184, kAltKey = 185, kShiftKey = 186,
  kValError = 187, kValFormNum = 188, kValFieldNum = 189, kValSubscript = 190, kEventTag = 191,
  kFieldTag = 192, kMenuItemTag = 193, kReqTag = 195, kValTag = 196, kFormTag = 197, kMenuTag = 199,
  kFieldChanged = 201, kMenuItemChanged = 202,
};

// Cutting comes first so that the padding count cannot wrap below zero. With a bound of 18, a tag
// of 5 characters gains 13 blanks and one of 25 loses its last 7.
std::string bounded(const std::string &text, int bound) {
  std::string s = text.substr(0, size_t(bound));
  s.append(size_t(bound) - s.size(), ' ');
  return s;
}

void cellText(int id, const std::string &text, int bound) {
  std::string s = bounded(text, bound);
  EVSetCellText(id, s.data(), bound);
}
void cellFlag(int id, bool on) { EVSetCellText(id, on ? "1" : "0", 1); }

// An event record field: a text of its bound, a number, or null.
void fieldText(int number, const std::string &text, int bound) {
  // A number without a record field gives null here, and the write is skipped silently.
  uint8_t *f = EVEventField(number);
  if (!f) return;
  std::string s = bounded(text, bound);
  f[0] = VAL_STATE_VALUE;
  std::memcpy(f + SV_EVENT_FIELD_DATA, s.data(), size_t(bound));
}
void fieldNumber(int number, int16_t value) {
  uint8_t *f = EVEventField(number);
  if (!f) return;
  f[0] = VAL_STATE_VALUE;
  BYTPut16LE(f + SV_EVENT_FIELD_DATA, uint16_t(value));
}
void fieldFlag(int number, bool on) { fieldText(number, on ? "1" : "0", 1); }
// A null or absent field reads as 0, so callers can calculate with the result without testing it.
int16_t fieldValue(int number) {
  const uint8_t *f = EVEventField(number);
  return f && f[0] == VAL_STATE_VALUE ? BYTGet16LE(f + SV_EVENT_FIELD_DATA) : int16_t(0);
}

// Both a cell and its fields, as text.
void text(int id, std::initializer_list<int> fields, const std::string &value, int bound) {
  // An id of 0 means the value has record fields but no cell, as the window tag has in field 904.
  if (id) cellText(id, value, bound);
  for (int f : fields) fieldText(f, value, bound);
}
void flag(int id, std::initializer_list<int> fields, bool on) {
  if (id) cellFlag(id, on);
  for (int f : fields) fieldFlag(f, on);
}
void number(int id, std::initializer_list<int> fields, int16_t value) {
  if (id) EVSetCellInt16(id, value);
  for (int f : fields) fieldNumber(f, value);
}

// The transmit key as its text: a byte is the character itself, -1 an
// empty text, any other code the key's name.
std::string transmitText(int code) {
  // The explicit count of 1 matters for code 0, which gives a text of one zero byte and not an
  // empty text.
  if (code >= 0 && code <= 255) return std::string(1, char(code));
  if (code == -1) return "";
  const char *name = XSTransmitKeyName(code);
  return name ? std::string(name).substr(0, kKeyNameBound) : "";
}

// Fills five consecutive fields from firstField: flag, tag, form, field and subscript. The
// occurrence counts from 0 and the subscript from 1, so occurrence 2 is stored as 3. Without a
// failure the tag is blank, form and field are -1 and the subscript is 0, which clears what an
// earlier event left.
void failed(const FailedField &f, int errorId, int tagId, int formId, int fieldId, int subId, int firstField) {
  flag(errorId, {firstField}, f.failed);
  text(tagId, {firstField + 1}, f.failed ? f.tag : "", kTagBound);
  number(formId, {firstField + 2}, f.failed ? f.formNumber : int16_t(-1));
  number(fieldId, {firstField + 3}, f.failed ? f.fieldNumber : int16_t(-1));
  number(subId, {firstField + 4}, f.failed ? int16_t(f.occurrence + 1) : int16_t(0));
}

}  // namespace

const char *XSEventTypeName(int index) { return index >= 0 && index < XS_EVENT_TYPES ? kEventTypeNames[index] : ""; }
const char *XSEventName(int index) { return index >= 0 && index < XS_EVENT_NAMES ? kEventNames[index] : ""; }

const char *XSTransmitKeyName(int code) { return KEYNameOfCode(KEYProgramView(), code); }

int XSSetEventVariables(const EventInformation &e) {
  std::string typeName = XSEventTypeName(e.eventType);
  std::string eventName = XSEventName(e.eventName);
  // Only a FormField event may replace the table's name with its own, and only when that name is
  // not empty.
  if (e.eventType == XS_EVENT_FORM_FIELD && !e.fieldEventName.empty()) eventName = e.fieldEventName;
  std::string key = transmitText(e.transmitKey);
  text(0, {904}, e.windowTag, kTagBound);
  text(kEventType, {902, 926}, typeName, kNameBound);
  text(kEvent, {901, 925}, eventName, kNameBound);
  text(kEventTag, {903, 927}, e.eventTag, kTagBound);
  text(kFieldTag, {906, 945}, e.fieldTag, kTagBound);
  text(kFormTag, {905, 942}, e.formTag, kTagBound);
  text(kMenuTag, {907, 971}, e.menuTag, kTagBound);
  text(kMenuItemTag, {908, 974}, e.menuItemTag, kTagBound);
  number(kFormNum, {943}, e.formNumber);
  number(kFieldNum, {946}, e.fieldNumber);
  number(kSubscript, {947}, e.occurrence);
  number(kMenuNum, {972}, e.menuNumber);
  number(kMenuItemNum, {975}, e.menuItemNumber);
  flag(kFormChanged, {944}, (e.state & 0x01) != 0);
  flag(kFieldChanged, {948}, (e.state & 0x04) != 0);
  flag(kMenuChanged, {973}, (e.state & 0x02) != 0);
  flag(kMenuItemChanged, {}, (e.state & 0x08) != 0);
  flag(kScrollingKey, {910, 929}, (e.state & 0x80) != 0);
  flag(kAltKey, {915, 934}, (e.state & 0x10) != 0);
  flag(kCtrlKey, {914, 933}, (e.state & 0x20) != 0);
  flag(kShiftKey, {913, 932}, (e.state & 0x40) != 0);
  flag(kMouseClick, {912, 931}, (e.state2 & 0x01) != 0);
  // Only printable ASCII is shown as a character: 65 gives "A", while 13 makes the cell and both
  // fields null.
  if (e.keyCharacter >= 32 && e.keyCharacter <= 126) {
    text(kKeyPressed, {911, 930}, std::string(1, char(e.keyCharacter)), 1);
  } else {
    EVSetCellNull(kKeyPressed);
    for (int f : {911, 930})
      if (uint8_t *p = EVEventField(f)) p[0] = VAL_STATE_NULL;
  }
  // The two calls cover fields 949 to 953 and 954 to 958, so the ranges meet without overlapping.
  failed(e.required, kReqError, kReqTag, kReqFormNum, kReqFieldNum, kReqSubscript, 949);
  failed(e.validation, kValError, kValTag, kValFormNum, kValFieldNum, kValSubscript, 954);
  number(kDirection, {}, e.direction);
  number(kCursorRow, {}, e.cursorRow);
  number(kCursorCol, {}, e.cursorColumn);
  text(kFormModified, {}, (e.state & 0x01) ? "YES" : "NO ", 3);
  text(kFormExit, {}, e.exitName, kNameBound);
  // Fields 936 and 935 are not written by this function, so they must hold their values before the
  // call. Both positions count from 1, hence the subtraction: cursor row 3 with 5 in field 936
  // gives screen row 7.
  number(kCursorScreenRow, {}, int16_t(e.cursorRow + fieldValue(936) - 1));
  number(kCursorScreenCol, {}, int16_t(e.cursorColumn + fieldValue(935) - 1));
  if (e.mouse) {
    text(kMouseWindow, {}, e.mouseWindow, kTagBound);
    number(kMouseWindowNum, {}, e.mouseWindowNumber);
    number(kMouseScreenRow, {}, e.mouseScreenRow);
    number(kMouseScreenCol, {}, e.mouseScreenColumn);
    number(kMouseRow, {}, e.mouseRow);
    number(kMouseCol, {}, e.mouseColumn);
    number(kMouseFormNum, {}, e.mouseFormNumber);
    number(kMouseFieldNum, {}, e.mouseFieldNumber);
    number(kMouseSubScript, {}, e.mouseOccurrence);
  } else {
    // Without mouse data the cells are made null, so that the values of an earlier mouse event do
    // not linger.
    for (int id : {kMouseWindow, kMouseWindowNum, kMouseScreenRow, kMouseScreenCol, kMouseRow, kMouseCol,
                   kMouseFormNum, kMouseFieldNum, kMouseSubScript})
      EVSetCellNull(id);
  }
  // This has to come before the accelerator case, which replaces fields 909 and 928; placed after
  // it, the key would overwrite the event name there.
  text(kTransmitKey, {909, 928}, key, kKeyNameBound);
  if (e.eventType == XS_EVENT_ACCELERATOR) {
    // The key's name stands for the event, the event's name for the key.
    fieldText(901, key, kNameBound);
    // The event name is cut to the key bound of 10, so "LostFocusModified" is stored as
    // "LostFocusM". Only record fields are exchanged; the cells kEvent and kTransmitKey keep their
    // usual meaning.
    fieldText(909, XSEventName(e.eventName), kKeyNameBound);
    fieldText(928, XSEventName(e.eventName), kKeyNameBound);
    fieldText(925, key, kNameBound);
  }
  return e.eventType;
}

void XSValueText(const ValueDescriptor *v, const uint8_t **text, int16_t *length, uint8_t *scratch) {
  // The flag bit is masked out so that a date is recognized with or without it.
  if ((v->type & ~VAL_NOCOLLATE_BIT) == VAL_DATE) {
    // yyyymmdd.
    ValueDescriptor t{VAL_NUMTEXT, VAL_STATE_VALUE, 0, XS_DATE_TEXT, scratch};
    VALConvert(v, &t);
    *text = scratch;
    *length = XS_DATE_TEXT;
    return;
  }
  // The text may lie inside the value itself, so trailing blanks are dropped by shortening the
  // length and no byte is changed. A text of blanks alone ends with length 0.
  EVTextOf(v, length, text, scratch);
  while (*length > 0 && (*text)[*length - 1] == ' ') --*length;
}

void XSVariableToText(TreePoolHandle variable, char *buffer, int room, int16_t *length) {
  *length = 0;
  // On this exit not even the state byte is written; the caller learns only that the length is 0.
  if (!buffer || room <= 0) return;
  alignas(8) uint8_t scratch[32];
  ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
  ValueDescriptor bound{};
  EVBindNode(variable, &bound, 0, nullptr, nullptr, 0);
  EVEvalNode(variable, &v);
  // Every state other than a plain value, VAL_STATE_SPECIAL included, is reported as null with an
  // empty text.
  if (v.state != VAL_STATE_VALUE) {
    buffer[-1] = char(VAL_STATE_NULL);
    buffer[0] = 0;
    return;
  }
  buffer[-1] = char(VAL_STATE_VALUE);
  int16_t n = 0;
  const uint8_t *text = nullptr;
  alignas(8) uint8_t textRoom[XS_VALUE_SCRATCH];
  XSValueText(&v, &text, &n, textRoom);
  // One byte is kept for the terminator, so a room of 10 takes at most 9 characters and longer
  // text is cut.
  if (n > room - 1) n = int16_t(room - 1);
  if (n < 0) n = 0;
  std::memcpy(buffer, text, size_t(n));
  buffer[n] = 0;
  *length = n;
}

void XSSetVariableFromText(TreePoolHandle variable, const char *text) {
  alignas(8) uint8_t scratch[32];
  ValueDescriptor target{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
  ValueDescriptor bound{};
  EVBindNode(variable, &bound, 0, nullptr, nullptr, 0);
  EVEvalNode(variable, &target);
  // Evaluating a stored variable points data at its storage. If data is null or still the local
  // scratch, there is nothing to store into, and the state byte at data[-1] would not belong to a
  // variable.
  if (!target.data || target.data == scratch) return;
  if ((target.type & ~VAL_NOCOLLATE_BIT) == VAL_OBJECT) {
    // An object variable holds a 32-bit number; no text leaves it null.
    if (!text) {
      target.data[-1] = VAL_STATE_NULL;
      return;
    }
    // The conversion runs with form input marked active, as the form run
    // time's own stores do.
    const InterpreterHooks &hooks = XSHooks();
    // The mark is set only if it was not already active, so that clearing it below cannot end a
    // form input begun by a caller.
    bool mark = hooks.formInputActive && hooks.setFormInput && !hooks.formInputActive();
    if (mark) hooks.setFormInput(true);
    // Reading stops at the first character that is no digit: "12ab" stores 12, and a text without
    // a leading number stores 0.
    BYTPut32LE(target.data, uint32_t(std::strtol(text, nullptr, 10)));
    target.data[-1] = VAL_STATE_VALUE;
    if (mark) hooks.setFormInput(false);
    return;
  }
  // This null value stays in force for a missing or empty text, and EVAssignField then writes only
  // the state.
  ValueDescriptor value{VAL_CHAR, VAL_STATE_NULL, 0, 0, nullptr};
  if (text && *text) {
    // The length is capped at EV_TEXT_MAX before it is narrowed to 16 bits. The descriptor points
    // at the caller's text, which is not copied here.
    int n = int(std::strlen(text));
    value = ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(std::min(n, int(EV_TEXT_MAX))),
                            reinterpret_cast<uint8_t *>(const_cast<char *>(text))};
  }
  // Under strict conversion, a text that does not convert leaves a number variable as it was.
  EVAssignField(variable, &target, &value);
}
