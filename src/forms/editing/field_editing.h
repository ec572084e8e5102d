// The editing engine of a character-mode form field: what a typed character
// does to the current field, what each editing key does, how the cursor
// moves inside a field and when a movement leaves it. The field input loop
// calls FMFieldInputKey first and, when that does not take the key, hands
// editing keys to FMEditKey and movement keys to FMFieldKey. The entries
// only return their codes; ringing the bell is the input loop's.
//
// Keys (KeyCode; control characters arrive as 256 plus the byte):
//   1-255       printable characters        FMFieldInputKey
//   262, 388    Ctrl-F, F4: end of text      FMEditKey (not numeric)
//   268, 387    Ctrl-L, F3: delete the line  FMEditKey
//   271, 393    Ctrl-O, F9: restore          FMEditKey
//   280, 428    Ctrl-X, delete               FMEditKey
//   281, 386    Ctrl-Y, F2: delete to end    FMEditKey
//   383         rubout                       FMEditKey (numeric: as 428)
//   265, 384, 416-418, 420, 422, 424-426, 433, 436, 438, 441  FMFieldKey
// A field left by FMFieldKey returns none and the key then holds the
// direction of the search for the next field: 384 backward, 265 forward,
// 395 backward out of a numeric field.
#pragma once
#include <cstdint>

#include "forms/display/field_checks.h"
#include "forms/editing/edit_state.h"
#include "runtime/terminal/key_names.h"

struct FieldInstance;

constexpr int FMControlKey(char letter) { return KC_CONTROL_BASE + (letter - '@'); }
enum : int {
  FM_KEY_END_OF_TEXT = FMControlKey('F'),     // 262
  FM_KEY_DELETE_LINE = FMControlKey('L'),     // 268
  FM_KEY_RESTORE = FMControlKey('O'),         // 271
  FM_KEY_DELETE_CHAR = FMControlKey('X'),     // 280
  FM_KEY_DELETE_TO_END = FMControlKey('Y'),   // 281
  FM_KEY_F_DELETE_TO_END = KCFunctionKey(2),  // 386
  FM_KEY_F_DELETE_LINE = KCFunctionKey(3),    // 387
  FM_KEY_F_END_OF_TEXT = KCFunctionKey(4),    // 388
  FM_KEY_F_RESTORE = KCFunctionKey(9),        // 393
};
static_assert(FM_KEY_END_OF_TEXT == 262 && FM_KEY_DELETE_TO_END == 281 && FM_KEY_F_RESTORE == 393);

// Insert mode bytes of the runtime state, and the positioning modes.
enum : uint8_t { FM_MODE_INSERT = 1, FM_MODE_OVERTYPE = 2 };
enum : uint8_t { FM_POSITION_IN_FIELDS = 0, FM_POSITION_ROAM = 1, FM_POSITION_LEAVE_AT_ENDS = 2 };

// The live editing state (the live runtime state's).
FieldEditState &FMEditState();

// Whether a character is allowed in the field's kind.
bool FMAcceptsChar(const FieldInstance &field, int code);
// A typed character mapped by the case code of a text or title field.
uint8_t FMTypedCase(const FieldInstance &field, uint8_t c);

// The buffer primitive behind every insertion and deletion (a negative
// count deletes): 0 done, 1 refused (nothing changed). *result is
// FM_INSERT_ADVANCE or FM_INSERT_STAY, *moved how far the position went.
int FMInsertChar(FieldInstance &field, int position, int count, uint8_t character, uint8_t *result, int *moved);

// A typed character for the current field: 0 taken (also when the field
// had no room), 1 not for this field. May rewrite the key to 265.
int FMFieldInputKey(int *key, FieldInstance *field);
// One editing key on an editable field. May rewrite 383 to 428.
void FMEditKey(int *key, FieldInstance *field);
// The keys FMEditKey takes (the editing keys and their function-key forms)
// and the keys FMFieldKey takes (tabs, arrows, jumps, home, end, pages).
bool FMIsEditKey(int key);
bool FMIsCursorKey(int key);
// A movement key: the field when the cursor stays in it, none when it is
// left (the key then holds the search direction), or in positioning mode 1
// the field now under the cursor.
FieldInstance *FMFieldKey(int *key, FieldInstance *field);

// Cursor placement: the first input position of a masked field, and the
// field position from the cursor.
void FMCursorToFirstInput(FieldInstance &field);
void FMFieldCursorOffset(FieldInstance &field);

// Leaving a field: re-justifies the text (redrawn when it changed);
// FMLeaveField shows the edit text again, validates and checks the
// required fields (modes FM_CHECK_*).
void FMNormaliseField(FieldInstance &field);
FieldInstance *FMLeaveField(FieldInstance *field, int mode);
