// A typed character in the current field: tested by kind, case-mapped,
// entered through the buffer primitive (a numeric text right-aligned, a
// fresh numeric or clear-on-type field emptied first), a scrolling field
// scrolled on its second-to-last cell, and the cursor advanced, moved to
// the next line or, with autoskip, out of a full field.
#include <algorithm>

#include "forms/editing/edit_fields.h"
#include "forms/editing/field_editing.h"
#include "forms/windows/window_table.h"

namespace {

// A full field with autoskip is left forward.
void autoskip(int *key) {
  FieldEditState &s = FMEditState();
  *key = KC_TABFORWARD;
  s.finalKey = KC_TABFORWARD;
  s.autoskipResult = 1;
}

// The cursor after n characters went in.
void advance(FieldInstance &f, int n, int *key) {
  FieldEditState &s = FMEditState();
  const bool skips = FMHasInput(&f, FM_INPUT_AUTOSKIP);
  const int lastColumn = f.column + FMFieldWidth(f) - 1;
  const int lastRow = f.row + FMFieldHeight(f) - 1;
  auto leave = [&] {
    int rows = 0, columns = 0;
    FMEditWindowSize(&rows, &columns);
    if (++s.cursorColumn > columns) {
      s.cursorColumn = 1;
      ++s.cursorRow;
    }
    autoskip(key);
  };
  if (s.position + n >= s.visibleLength && skips) {
    leave();
  } else if (s.cursorColumn + n > lastColumn) {
    if (s.cursorRow < lastRow) {
      ++s.cursorRow;
      s.cursorColumn = int16_t(f.column + s.cursorColumn + n - lastColumn - 1);
    } else if (skips) {
      leave();
    }
  } else {
    s.cursorColumn = int16_t(s.cursorColumn + n);
  }
}

bool typeNumeric(FieldInstance &f, uint8_t c, int *key) {
  FieldEditState &s = FMEditState();
  if (s.freshEntry) FMClearToEnd(f);
  s.freshEntry = 0;
  uint8_t result = 0;
  int moved = 0;
  if (FMInsertChar(f, s.position, 1, c, &result, &moved)) {
    s.insertRefused = 1;
    return false;
  }
  s.insertResult = result;
  FMRedrawNumeric(f);
  const bool full = FMHasPicture(f) ? FMEditMask(f).numeric.digits >= FMEditMask(f).numeric.maxDigits
                                    : f.displayLength >= s.visibleLength;
  if (full && FMHasInput(&f, FM_INPUT_AUTOSKIP)) autoskip(key);
  return true;
}

bool typeText(FieldInstance &f, uint8_t c, int *key) {
  FieldEditState &s = FMEditState();
  if (FMHasInput(&f, FM_INPUT_CLEAR_ON_TYPE) && s.freshEntry) {
    s.lineStart = 0;
    FMClearToEnd(f);
  }
  s.freshEntry = 0;
  s.oldVisible = int16_t(std::max(0, f.displayLength - f.scroll));
  uint8_t result = 0;
  int moved = 0;
  if (FMInsertChar(f, f.scroll + s.position, 1, c, &result, &moved)) {
    s.insertRefused = 1;
    return false;
  }
  s.insertResult = result;
  if (FMFieldCanScrollOn(f, s.visibleLength) && s.position == s.visibleLength - 2) {
    ++f.scroll;
    s.insertResult = FM_INSERT_STAY;
    FMRedrawVisible(f);
  } else {
    FMRedrawFrom(f, std::min<int>(s.position, s.oldVisible), s.oldVisible, moved);
  }
  if (s.insertResult == FM_INSERT_ADVANCE) advance(f, moved, key);
  return true;
}

}  // namespace

int FMFieldInputKey(int *key, FieldInstance *field) {
  if (!field || !FMIsEditable(field)) return 1;
  FieldInstance &f = *field;
  if (!FMAcceptsChar(f, *key)) return 1;
  FieldEditState &s = FMEditState();
  s.insertRefused = 0;
  s.autoskipResult = 0;
  const uint8_t c = FMTypedCase(f, uint8_t(*key));
  const bool changed = FMIsNumeric(f) ? typeNumeric(f, c, key) : typeText(f, c, key);
  if (changed) {
    s.changed = 1;
    FMSetOption(&f, FM_OPTION_IN_STEP, false);
    FMSetInput(&f, FM_INPUT_EMPTY, false);
  }
  FMPlaceEditCursor(f);
  return 0;
}
