// Descriptor records of objects in the descriptor slots of their directory,
// the structure records linked from them, and the data file of an object.
#include <cstring>
#include <string>

#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_cache.h"

namespace {

// Moves descriptor records between a directory's sub-file and its slots. Reading an object's
// descriptor joins object and slot, so later reads are served from the slot; writing needs a slot
// held for update and ends that hold. Some kinds also store the address of a structure record
// inside their own record, and the linked functions follow, create or delete it in a slot that
// belongs to no object. DIRFileNumber uses both kinds of read to find an object's file number.
enum : int { ROOT_OWN_ID = 65537 };

DirEntry *slotDirectory(const DescriptorSlot *s) {
  DirEntry *e = DIRPoolEntry(s->entry);
  return e ? e : DIRPoolEntry(s->home);
}

// Completes an entity-set record stored shorter than 128 bytes.
void completeStructure(uint8_t *r, const DictObject *object) {
  RAPut(r + 112, RecordAddress{});
  RAPut(r + 120, RecordAddress{});
  // The message does not stop the read: the completed record is still used. An owner that cannot
  // be found is shown as empty text.
  if (r[104] != 1 && object && object->owner != ROOT_OWN_ID) {
    int16_t c = 0;
    DictObject *owner = DIRFindById(nullptr, object->owner, &c);
    ERRPushText(ERR_SLOT_NAME, object->name);
    ERRPushText(ERR_SLOT_OBJECT, owner ? owner->name : "");
    ERRRaise(EC_OLDER_FOREIGN_RECORD);
  }
}

// Takes a slot while another one stays protected from the rotation.
DescriptorSlot *allocBeside(DirEntry *e, DescriptorSlot *keep, int16_t *code) {
  // DDAllocSlot passes over slots held for update, so the flag is lent to the kept slot for the
  // call. Without it the rotation could hand out the very slot whose record the caller still
  // needs.
  uint8_t saved = keep ? keep->flags : 0;
  if (keep) keep->flags |= DD_SLOT_FOR_UPDATE;
  DescriptorSlot *s = DDAllocSlot(e, code);
  if (keep) keep->flags = saved;
  return s;
}

}  // namespace

int DIRLinkedOffset(int kind) {
  switch (kind) {
    case DD_KIND_DOCUMENT:
      return 32;
    case DD_KIND_FORM:
    case DD_KIND_MENU:
      return 12;
    case DD_KIND_RELATIONSHIP:
    case DD_KIND_RELATIONSHIP_FILE:
      return 72;
    default:
      return -1;
  }
}

DescriptorSlot *DIRReadDescriptor(DictObject *o, int mode, int16_t *code) {
  int16_t dummy = 0;
  if (!code) code = &dummy;
  *code = 0;
  if (o->slot) {
    o->slot->entry = o->entry;
    // Flags are added and not replaced, so a plain read does not end an earlier hold for update.
    o->slot->flags |= uint8_t(mode | DD_SLOT_IN_USE);
    return o->slot;
  }
  DirEntry *e = DIREntryOf(o);
  if (!e) {
    *code = EC_DIRECTORY_NOT_OPEN;
    return nullptr;
  }
  int size = DDRecordSize(o->kind, code);
  if (size < 0) return nullptr;
  DescriptorSlot *s = DDAllocSlot(e, code);
  if (!s) return nullptr;
  // Stored records may be shorter than the kind's present size; zeroing first gives the missing
  // tail a defined value.
  std::memset(s->record, 0, sizeof s->record);
  int length = size;
  *code = EIORead(&e->descriptorFile, o->descriptorAddress, s->record, &length);
  if (*code) return nullptr;
  // The read puts the stored length here. Zero bytes do not serve for a missing address, so empty
  // ones are written explicitly.
  if (length < size) {
    if (o->kind == DD_KIND_ENTITY_SET) completeStructure(s->record, o);
    if (o->kind == DD_KIND_FIELD) RAPut(s->record + 76, RecordAddress{});
    if (o->kind == DD_KIND_SET) s->record[57] = 0;
  }
  // The links are made after a successful read, so a failed one leaves the object without a slot.
  s->entry = o->entry;
  s->object = o;
  o->slot = s;
  s->kind = o->kind;
  s->address = o->descriptorAddress;
  s->flags = uint8_t(mode | DD_SLOT_IN_USE);
  return s;
}

int16_t DIRWriteDescriptor(DescriptorSlot *s) {
  if (!s || !(s->flags & DD_SLOT_FOR_UPDATE)) return EC_NOT_FOR_UPDATE;
  DirEntry *e = slotDirectory(s);
  int16_t code = DIRCheckWritable(e);
  if (code) return code;
  int size = DDRecordSize(s->kind, &code);
  if (size < 0) return code;
  code = EIOUpdate(&e->descriptorFile, s->address, s->record, size);
  if (code) return code;
  // The hold for update ends here; a second write needs another read for update first, or it gives
  // EC_NOT_FOR_UPDATE.
  s->flags = DD_SLOT_IN_USE;
  return 0;
}

