// The field table: instances, layout of repeated components, close, case.
#include "forms/fields/field_table.h"

#include <algorithm>

#include "forms/events/form_events.h"
#include "forms/display/field_search.h"
#include "forms/fields/field_groups.h"
#include "runtime/values/bytes.h"
#include "runtime/values/collate.h"

// Builds and tears down the field table of the live state, which each function here except
// FMInstanceCount and FMApplyCase reaches through this one pointer. FMLayoutFields sizes the table
// with FMAllocFieldTable, fills it through FMCreateField and ends in FMFinishLayout, which links
// groups and sorts. The instances own the data and stay put, while the table holds pointers into
// them and can be reordered freely. FMPushInstance and FMPopInstance set a whole table aside and
// bring it back.
FormRuntimeState *&FMLive() {
  static FormRuntimeState *live = nullptr;
  return live;
}

// Each pushed level owns its own event queue, since FMPushInstance hands the queue over and nulls
// the state's pointer; no queue is freed twice.
FormRuntimeState::~FormRuntimeState() {
  for (FMPushedLevel &level : levels) {
    FMQueueClear(level.queue);
    FMQueueFree(level.queue);
  }
  FMQueueClear(queue);
  FMQueueFree(queue);
}

std::unique_ptr<FormRuntimeState> FMNewRuntimeState(bool exitOnEscape, bool menu) {
  auto s = std::make_unique<FormRuntimeState>();
  s->menu = menu;
  s->transmit.count = 1;
  s->transmit.keys[0] = FM_KEY_TRANSMIT_FRESH;
  if (exitOnEscape) {
    s->exitKeys.count = 1;
    s->exitKeys.keys[0] = FM_KEY_ESCAPE;
  }
  return s;
}

// Without completely, the emptied queue is kept and FMAllocFieldTable reuses it. Pointers to field
// instances are invalid after this call.
void FMCloseInstance(bool completely) {
  FormRuntimeState *s = FMLive();
  if (!s) return;
  FMQueueClear(s->queue);
  if (completely) {
    FMQueueFree(s->queue);
    s->queue = nullptr;
  }
  s->instances.clear();
  s->table.clear();
  s->capacity = 0;
  s->fieldCount = 0;
  s->nextInstance = 0;
  s->current = -1;
  s->display = FMDisplayState{};
}

void FMAllocFieldTable(int fieldCount, bool windowed, bool popup) {
  FormRuntimeState *s = FMLive();
  s->windowed = windowed;
  s->popup = popup;
  FMCloseInstance(false);
  // Rounds up to whole steps with at least one: 0 and 50 fields give 50, 51 give 100. The
  // instances get one slot more, for the form-level instance at index 0.
  s->capacity = std::max(1, (fieldCount + FM_TABLE_STEP - 1) / FM_TABLE_STEP) * FM_TABLE_STEP;
  // The instances never move once created: the table points into them.
  s->instances.assign(size_t(s->capacity) + 1, FieldInstance{});
  s->table.assign(size_t(s->capacity), nullptr);
  if (!s->queue) s->queue = FMQueueCreate();
  s->fieldCount = fieldCount;
  s->requested = -1;
  s->insertMode = windowed ? 1 : 2;
  if (windowed) s->navigation = 4;
  s->nextInstance = 0;
  s->current = -1;
  s->movementKey = FM_KEY_TABFORWARD;
  s->enterable = 0;
  s->marked = -1;
}

