// The field statements of the open display: positioning and the cursor
// (112 to 116), resetting fields to their defaults (117), the display
// request, the cursor request of a field, the key event of FORM SCROLL
// (161) and the tab-order key.
//
// Field statement node (112 to 114), 10 bytes: 0 code | 2 511 | 4 value
// (the navigation property) | 6 mode (the positioning mode) | 8 unset.
// Cursor node (115, 116), 10 bytes: 0 code | 2 511 | 8 position: a field
// reference of kind 4 whose first and second expressions give the row
// and the column.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

struct FieldInstance;

// Statements 112 to 116: 0 or 3511 (a position outside the window or the
// screen).
int16_t FMFieldStatement(TreePoolHandle node);
// Statement 117 (operand at byte 4: the field list, 511 every field): the
// listed fields get their default values, and their variables too.
int16_t FMResetFieldValues(TreePoolHandle node);
// The fields of category 2 get their default values, and their variables.
void FMResetMarkedFields();
// The display request of a field list: the pending-display flag and
// category 3 for the listed fields (display fields included).
int16_t FMRequestDisplay(TreePoolHandle list);
// Asks for the cursor on the field (index in tab order): a request on top
// of the queue is dropped with every queued event, and an enter-field
// request is queued; the field becomes the requested field.
void FMRequestField(FieldInstance *field, int index);
// Statement 161: runs the attached code of the components (all, or those
// owning a listed field) for the scroll kind of the node's key.
int16_t FMKeyEvent(TreePoolHandle node);
// Recomputes every field's tab-order key (FMTabOrderKey of the field
// search) and sorts the table (FMSortFields); the current and requested
// fields are found again.
void FMRebuildTabOrder();
