// The directory table's accessors (see dir_table.h).
#include "dictionary/directory/dir_table.h"

#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"

// Holds the one directory table of the process and translates between table index, pool place,
// entry pointer and slot reference. An index goes through the order to a place, and the place
// selects the pool entry, so closing a directory shifts indexes but no places. Lookups that find
// nothing give null, -1 or, for a slot reference, 0.
DirTable &DIRTable() {
  static DirTable table;
  return table;
}

int DIREntryCount() { return int(DIRTable().order.size()); }

DirEntry *DIREntryAt(int i) {
  DirTable &t = DIRTable();
  if (i < 0 || i >= int(t.order.size())) return nullptr;
  return &t.pool[size_t(t.order[size_t(i)])];
}

DirEntry *DIRPoolEntry(int place) {
  DirTable &t = DIRTable();
  if (place < 0 || place >= int(t.pool.size()) || !t.pool[size_t(place)].inUse) return nullptr;
  return &t.pool[size_t(place)];
}

int DIRTableIndexOfPlace(int place) {
  DirTable &t = DIRTable();
  for (size_t i = 0; i < t.order.size(); ++i)
    if (t.order[i] == place) return int(i);
  return -1;
}

DirEntry *DIREntryOf(const DictObject *o) { return o ? DIRPoolEntry(o->entry) : nullptr; }

int16_t DIRPlaceOf(const DirEntry *e) {
  DirTable &t = DIRTable();
  if (!e || t.pool.empty() || e < &t.pool.front() || e > &t.pool.back()) return -1;
  return int16_t(e - &t.pool.front());
}

DirEntry *DIRSessionEntry() { return DIREntryAt(DD_SESSION_ENTRY); }
DirEntry *DIRRootEntry() { return DIREntryAt(DIRTable().rootIndex); }

int32_t DDSlotRef(const DescriptorSlot *s) {
  if (!s || s->home < 0) return 0;
  // Both parts are raised by one so that 0 can mean none: place 2, slot 4 gives 3 << 16 | 5 =
  // 196613, which DDSlotFromRef takes apart again.
  return int32_t((uint32_t(s->home + 1) << 16) | uint32_t(s->index + 1));
}

DescriptorSlot *DDSlotFromRef(int32_t ref) {
  if (ref <= 0) return nullptr;
  DirEntry *e = DIRPoolEntry((ref >> 16) - 1);
  int index = (ref & 0xFFFF) - 1;
  if (!e || index < 0 || index >= int(e->slots.size())) return nullptr;
  return &e->slots[size_t(index)];
}

int16_t DIRCheckWritable(const DirEntry *e) {
  if (!e) return EC_DIRECTORY_NOT_OPEN;
  if (DIRPlaceOf(e) == DIRTable().order[DD_SESSION_ENTRY]) return 0;
  const XFILE *f = e->descriptorFile.pfcb;
  // A descriptor file that is not open counts as read-only, and the directory's name then stands
  // in for the file name.
  if (f && f->XMode != XF_READ) return 0;
  ERRPushText(ERR_SLOT_SUBJECT, f ? f->sysname.c_str() : e->header.name);
  return EC_READ_ONLY_FILE;
}