FieldInstance *FMCreateField(FieldDefinition *d, int occurrence, int row, int column, uint8_t *value,
                             int16_t valueLength, uint32_t group) {
  FormRuntimeState *s = FMLive();
  // A full table yields null, and FMLayoutFields skips that field.
  if (s->nextInstance >= s->capacity) return nullptr;
  FieldInstance &f = s->instances[size_t(s->nextInstance) + 1];
  s->table[size_t(s->nextInstance)] = &f;
  ++s->nextInstance;
  f = FieldInstance{};
  f.definition = d;
  const uint8_t *r = d->record;
  // Positions count from 1, hence the minus 1: record row 3 in a component placed at row 5 gives
  // 7. A record row of 0 leaves both row and column as the record has them, unshifted.
  f.row = uint8_t(r[CFR_ROW] ? r[CFR_ROW] + std::max(row, 1) - 1 : r[CFR_ROW]);
  f.column = uint8_t(r[CFR_ROW] ? r[CFR_COLUMN] + std::max(column, 1) - 1 : r[CFR_COLUMN]);
  f.occurrence = int16_t(occurrence);
  f.value = value;
  f.valueLength = valueLength;
  f.maxLength = valueLength;
  f.foreground = r[CFR_FOREGROUND];
  f.background = r[CFR_BACKGROUND];
  f.group = group;
  f.tabKey = uint32_t(f.row) << 8 | f.column;
  // Runs after the definition and value length are set, because the attributes are derived from
  // them.
  FMInitFieldAttributes(&f);
  if (d->valueOffset >= 0) ++s->enterable;
  constexpr uint8_t kMarkedField = 1;  // bit of the record-form byte
  // The index is taken after the increment, so it is the field's slot in creation order; with
  // several marked fields the last one wins.
  if (r[CFR_FLAGS3] & kMarkedField) s->marked = s->nextInstance - 1;
  return &f;
}

int FMInstanceCount(const std::vector<UICacheEntry *> &entries) {
  int n = 0;
  for (const UICacheEntry *e : entries) n += e->fieldCount * std::max<int>(1, e->down * e->across);
  return n;
}

void FMLayoutFields(FormBuffer *b, const std::vector<UICacheEntry *> &entries, int formRow, int formColumn) {
  FormRuntimeState *s = FMLive();
  FMAllocFieldTable(FMInstanceCount(entries), s->windowed, s->popup);
  int highRow = 0, highColumn = 0;
  for (const UICacheEntry *e : entries) {
    const int down = std::max<int>(1, e->down), across = std::max<int>(1, e->across);
    for (int i = 0; i < e->fieldCount; ++i) {
      FieldDefinition *d = FMFieldOf(b, *e, i);
      const int width = d->record[CFR_WIDTH], height = std::max<int>(1, d->record[CFR_HEIGHT]);
      const int16_t fieldLength = int16_t(BYTGet16LE(d->record + CFR_LENGTH));
      uint32_t running = 0;
      for (int j = 0; j < down; ++j) {
        for (int k = 0; k < across; ++k) {
          // With 3 down and 2 across, the cell at j 1, k 1 is occurrence 4 for layout C (1 + 1 *
          // 3) and 3 otherwise (1 + 1 * 2).
          const int occurrence = e->layout == 'C' ? j + k * down : k + j * across;
          const int rowAt = e->row + formRow + j * e->height;
          const int columnAt = e->column + formColumn + k * (e->width > 0 ? e->width : 0);
          uint8_t *value = d->value ? d->value + uint32_t(occurrence) * e->recordLength : nullptr;
          int16_t length = d->valueOffset >= 0 ? fieldLength : d->defaultText.length;
          // A field without a value buffer points at its definition's default text, so the
          // instance does not own these bytes.
          if (!value) value = reinterpret_cast<uint8_t *>(const_cast<char *>(d->defaultText.text));
          // The running number restarts for each definition and counts row by row even in layout
          // C, unlike the occurrence. The third cell of tab index 7 gets 0x00020007.
          const uint32_t group = running++ << 16 | uint16_t(d->tabIndex);
          FieldInstance *f = FMCreateField(d, occurrence, rowAt, columnAt, value, length, group);
          if (!f) continue;
          // These are one past the last row and column, so the call below subtracts 1: row 5 with
          // height 2 gives 7, then 6. With no fields the result is -1, which FMFinishLayout raises
          // to 0.
          highRow = std::max(highRow, f->row + height);
          highColumn = std::max(highColumn, f->column + std::max(width, int(length)));
        }
      }
    }
  }
  FMFinishLayout(highRow - 1, highColumn - 1);
}

