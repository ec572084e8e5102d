// vakrun's field instance routines beside the loop: an instance appended
// with its display built, the values of the open form loaded (from the
// variables or from a list of values), and the field table freed.
#include <algorithm>
#include <cstring>

#include "forms/buffers/buffer_tables.h"
#include "forms/display/field_display.h"
#include "forms/fields/field_table.h"
#include "forms/values/field_values.h"
#include "vakrun/forms/field_input.h"

namespace {

constexpr uint8_t kCategoryRequested = 3;  // the field is marked for display

// An input field: its definition keeps a value in the record (a prompt
// shows its text instead).
bool inputField(const FieldInstance &f) { return f.definition && f.definition->valueOffset >= 0 && f.value; }

int16_t loadFromList(FormRuntimeState *s, const FMLoadRequest &r) {
  int next = 0;
  for (int i = 1; i <= s->nextInstance && next < r.count; ++i) {
    FieldInstance &f = s->instances[size_t(i)];
    if (!inputField(f)) continue;
    if (r.opening && f.category != kCategoryRequested) continue;
    const FMListValue &v = r.values[next++];
    const FieldDefinition &d = *f.definition;
    const int room = std::max<int>(f.maxLength, 0);
    std::memset(f.value, ' ', size_t(room));
    if (v.set) {
      std::memcpy(f.value, v.text.data(), std::min(v.text.size(), size_t(room)));
      f.value[-1] = FM_MARK_VALUE;
    } else {
      const int n = d.defaultText.text ? std::clamp<int>(d.defaultText.length, 0, room) : 0;
      if (n > 0) std::memcpy(f.value, d.defaultText.text, size_t(n));
      f.value[-1] = FM_MARK_DEFAULT;
    }
    FMApplyCase(d, f.value, room);
    // The display: justified, through the picture where one applies.
    if (const int16_t rc = FMBuildDisplay(f)) return rc;
    f.screen = FM_SCREEN_AGAIN;
  }
  return 0;
}

}  // namespace

int16_t FMLoadFieldValue(const FMLoadRequest &r) {
  FormBuffer *b = FMTables().live;
  FormRuntimeState *s = FMLive();
  if (!b || !s || r.mode == FM_LOAD_NONE) return 0;
  if (r.mode == FM_LOAD_VARIABLES) {
    FMLoadFieldValues(b);
    return 0;
  }
  const int16_t rc = r.values ? loadFromList(s, r) : int16_t(0);
  if (rc == 0) b->valuesLoaded = true;
  return rc;
}

FieldInstance *FMAddFieldInstance(FieldDefinition *d, int row, int column, int occurrence, uint8_t *value,
                                  int16_t valueLength) {
  FormRuntimeState *s = FMLive();
  const int counted = s->enterable;
  FieldInstance *f = FMCreateField(d, occurrence, row, column, value, valueLength, 0);
  if (!f) return nullptr;
  // The library counts every input field; a protected one takes no input.
  if (s->enterable != counted && FMOwnLevel(f) >= FM_LEVEL_PROTECTED) s->enterable = counted;
  if (d->defaultText.text && d->defaultText.length > 0) f->attributes.state |= FM_STATE_HAS_DEFAULT;
  f->screen = FM_SCREEN_SHOWN;
  if (inputField(*f)) {
    f->show.room.assign(size_t(FMDisplayRoom(*f)), ' ');
    f->displayText = f->show.room.data();
    f->displayLength = 0;
    FMBuildDisplay(*f);
  }
  return f;
}

void FMFreeScratch() {
  FormRuntimeState *s = FMLive();
  if (!s) return;
  FMCloseInstance(false);
  s->instances.shrink_to_fit();
  s->table.shrink_to_fit();
}
