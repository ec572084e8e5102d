// Bringing this process's caches up to date from the change log: the
// records from the cached sequence number on are applied one by one (new
// and renamed-to objects entered, erased and renamed-away ones turned into
// placeholders, other changes forget the cached descriptor), and each
// touched directory's index and descriptors are read afresh once per pass.
#include <cstring>
#include <string>

#include "storage/btree/btree.h"
#include "storage/files/buffer_cache.h"
#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definition_reader.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"
#include "dictionary/objects/object_cache.h"
#include "dictionary/changes/outside_transaction.h"
#include "storage/records/record_store.h"
#include "runtime/os/string_utils.h"

namespace {

// Search mode for the first key not below the given one, the code that ends such a search, and the
// number of the database file dropped when a form, menu, display or window changes.
enum : int {
  BT_FIRST_NOT_BELOW = 43,
  BT_END = 2502,
  DEFINITIONS_FILE = 99,
};

// An object id holds the directory number in its upper 16 bits and the object's sequence in the
// lower 16: directory 2 and sequence 5 give 131077. Log records carry the two parts separately, so
// ids are put together here.
int32_t idIn(int directoryNumber, int32_t sequence) {
  return int32_t((uint32_t(directoryNumber) << 16) | uint32_t(sequence & 0xFFFF));
}

// The name check of a new object of the directory.
int16_t checkNewName(const char *name, DictObject *d) {
  // The limit counts the characters without the terminating zero, so 19 still pass and 20 are
  // refused.
  if (std::strlen(name) >= 20) return EC_NAME_CUT;
  int16_t code = 0;
  // EC_OTHER_OWNER also means that the name is in use, though no object is returned for it. Other
  // lookup codes count as a free name.
  if (DIRFindByName(name, d, &code) || code == EC_OTHER_OWNER) {
    ERRPushText(ERR_SLOT_NAME, d->name);
    ERRPushText(ERR_SLOT_OBJECT, name);
    return EC_NAME_USED;
  }
  return 0;
}

// Variables of these owners are members: their names need to be unique only within the owner, so
// apply checks them differently from other variables.
bool ownedByMemberHolder(int ownerKind) {
  return ownerKind == DD_KIND_FORM || ownerKind == DD_KIND_MENU || ownerKind == DD_KIND_INCORE_ENTITY;
}

// Enters the object under its name, or takes over the entry already cached for that name, and
// fills it from the record. The id must still be free; a rename gets past this check because its
// renamed-from record has already set the old entry's id to 0.
int16_t addFromLog(const char *name, DictObject *d, const uint8_t *r, int mode) {
  DirEntry *e = DIREntryOf(d);
  if (!e) return EC_DIRECTORY_NOT_OPEN;
  int number = e->header.directoryNumber;
  int32_t id = idIn(number, BYTGet32LE(r + CR_OBJECT_SEQ));
  int16_t code = 0;
  if (DDLookupId(d, id, false, &code)) return EC_ID_TAKEN;
  // DDEnterName works with the current owner set here. It is put back to 0 before the result is
  // tested, so that a failure leaves no owner behind for later lookups.
  DDSetCurrentOwner(idIn(number, BYTGet32LE(r + CR_OWNER_SEQ)));
  DictObject *o = DDEnterName(e, name, int(std::strlen(name)), mode, &code);
  DDSetCurrentOwner(0);
  if (!o) return code;
  // Both flags compare the entry's old id with the new one and so must be worked out before o->id
  // is overwritten. An entry with id 0 is only inserted by id; one holding 131077 that now gets
  // 131080, or any renamed-to object, needs the whole index rebuilt.
  bool rebuild = BYTGet16LE(r + CR_KIND) == DD_CHANGE_RENAMED_TO || (o->id != 0 && o->id != id);
  bool insert = !rebuild && o->id != id;
  o->entry = DIRPlaceOf(e);
  o->state = DD_PRESENT;
  o->counted = true;  // the other process counted it in the header read again
  o->kind = uint8_t(BYTGet16LE(r + CR_OBJECT_KIND));
  o->id = id;
  o->owner = idIn(number, BYTGet32LE(r + CR_OWNER_SEQ));
  o->subkind = uint8_t(BYTGet16LE(r + CR_OWNER_KIND));
  o->descriptorAddress = RecordAddress{BYTGet32LE(r + CR_DESC_BLOCK), BYTGet16LE(r + CR_DESC_SLOT)};
  o->indexAddress = RecordAddress{BYTGet32LE(r + CR_INDEX_BLOCK), BYTGet16LE(r + CR_INDEX_SLOT)};
  // A cached descriptor was read for the entry's earlier state and must not survive the new
  // addresses.
  if (o->slot) DDFreeSlot(o->slot);
  if (rebuild) return DIRReindex(o);
  if (insert) DDInsertId(e, o);
  return 0;
}

// Handles erased, renamed-away and otherwise changed objects. For the last kind, giving up the
// cached descriptor is all that happens, and the next use reads it again.
int16_t applyRemoval(const char *name, DictObject *d, const uint8_t *r) {
  int16_t code = 0;
  int ownerKind = BYTGet16LE(r + CR_OWNER_KIND);
  int kind = BYTGet16LE(r + CR_OBJECT_KIND);
  DictObject *owner = d;
  // An object owned by something other than a directory is looked up under that owner, found by
  // the owner's name in the record. Roles are looked up in the directory whatever their owner
  // kind.
  if (ownerKind != DD_KIND_DIRECTORY && kind != DD_KIND_ROLE) {
    char ownerName[DD_NAME_MAX + 1];
    FCCopyName(reinterpret_cast<const char *>(r + CR_OWNER_NAME), ownerName);
    owner = DIRFindByName(ownerName, d, &code);
    if (!owner) return code;
  }
  DictObject *o = DIRFindByName(name, owner, &code);
  if (!o) return code;
  if (o->slot) DDFreeSlot(o->slot);
  int change = BYTGet16LE(r + CR_KIND);
  if (change == DD_CHANGE_ERASED) {
    o->state = DD_ERASED;
    // The byte before the file number tells whether the record has one. The number is kept negated
    // in the placeholder's index address: file 12 gives -12, and no file gives 0.
    int16_t file = r[CR_FILE_NUMBER - 1] == CR_PRESENT ? BYTGet16LE(r + CR_FILE_NUMBER) : int16_t(0);
    o->indexAddress.TOffset = int16_t(-file);
    if (kind == DD_KIND_VARIABLE && DDHooks().releaseVariable) DDHooks().releaseVariable(o->id);
  } else if (change == DD_CHANGE_RENAMED_FROM) {
    // The variable must be released before o->id is cleared, since the hook is given the id.
    if (kind == DD_KIND_VARIABLE && DDHooks().releaseVariable) DDHooks().releaseVariable(o->id);
    o->state = DD_RENAMED;
    // Clearing the id and rebuilding the index frees the id for the renamed-to record, which
    // addFromLog would otherwise refuse as taken.
    o->id = 0;
    return DIRReindex(o);
  }
  return 0;
}

// Applies one record; the directory's own object in *touched.
int16_t apply(const uint8_t *r, DictObject **touched) {
  int16_t code = 0;
  DictObject *d = DIRFindDirForLog(reinterpret_cast<const char *>(r + CR_DIR_NAME), BYTGet16LE(r + CR_DIR_NUMBER), &code);
  // A directory this process has not entered has nothing cached to correct, so its records are
  // passed over without an error. *touched then stays null and the caller reopens nothing.
  if (!d) return code == EC_NO_SUCH_OBJECT ? 0 : code;
  *touched = d;
  // A definition set read before is looked up afresh once it or a member changed.
  int number = BYTGet16LE(r + CR_DIR_NUMBER);
  // Both ids are needed: the record may name the definition itself or one of its members, whose
  // owner is then the definition.
  DIRForgetDefinitionFields(idIn(number, BYTGet32LE(r + CR_OBJECT_SEQ)));
  DIRForgetDefinitionFields(idIn(number, BYTGet32LE(r + CR_OWNER_SEQ)));
  char name[DD_NAME_MAX + 1];
  FCCopyName(reinterpret_cast<const char *>(r + CR_NAME), name);
  int change = BYTGet16LE(r + CR_KIND);
  int kind = BYTGet16LE(r + CR_OBJECT_KIND);
  if (change == DD_CHANGE_CREATED || change == DD_CHANGE_RENAMED_TO) {
    int mode = DD_LOOKUP_ENTER_NEW;
    // Members are checked against their owner's names only, so two entity sets may each have a
    // field of the same name. Other objects must have a name that is new in the directory.
    if (kind == DD_KIND_FIELD || (kind == DD_KIND_VARIABLE && ownedByMemberHolder(BYTGet16LE(r + CR_OWNER_KIND)))) {
      code = FCCheckNewName(name, d);
      if (code) return code;
      DirEntry *e = DIREntryOf(d);
      // The owner must already be entered, which holds because the log has the owner's record
      // before those of its members.
      DictObject *owner = DIRFindById(d, idIn(e->header.directoryNumber, BYTGet32LE(r + CR_OWNER_SEQ)), &code);
      if (!owner) return code;
      if (DIRFindByName(name, owner, &code)) {
        ERRPushText(ERR_SLOT_NAME, owner->name);
        ERRPushText(ERR_SLOT_OBJECT, name);
        return EC_MEMBER_EXISTS;
      }
      mode = DD_LOOKUP_ENTER;
    } else {
      code = checkNewName(name, d);
      if (code) return code;
    }
    return addFromLog(name, d, r, mode);
  }
  return applyRemoval(name, d, r);
}

}  // namespace