DescriptorSlot *DIRReadLinkedDescriptor(DescriptorSlot *slot, int mode, int16_t *code) {
  int kind = slot->object ? slot->object->kind : slot->kind;
  int offset = DIRLinkedOffset(kind);
  DirEntry *e = slotDirectory(slot);
  if (offset < 0 || !e) {
    *code = EC_NO_DESCRIPTOR;
    return nullptr;
  }
  RecordAddress at = RAGet(slot->record + offset);
  if (at.TblockNum == -1) {
    *code = EC_NO_DESCRIPTOR;
    return nullptr;
  }
  // Looks for the structure among the loaded slots first. Requiring no object leaves out the
  // descriptors of entity-set objects, which have the same kind.
  for (DescriptorSlot &c : e->slots)
    if (c.entry >= 0 && c.kind == DD_KIND_ENTITY_SET && !c.object && RACompare(c.address, at) == 0) {
      c.flags |= uint8_t(mode | DD_SLOT_IN_USE);
      *code = 0;
      return &c;
    }
  DescriptorSlot *s = allocBeside(e, slot, code);
  if (!s) return nullptr;
  std::memset(s->record, 0, sizeof s->record);
  int length = DD_STRUCTURE_SIZE;
  *code = EIORead(&e->descriptorFile, at, s->record, &length);
  if (*code) return nullptr;
  if (length < DD_STRUCTURE_SIZE) completeStructure(s->record, slot->object);
  s->entry = DIRPlaceOf(e);
  s->kind = DD_KIND_ENTITY_SET;
  s->object = nullptr;
  s->address = at;
  s->flags = uint8_t(mode | DD_SLOT_IN_USE);
  return s;
}

DescriptorSlot *DIRAddStructure(DescriptorSlot *slot, int16_t *code) {
  int kind = slot->object ? slot->object->kind : slot->kind;
  int offset = DIRLinkedOffset(kind);
  DirEntry *e = slotDirectory(slot);
  if (offset < 0 || !e) {
    *code = EC_NO_DESCRIPTOR;
    return nullptr;
  }
  DescriptorSlot *s = allocBeside(e, slot, code);
  if (!s) return nullptr;
  std::memset(s->record, 0, sizeof s->record);
  *code = EIOAdd(&e->descriptorFile, &s->address, s->record, DD_STRUCTURE_SIZE);
  if (*code) return nullptr;
  // Just the parent's copy in its slot changes here; the link reaches the file when the parent's
  // record is written.
  RAPut(slot->record + offset, s->address);
  s->entry = DIRPlaceOf(e);
  s->kind = DD_KIND_ENTITY_SET;
  s->object = nullptr;
  s->flags = DD_SLOT_IN_USE | DD_SLOT_FOR_UPDATE | DD_SLOT_DIRTY;
  return s;
}

int16_t DIRDeleteStructure(DescriptorSlot *slot) {
  DirEntry *e = slotDirectory(slot);
  if (!e) return EC_DIRECTORY_NOT_OPEN;
  // Deleting comes first because DDFreeSlot resets the address. The slot is freed even if the
  // deletion fails, and the address in the parent's record is left to the caller.
  int16_t rc = EIODelete(&e->descriptorFile, slot->address);
  DDFreeSlot(slot);
  return rc;
}

int16_t DIRFileNumber(DictObject *o, int16_t *fileNumber) {
  // Documents and roles stand for their owner, so a role owned by a document of an entity set
  // takes two steps. The limit of 8 ends the climb if owners form a loop.
  for (int depth = 0; o && depth < 8 && (o->kind == DD_KIND_DOCUMENT || o->kind == DD_KIND_ROLE); ++depth) {
    int16_t code = 0;
    o = DIRFindById(nullptr, o->owner, &code);
    if (!o) return code;
  }
  if (!o) return EC_NO_SUCH_ID;
  int16_t code = 0;
  switch (o->kind) {
    case DD_KIND_DIRECTORY_LINK:
    case DD_KIND_DIRECTORY:
    case DD_KIND_ENTITY_SET:
    case DD_KIND_RELATIONSHIP_FILE: {
      DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
      if (!s) return code;
      // A relationship file has its number in the linked structure record, at the same offset 100
      // as an entity set.
      if (o->kind == DD_KIND_RELATIONSHIP_FILE) {
        s = DIRReadLinkedDescriptor(s, 0, &code);
        if (!s) return code;
      }
      int offset = o->kind <= DD_KIND_DIRECTORY ? DD_DIRDESC_FILE : 100;
      *fileNumber = BYTGet16LE(s->record + offset);
      return 0;
    }
    default:
      return EC_NO_DESCRIPTOR;
  }
}
