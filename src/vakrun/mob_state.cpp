// The painter's sets: session configuration, command I's set-up, freeing
// everything, and the slot and text bookkeeping of the two tables.
#include "vakrun/mob_state.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/memory/allocator.h"

namespace {

// Holds the one session-wide copy of the painter's state and its two slot tables, which the
// functions here work on and MOBData hands out. MOBConfigure fixes the capacities, MOBInit builds
// the tables from them, and slots are then filled by the take functions and emptied by the release
// functions, which keep the freed chain and the high-water mark in step. MOBFreeAll drops the
// contents but keeps the capacities, so MOBInit can build again.
MOBSets sets;

constexpr const char kDatePicture[] = "MM/DD/YY";
constexpr const char kWindowKind[] = "MacWindow";
enum : uint8_t { CANVAS_COLOUR1 = 1, CANVAS_COLOUR2 = 8 };

void blank(char *p, int n) { std::memset(p, ' ', size_t(n)); }

void resetCommand(PainterState &s) {
  s.command = '0';
  blank(s.name, MOB_NAME_LENGTH);
  s.status = 'N';
  s.fieldNumber = s.formNumber = -1;
  s.cursorRow = s.cursorColumn = 1;
  blank(s.text, MOB_COMMAND_TEXT);
}

// A capacity option's value: its text as a number, below 1 the default.
int capacityOf(const char *text, int fallback) {
  long n = text ? std::strtol(text, nullptr, 10) : 0;
  if (n < 1) return fallback;
  // The cap keeps each slot number within the int16_t of a free node: 16000 fields become 16000 *
  // 2 + 11 = 32011 slots.
  return n > 16000 ? 16000 : int(n);
}

template <class T>
T **newTable(int capacity) {
  void *p = MEMTryAlloc(sizeof(T *) * size_t(capacity));
  if (!p) return nullptr;
  std::memset(p, 0, sizeof(T *) * size_t(capacity));
  return static_cast<T **>(p);
}

template <class T>
void freeChain(MOBTable<T> &t) {
  while (MOBFreeNode *n = t.freed) {
    t.freed = n->next;
    MEMFree(n);
  }
}

template <class T>
void takeSlot(MOBTable<T> &t, int slot, T *p) {
  // Pops the chain only when slot is its head: with chain 5, 2 and mark 9, taking 5 leaves 2; with
  // an empty chain, taking 9 raises the mark to 10. A release does not lower the mark.
  if (t.freed && t.freed->slot == slot) {
    MOBFreeNode *n = t.freed;
    t.freed = n->next;
    MEMFree(n);
  } else if (slot == t.highWater) {
    ++t.highWater;
  }
  t.slots[slot] = p;
}

template <class T>
int16_t releaseSlot(MOBTable<T> &t, int slot) {
  // The node is allocated before the table changes, so a shortage leaves the slot as it was. The
  // field or form itself is freed by the caller afterwards.
  void *p = MEMTryAlloc(sizeof(MOBFreeNode));
  if (!p) return EC_MOB_MEMORY_SHORT;
  MOBFreeNode *n = static_cast<MOBFreeNode *>(p);
  n->slot = int16_t(slot);
  n->next = t.freed;
  t.freed = n;
  t.slots[slot] = nullptr;
  return 0;
}

template <class T>
T *slotOf(const MOBTable<T> &t, int slot) {
  return t.slots && slot >= 0 && slot < t.highWater ? t.slots[slot] : nullptr;
}

}  // namespace

MOBSets &MOBData() { return sets; }

void MOBConfigure(const char *maxFormFields, const char *maxForms) {
  // Must come before the state is reset: that clears initialised, and the next MOBInit would then
  // replace tables still holding blocks.
  MOBFreeAll();
  sets.fieldCapacity = capacityOf(maxFormFields, MOB_DEFAULT_MAX_FIELDS) * 2 + 11;
  sets.formCapacity = capacityOf(maxForms, MOB_DEFAULT_MAX_FORMS) * 2 + 1;
  PainterState &s = sets.state;
  s = PainterState();
  s.sizeLimit = MOB_FIELD_SIZE_LIMIT;
  resetCommand(s);
  blank(s.userText, MOB_USER_TEXT);
  blank(s.datePicture, MOB_DATE_PICTURE_MAX);
  blank(s.windowKind, MOB_WINDOW_KIND);
}

void MOBSetScreenSize(int rows, int columns) {
  sets.screenRows = rows;
  sets.screenColumns = columns;
}

int16_t MOBInit() {
  PainterState &s = sets.state;
  if (s.initialised) return 0;
  PainterField **fields = newTable<PainterField>(sets.fieldCapacity);
  PainterForm **forms = fields ? newTable<PainterForm>(sets.formCapacity) : nullptr;
  if (!forms) {
    // When the form table cannot be had, the field table is given back; sets is not touched until
    // both exist.
    MEMFree(fields);
    return EC_MOB_MEMORY_SHORT;
  }
  sets.fields = MOBTable<PainterField>{fields, sets.fieldCapacity, 0, nullptr};
  sets.forms = MOBTable<PainterForm>{forms, sets.formCapacity, 0, nullptr};
  s.canvasRow = s.canvasColumn = 1;
  // The screen size is copied, so a later MOBSetScreenSize leaves this canvas as it is until the
  // next set-up.
  s.canvasWidth = int16_t(sets.screenColumns);
  s.canvasHeight = int16_t(sets.screenRows);
  s.canvasAttributes = s.statusAttributes = 0;
  s.colour1 = s.statusColour1 = CANVAS_COLOUR1;
  s.colour2 = s.statusColour2 = CANVAS_COLOUR2;
  s.fill = ' ';
  s.option = false;
  blank(s.userText, MOB_USER_TEXT);
  blank(s.datePicture, MOB_DATE_PICTURE_MAX);
  std::memcpy(s.datePicture, kDatePicture, sizeof kDatePicture - 1);
  s.datePictureLength = int16_t(sizeof kDatePicture - 1);
  blank(s.windowKind, MOB_WINDOW_KIND);
  std::memcpy(s.windowKind, kWindowKind, sizeof kWindowKind - 1);
  s.variableDefaults = s.promptDefaults = PainterDefaults();
  s.initialised = true;
  return 0;
}