// Finds an entered directory by number and name together, so a number that now belongs to a
// differently named directory does not match. The name in the record is padded with blanks, which
// are cut off first.
DictObject *DIRFindDirForLog(const char *paddedName, int directoryNumber, int16_t *code) {
  int length = DD_NAME_MAX;
  while (length > 0 && paddedName[length - 1] == ' ') --length;
  DirEntry *root = DIRRootEntry();
  for (int i = 0; i < DIREntryCount(); ++i) {
    DirEntry *e = DIREntryAt(i);
    if (e->header.directoryNumber != directoryNumber) continue;
    if (UTCompareNoCase(e->header.name, e->header.nameLength, paddedName, length) != 1) continue;
    // The header is read past the buffer cache, because another process may have changed it; the
    // reread switch is on for this one read only. The root is left out: DIRLockExclusive calls
    // DIRReadSystemRecord before the refresh.
    if (e != root && e->headerFile.pfcb) {
      uint8_t image[DD_HEADER_SIZE] = {};
      int n = DD_HEADER_SIZE;
      BIOSetReread(true);
      int16_t rc = EIORead(&e->headerFile, e->headerAddress, image, &n);
      BIOSetReread(false);
      if (rc) {
        *code = rc;
        return nullptr;
      }
      e->header = DIRGetHeader(image, n);
    }
    *code = 0;
    return e->own;
  }
  *code = EC_NO_SUCH_OBJECT;
  return nullptr;
}

