// Creating objects: the id, the descriptor record and the index entry of a
// new object, writing them once the caller has filled the descriptor, and
// rebuilding a directory's id tree.
#include <cstring>
#include <string>

#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_cache.h"

// Creates objects in two stages. DIRAddObject enters the name, settles the id, adds a nearly blank
// descriptor record and an index entry, and returns a slot held for update; the caller fills it
// and DIRWriteObject then stores the final contents. An id is the directory number in the upper 16
// bits and a sequence number in the lower; the session directory has plain small ids and no index
// entries. DIRReindex empties the id tree before rebuilding it, which is needed when an id in the
// tree changes.
int16_t DIRReindex(DictObject *object) {
  DirEntry *e = DIREntryOf(object);
  if (!e) return EC_DIRECTORY_NOT_OPEN;
  e->idRoot = nullptr;
  return DDRebuildIdTree(e, e->own);
}

namespace {

// Gives an object that could not be completed back to its name tree as a
// placeholder nobody finds.
int16_t abandon(DictObject *o, bool fresh, int16_t code) {
  // A reused placeholder is left with the state and id it had.
  if (fresh) {
    o->state = DD_RENAMED;
    o->id = 0;
  }
  return code;
}

}  // namespace

int16_t DIRAddObject(const char *name, int kind, DictObject *dirObject, int mode, DictObject **object,
                     DescriptorSlot **slotOut, uint16_t *explicitId) {
  DirTable &t = DIRTable();
  DirEntry *e = DIREntryOf(dirObject);
  if (!e) return EC_DIRECTORY_NOT_OPEN;
  bool session = DIRPlaceOf(e) == t.order[DD_SESSION_ENTRY];
  if (int16_t rc = DIRCheckWritable(e)) return rc;
  int d = e->header.directoryNumber;
  uint16_t counter = explicitId ? *explicitId : 0;
  int16_t code = 0;
  int size = DDRecordSize(kind, &code);
  if (size < 0) return code;
  int length = int(std::strlen(name));
  bool rebuild = false;
  if (counter) {
    int32_t id = session ? int32_t(counter) : int32_t((uint32_t(d) << 16) | counter);
    int16_t c = 0;
    if (DictObject *holder = DDLookupId(dirObject, id, true, &c)) {
      if (holder->state != DD_ERASED) return EC_ID_TAKEN;
      // An erased object gives up the wanted id, but its node still sits in the id tree under the
      // old key, so the tree must be rebuilt.
      holder->id = 0;
      rebuild = true;
    }
  }
  DictObject *o = DDEnterName(e, name, length, mode, &code);
  if (!o) return code;
  // Must be worked out before the kind and id are assigned below.
  bool fresh = o->id == 0 && o->kind == 0;  // carved just now, in no id tree yet
  bool reused = o->id != 0;
  // A negative offset in a placeholder's index address carries a file number to reuse: -120 makes
  // 120 pending.
  if (reused && o->indexAddress.TOffset < 0) t.pendingFileNumber = int16_t(-o->indexAddress.TOffset);
  o->kind = uint8_t(kind);
  o->entry = DIRPlaceOf(e);
  o->counted = false;
  // A reused placeholder keeps its id unless the caller gives an explicit one.
  if (o->id == 0 || counter) {
    int32_t oldId = o->id;
    if (session) {
      o->id = counter ? int32_t(counter) : t.nextSessionId++;
    } else if (counter) {
      // Directory 2 with counter 5 gives 2 * 65536 + 5 = 131077.
      o->id = int32_t((uint32_t(d) << 16) | counter);
      // Later objects must not repeat an explicit id.
      if (counter >= e->header.nextSequence) e->header.nextSequence = uint16_t(counter + 1);
    } else {
      uint16_t sequence = e->header.nextSequence;
      if (sequence >= 65535) {
        ERRPushText(ERR_SLOT_NAME,
                    e->header.nameLength ? std::string(e->header.name, size_t(e->header.nameLength)).c_str() : "");
        ERRRaise(EC_DIRECTORY_FULL);
        return abandon(o, fresh, 3025);
      }
      // This is a warning: the object is still created. The hard stop is above, so 65534 is the
      // last sequence number handed out.
      if (sequence > 62000) {
        ERRPushText(ERR_SLOT_NAME, std::string(e->header.name, size_t(e->header.nameLength)).c_str());
        ERRRaise(EC_DIRECTORY_NEARLY_FULL);
      }
      o->id = int32_t((uint32_t(d) << 16) | sequence);
      e->header.nextSequence = uint16_t(sequence + 1);
    }
    if (counter && explicitId) *explicitId = uint16_t(counter + 1);
    if (oldId != 0 || !fresh) rebuild = true;
    if (!rebuild) {
      DDInsertId(e, o);
      if (++e->addedObjects >= 100) rebuild = true;
    }
  } else if (e->addedObjects >= 100) {
    rebuild = true;
  }
  if (rebuild) DIRReindex(o);

  DescriptorSlot *slot = DDAllocSlot(e, &code);
  if (!slot) return code;
  slot->entry = DIRPlaceOf(e);
  slot->kind = uint8_t(kind);
  slot->flags = DD_SLOT_IN_USE | DD_SLOT_FOR_UPDATE | DD_SLOT_DIRTY;
  std::memset(slot->record, 0, sizeof slot->record);
  slot->record[0] = counter ? DD_ORIGIN_SYSTEM : DD_ORIGIN_USER;
  // The record is added blank except for its origin byte, to obtain an address. That address goes
  // into the object before the index entry is built from it.
  code = EIOAdd(&e->descriptorFile, &slot->address, slot->record, size);
  if (code) {
    DDFreeSlot(slot);
    return code;
  }
  o->descriptorAddress = slot->address;
  o->indexAddress = RecordAddress{};
  if (!session) {
    uint8_t entry[DD_INDEX_ENTRY_FIXED + DD_NAME_MAX];
    DIRPutIndexEntry(entry, *o);
    code = EIOAdd(&e->indexFile, &o->indexAddress, entry, DIRIndexEntrySize(*o));
    if (code) {
      DDFreeSlot(slot);
      return code;
    }
  }
  // Object and slot are joined once both records exist, so the failure paths above have no link to
  // undo.
  o->slot = slot;
  slot->object = o;
  if (object) *object = o;
  if (slotOut) *slotOut = slot;
  return 0;
}

int16_t DIRWriteObject(DictObject *o, DescriptorSlot *slot) {
  DirTable &t = DIRTable();
  DirEntry *e = DIREntryOf(o);
  if (!e || !slot) return EC_DIRECTORY_NOT_OPEN;
  bool session = DIRPlaceOf(e) == t.order[DD_SESSION_ENTRY];
  int16_t code = DIRCheckWritable(e);
  if (code) return code;
  if (!session) {
    uint8_t entry[DD_INDEX_ENTRY_FIXED + DD_NAME_MAX];
    DIRPutIndexEntry(entry, *o);
    code = EIOUpdate(&e->indexFile, o->indexAddress, entry, DIRIndexEntrySize(*o));
    if (code) return code;
  }
  int size = DDRecordSize(o->kind, &code);
  if (size < 0) return code;
  code = EIOUpdate(&e->descriptorFile, slot->address, slot->record, size);
  if (code) return code;
  slot->flags = DD_SLOT_IN_USE;
  // DIRAddObject clears this mark, so the header counts an object on its first successful write
  // and not on later ones.
  if (!o->counted) {
    e->header.objectCount++;
    o->counted = true;
  }
  return 0;
}
