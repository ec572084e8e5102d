// Cursor placement in the current field (the first input position of a
// masked field, the field position from the cursor) and leaving a field:
// the text re-justified, the edit text shown again, validation and the
// check of the required fields.
#include <algorithm>
#include <cstring>
#include <vector>

#include "forms/editing/edit_fields.h"
#include "forms/display/field_checks.h"
#include "forms/display/field_display.h"
#include "forms/editing/field_editing.h"

void FMCursorToFirstInput(FieldInstance &f) {
  FieldEditState &s = FMEditState();
  s.firstInput = 0;
  if (!FMHasPicture(f) || FMIsNumeric(f)) return;
  MaskField &m = FMEditMask(f);
  int first = -1;
  if (m.kind == MSK_KIND_DATE) {
    for (int at : {m.date.monthAt, m.date.dayAt, m.date.yearAt})
      if (at >= 0 && (first < 0 || at < first)) first = at;
  } else {
    const uint8_t *p = m.picture;
    const uint8_t *hit = static_cast<const uint8_t *>(std::memchr(p, MSKChar(MSK_PLACEHOLDER), size_t(m.pictureLength)));
    if (hit) first = int(hit - p);
  }
  if (first < 0) return;
  s.firstInput = int16_t(first);
  FMCursorToPosition(f, first);
}

void FMFieldCursorOffset(FieldInstance &f) {
  FieldEditState &s = FMEditState();
  s.visibleLength = FMFieldDisplayLength(&f);
  const int width = FMFieldWidth(f);
  // A cursor outside the field (it was left in another one) starts on its
  // first cell.
  if (s.cursorRow < f.row || s.cursorRow >= f.row + FMFieldHeight(f) || s.cursorColumn < f.column ||
      s.cursorColumn >= f.column + width) {
    s.cursorRow = f.row;
    s.cursorColumn = f.column;
  }
  s.lineStart = uint16_t(std::max(0, (s.cursorRow - f.row) * width));
  s.position = int16_t((s.cursorRow - f.row) * width + s.cursorColumn - f.column);
  if (FMIsEditable(&f) && FMFieldCanScrollOn(f, s.visibleLength) && s.position == s.visibleLength - 1 &&
      s.position > 0) {
    FMCursorToPosition(f, s.position - 1);
  }
}

void FMNormaliseField(FieldInstance &f) {
  if (FMIsNumeric(f) || !FMIsEditable(&f) || !f.displayText) return;
  const std::vector<uint8_t> before(f.displayText, f.displayText + f.displayLength);
  int length = f.displayLength;
  FMJustifyText(FMEditMask(f), f.displayText, &length);
  // A justification that moved the text in place is drawn as well.
  const bool moved = !std::equal(before.begin(), before.end(), f.displayText);
  if (length == f.displayLength && !moved) return;
  const int old = std::max(0, f.displayLength - f.scroll);
  f.displayLength = int16_t(length);
  FMRedrawFrom(f, 0, std::max(old, int(FMEditState().visibleLength)), 0);
}

FieldInstance *FMLeaveField(FieldInstance *field, int mode) {
  if (!field) return nullptr;
  FieldInstance &f = *field;
  if (!FMHasOption(&f, FM_OPTION_EDIT_SHOWN)) {
    FMSetOption(&f, FM_OPTION_EDIT_SHOWN, true);
    FMSetOwnLevel(&f, FM_LEVEL_EDITABLE);
    f.scroll = f.show.savedScroll;
  }
  FMNormaliseField(f);
  if (const int16_t code = FMValidateField(field, mode)) {
    if (mode == FM_CHECK_SHOW || mode == FM_CHECK_MODIFIED) {
      int rows = 0, columns = 0;
      FMEditWindowSize(&rows, &columns);
      FMValidationMessage(field, code, rows);
      return field;
    }
    if (mode == FM_CHECK_LAST) {
      f.scroll = 0;
      FMCursorToPosition(f, FMIsNumeric(f) ? FMEditState().visibleLength - 1 : 0);
      FMClearToEnd(f);
    }
  }
  FieldInstance *required = FMCheckRequiredFields(mode);
  if (!required || mode == FM_CHECK_LAST) FMLive()->movementKey = KC_TABFORWARD;
  return required;
}