// The marks limit DIRReopenIndex to one reopening per directory and pass, so they must be cleared
// before a new pass starts.
void DIRClearRefreshMarks() {
  for (int i = 0; i < DIREntryCount(); ++i) DIREntryAt(i)->refreshed = 0;
}

int16_t DIRReopenIndex(DictObject *object) {
  DirEntry *e = DIREntryOf(object);
  if (!e || e->refreshed) return 0;
  // Set before the work is done, so a directory whose reopening fails is not tried again for every
  // further record of the pass.
  e->refreshed = 1;
  if (DIRPlaceOf(e) == DIRTable().order[DD_SESSION_ENTRY] || e->fileName.empty()) return 0;
  DDOutsideTransaction outside;
  int16_t rc = e->indexFile.pfcb ? BIODropFile(e->indexFile.pfcb) : 0;
  // The reopen below reuses the slot without reading the header again.
  if (rc == 0 && e->indexFile.pfcb) rc = BIOCatchUpFileTop(e->indexFile.pfcb);
  // Both subfiles are tried even if one fails, and the first error is kept. The pointer is cleared
  // before opening, so that a failed open does not leave the closed file's pointer behind.
  for (ESFILE *f : {&e->indexFile, &e->descriptorFile}) {
    int subfile = f->SubFileNo;
    EIOClose(f);
    f->pfcb = nullptr;
    int16_t open = EIOOpen(e->fileName.c_str(), subfile, e->fileMode, f);
    if (open && !rc) rc = open;
  }
  for (DescriptorSlot &s : e->slots) DDFreeSlot(&s);
  return rc;
}

