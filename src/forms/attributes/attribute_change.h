// Attribute changes of the fields of the open display: the change record
// as the attribute statements carry it, the traversal of a compiled
// field-reference list, applying a change to one field and to a list, the
// current-field highlight, the attribute query, and the menu and check
// item states.
//
// Attribute node (124 FORM SET, 276 MENU SET; 118 and 273 are read the
// same way), 64 bytes: 0 code | 2 511 | 4 int32 set flags | 8 int32 clear
// flags | 12 int32 extra set flags | 16 int32 extra clear flags (bit 1
// clears option 4) | 20 int8 background code | 21 int8 foreground code |
// 40 field-reference list | 42 font | 44 font size | 46 label (headings)
// | 48 verb | 50 object event | 52 mouse pointer | 54 scroll maximum |
// 56 scroll minimum | 58 page step | 60 line step | 62 spare (handles,
// 511 none).
// Short change (106), 16 bytes: 0 code | 2 511 | 4 int32 set | 8 int32
// clear | 12 int8 background | 13 int8 foreground | 14 field list.
// Current-field record (165), 16 bytes: 0 code | 2 511 | 4 int32 set |
// 8 int32 clear | 12 int8 background | 13 int8 foreground.
// Field reference (a list is a chain), 24 bytes: 0 int8 kind (1 a
// component form, 2 a field by its variable id, 3 the whole display, 4
// numbers) | 4 int32 object id | 8, 10, 12 expressions (kinds 1-3: the
// occurrence; kind 4: form number, field number, occurrence; 511 any) |
// 14, 16, 18 int16 -1 | 20 next reference (511 none).
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"

struct FieldInstance;

// Set and clear flags of a change.
enum : uint32_t {
  FM_ATTR_ALL_OFF = 0x00000001,
  FM_ATTR_BLINK = 0x00000002,
  FM_ATTR_HIGHLIGHT = 0x00000004,
  FM_ATTR_REVERSE = 0x00000008,
  FM_ATTR_UNDERLINE = 0x00000010,
  FM_ATTR_INVISIBLE = 0x00000020,
  FM_ATTR_PROTECT = 0x00000040,
  FM_ATTR_TRANSMIT = 0x00000080,
  FM_ATTR_AUTOSKIP = 0x00000100,
  FM_ATTR_REQUIRED = 0x00000200,
  FM_ATTR_CURSOR = 0x00000400,
  FM_ATTR_CLEAR_ON_TYPE = 0x00000800,
  FM_ATTR_RESET = 0x00001000,
  FM_ATTR_SCROLL_VALUES = 0x00002000,
  FM_ATTR_BACKGROUND = 0x00004000,
  FM_ATTR_FOREGROUND = 0x00008000,
  FM_ATTR_OPTION_2 = 0x00010000,
  FM_ATTR_OPTION_3 = 0x00020000,
  FM_ATTR_READ_ONLY = 0x00040000,
  FM_ATTR_SECRET = 0x00080000,
  FM_ATTR_OPTION_1 = 0x00100000,
  FM_ATTR_PARTIAL = 0x00200000,
  FM_ATTR_VALIDATION = 0x00400000,
  FM_ATTR_LABEL = 0x02000000,
  FM_ATTR_CHANGE_NOTIFY = 0x04000000,
  FM_ATTR_FOCUS_NOTIFY = 0x08000000,
  FM_ATTR_DOUBLE_CLICK = 0x10000000,
  FM_ATTR_CHECKED = 0x20000000,
  FM_ATTR_DISABLE = 0x40000000,
  FM_ATTR_GRAPHICS = 0x80000000,
};
enum : uint32_t { FM_EXTRA_OPTION_4 = 0x02 };

