// Event variables of forms, windows and menus: XSSetEventVariables copies
// what the form run time gathered about the last event (EventInformation)
// into the event system variables and the four event records the language
// reads by field number (901 to 915, 921 to 938, 941 to 958, 971 to 975);
// and two moves between variables and texts for the form run time.
//
// Event record fields (sys_vars.h: a state byte, the value 8 bytes on):
// texts are stored blank-padded to their bound (18 for tags, 20 for names),
// numbers as little-endian int16. Cells of the event system variables
// hold their declared type: alpha cells blank-padded to their length, int
// cells an int16.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

// Event types (the index into the type names) and the number of event names.
enum : int16_t {
  XS_EVENT_WINDOW = 0,
  XS_EVENT_MENU = 1,
  XS_EVENT_MENU_ITEM = 2,
  XS_EVENT_FORM = 3,
  XS_EVENT_FORM_FIELD = 4,
  XS_EVENT_ACCELERATOR = 5,
  XS_EVENT_SYSTEM = 6,
  XS_EVENT_TYPES = 8,  // with the empty name of index 7
  XS_EVENT_NAMES = 18,  // with the empty name of index 17
};

// A field that failed a required or validation check.
struct FailedField {
  bool failed = false;
  std::string tag;
  int16_t formNumber = -1, fieldNumber = -1, occurrence = -1;
};

// What the event record of the form run time holds, as far as the event
// variables read it.
struct EventInformation {
  std::string windowTag;       // the current window's tag
  int16_t eventType = 7;       // index into the event type names
  int16_t eventName = 17;      // index into the event names
  std::string fieldEventName;  // a FormField event's own name (empty: none)
  std::string eventTag, fieldTag, formTag, menuTag, menuItemTag;
  int16_t formNumber = 1, fieldNumber = 0, occurrence = 1, menuNumber = 0, menuItemNumber = 1;
  // State bits: 0 form changed, 1 menu changed, 2 field changed, 3 menu
  // item changed, 4 Alt, 5 Ctrl, 6 Shift, 7 scrolling key; second byte bit
  // 0 a mouse click.
  uint8_t state = 0, state2 = 0;
  int16_t keyCharacter = 0;  // the last input key
  FailedField required, validation;
  int16_t direction = 0, cursorRow = 0, cursorColumn = 0;
  std::string exitName;
  bool mouse = false;  // mouse data present
  std::string mouseWindow;
  int16_t mouseWindowNumber = 0, mouseScreenRow = 0, mouseScreenColumn = 0, mouseRow = 0, mouseColumn = 0,
          mouseFormNumber = 0, mouseFieldNumber = 0, mouseOccurrence = 0;
  int16_t transmitKey = -1;
};

// Fills the event variables and records; the event type index.
int XSSetEventVariables(const EventInformation &info);
// The name of a key code in the running program's view of the key-name
// table, or null.
const char *XSTransmitKeyName(int code);
// The text of event type index and event index ("" outside the tables).
const char *XSEventTypeName(int index);
const char *XSEventName(int index);

// The text of a value (state 1): a date as its 8 characters yyyymmdd in
// scratch, any other value as EVTextOf gives it (in place or in scratch, at
// least XS_VALUE_SCRATCH bytes, 8-byte aligned) without trailing blanks.
enum : int { XS_DATE_TEXT = 8, XS_VALUE_SCRATCH = 32 };
void XSValueText(const ValueDescriptor *value, const uint8_t **text, int16_t *length, uint8_t *scratch);
// The value of the variable as text without trailing blanks (a date as 8
// characters) into buffer (room bytes; buffer[-1] receives the state: 1
// value, 2 null); *length the text's length (0 for null).
void XSVariableToText(TreePoolHandle variable, char *buffer, int room, int16_t *length);
// Stores the text (null: none) into the variable: a type-12 variable reads
// it as a 32-bit number (no text: null); others convert it with their
// declared length, an empty text giving null.
void XSSetVariableFromText(TreePoolHandle variable, const char *text);
