// vakrun's field routines on the instances of the open form: the order
// reset, the search for an active multi-line list field, showing a field's
// value, and the field buffers reset to the default text or blanked.
#include <algorithm>
#include <cstring>

#include "forms/display/field_display.h"
#include "forms/display/field_search.h"
#include "forms/fields/field_table.h"
#include "vakrun/forms/field_input.h"

namespace {

// Works on the live form's field instances: sorts them again, looks for an active multi-line list
// field, and shows, resets or blanks their buffers. The screen mark of an instance records whether
// its cells match its buffers, so resetting marks it blank and showing marks it shown.
int defaultLength(const FieldInstance &f) {
  const FMText &t = f.definition->defaultText;
  return t.text ? std::clamp<int>(t.length, 0, f.maxLength) : 0;
}

}  // namespace

void FMResetFieldOrder() {
  FormRuntimeState *s = FMLive();
  s->edit.cursorRow = s->edit.cursorColumn = 0;
  FMSortFields();
}

int FMFindScrollField(const FieldInstance *field, bool positioned, int *number) {
  FormRuntimeState *s = FMLive();
  if (FMKeyClass(s->lastKey) != FM_CLASS_OTHER || positioned) return 0;
  // Stays 1 when another field qualifies, but *number is written only for the field asked about,
  // so a result of 1 alone does not mean that it was set.
  int found = 0;
  for (int i = 0; i < s->nextInstance; ++i) {
    const FieldInstance *f = s->table[size_t(i)];
    if (!f->definition || f->definition->controlKind != FM_CONTROL_LIST || FMFieldHeight(*f) < 2) continue;
    if (!FMFieldEnterable(*f)) continue;
    found = 1;
    if (f == field) {
      *number = i;
      return 1;
    }
  }
  return found;
}

void FMShowFieldValue(FieldInstance *f) {
  if (!f || !f->definition) return;
  if (FMOwnLevel(f) >= FM_LEVEL_PROTECTED && f->value) {
    FMDisplayField(f, 0, f->value, f->valueLength, FMFieldDisplayLength(f), f->valueLength);
  } else {
    FMRedisplayField(f);
  }
  f->screen = FM_SCREEN_SHOWN;
}

void FMResetFieldBuffers(FieldInstance *f) {
  if (!f || !f->definition) return;
  // Cut to the field's room: a default of 12 characters with a maxLength of 8 gives 8.
  const int length = defaultLength(*f);
  for (uint8_t *buffer : {f->value, f->displayText}) {
    if (!buffer) continue;
    std::memset(buffer, ' ', size_t(f->maxLength));
    if (length > 0) std::memcpy(buffer, f->definition->defaultText.text, size_t(length));
  }
  f->displayLength = int16_t(length);
  f->scroll = 0;
  f->screen = FM_SCREEN_BLANK;
}

void FMBlankField(FieldInstance *f) {
  if (!f || !f->displayText) return;
  // The old length says how many cells to blank, so it must be cleared afterwards.
  std::memset(f->displayText, ' ', size_t(std::max<int>(f->displayLength, 0)));
  f->displayLength = 0;
}

void FMResetAllFields() {
  FormRuntimeState *s = FMLive();
  for (int i = 0; i < s->nextInstance; ++i) {
    FieldInstance *f = s->table[size_t(i)];
    if (FMIsDisplayField(*f)) continue;
    FMResetFieldBuffers(f);
    FMRedisplayField(f);
    // Set last, because FMResetFieldBuffers has just marked the field blank.
    f->screen = FM_SCREEN_SHOWN;
  }
}
