// Masks of edit controls: a text, title or date field with a display mask,
// shown as an edit control in a framed window, keeps the control's caret on
// its input positions (the placeholders of a text mask, the date letters of
// a date mask) through the edit control's hooks.
//
// The control mask's state lives with the field (FMFieldShow): the first
// and last input position, the mask caret (the position the next typed
// character takes) and the last filled position, each -1 when none.
//
// Keys the hooks take (the window system's codes): HOME, LEFT, RIGHT and
// END move the caret; BACKSPACE erases the last filled position; DELETE is
// refused; in a date field the cut key (24) too.
#pragma once
#include <cstdint>

struct FieldInstance;
struct WND;
struct EditHookRequest;

// Builds the control text of an editable field with a display mask into
// its display; 0, nothing for a field that takes no control mask, 3506
// when the widened text finds no memory.
int16_t MSKBeginControlMask(FieldInstance &field);
// Puts the control text into the control and installs the three hooks;
// the caret goes onto the mask caret.
void MSKAttachControlMask(FieldInstance &field, WND *control);
// The control's text back into the field's value (text and title: the
// filled placeholders or the whole text; dates: yyyymmdd with "_" for a
// missing digit); the value length.
int MSKControlToValue(FieldInstance &field, const char *text);

// The edit control's hooks (slots 1, 2 and 3).
void MSKHookLeave(FieldInstance *field, EditHookRequest *request);
void MSKHookCaret(FieldInstance *field, EditHookRequest *request);
void MSKHookKey(FieldInstance *field, EditHookRequest *request);

// The kept caret the edit control asks the window system about.
void MSKInstallCaretHooks();
