// Id lists (see id_list.h).
#include "dictionary/objects/id_list.h"

#include <cstring>
#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_cache.h"

namespace {

// Keeps lists of 32-bit values as a header in the caller's record plus a chain of records of 22
// values each. The records are linked twice: by file address, which lasts, and by slot reference,
// which serves while the list is open. Creating or opening a list sets up the slot links, the
// value functions follow them, and closing writes changed records and drops the links. The header
// is changed in place, so the caller must store the record around it.
int32_t get32(const uint8_t *p) { return int32_t(BYTGet32LE(p)); }
void put32(uint8_t *p, int32_t v) { BYTPut32LE(p, uint32_t(v)); }
int count(const uint8_t *list) { return BYTGet16LE(list + IDL_COUNT); }
void setCount(uint8_t *list, int n) { BYTPut16LE(list + IDL_COUNT, uint16_t(n)); }
void setCursor(uint8_t *list, int n) { BYTPut16LE(list + IDL_CURSOR, uint16_t(n)); }
int cursor(const uint8_t *list) { return BYTGet16LE(list + IDL_CURSOR); }
bool noStorage(const uint8_t *list) { return list[IDL_MODE] == IDL_NO_STORAGE; }

// The loaded chain of an open list, first record first.
std::vector<DescriptorSlot *> chain(const uint8_t *list) {
  // An empty result means the list is not open, which callers report as EC_ID_LIST_CLOSED. The
  // bound ends the walk if the links form a loop; a full list of 32767 values needs just 1490
  // records.
  std::vector<DescriptorSlot *> slots;
  DescriptorSlot *s = DDSlotFromRef(get32(list + IDL_OPEN_SLOT));
  while (s && slots.size() < 65536) {
    slots.push_back(s);
    s = DDSlotFromRef(get32(s->record + IDL_NEXT_SLOT));
  }
  return slots;
}

DirEntry *directoryOf(const DescriptorSlot *slot) {
  DirEntry *e = DIRPoolEntry(slot->entry);
  return e ? e : DIRPoolEntry(slot->home);
}

// Takes a slot and stores a new empty List record from it.
DescriptorSlot *newRecord(DirEntry *e, int16_t *code) {
  *code = DIRCheckWritable(e);
  if (*code) return nullptr;
  DescriptorSlot *s = DDAllocSlot(e, code);
  if (!s) return nullptr;
  std::memset(s->record, 0, sizeof s->record);
  RAPut(s->record + IDL_NEXT, RecordAddress{});
  RecordAddress at;
  uint8_t image[IDL_RECORD_SIZE];
  std::memcpy(image, s->record, IDL_RECORD_SIZE);
  *code = EIOAdd(&e->descriptorFile, &at, image, IDL_RECORD_SIZE);
  if (*code) return nullptr;
  s->entry = DIRPlaceOf(e);
  s->kind = DD_KIND_LIST;
  s->address = at;
  // The update flag keeps the rotation from handing this slot out while the list is open. It
  // starts dirty because the stored image is still empty and values are put in afterwards.
  s->flags = DD_SLOT_IN_USE | DD_SLOT_FOR_UPDATE | DD_SLOT_DIRTY;
  s->object = nullptr;
  return s;
}

// Position 45 gives record 45 / 22 = 2, the third, and value 45 % 22 = 1 in it, at offset 12 + 4 =
// 16. Null means the chain is shorter than the position needs.
uint8_t *valuePlace(const std::vector<DescriptorSlot *> &slots, int position) {
  size_t r = size_t(position / IDL_VALUES);
  if (r >= slots.size()) return nullptr;
  return slots[r]->record + IDL_VALUE0 + 4 * (position % IDL_VALUES);
}

int16_t writeBack(DirEntry *e, DescriptorSlot *s) {
  uint8_t image[IDL_RECORD_SIZE];
  std::memcpy(image, s->record, IDL_RECORD_SIZE);
  // A slot reference means nothing once the list is closed, so the stored copy gets 0 while the
  // record in the slot keeps its link.
  put32(image + IDL_NEXT_SLOT, 0);
  return EIOUpdate(&e->descriptorFile, s->address, image, IDL_RECORD_SIZE);
}

}  // namespace

int DDListCount(const uint8_t *list) { return count(list); }
int32_t DDListValue(const uint8_t *place) { return get32(place); }

void DDListPutHeader(uint8_t *list, int mode, const RecordAddress &first, int n) {
  std::memset(list, 0, IDL_HEADER_SIZE);
  list[IDL_MODE] = uint8_t(mode);
  RAPut(list + IDL_FIRST, first);
  setCount(list, n);
  setCursor(list, -1);
}

