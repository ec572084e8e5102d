// What the editing engine reads of a field and its window: the geometry of
// the field's definition, its kind and picture, the attributes it tests
// and changes, the mask view of the field being edited, and the redraw of
// its visible part.
#pragma once
#include <cstdint>

#include "forms/display/field_display.h"
#include "forms/editing/edit_state.h"
#include "forms/fields/field_table.h"
#include "forms/masks/display_masks.h"

// The field's definition (its sizes and kind: field_display.h).
bool FMHasPicture(const FieldInstance &field);
inline bool FMIsNumeric(const FieldInstance &f) { return FMFieldKind(*f.definition) == MSK_KIND_NUMERIC; }
inline bool FMIsTextKind(const FieldInstance &f) {
  return FMFieldKind(*f.definition) == MSK_KIND_TEXT || FMFieldKind(*f.definition) == MSK_KIND_TITLE;
}
// Whether the text can scroll (the field holds more than it shows), and
// whether it can still scroll on.
bool FMFieldScrolls(const FieldInstance &field, int visible);
bool FMFieldCanScrollOn(const FieldInstance &field, int visible);

// The output window's text rows and columns.
void FMEditWindowSize(int *rows, int *columns);

// The mask view of a field with a picture, kept for the field being edited
// so that the numeric entry state lives from key to key. FMFreshMask
// rebuilds it from the field's display.
MaskField &FMEditMask(FieldInstance &field);
MaskField &FMFreshMask(FieldInstance &field);
// The view's display length back into the field.
void FMSyncMask(FieldInstance &field, const MaskField &mask);

// Redraws: a text field from visible position start (limit: the length the
// field showed before the change, count: the characters changed), a
// numeric field right-aligned (from the first cell that showed or shows a
// character: before is the length it showed), and the whole visible part.
void FMRedrawFrom(FieldInstance &field, int start, int limit, int count);
void FMRedrawNumeric(FieldInstance &field, int before = 0);
void FMRedrawVisible(FieldInstance &field);

// The cursor from the window cursor: line start and field position follow
// and the window cursor is placed. FMCursorToPosition puts it on a field
// position first.
void FMPlaceEditCursor(FieldInstance &field);
void FMCursorToPosition(FieldInstance &field, int position);

// Steps the entries share: the text from the cursor to its end deleted
// (key 386), and the end of a deletion (redraw from the visible position
// start, in-step cleared, empty when no text is left, changed).
void FMClearToEnd(FieldInstance &field);
void FMAfterDeletion(FieldInstance &field, int start);
