// The record operations of the painter's sets behind the record layer.
#include "vakrun/mob_records.h"

#include <new>

#include "runtime/errors/errors.h"
#include "runtime/memory/allocator.h"
#include "storage/storage_hooks.h"
#include "vakrun/mob_actions.h"
#include "vakrun/mob_command.h"
#include "vakrun/mob_field.h"
#include "vakrun/mob_image.h"
#include "vakrun/mob_state.h"

namespace {

// Carries out the record layer's open, add, update, read, next and delete on the painter's
// in-memory sets, choosing the set by the file's SubFileNo. A record address is block 1 plus a
// slot or row number, converted by addressOf and slotOf. Field and form records live in slot
// tables that may have gaps, while the command and settings sets hold one record each. Every set
// but the command set is refused by ready until the painter is initialised. MOBNext keeps its
// place in the file's CurrPos, and MOBInstall hands the operations to the storage layer.
enum : int32_t { RECORD_BLOCK = 1, BEFORE_FIRST = -1 };

RecordAddress addressOf(int slot) {
  RecordAddress a;
  a.TblockNum = RECORD_BLOCK;
  a.TOffset = int16_t(slot);
  return a;
}

// Only these sets gain and lose records; for the others MOBAdd and MOBDelete return 0 and do
// nothing.
bool tableSet(int16_t set) { return set == MOB_SET_FIELDS || set == MOB_SET_FORMS; }

// The slot or row of an address; -1 for one that names none.
int slotOf(const RecordAddress &a) { return a.TblockNum == RECORD_BLOCK ? a.TOffset : -1; }

int16_t addField(RecordAddress *address, const uint8_t *image, int length) {
  // The slot is looked for before anything is allocated, so a full table leaves nothing to undo.
  const int slot = MOBFreeSlot(MOBData().fields);
  if (slot < 0) return EC_MOB_FIELD_TABLE_FULL;
  PainterField *f = MOBNewField();
  if (!f) return EC_MOB_MEMORY_SHORT;
  // The image is applied while the field is still outside the table; a refused image costs only
  // this new field, and neither the table nor *address changes.
  if (int16_t rc = MOBPutField(slot, f, image, length, true)) {
    MOBDeleteField(f);
    return rc;
  }
  // From here the table holds the field, so it must no longer be deleted here.
  MOBTakeField(slot, f);
  *address = addressOf(slot);
  return 0;
}

int16_t addForm(RecordAddress *address, const uint8_t *image, int length) {
  const int slot = MOBFreeSlot(MOBData().forms);
  if (slot < 0) return EC_MOB_FORM_TABLE_FULL;
  void *p = MEMTryAlloc(sizeof(PainterForm));
  if (!p) return EC_MOB_MEMORY_SHORT;
  // The form is constructed in memory from MEMTryAlloc, so a failure gives it back with MEMFree
  // rather than delete.
  PainterForm *f = new (p) PainterForm();
  if (int16_t rc = MOBPutForm(f, image, length)) {
    MEMFree(f);
    return rc;
  }
  MOBTakeForm(slot, f);
  *address = addressOf(slot);
  return 0;
}

// The image of a record of the set into buffer (*length: room in, length out).
int16_t readOne(int16_t set, int slot, uint8_t *buffer, int *length) {
  // The slot counts only for fields, forms and actions; the command and settings sets give their
  // one record whatever the slot.
  switch (set) {
    case MOB_SET_FIELDS: {
      const PainterField *f = MOBField(slot);
      if (!f) return EC_NO_RECORD;
      *length = MOBGetField(*f, buffer, *length);
      return 0;
    }
    case MOB_SET_FORMS: {
      const PainterForm *f = MOBForm(slot);
      if (!f) return EC_NO_RECORD;
      *length = MOBGetForm(*f, buffer, *length);
      return 0;
    }
    case MOB_SET_COMMAND:
      *length = MOBGetCommand(buffer, *length);
      return 0;
    case MOB_SET_SETTINGS:
      *length = MOBGetSettings(buffer, *length);
      return 0;
    case MOB_SET_ACTIONS:
      return MOBGetAction(slot, buffer, length);
    default:
      return EC_NO_RECORD;
  }
}

// Sets that exist only after command I.
int16_t ready(int16_t set) {
  // The command set has to stay open before initialisation, because the command that initialises
  // arrives as a write to it.
  return set != MOB_SET_COMMAND && !MOBData().state.initialised ? int16_t(EC_MOB_NOT_INITIALISED) : int16_t(0);
}

// The entries are matched by position, so their order must follow the members of EIOMemorySets.
const EIOMemorySets kOperations = {MOBOpen, MOBAdd, MOBUpdate, MOBRead, MOBNext, MOBDelete};

}  // namespace

