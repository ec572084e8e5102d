// STAND-IN for the field display and search (see edit_standins.h).
#include "forms/editing/edit_standins.h"

#include <algorithm>
#include <string>

#include "forms/editing/edit_fields.h"
#include "forms/windows/window_table.h"

// Draws a field's cells into the output window and finds the field under a window cell. Both treat
// a field as width times height cells counted row by row, so position p lies at row p / width and
// column p % width from its corner. The search leaves its result in one shared index that the next
// search overwrites.
void FMDisplayField(FieldInstance *f, int start, const uint8_t *text, int length, int limit, int count) {
  if (!f) return;
  const int width = FMFieldWidth(*f), visible = FMFieldDisplayLength(f);
  if (width <= 0) return;
  const uint8_t fill = f->definition->record[CFR_FILL] ? f->definition->record[CFR_FILL] : uint8_t(' ');
  const bool numeric = FMIsNumeric(*f);
  int end = numeric ? limit : (length == limit && count > 0 ? start + count : length);
  end = std::min(end, visible);
  // With start 0, length 3 and limit 5, end is 3 and upTo is 5, so cells 3 and 4 get the fill
  // character over what stood there.
  const int upTo = std::max(end, std::min(limit, visible));
  for (int p = start; p < upTo; ++p) {
    const char c = char(p < end && (numeric || p < length) ? text[p] : fill);
    const char cell[2] = {c, 0};
    WMWriteText(0, f->row + p / width, f->column + p % width, cell, 0, 0, WMState().output);
  }
}

int16_t FMFieldDisplayLength(const FieldInstance *f) {
  return f ? int16_t(FMFieldWidth(*f) * FMFieldHeight(*f)) : int16_t(0);
}

int &FMHitIndex() {
  static int hit = -1;
  return hit;
}

int FMFindFieldAt(int row, int column) {
  FormRuntimeState *s = FMLive();
  FMHitIndex() = -1;
  for (int i = 0; i < s->fieldCount; ++i) {
    const FieldInstance *f = s->table[size_t(i)];
    // Skipped fields do not hide others: the first remaining match in table order wins.
    if (!f || f->definition->valueOffset < 0 || FMEffectiveLevel(f) >= FM_LEVEL_PROTECTED) continue;
    if (row >= f->row && row < f->row + FMFieldHeight(*f) && column >= f->column &&
        column < f->column + FMFieldWidth(*f)) {
      FMHitIndex() = i;
      return 1;
    }
  }
  return 2;
}

int16_t FMValidateField(FieldInstance *, int) { return 0; }
void FMValidationMessage(FieldInstance *, int16_t, int) {}
FieldInstance *FMCheckRequiredFields(int) { return nullptr; }
