// The field and window facts the editing engine works with, the mask view
// of the field being edited, and the redraws.
#include "forms/editing/edit_fields.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "forms/buffers/buffer_tables.h"
#include "forms/display/field_display.h"
#include "forms/editing/field_editing.h"
#include "forms/windows/window_table.h"

// The definition is tested first, so a field without one has no picture; FMIsNumeric and
// FMIsTextKind dereference it and need one.
bool FMHasPicture(const FieldInstance &f) { return f.definition && f.definition->picture.length > 0; }

bool FMFieldScrolls(const FieldInstance &f, int visible) { return visible < f.maxLength; }
// With maxLength 30 and 10 visible cells this holds for scroll 0 to 19; at 20 the last cell
// already shows index 29.
bool FMFieldCanScrollOn(const FieldInstance &f, int visible) {
  return FMFieldScrolls(f, visible) && f.scroll < f.maxLength - visible;
}

void FMEditWindowSize(int *rows, int *columns) { WMWindowExtent(FMOutputWindow(), rows, columns); }

MaskField &FMFreshMask(FieldInstance &f) {
  FieldEditState &s = FMEditState();
  MaskField &m = s.mask;
  m = FMMaskView(f);
  m.autoskip = FMHasInput(&f, FM_INPUT_AUTOSKIP);  // an attribute statement may have changed it
  m.valueLength = f.valueLength;
  s.maskOf = &f;
  if (!FMHasPicture(f)) return m;
  if (m.kind == MSK_KIND_DATE) {
    MSKDateLayout(m);
    return m;
  }
  if (m.kind != MSK_KIND_NUMERIC) return m;
  // The numeric entry state follows from the digits shown: they are taken
  // out of the display and typed into the empty picture again.
  std::vector<uint8_t> digits(size_t(std::max({m.pictureLength, m.maxLength, 1})), ' ');
  // The digits are collected through a copy whose value points at the local buffer, so the field's
  // stored value is not overwritten.
  MaskField scratch = m;
  scratch.value = digits.data();
  scratch.maxLength = int(digits.size());
  scratch.numeric.width = m.pictureLength;
  MSKDisplayToValue(scratch);
  m.value = digits.data();
  m.valueLength = scratch.valueLength;
  MSKValueToDisplay(m);
  // The view outlives this call and the digit buffer does not, so the pointer must go back to the
  // field's value before returning.
  m.value = f.value;
  m.valueLength = f.valueLength;
  m.state = 0;
  FMSyncMask(f, m);
  return m;
}

// The kept view is reused only while both the field and its display buffer are the same; otherwise
// it is rebuilt. Autoskip is read again on each call because it can change in between.
MaskField &FMEditMask(FieldInstance &f) {
  FieldEditState &s = FMEditState();
  if (s.maskOf == &f && s.mask.display == f.displayText) {
    s.mask.autoskip = FMHasInput(&f, FM_INPUT_AUTOSKIP);
    return s.mask;
  }
  return FMFreshMask(f);
}

void FMSyncMask(FieldInstance &f, const MaskField &m) { f.displayLength = int16_t(m.displayLength); }

void FMRedrawFrom(FieldInstance &f, int start, int limit, int count) {
  // While the input loop shows the stored value, the value is drawn.
  const bool edit = FMHasOption(&f, FM_OPTION_EDIT_SHOWN);
  const uint8_t *text = edit ? f.displayText : f.value;
  const int length = std::max(0, (edit ? f.displayLength : f.valueLength) - f.scroll);
  FMDisplayField(&f, start, text + f.scroll, length, limit, count);
}

void FMRedrawNumeric(FieldInstance &f, int before) {
  const int visible = FMEditState().visibleLength;
  const int width = FMHasPicture(f) ? FMEditMask(f).numeric.width : visible;
  // The longer of the old and new lengths sets the first cell drawn, so cells the text has left
  // are blanked. With width 10 and a number shrinking from 5 to 4 characters, drawing starts at
  // cell 5.
  const int start = std::max(0, width - std::max<int>(before, f.displayLength));
  FMDisplayField(&f, start, f.displayText, f.displayLength, width, 0);
}

void FMRedrawVisible(FieldInstance &f) {
  if (FMIsNumeric(f)) {
    FMRedrawNumeric(f, FMEditState().visibleLength);
    return;
  }
  FMRedrawFrom(f, 0, FMEditState().visibleLength, 0);
}

// Position and line start count visible cells from the field's first cell; callers add the scroll
// to get a text index.
void FMPlaceEditCursor(FieldInstance &f) {
  FieldEditState &s = FMEditState();
  s.lineStart = uint16_t(std::max(0, (s.cursorRow - f.row) * FMFieldWidth(f)));
  s.position = int16_t((s.cursorRow - f.row) * FMFieldWidth(f) + s.cursorColumn - f.column);
  WMSetCursor(s.cursorRow, s.cursorColumn, FMOutputWindow());
}

void FMCursorToPosition(FieldInstance &f, int position) {
  FieldEditState &s = FMEditState();
  // The lower bound of 1 keeps the division defined. With width 10, position 23 is the third row,
  // fourth column of the field.
  const int width = std::max(1, FMFieldWidth(f));
  s.cursorRow = int16_t(f.row + position / width);
  s.cursorColumn = int16_t(f.column + position % width);
  FMPlaceEditCursor(f);
}