int16_t MOBOpen(int16_t set) { return ready(set); }

int16_t MOBAdd(ESFILE *file, RecordAddress *address, const uint8_t *image, int length) {
  const int16_t set = file->SubFileNo;
  if (!tableSet(set)) return 0;
  if (int16_t rc = ready(set)) return rc;
  return set == MOB_SET_FIELDS ? addField(address, image, length) : addForm(address, image, length);
}

int16_t MOBUpdate(ESFILE *file, const RecordAddress &address, const uint8_t *image, int length) {
  const int16_t set = file->SubFileNo;
  // Writing the command record runs the command. This comes before the ready test, and the address
  // is not looked at.
  if (set == MOB_SET_COMMAND) return MOBCommand(image, length);
  if (int16_t rc = ready(set)) return rc;
  switch (set) {
    case MOB_SET_FIELDS: {
      // A foreign address gives slot -1, which is not tested here; the refusal rests on the lookup
      // finding no field.
      const int slot = slotOf(address);
      PainterField *f = MOBField(slot);
      return f ? MOBPutField(slot, f, image, length, false) : int16_t(EC_NO_RECORD);
    }
    case MOB_SET_FORMS: {
      PainterForm *f = MOBForm(slotOf(address));
      return f ? MOBPutForm(f, image, length) : int16_t(EC_NO_RECORD);
    }
    case MOB_SET_SETTINGS:
      return MOBApplySettings(image, length);
    // Updates to the remaining sets, such as the actions, are accepted without effect.
    default:
      return 0;
  }
}

// Reading by address leaves CurrPos alone, so it does not disturb a scan under way with MOBNext.
int16_t MOBRead(ESFILE *file, const RecordAddress &address, uint8_t *buffer, int *length) {
  const int16_t set = file->SubFileNo;
  if (int16_t rc = ready(set)) return rc;
  return readOne(set, slotOf(address), buffer, length);
}

int16_t MOBNext(ESFILE *file, RecordAddress *address, uint8_t *buffer, int *length) {
  const int16_t set = file->SubFileNo;
  if (int16_t rc = ready(set)) return rc;
  const bool started = file->CurrPos.TblockNum != BEFORE_FIRST;
  // The scan resumes after the last slot given. With slots 0 and 3 in use, the call after slot 0
  // starts at 1, passes over 1 and 2 and gives 3. As the place is a number and not a pointer,
  // records may be deleted between calls.
  int slot = started ? file->CurrPos.TOffset + 1 : 0;
  int end = 0;
  switch (set) {
    case MOB_SET_FIELDS:
      end = MOBData().fields.highWater;
      while (slot < end && !MOBField(slot)) ++slot;
      break;
    case MOB_SET_FORMS:
      end = MOBData().forms.highWater;
      while (slot < end && !MOBForm(slot)) ++slot;
      break;
    case MOB_SET_COMMAND:
    case MOB_SET_SETTINGS:
      // The single record sits at slot 0, so the second call finds slot 1 and ends the scan.
      end = 1;
      break;
    default:
      end = MOB_ACTION_ROWS;
      break;
  }
  if (slot >= end) {
    file->CurrPos = RecordAddress{};
    *address = RecordAddress{};
    return EC_END_OF_RECORDS;
  }
  // The position moves before the record is read, so a failing read does not hold the scan at the
  // same slot.
  file->CurrPos = *address = addressOf(slot);
  return readOne(set, slot, buffer, length);
}

int16_t MOBDelete(ESFILE *file, const RecordAddress &address) {
  const int16_t set = file->SubFileNo;
  if (!tableSet(set)) return 0;
  if (int16_t rc = ready(set)) return rc;
  const int slot = slotOf(address);
  // The slot is checked for a record first, so the release routines are called only for slots in
  // use, and their result code is passed on.
  if (set == MOB_SET_FIELDS) return MOBField(slot) ? MOBReleaseField(slot) : int16_t(EC_NO_RECORD);
  return MOBForm(slot) ? MOBReleaseForm(slot) : int16_t(EC_NO_RECORD);
}

// Only the address of the table is handed over, which holds because kOperations lasts as long as
// the program.
void MOBInstall() { EIOSetMemorySets(&kOperations); }