int16_t DIRDropFileCache(int fileNumber) {
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, fileNumber, 1);
  if (rc) return rc;
  const char *path = name;
  // A leading byte from 1 to 16 is not part of the path and is skipped; an empty name is passed on
  // unchanged.
  if (path[0] && uint8_t(path[0]) <= 16) ++path;
  return BIODropFileByName(path);
}

// Needs the root header already read afresh, since its sequence number becomes the cached one at
// the end. Errors in single records are raised but do not stop the pass; only a failure to open
// the log is returned.
int16_t DIRRefreshFromLog() {
  DirTable &t = DIRTable();
  DIRClearRefreshMarks();
  DDOutsideTransaction outside;
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, CHANGE_LOG_FILE, 1);
  if (rc) return rc;
  ESFILE records;
  rc = EIOOpen(name, 0, 0, &records);
  if (rc) return rc;
  BTHandle bySequence;
  rc = BTOpen(name, CHANGE_LOG_BY_SEQUENCE, ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, nullptr}, 0,
              &bySequence);
  if (rc) {
    EIOClose(&records);
    return rc;
  }
  uint8_t from[4];
  // The cached number is the next one not yet seen, so the search includes it: with 40 cached and
  // 43 in the root header, records 40, 41 and 42 are applied.
  BYTPut32LE(from, uint32_t(t.cachedSequence));
  BTKey key;
  key.value = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, from};
  BTCursor cursor;
  bool definitionsDropped = false;
  int16_t step = BTFind(&bySequence, key, BT_FIRST_NOT_BELOW, nullptr, &cursor);
  for (; step == 0; step = BTFindNext(&bySequence, BT_FIRST_NOT_BELOW, nullptr, &cursor)) {
    uint8_t record[CR_BUFFER_SIZE];
    int length = CR_BUFFER_SIZE;
    int16_t code = EIORead(&records, cursor.entry.address, record, &length);
    // The fields are read at fixed offsets, so a shorter record must be refused before apply sees
    // it.
    if (code == 0 && length < CR_FIXED_SIZE) code = EC_NOT_DIRECTORY_FILE;
    if (code) {
      ERRRaise(code);
      continue;
    }
    DictObject *touched = nullptr;
    code = apply(record, &touched);
    if (code) ERRRaise(code);
    if (!touched) continue;
    // Runs even if apply failed after finding the directory, as the other process has changed its
    // files in either case.
    DIRReopenIndex(touched);
    int kind = BYTGet16LE(record + CR_OBJECT_KIND);
    bool definition = kind == DD_KIND_FORM || kind == DD_KIND_MENU || kind == DD_KIND_DISPLAY || kind == DD_KIND_WINDOW;
    if (definition && !definitionsDropped) {
      DIRDropFileCache(DEFINITIONS_FILE);
      definitionsDropped = true;
    }
  }
  if (step != BT_END) ERRRaise(step);
  // Failed records count as seen too, and the next pass starts after them.
  if (DirEntry *root = DIRRootEntry()) t.cachedSequence = root->header.changeLogSequence;
  BTClose(&bySequence);
  EIOClose(&records);
  return 0;
}