void FMFinishLayout(int highestRow, int highestColumn) {
  FormRuntimeState *s = FMLive();
  s->extentRow = int16_t(std::max(highestRow, 0));
  s->extentColumn = int16_t(std::max(highestColumn, 0));
  if (s->windowed || s->menu) FMBuildGroups();
  s->fieldCount = s->nextInstance;
  FMPrepareDisplays();  // the tab-order keys too
  // Sorting must follow FMPrepareDisplays, which sets the keys it sorts by. The group links
  // survive it because they point at instances, not at table slots.
  FMSortFields();
  s->lastKey = -1;
  if (s->positioning == 1) FMFindScreenExtremes();
}

void FMApplyCase(const FieldDefinition &d, uint8_t *value, int length) {
  const uint8_t code = d.record[CFR_KIND] & FM_CASE_MASK;
  // Any other case code leaves the value untouched.
  if (code != FM_CASE_LOWER && code != FM_CASE_UPPER) return;
  const uint8_t *table = VALCollatingTable();
  const CollatingTable *t = reinterpret_cast<const CollatingTable *>(table);
  for (int i = 0; i < length; ++i) {
    uint8_t &c = value[i];
    if (t) c = code == FM_CASE_UPPER ? t->upper[c] : t->lower[c];
    else if (code == FM_CASE_UPPER && c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
    else if (code == FM_CASE_LOWER && c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
  }
}

void FMPushInstance() {
  FormRuntimeState *s = FMLive();
  FMPushedLevel level;
  // Moving the vectors keeps the instances where they are, so the table's
  // pointers stay good.
  level.instances = std::move(s->instances);
  level.order.reserve(s->table.size());
  // Pointers become offsets from the first instance, with -1 for an unused slot, so FMPopInstance
  // can rebuild the same tab order.
  for (FieldInstance *f : s->table) level.order.push_back(f ? int(f - level.instances.data()) : -1);
  level.fieldCount = s->fieldCount;
  level.nextInstance = s->nextInstance;
  level.current = s->current;
  level.requested = s->requested;
  level.marked = s->marked;
  level.extentRow = s->extentRow;
  level.extentColumn = s->extentColumn;
  level.queue = s->queue;
  // The level owns the queue from here on; with null left behind, the next FMAllocFieldTable
  // creates a new one.
  s->queue = nullptr;
  level.display = s->display;
  s->display = FMDisplayState{};
  s->levels.push_back(std::move(level));
  s->instances.clear();
  s->table.clear();
  s->capacity = s->fieldCount = s->nextInstance = 0;
  s->current = -1;
}

int16_t FMPopInstance(bool hadDisplay) {
  FormRuntimeState *s = FMLive();
  if (s->levels.empty()) return FM_ERR_NO_LEVEL;
  if (hadDisplay) FMCloseInstance(false);
  FMPushedLevel level = std::move(s->levels.back());
  s->levels.pop_back();
  s->instances = std::move(level.instances);
  s->table.assign(level.order.size(), nullptr);
  for (size_t i = 0; i < level.order.size(); ++i)
    if (level.order[i] >= 0) s->table[i] = &s->instances[size_t(level.order[i])];
  // The table was allocated with one slot per unit of capacity, so its size restores the capacity.
  s->capacity = int(s->table.size());
  s->fieldCount = level.fieldCount;
  s->nextInstance = level.nextInstance;
  s->current = level.current;
  s->requested = level.requested;
  s->marked = level.marked;
  s->extentRow = level.extentRow;
  s->extentColumn = level.extentColumn;
  // The inner display's queue has to go before the saved pointer overwrites it, or nothing would
  // refer to it any more.
  FMQueueClear(s->queue);
  FMQueueFree(s->queue);
  s->queue = level.queue;
  s->display = level.display;
  return 0;
}
