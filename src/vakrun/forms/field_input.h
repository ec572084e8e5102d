// vakrun's field input loop: FORM IN and FORM DISPLAY with input hand the
// open form to FMFieldInputLoop, which reads keys from the terminal (or the
// forms capture file), edits the current field with the editing engine,
// moves between fields, checks required fields and validation, and ends
// with a form exit that the form system variables report.
//
// Key classes (the lists of the form's run-time state, searched in this
// order): 4 an ignored key, 3 an exit key, 1 a transmit key (at the start
// only RETURN), 2 any other key.
// Exit types and their names (FormExitNames, blank-padded to 20):
//   0 enterfield, 1 exitkey, 2 panicexit, 3 transmitfield, 4 transmitkey,
//   5 timeout, 6 breakexit.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"

struct FieldDefinition;
struct FieldInstance;
struct ValueDescriptor;

enum : int { FM_CLASS_TRANSMIT = 1, FM_CLASS_OTHER = 2, FM_CLASS_EXIT = 3, FM_CLASS_IGNORED = 4 };
enum : int {
  FM_EXIT_ENTER_FIELD = 0,
  FM_EXIT_EXIT_KEY = 1,
  FM_EXIT_PANIC = 2,
  FM_EXIT_TRANSMIT_FIELD = 3,
  FM_EXIT_TRANSMIT_KEY = 4,
  FM_EXIT_TIMEOUT = 5,
  FM_EXIT_BREAK = 6,
  FM_EXIT_NAMES = 7,
  FM_EXIT_NAME_WIDTH = 20,
};
extern const char *const FormExitNames[FM_EXIT_NAMES];

// The first flags byte's entry-check bit: entering the field ends input.
enum : uint8_t { FM_DEF_ENTRY_CHECK = 0x80 };

// Keys of the loop besides the editing engine's.
enum : int {
  FM_KEY_RAW_SWITCH = 0,     // switches between keys and raw bytes
  FM_KEY_REDRAW = 274,       // Ctrl-R
  FM_KEY_SCROLL_BACK = 396,  // back to the start of the field's text
  FM_KEY_SHOW_STORED = 276,  // Ctrl-T: the stored value or the edit text
};

// What the statement asks of the loop (the input node of FORM IN, or the
// input sub-node of FORM DISPLAY): the row and column of the first field
// (positioning mode 1), its field number (-1: the field after the current
// one) and whether typed-ahead input is flushed.
struct FMInputRequest {
  int row = 0, column = 0, fieldNumber = -1;
  bool flush = false;
};
FMInputRequest FMReadInputRequest(TreePoolHandle statement, int code);

// Runs input on the live open form until an exit; 0, 3504 without an open
// form, 3501 when its instance count is not its field count. *exitType
// (may be null) receives the exit type.
int16_t FMFieldInputLoop(const FMInputRequest &request, int *exitType);
// The loop as the form statements' input hook.
int16_t FMFieldInputHook(TreePoolHandle statement, int code);
// The terminal made to show the virtual screen (the form statements'
// screen entry hook): coming from line mode it goes into screen mode, is
// cleared and every cell of the virtual screen is painted, so that nothing
// the prompt left stays under a form. FMLeaveScreen: back to line mode
// with a visible cursor for the prompt.
void FMEnterScreen();
void FMLeaveScreen();
// A caller that reads keys of its own between displays holds the screen:
// the displays then leave the terminal in screen mode until it lets go.
void FMHoldScreen(bool held);
bool FMScreenHeld();

int FMKeyClass(int key);
// Whether the field has the entry-check flag and is not the field last
// visited; the field becomes the last visited.
bool FMIsNewFieldVisit(const FieldInstance *field);
// Forgets the field last visited (a new form).
void FMForgetFieldVisit();

// The field routines. FMResetFieldOrder: the cursor row and column 0,
// then the fields sorted again. FMFindScrollField (after a key of class 2
// only, and not for a field the statement positioned): 1 and the field's
// table index in *number when it is an active multi-line list field, 1
// when another is, else 0. FMShowFieldValue: a protected field shows its
// whole value, another the visible part of its display text.
// FMResetFieldBuffers: value and display become the default text,
// blank-padded to the maximum length, the display length the default's.
// FMBlankField: the display becomes blanks of length 0. FMResetAllFields:
// every field of the form reset and shown again.
void FMResetFieldOrder();
int FMFindScrollField(const FieldInstance *field, bool positioned, int *number);
void FMShowFieldValue(FieldInstance *field);
void FMResetFieldBuffers(FieldInstance *field);
void FMBlankField(FieldInstance *field);
void FMResetAllFields();

// How FMLoadFieldValue loads the open form: from the fields' variables,
// from a list of values (one per loadable field in table order), or not.
enum : int { FM_LOAD_VARIABLES = 1, FM_LOAD_LIST = 2, FM_LOAD_NONE = 3 };
// One value of a list: set (its text) or null (the field's default text).
struct FMListValue {
  bool set = false;
  std::string text;
};
struct FMLoadRequest {
  int mode = FM_LOAD_VARIABLES;
  const FMListValue *values = nullptr;  // FM_LOAD_LIST
  int count = 0;
  bool opening = false;  // the form is being opened: only fields marked for display
};
// Loads the values of the live open form; 0, or the code of a display
// that could not be built (the fields before it keep their new values).
int16_t FMLoadFieldValue(const FMLoadRequest &request);
// Appends an instance of the definition to the live table (the forms
// library's creation), then: the has-default bit, shown, its display
// built from the value, counted as enterable only when it is an input
// field that is not protected. Null when the table is full.
FieldInstance *FMAddFieldInstance(FieldDefinition *definition, int row, int column, int occurrence, uint8_t *value,
                                  int16_t valueLength);
// Frees the live field table and its tab-order index; no instance is left.
void FMFreeScratch();

// One key from the capture file while replaying (false at its end, which
// closes it), and one key appended while capturing.
bool FMReplayKey(int *key);
void FMCaptureKey(int key);

// The end of input: the form system variables from the exit, the key
// (-1 none) and the required field left empty (null: none), then the
// changed fields stored into their variables; the cursor to the last row.
void FMReportFormExit(int exitType, int key, const FieldInstance *required);
// Sets one form system variable (ids 106 to 161): a text (length bytes)
// when text is given, else the number.
void FMSetFormVariable(int id, const char *text, int number, int length);
// Evaluates an expression node and converts its value into target; 0 or
// the conversion's code.
int16_t FMEvalFieldExpr(TreePoolHandle expression, ValueDescriptor *target);