int16_t DDListCreate(DescriptorSlot *slot, uint8_t *list, int mode) {
  DDListPutHeader(list, mode, RecordAddress{}, 0);
  if (mode == IDL_NO_STORAGE) return 0;
  DirEntry *e = directoryOf(slot);
  if (!e) return EC_ID_LIST_CLOSED;
  int16_t code = 0;
  DescriptorSlot *s = newRecord(e, &code);
  if (!s) return code;
  RAPut(list + IDL_FIRST, s->address);
  put32(list + IDL_OPEN_SLOT, DDSlotRef(s));
  return 0;
}

int16_t DDListOpen(DescriptorSlot *slot, uint8_t *list) {
  if (noStorage(list)) return 0;
  RecordAddress at = RAGet(list + IDL_FIRST);
  if (at.TblockNum == -1) return EC_ID_LIST_EMPTY;
  DirEntry *e = directoryOf(slot);
  if (!e) return EC_ID_LIST_EMPTY;
  std::vector<DescriptorSlot *> loaded;
  DescriptorSlot *previous = nullptr;
  int16_t code = 0;
  while (at.TblockNum != -1) {
    DescriptorSlot *s = nullptr;
    // A record that is still in a slot is taken from there, since a second copy could differ from
    // it.
    for (DescriptorSlot &c : e->slots)
      if (c.kind == DD_KIND_LIST && c.entry >= 0 && RACompare(c.address, at) == 0) s = &c;
    bool broken = false;
    for (DescriptorSlot *l : loaded) broken = broken || l == s;
    // A chain that meets itself again is broken: more records than slots.
    if (broken || loaded.size() >= e->slots.size()) {
      code = EC_ID_LIST_EMPTY;
      break;
    }
    if (!s) {
      s = DDAllocSlot(e, &code);
      if (!s) break;
      int length = IDL_RECORD_SIZE;
      std::memset(s->record, 0, sizeof s->record);
      code = EIORead(&e->descriptorFile, at, s->record, &length);
      if (code) break;
      s->entry = DIRPlaceOf(e);
      s->kind = DD_KIND_LIST;
      s->address = at;
      s->flags = DD_SLOT_IN_USE;
    }
    // Protecting the slot now matters for the next round: DDAllocSlot must not hand out a slot
    // already linked into this chain.
    s->flags |= DD_SLOT_IN_USE | DD_SLOT_FOR_UPDATE;
    s->object = nullptr;
    put32(s->record + IDL_NEXT_SLOT, 0);
    if (previous)
      put32(previous->record + IDL_NEXT_SLOT, DDSlotRef(s));
    else
      put32(list + IDL_OPEN_SLOT, DDSlotRef(s));
    loaded.push_back(s);
    previous = s;
    at = RAGet(s->record + IDL_NEXT);
  }
  if (code) {
    for (DescriptorSlot *l : loaded) {
      l->flags = uint8_t(l->flags & ~DD_SLOT_FOR_UPDATE);
      put32(l->record + IDL_NEXT_SLOT, 0);
    }
    put32(list + IDL_OPEN_SLOT, 0);
    return code;
  }
  setCursor(list, -1);
  return 0;
}

int16_t DDListClose(uint8_t *list) {
  if (noStorage(list)) return 0;
  std::vector<DescriptorSlot *> slots = chain(list);
  if (slots.empty()) return EC_ID_LIST_CLOSED;
  int16_t first = 0;
  for (size_t i = slots.size(); i-- > 0;) {
    DescriptorSlot *s = slots[i];
    DirEntry *e = directoryOf(s);
    // A record that lost its update flag is not written and yields 3015. The loop goes on after a
    // failure so that the other slots are still released; the first error is returned.
    if (!(s->flags & DD_SLOT_FOR_UPDATE)) {
      if (!first) first = 3015;
    } else if ((s->flags & DD_SLOT_DIRTY) && e) {
      int16_t rc = writeBack(e, s);
      if (rc && !first) first = rc;
    }
    s->flags = DD_SLOT_IN_USE;
    put32(s->record + IDL_NEXT_SLOT, 0);
  }
  put32(list + IDL_OPEN_SLOT, 0);
  return first;
}

