// Erasing one dictionary object with what hangs on it: by kind its
// members, structure record, lists and auxiliary texts, and the data file
// of an entity set or a relationship with records, whose number is kept
// for an object of the same name made again in the session.
#include <cstring>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/definitions/fd_records.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/formdefs/fd_windows.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/dm_directives.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/os_services.h"
#include "dictionary/changes/outside_transaction.h"
#include "storage/multiuser/transaction.h"

namespace {

// Descriptor read mode for a slot that is going to be changed or deleted. A path that refuses
// after such a read sets the slot's flags back to DD_SLOT_IN_USE before it returns, so that the
// unchanged record is not left marked for update.
constexpr int kForUpdate = 2;
// Descriptor offsets of the kinds erased here (their layouts: creators.h).
constexpr int kDocumentPath = 16;
constexpr int kDocumentWorkFile = 28;
constexpr int kConstantText = 12;
constexpr int kLinkFileNumber = 8;

// What eraseByKind finds out about the data file before the records naming it are gone.
// DIREraseObject acts on it later: the number to keep goes to the directory table, and the file is
// removed only after the object itself was deleted.
struct EraseRun {
  int16_t reusable = 0;    // file number kept for reuse
  int16_t removeFile = 0;  // data file to remove, 0 none
  int removeDirectory = 0;
};

bool isSystem(const DescriptorSlot *s) { return s->record[0] == DD_ORIGIN_SYSTEM; }

// A member carries its owner's kind as its subkind (FCAddMember sets it), so this tells a variable
// that belongs to a form, menu or in-core entity set from one that stands alone in a directory.
bool ownedByMemberHolder(const DictObject *o) {
  return o->subkind == DD_KIND_FORM || o->subkind == DD_KIND_MENU || o->subkind == DD_KIND_INCORE_ENTITY;
}

// A block number of -1 marks an address without a text, which counts as success. The address is
// emptied in the slot's record even when the delete fails; writing the descriptor is left to the
// caller.
int16_t deleteAux(DescriptorSlot *s, int offset) {
  RecordAddress a = RAGet(s->record + offset);
  if (a.TblockNum == -1) return 0;
  int16_t rc = DDDeleteAuxRecord(s, &a);
  RAPut(s->record + offset, RecordAddress{});
  return rc;
}

int16_t freeList(DescriptorSlot *s, int offset) {
  int16_t rc = DDListOpen(s, s->record + offset);
  if (rc == EC_ID_LIST_EMPTY) return 0;  // a list without storage
  if (rc) return rc;
  return DDListFree(s->record + offset);
}

// Deletes the structure record linked from the descriptor in s.
int16_t deleteStructure(DescriptorSlot *s, DescriptorSlot *structure) {
  // The link to the structure record is emptied whatever the delete returned. A slot without an
  // object still knows its kind, which is enough to find the link's offset.
  int16_t code = DIRDeleteStructure(structure);
  RAPut(s->record + DIRLinkedOffset(s->object ? s->object->kind : s->kind), RecordAddress{});
  return code;
}

// Releases the run-time values of the member variables of a form, menu or
// in-core entity set.
void releaseMembers(DescriptorSlot *structure) {
  // Has to run before FCDeleteMembers, which frees the list walked here. A list that can't be
  // opened, such as an empty one, is passed over without an error.
  DictionaryHooks &hooks = DDHooks();
  uint8_t *list = structure->record + SR_MEMBERS;
  if (!hooks.releaseVariable || DDListOpen(structure, list)) return;
  int16_t code = 0;
  while (uint8_t *place = DDListNext(list, &code)) hooks.releaseVariable(DDListValue(place));
  DDListClose(list);
}

// An object whose creation failed before its definition records were
// written has none to delete.
int16_t definitionsGone(int16_t code) { return code == FD_ERR_NO_RECORD ? int16_t(0) : code; }

// Takes the field out of its owner's member list, lays out the remaining virtual fields, writes
// the owner's descriptors, and only then deletes the field's own lists and texts. The field object
// itself is deleted afterwards by DIREraseObject.
int16_t eraseField(DictObject *x, DescriptorSlot *s) {
  DefinitionState &def = DIRDefinition();
  int16_t code = 0;
  DictObject *owner = x->owner ? DIRFindById(x, x->owner, &code) : nullptr;
  // An owner of another kind has no field list to correct and counts as no owner. Such a field can
  // be erased only while def.nested is set.
  if (owner && owner->kind != DD_KIND_ENTITY_SET && owner->kind != DD_KIND_RELATIONSHIP &&
      owner->kind != DD_KIND_RELATIONSHIP_FILE && owner->kind != DD_KIND_DOCUMENT)
    owner = nullptr;
  if (!owner && !def.nested) return DEF_ERR_FIELD_WITHOUT_OWNER;
  if (owner) {
    DescriptorSlot *od = DIRReadDescriptor(owner, kForUpdate, &code);
    if (!od) return code;
    // A field has no system check of its own in DIREraseObject; the owner's origin decides
    // instead, before anything was changed.
    if (isSystem(od) && !DIRTakeSysOverride()) {
      od->flags = DD_SLOT_IN_USE;
      return EC_SYSTEM_OBJECT;
    }
    // An entity set keeps the structure values in its own descriptor. A relationship or document
    // links to a separate structure record, so two slots are read for update and both are written
    // below.
    bool linked = owner->kind != DD_KIND_ENTITY_SET;
    DescriptorSlot *structure = linked ? DIRReadLinkedDescriptor(od, kForUpdate, &code) : od;
    if (!structure) return code;
    uint8_t *members = structure->record + SR_MEMBERS;
    code = DDListOpen(structure, members);
    if (code == 0) {
      DDListDelete(members, x->id);  // absent is no error
      code = DDListClose(members);
    }
    // Virtual fields lie one behind the other, so erasing one moves those after it. Stored fields
    // keep their offsets, because the offset counter is not lowered and the data records already
    // use them.
    if (code == 0) code = FCLayoutFields(owner, structure);
    BYTPut32LE(structure->record + SR_TIME, uint32_t(OSTime()));
    // Written even when the list or the layout failed; the first failing code is the one returned.
    int16_t written = DIRWriteDescriptor(structure);
    if (code == 0) code = written;
    if (linked) {
      written = DIRWriteDescriptor(od);
      if (code == 0) code = written;
    }
    if (code) return code;
  }
  if (int16_t rc = DDDeleteRecordList(s)) return rc;
  for (int offset : {FD_OPTION_TEXT, FD_HEAD_TEXT, FD_COLUMN_TEXT})
    if (int16_t rc = deleteAux(s, offset)) return rc;
  // FCCreateField gives an index number only to kinds above 1, so a field of kind 1 or without a
  // number has no index to deal with.
  if (owner && s->record[FD_INDEX_KIND] != 1 && int16_t(BYTGet16LE(s->record + FD_INDEX_NUMBER)) > 0)
    return FCChangeAllCommand(x, false, nullptr, 0, true);
  return 0;
}

// Deletes what hangs on the object, from the inside out: members and texts first, then the
// structure record that holds their list and addresses. It stops at the first failing code. No
// data file is removed here, only noted in run.
int16_t eraseByKind(DictObject *x, DescriptorSlot *s, int16_t reason, EraseRun &run) {
  DefinitionState &def = DIRDefinition();
  DictionaryHooks &hooks = DDHooks();
  int16_t code = 0;
  switch (x->kind) {
    case DD_KIND_DIRECTORY_LINK:
      // Only a creation whose file could not be made gives the number back here. DIREraseObject
      // then clears run.reusable, so the freed number is not also kept for reuse.
      if (reason == EC_FILE_NOT_CREATED) {
        run.reusable = int16_t(BYTGet16LE(s->record + kLinkFileNumber));
        DirEntry *e = DIREntryOf(x);
        DDFreeFileNumber(run.reusable, e ? e->header.directoryNumber : 1);
      }
      return 0;
    case DD_KIND_ENTITY_SET:
      // Read before FCDeleteMembers, which frees the owner's data file number.
      run.reusable = run.removeFile = int16_t(BYTGet16LE(s->record + SR_FILE));
      if ((code = FCDeleteMembers(x, s)) != 0) return code;
      if ((code = deleteAux(s, SR_TEXT1)) != 0) return code;
      return deleteAux(s, SR_TEXT2);
    case DD_KIND_FIELD:
      return eraseField(x, s);
    case DD_KIND_RELATIONSHIP:
    case DD_KIND_RELATIONSHIP_FILE: {
      // Every relationship has its structure record; one with records also
      // its data file and members.
      if (RAGet(s->record + RD_STRUCTURE).TblockNum != -1) {
        DescriptorSlot *structure = DIRReadLinkedDescriptor(s, kForUpdate, &code);
        if (!structure) return code;
        if (x->kind == DD_KIND_RELATIONSHIP_FILE) {
          run.reusable = run.removeFile = int16_t(BYTGet16LE(structure->record + SR_FILE));
          if ((code = FCDeleteMembers(x, structure)) != 0) return code;
          if ((code = deleteAux(structure, SR_TEXT1)) != 0) return code;
          if ((code = deleteAux(structure, SR_TEXT2)) != 0) return code;
        }
        if ((code = deleteStructure(s, structure)) != 0) return code;
      }
      if ((code = freeList(s, RD_ROLES)) != 0) return code;
      if ((code = freeList(s, RD_MEMORY_LIST)) != 0) return code;
      return DDDeleteRecordList(s);
    }
    case DD_KIND_SET:
      return freeList(s, SR_RECORD_LIST);
    case DD_KIND_DOCUMENT: {
      if (RAGet(s->record + DIRLinkedOffset(DD_KIND_DOCUMENT)).TblockNum != -1) {
        DescriptorSlot *structure = DIRReadLinkedDescriptor(s, kForUpdate, &code);
        if (!structure) return code;
        if ((code = FCDeleteMembers(x, structure)) != 0) return code;
        if ((code = deleteStructure(s, structure)) != 0) return code;
      }
      // The path text goes last, because the work file's name is derived from it.
      if (BYTGet16LE(s->record + kDocumentWorkFile) != 0 && (code = FCDeleteWorkFile(x, s)) != 0) return code;
      return deleteAux(s, kDocumentPath);
    }
    case DD_KIND_FORM:
    case DD_KIND_MENU: {
      if (RAGet(s->record + DIRLinkedOffset(x->kind)).TblockNum != -1) {
        DescriptorSlot *structure = DIRReadLinkedDescriptor(s, kForUpdate, &code);
        if (!structure) return code;
        // The values are released first, while the member list still names the variables.
        releaseMembers(structure);
        if ((code = FCDeleteMembers(x, structure)) != 0) return code;
        if ((code = deleteStructure(s, structure)) != 0) return code;
      }
      if ((code = FDDeleteCompiled(x->id)) != 0) return code;
      return definitionsGone(FDDeleteDefinition(x->name, x->nameLength, x->id));
    }
    case DD_KIND_DISPLAY:
      return definitionsGone(FDDeleteDefinition(x->name, x->nameLength, x->id));
    case DD_KIND_WINDOW:
      return definitionsGone(FDDeleteWindow(x->name, x->nameLength, x->id));
    case DD_KIND_ROLE:
      return DDDeleteRecordList(s);
    case DD_KIND_VARIABLE:
      // Such a variable goes with its owner and can't be erased alone.
      if (ownedByMemberHolder(x)) return DEF_ERR_WRONG_KIND;
      if (hooks.releaseVariable) hooks.releaseVariable(x->id);
      return 0;
    case DD_KIND_CONSTANT:
      return deleteAux(s, kConstantText);
    case DD_KIND_INCORE_ENTITY:
      // An in-core entity set holds its member list in its own descriptor, so there is no linked
      // record to read.
      releaseMembers(s);
      return FCDeleteMembers(x, s);
    default:
      (void)def;
      return 0;
  }
}

// The failures after which the object stays as it was.
bool keepsObject(int16_t code) {
  // eraseChecked tests the same four codes to skip logging and the header write, so both lists
  // have to stay alike.
  return code == EC_SYSTEM_OBJECT || code == DEF_ERR_WRONG_KIND || code == DEF_ERR_FIELD_WITHOUT_OWNER ||
         code == EC_DIRECTORY_NOT_EMPTY;
}

// Reports nothing back: by now the object is gone, and a file that can't be deleted does not make
// the erase fail.
void removeFile(int file, int directoryNumber) {
  char name[AR_NAME_SIZE];
  if (ARDbFileName(name, file, directoryNumber) != 0) return;
  // A first byte from 1 to 16 is a prefix rather than part of the path. The message leaves it out,
  // while XFDelete and MUForgetFileChanges get the full name.
  const char *path = name[0] && uint8_t(name[0]) <= 16 ? name + 1 : name;
  ERRPushText(ERR_SLOT_SUBJECT, path);
  DDOutsideTransaction outside;
  // What the session's transaction changed in the file goes with it.
  if (XFDelete(name) == 0) MUForgetFileChanges(name);
}

}  // namespace

