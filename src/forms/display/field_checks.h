// The checks of the open display's fields: the validation of a field being
// left, the search for required fields left empty, the failure and help
// texts shown (in the form's message field, or on the window's last row),
// and whether attached event code waits for the input loop.
//
// A field definition's texts as the checks read them: the fourth text is
// the validation rule text (alternatives separated by "|"), the fifth the
// help text; a field has no validation message of its own, so a failure
// shows the language file's text.
#pragma once
#include <cstdint>

struct FieldInstance;
struct FieldDefinition;

// Modes of FMCheckRequiredFields (and of the field editor's leave).
enum : int { FM_CHECK_SHOW = 1, FM_CHECK_LAST = 3, FM_CHECK_FIRST = 5, FM_CHECK_MODIFIED = 6 };

// Validation on leaving an edit or combo field: 0, or the failure code
// (1 data, 2 below the minimum length); the field is then marked invalid
// and, unless mode is 3, the cursor goes back into it.
int16_t FMValidateField(FieldInstance *field, int mode);
// The required field left empty (by mode), or null.
FieldInstance *FMCheckRequiredFields(int mode);
// Shows the text of a failure code for a field (row 0: the window's last
// row).
void FMValidationMessage(FieldInstance *field, int16_t code, int row);
// Shows a field's help text in the form's message field.
void FMShowFieldMessage(FieldInstance *field);
// Whether cached forms of the current level have attached code the input
// loop must run for a key (class 2, category other than 1); *objectId the
// field's form when it is one of them.
bool FMAttachedCodeWaiting(uint32_t *objectId, const FieldInstance *field, int keyClass, int keyCategory);