int16_t DDListAppend(uint8_t *list, int32_t value) {
  if (noStorage(list)) return EC_LIST_WITHOUT_STORAGE;
  std::vector<DescriptorSlot *> slots = chain(list);
  if (slots.empty()) return EC_ID_LIST_CLOSED;
  int n = count(list);
  if (n >= 32767) return EC_LIST_WITHOUT_STORAGE;
  // The record holding the last value: with 22 values (22 - 1) / 22 = 0, with 23 it is 1. An empty
  // list still has its first record, hence index 0.
  DescriptorSlot *last = slots[size_t(n > 0 ? (n - 1) / IDL_VALUES : 0)];
  // A multiple of 22 means the last record is full, so the 23rd value starts a new one. Zero is
  // excluded because the first record exists already.
  if (n > 0 && n % IDL_VALUES == 0) {
    DirEntry *e = directoryOf(last);
    int16_t code = 0;
    DescriptorSlot *s = newRecord(e, &code);
    if (!s) return code;
    RAPut(last->record + IDL_NEXT, s->address);
    put32(last->record + IDL_NEXT_SLOT, DDSlotRef(s));
    put32(s->record + IDL_VALUE0, value);
  } else {
    put32(last->record + IDL_VALUE0 + 4 * (n % IDL_VALUES), value);
  }
  last->flags |= DD_SLOT_DIRTY;
  setCursor(list, n);
  setCount(list, n + 1);
  return 0;
}

uint8_t *DDListSeek(uint8_t *list, int position, int16_t *code) {
  *code = EC_ID_LIST_END;
  if (noStorage(list) || position < 0 || position >= count(list)) return nullptr;
  std::vector<DescriptorSlot *> slots = chain(list);
  if (slots.empty()) {
    *code = EC_ID_LIST_CLOSED;
    return nullptr;
  }
  uint8_t *place = valuePlace(slots, position);
  if (!place) return nullptr;
  setCursor(list, position);
  *code = 0;
  return place;
}

// A failed seek leaves the cursor in place, so calls past the end keep reporting the end. An
// append puts the cursor on the new value.
uint8_t *DDListNext(uint8_t *list, int16_t *code) { return DDListSeek(list, cursor(list) + 1, code); }

int16_t DDListFind(uint8_t *list, int32_t value, int *position) {
  *position = -1;
  if (noStorage(list)) return EC_NOT_IN_ID_LIST;
  std::vector<DescriptorSlot *> slots = chain(list);
  if (slots.empty()) return EC_ID_LIST_CLOSED;
  int n = count(list);
  for (int p = 0; p < n; ++p) {
    uint8_t *place = valuePlace(slots, p);
    if (!place) break;
    if (get32(place) == value) {
      *position = p;
      return 0;
    }
  }
  return EC_NOT_IN_ID_LIST;
}

int16_t DDListDelete(uint8_t *list, int32_t value) {
  if (noStorage(list)) return EC_LIST_WITHOUT_STORAGE;
  int position = -1;
  int16_t rc = DDListFind(list, value, &position);
  if (rc) return rc;
  std::vector<DescriptorSlot *> slots = chain(list);
  int n = count(list);
  // Needed when the last value goes: the loop below then moves nothing and would mark no record.
  slots[size_t(position / IDL_VALUES)]->flags |= DD_SLOT_DIRTY;
  // Later values move down by one, also across records: deleting position 21 of 23 values brings
  // the one at position 22 from the second record into the first.
  for (int p = position; p + 1 < n; ++p) {
    put32(valuePlace(slots, p), get32(valuePlace(slots, p + 1)));
    slots[size_t(p / IDL_VALUES)]->flags |= DD_SLOT_DIRTY;
  }
  if (n - 1 >= 0) put32(valuePlace(slots, n - 1), 0);
  setCursor(list, -1);
  setCount(list, n - 1);
  // The last record has become empty, as when 23 values drop to 22, and is removed. At 0 the first
  // record is kept, because DDListAppend writes into it.
  if ((n - 1) % IDL_VALUES == 0 && n - 1 != 0) {
    DescriptorSlot *empty = slots.back();
    DescriptorSlot *newLast = slots[slots.size() - 2];
    newLast->flags |= DD_SLOT_DIRTY;
    DirEntry *e = directoryOf(empty);
    // Taken before DDFreeSlot, which resets the slot's address.
    RecordAddress at = empty->address;
    DDFreeSlot(empty);
    RAPut(newLast->record + IDL_NEXT, RecordAddress{});
    put32(newLast->record + IDL_NEXT_SLOT, 0);
    if (e) return EIODelete(&e->descriptorFile, at);
  }
  return 0;
}

int16_t DDListFree(uint8_t *list) {
  if (noStorage(list)) return 0;
  std::vector<DescriptorSlot *> slots = chain(list);
  if (slots.empty()) return EC_ID_LIST_CLOSED;
  int16_t first = 0;
  for (size_t i = slots.size(); i-- > 0;) {
    DescriptorSlot *s = slots[i];
    DirEntry *e = directoryOf(s);
    RecordAddress at = s->address;
    DDFreeSlot(s);
    int16_t rc = e ? EIODelete(&e->descriptorFile, at) : 0;
    if (rc && !first) first = rc;
  }
  int mode = list[IDL_MODE];
  // The mode survives but the first record is gone, so the list needs DDListCreate before it can
  // take values again.
  DDListPutHeader(list, mode, RecordAddress{}, 0);
  return first;
}