void MOBFreeAll() {
  for (int i = 0; sets.fields.slots && i < sets.fields.highWater; ++i) MOBDeleteField(sets.fields.slots[i]);
  for (int i = 0; sets.forms.slots && i < sets.forms.highWater; ++i) MEMFree(sets.forms.slots[i]);
  freeChain(sets.fields);
  freeChain(sets.forms);
  MEMFree(sets.fields.slots);
  MEMFree(sets.forms.slots);
  // The zeroed high-water marks make later searches and a second MOBFreeAll find nothing.
  sets.fields = MOBTable<PainterField>();
  sets.forms = MOBTable<PainterForm>();
  sets.state.initialised = false;
}

void MOBTakeField(int slot, PainterField *p) { takeSlot(sets.fields, slot, p); }
void MOBTakeForm(int slot, PainterForm *p) { takeSlot(sets.forms, slot, p); }

int16_t MOBReleaseField(int slot) {
  PainterField *f = MOBField(slot);
  if (!f) return 0;
  // The field is freed only after its slot is empty and chained; on a shortage it stays whole and
  // in place.
  if (int16_t rc = releaseSlot(sets.fields, slot)) return rc;
  MOBDeleteField(f);
  return 0;
}

int16_t MOBReleaseForm(int slot) {
  PainterForm *f = MOBForm(slot);
  if (!f) return 0;
  if (int16_t rc = releaseSlot(sets.forms, slot)) return rc;
  MEMFree(f);
  return 0;
}

PainterField *MOBField(int slot) { return slotOf(sets.fields, slot); }
PainterForm *MOBForm(int slot) { return slotOf(sets.forms, slot); }

PainterField *MOBNewField() {
  void *p = MEMTryAlloc(sizeof(PainterField));
  if (!p) return nullptr;
  // Texts start null, so MOBDeleteField can free a field whose texts were never set; names and
  // letters have no initial value and are blanked below.
  PainterField *f = new (p) PainterField();
  std::memset(f->names, ' ', sizeof f->names);
  std::memset(f->letters, ' ', sizeof f->letters);
  return f;
}

void MOBDeleteField(PainterField *f) {
  if (!f) return;
  for (MOBText &t : f->texts) MOBFreeText(&t);
  for (MOBText &t : f->work) MOBFreeText(&t);
  MEMFree(f);
}

int16_t MOBSetText(MOBText *text, const char *bytes, int length) {
  if (length > MOB_TEXT_MAX) length = MOB_TEXT_MAX;
  char *p = nullptr;
  if (length > 0) {
    // The new block is filled before the old one is freed, so a shortage keeps the old text, and
    // bytes may even point into it.
    p = static_cast<char *>(MEMTryAlloc(size_t(length)));
    if (!p) return EC_MOB_MEMORY_SHORT;
    std::memcpy(p, bytes, size_t(length));
  }
  MOBFreeText(text);
  text->bytes = p;
  text->length = int16_t(length);
  return 0;
}

MOBTexts::~MOBTexts() {
  for (MOBText &t : texts) MOBFreeText(&t);
}

void MOBFreeText(MOBText *text) {
  MEMFree(text->bytes);
  text->bytes = nullptr;
  text->length = 0;
}

PainterForm *MOBFindForm(int number) {
  for (int i = 0; i < sets.forms.highWater; ++i)
    if (PainterForm *f = sets.forms.slots[i]; f && f->number == number && f->presence != '0') return f;
  return nullptr;
}

PainterForm *MOBFindDeletedForm(int number) {
  for (int i = 0; i < sets.forms.highWater; ++i)
    if (PainterForm *f = sets.forms.slots[i]; f && f->number == number && f->presence == '0') return f;
  return nullptr;
}

bool MOBFieldLive(const PainterField &f) { return f.letters[MOB_L_PRESENCE] != '0'; }

void MOBFormExtent(int number, int skip, int *lastRow, int *lastColumn) {
  *lastRow = *lastColumn = 0;
  for (int i = 0; i < sets.fields.highWater; ++i) {
    const PainterField *f = sets.fields.slots[i];
    if (!f || i == skip || !MOBFieldLive(*f) || f->numbers[MOB_N_FORM] != number) continue;
    if (f->row + f->height - 1 > *lastRow) *lastRow = f->row + f->height - 1;
    if (f->column + f->width - 1 > *lastColumn) *lastColumn = f->column + f->width - 1;
  }
}

bool MOBFormFits(int row, int column, int down, int across, int lastRow, int lastColumn) {
  const PainterState &s = sets.state;
  // The last repetition must end on the canvas: row 5, extent 4 and three down end at 5 + 12 - 1 =
  // 16, which fits 24 rows; six down end at 28 and do not.
  return row + lastRow * down - 1 <= s.canvasHeight && column + lastColumn * across - 1 <= s.canvasWidth;
}