struct AttributeNode {
  static constexpr int kSize = 64;
  static constexpr int kSet = 4, kClear = 8, kExtraSet = 12, kExtraClear = 16, kBackground = 20, kForeground = 21,
                       kList = 40, kLabel = 46, kScrollMaximum = 54, kScrollMinimum = 56, kPageStep = 58,
                       kLineStep = 60;
};
struct ShortChangeNode {
  static constexpr int kSize = 16;
  static constexpr int kSet = 4, kClear = 8, kBackground = 12, kForeground = 13, kList = 14;
};

// A change as it is applied.
struct AttributeChange {
  int16_t code = 124;
  uint32_t set = 0, clear = 0, extraSet = 0, extraClear = 0;
  uint8_t background = 0, foreground = 0;
  TreePoolHandle list = TR_NULL_HANDLE, label = TR_NULL_HANDLE;
  TreePoolHandle minimum = TR_NULL_HANDLE, maximum = TR_NULL_HANDLE, lineStep = TR_NULL_HANDLE,
                 pageStep = TR_NULL_HANDLE;
};
// Reads an attribute node (124, 276, 118, 273); false when it cannot be read.
bool FMReadChange(TreePoolHandle node, AttributeChange *out);
// Statement 106: the short node as a change (no expressions).
bool FMPrepareShortChange(TreePoolHandle node, AttributeChange *out);
// Statements 118 and 273: the full node as a change.
bool FMPrepareChange(TreePoolHandle node, AttributeChange *out);
// Whether the clear word takes the secret off (the menu item statement).
bool FMClearsSecret(const AttributeChange &change);

// The traversal of a reference list (see the top of this file): for each
// node, the fields it selects get callback(data, field, index of the
// field in tab order). Display fields are skipped unless included. 3508
// when a node of kind 2, 3 or 4 selected no field although fields were
// looked at (the walk stops); else 0.
using FMFieldCallback = void (*)(void *data, FieldInstance *field, int index);
int16_t FMForEachField(TreePoolHandle list, FMFieldCallback callback, void *data, bool includeDisplayFields);
// The numbers a reference of kind 4 names a field by: the component's
// order number in the display (1 for a form alone), and the field's
// number (its sequence in the form when the definition gives none).
int FMFormNumber(const FieldInstance &field);
int FMFieldNumber(const FieldInstance &field);
// Evaluates an expression into a 32-bit integer: true when it gave a value
// (handle 511 gives 0 and false).
bool FMEvalInteger(TreePoolHandle expression, int32_t *out);

// Applies a change to one field.
void FMSetAttributes(const AttributeChange &change, FieldInstance *field, int index);
// Applies a change to every field its list selects (display fields
// included in framed windows): 0 or 3508.
int16_t FMApplyAttributeChange(const AttributeChange &change);
// Statement 165: the current-field highlight.
void FMSetCurrentFieldAttributes(const AttributeChange &change);
// The field that carries the highlight moves to index (-1 none): the
// whole record goes onto it and the previous carrier gets its own
// attributes back. The field display's FMShowCurrentField moves the
// highlight's colours and display bits over the same display state.
void FMMoveHighlight(int index);

// The attribute query: the answer for the first field selected by each
// node into text (256 characters, blank-filled): 1 for an attribute
// number, 0 otherwise; 3508 into *error when a node selects nothing.
int FMQueryAttribute(TreePoolHandle list, int number, char *text, int16_t *error);
int FMGetAttribute(const FieldInstance *field, int number, char *text);
// The evaluator's entry (node kind 238) is FMQueryFieldAttribute
// (forms/statements/field_refs.h): it checks the reference, then asks the
// three-argument FMQueryAttribute, which raises the *error above.
enum : int { FM_ATTRIBUTE_TEXT = 256 };

// Check and radio items, menu items.
void FMSelectCheckItem(FieldInstance *field);
void FMMenuCheckState(FieldInstance *field, bool on);
void FMMenuItemCallback(void *change, FieldInstance *field, int index);
// Traversal callback: scroll offset 0 and category 3.
void FMMarkRedisplayFromStart(void *data, FieldInstance *field, int index);

// The counter of controls created for the open display.
void FMResetControlCounter();
int16_t FMNextControlNumber();