int16_t DIREraseObject(DictObject *x, int16_t reason) {
  DirTable &t = DIRTable();
  DefinitionState &def = DIRDefinition();
  DictionaryHooks &hooks = DDHooks();
  // Cleared first, so that an early return leaves no number from a previous erase to be reused.
  t.pendingFileNumber = 0;
  EraseRun run;
  if (!x) return EC_NO_SUCH_OBJECT;
  // While a member is pending, it is erased in place of x. ERASE clears pendingMember beforehand
  // and so acts on the object it names. During the compilation of an owner's members nothing is
  // erased: 7794 is raised and 0 returned.
  if (def.pendingMember) {
    if (def.compilingMembers) {
      ERRRaise(DEF_ERR_MEMBER_PENDING);
      DEPFlush();
      return 0;
    }
    def.memberCreated = false;
    int16_t c = 0;
    DictObject *member = DIRFindById(x, def.pendingMember, &c);
    def.pendingMember = 0;
    if (member) x = member;
  }
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(x, kForUpdate, &code);
  if (!s) return code;
  bool sessionVariable = x->kind == DD_KIND_VARIABLE && DIREntryOf(x) == DIRSessionEntry();
  if (x->kind != DD_KIND_FIELD && isSystem(s)) {
    // The system variables of the session are never erased; other variables
    // and a system object right after "syser" are.
    bool allowed = !sessionVariable && (DIRTakeSysOverride() || x->kind == DD_KIND_VARIABLE);
    if (!allowed) {
      s->flags = DD_SLOT_IN_USE;
      return EC_SYSTEM_OBJECT;
    }
  }
  if (hooks.depBeginProgram) hooks.depBeginProgram(x->id, 2);
  DirEntry *e = DIREntryOf(x);
  // Taken before the object is deleted, since removing the file at the end still needs it.
  int directoryNumber = e ? e->header.directoryNumber : 1;
  if (x->kind == DD_KIND_DIRECTORY) {
    DirDescriptor d = DIRGetDirDescriptor(s->record);
    run.reusable = d.fileNumber;
    // Taken before the drop, like the descriptor's values, because the decision about the file
    // falls after it.
    bool readOnly = e && e->readOnly;
    s->flags = DD_SLOT_IN_USE;
    code = DIRDropDirectory(x, s, def.disposition);
    if (code == 0 && !readOnly && def.disposition != 3) removeFile(d.fileNumber, d.directoryNumber);
    t.pendingFileNumber = code == 0 ? run.reusable : 0;
    DEPFlush();
    return code;
  }
  code = eraseByKind(x, s, reason, run);
  // With this reason there is no file to remove, and the number must not be offered to the next
  // creation.
  if (code == 0 && reason == EC_FILE_NOT_CREATED) run.reusable = run.removeFile = 0;
  t.pendingFileNumber = run.reusable;
  if (code && keepsObject(code)) {
    s->flags = DD_SLOT_IN_USE;
    DEPFlush();
    return code;
  }
  // Copied because the cached form is released by id and kind after the object was deleted.
  int32_t id = x->id;
  int kind = x->kind;
  // Runs even when eraseByKind failed with a code that does not keep the object, so a half
  // dismantled object does not stay in the directory. The earlier code is still the one returned.
  int16_t deleted = DIRDeleteObject(x);
  if (code == 0) FDReleaseCachedForm(id, kind);
  if (code == 0) code = deleted;
  // The file goes last and only if everything before succeeded, so an object that failed to go
  // does not lose its data. Disposition 3 keeps the file.
  if (code == 0 && run.removeFile > 0 && def.disposition != 3) removeFile(run.removeFile, directoryNumber);
  DEPFlush();
  return code;
}
