// The controls of a framed window's fields: each field instance gets the
// control of the window system that its definition's control kind names
// (static text, edit box, check box or radio button, push button, frame or
// radio group, list box or combo, picture button, graphic, scroll bar),
// placed at its cells or twips, coloured, labelled; values pass between the
// field and its control both ways; the tree of controls goes with the
// form. Also the answers the window system asks about a control's field.
//
// Invariants:
//   1. A field has a control exactly when attributes.controlWindow is set;
//      putting or taking a value of a field without one does nothing.
//   2. A group container's members are its creation list (frames, radio
//      groups) or its child list (pop-up items): the controls of the
//      members live in the container's control window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "forms/fields/field_table.h"
#include "windows/tree/window_records.h"

struct WND;

enum : int16_t {
  CTL_ERR_NOT_LIST = 3522,     // a list statement on a field that is neither list nor combo
  CTL_ERR_CONSTRUCTOR = 3526,  // a control constructor failed
};

// Style bits of field controls the window system has no name for (its
// own, WS_*, are used for the others).
constexpr uint32_t CTL_STYLE_DEFAULT_BUTTON = 0x1;   // a push button: the default button
constexpr uint32_t CTL_STYLE_KEY_BUTTON = 0x100000;  // the form's key button
constexpr uint32_t CTL_STYLE_COMBO = 0x4000000;      // a drop-down combo

// Prepares and creates the control of one field: protection from its
// parent, colours, text bits, geometry, label and mnemonic, then
// CTLCreateForField. Menu items (kind 5) get no window.
void CTLBuildControl(FieldInstance *field);
// Creates the control by kind; 1 when created, else 0 (3526 raised when a
// constructor failed).
int CTLCreateForField(FieldInstance *field);
// Builds the controls of a framed window's form from the form-level
// instance downwards, each creation list walked from its end, with the form
// item table of the output window's platform window; then the values go to
// the controls.
void CTLBuildForm(FieldInstance *formLevel);
// Frees the form item table of the output window's platform window.
void CTLFreeFormTable();
// Destroys the controls of a field and of its members, recursively, then
// the field's own label; while the menu bar closes only the windows go.
void CTLDestroyTree(FieldInstance *field);
void CTLDestroyControl(FieldInstance *field);
// The form run time's menu-bar-closing flag.
bool &CTLMenuBarClosing();

// Shows the field's value in its control; takes it back (1 when it did).
// Whether an edit box shows its field through the control mask (an
// editable field with a display mask): the control text is the mask's,
// the caret stays on its input positions, and the value is taken back
// from the mask's input positions.
bool CTLTakesControlMask(const FieldInstance *field);
void CTLPutValue(FieldInstance *field);
int CTLGetValue(FieldInstance *field);
// CTLPutValue and CTLGetValue over every field of the live display.
void CTLPutValues();
void CTLGetValues();
// The check state of a check box or radio button from its value (1 on,
// 2 empty with a third state, else 0); a grouped radio button joins or
// leaves its group's checked list.
int CTLComputeCheck(FieldInstance *field);

// The items of an item text: ";" separates, a backslash takes the next
// character as it is, blanks around an item go, at most 127 characters.
std::vector<std::string> CTLSplitItems(const std::string &text);
// Replaces the items of the list or combo controls of a field number
// (from the given 0-based index; -1 all); 3522 when the field's control
// is neither a list nor a combo.
int16_t CTLFillList(int fieldNumber, const std::vector<std::string> &items, int from);
// Whether a field number's control is filled by a list statement: mode 1
// a list not filled from a set, or a combo with text; other modes a list
// filled from a set that is no combo.
bool CTLIsListFill(int fieldNumber, int mode);
// Statements 166 and 167: the value list of the statement fills the list
// or combo controls of its field (167 from its index less one) in a framed
// output window (elsewhere nothing happens); 3507 for a field outside the
// open display, 3522 for a field whose control takes no list.
int16_t FMFillListControl(int16_t code, TreePoolHandle statement);
// A field whose control is a list or combo box by its number (null none).
FieldInstance *CTLListField(int fieldNumber);

// The answers to the window system.
bool CTLFieldInactive(FieldInstance *field);
void CTLFieldStyleBits(FieldInstance *field, int *bits, int *listFlag);
void CTLStyleBitsFromFlags(int flags, int *bits, int *listFlag);
// The caret the control mask keeps back into the edit control; 0 when none.
int CTLRestoreCaret(FieldInstance *field);
bool CTLIsListField(FieldInstance *field);
bool CTLFieldEditOption(FieldInstance *field);
int CTLFieldColour(FieldInstance *field, WND *window, int which);
int CTLRepaintIfFlagged(FieldInstance *field, WND *window, int which);
bool CTLShowWithParent(FieldInstance *field);
// Fills the control and menu hooks of the window system.
void CTLInstallHooks();
