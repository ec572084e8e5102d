// Deleting objects (they stay in the trees as erased placeholders) and
// renaming them (the old object stays as a renamed-away placeholder), with
// the check that the session user owns what is changed.
#include <cstring>
#include <string>

#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "dictionary/directory/dm_directives.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/formdefs/fd_windows.h"
#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_dictlock.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/os/string_utils.h"

namespace {

// Deletes and renames dictionary objects once the directory is found writable and the user is
// found to be the owner. Both leave the old object in memory in a changed state; a rename also
// enters a second object that takes over the id, the descriptor and the cached slot. isSession
// steers both: it compares an entry's place with the one recorded for the session directory, whose
// objects have no index records to add or delete. DIRRenameObject holds the exclusive lock around
// renameUnlocked when the dictionary is shared, while DIRDeleteObject takes no lock itself.
bool isSession(const DirEntry *e) { return DIRPlaceOf(e) == DIRTable().order[DD_SESSION_ENTRY]; }

}  // namespace

// Returns 0 when the change is allowed, else EC_NOT_OWNER or the error of reading the record.
// Group 0 passes without any read.
int16_t DIRCheckOwner(DictObject *o) {
  const StmtContext *ctx = TRCurrentContext();
  if (ctx->group == 0) return 0;
  int offset;
  bool linked = false;
  switch (o->kind) {
    case DD_KIND_DIRECTORY_LINK:
    case DD_KIND_DIRECTORY:
      offset = DD_DIRDESC_OWNER_USER;
      break;
    case DD_KIND_ENTITY_SET:
    case DD_KIND_INCORE_ENTITY:
      offset = SR_OWNER_USER;
      break;
    case DD_KIND_FIELD:
      offset = FD_OWNER_USER;
      break;
    case DD_KIND_RELATIONSHIP:
    case DD_KIND_RELATIONSHIP_FILE:
    case DD_KIND_DOCUMENT:
    case DD_KIND_FORM:
    case DD_KIND_MENU:
      offset = SR_OWNER_USER;
      // For these kinds the owner stands in the linked structure record, so a second read follows
      // below.
      linked = true;
      break;
    default:
      // Kinds without a case above, variables among them, are not tied to an owner here.
      return 0;
  }
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
  if (s && linked) s = DIRReadLinkedDescriptor(s, 0, &code);
  if (!s) return code;
  // Group 255 is refused even when the user number matches.
  if (ctx->group == 255 || s->record[offset] != ctx->user) return EC_NOT_OWNER;
  return 0;
}

namespace {

bool namedVak(const DictObject *o) { return UTCompareNoCase(o->name, o->nameLength, "VAK", 3) == 1; }

// Rewrites the header record at its existing address from the copy in memory, so the header in e
// must be up to date first.
int16_t writeHeaderInPlace(DirEntry *e) {
  uint8_t image[DD_HEADER_SIZE];
  DIRPutHeader(image, e->header);
  return EIOUpdate(&e->headerFile, e->headerAddress, image, DD_HEADER_SIZE);
}

}  // namespace

int16_t DIRDeleteObject(DictObject *o) {
  DirEntry *e = DIREntryOf(o);
  if (!e) return EC_DIRECTORY_NOT_OPEN;
  if (namedVak(o)) return EC_VAK_UNDELETABLE;
  int16_t rc = DIRCheckWritable(e);
  if (rc) return rc;
  rc = DIRCheckOwner(o);
  if (rc) return rc;
  // The cached slot is freed before the descriptor record it belongs to is deleted.
  if (o->slot) DDFreeSlot(o->slot);
  if (o->descriptorAddress.TblockNum != -1) {
    rc = EIODelete(&e->descriptorFile, o->descriptorAddress);
    if (rc) return rc;
  }
  bool session = isSession(e);
  if (!session && o->indexAddress.TblockNum != -1) {
    rc = EIODelete(&e->indexFile, o->indexAddress);
    if (rc) return rc;
  }
  o->state = DD_ERASED;
  // An erased object has no index record any more, so the offset is reused for the negated pending
  // file number: 7 is kept as -7.
  o->indexAddress.TOffset = int16_t(-DIRTable().pendingFileNumber);
  // An object whose creation failed before it was first written was never counted.
  if (o->counted) e->header.objectCount--;
  // Cleared so that the same object cannot lower the count a second time.
  o->counted = false;
  if (!session) return writeHeaderInPlace(e);
  return 0;
}

namespace {

int16_t renameUnlocked(int kind, DictObject *x, const char *newName, int newLength, DictObject *directory) {
  DictionaryHooks &hooks = DDHooks();
  // A length of 0 or less means that newName ends in a zero byte and is measured here.
  if (newLength <= 0) newLength = int(std::strlen(newName));
  if (newLength > DD_NAME_MAX) return EC_BAD_NAME_LENGTH;
  int16_t rc = DIRCheckWritable(DIREntryOf(x));
  if (rc) return rc;
  rc = DIRCheckOwner(x);
  if (rc) return rc;
  // A caller that asks for a plain relationship may also be given one with a file; any other
  // mismatch is refused.
  if (kind != x->kind && !(kind == DD_KIND_RELATIONSHIP && x->kind == DD_KIND_RELATIONSHIP_FILE)) return EC_WRONG_KIND;
  // The system variables of the session are never renamed; other variables
  // are, and other system objects right after "syser".
  bool sessionVariable = x->kind == DD_KIND_VARIABLE && isSession(DIREntryOf(x));
  if (x->kind != DD_KIND_FIELD && (x->kind != DD_KIND_VARIABLE || sessionVariable)) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(x, 0, &code);
    if (s && s->record[0] == DD_ORIGIN_SYSTEM) {
      // The session test comes first, so the override is not taken for a variable that is refused
      // in any case.
      if (sessionVariable || !DIRTakeSysOverride()) return EC_SYSTEM_OBJECT;
    }
  }
  if (x->kind < DD_KIND_ENTITY_SET || x->kind > DD_KIND_INCORE_ENTITY || x->kind == DD_KIND_FIELD ||
      x->kind == DD_KIND_LIST || x->kind == DD_KIND_VFIELD || x->kind == DD_KIND_CSET)
    return EC_NOT_RENAMEABLE;
  if (!directory) return EC_DIRECTORY_NOT_OPEN;
  ERRPushText(ERR_SLOT_NAME, directory->name);
  int16_t code = 0;
  // The old name must still be found in the given directory before the new one is tried.
  if (!DIRFindByName(x->name, directory, &code)) return hooks.directoryError ? hooks.directoryError(code) : code;
  std::string wanted(newName, size_t(newLength));
  // A name that belongs to another owner counts as used, although the lookup returns no object for
  // it.
  if (DIRFindByName(wanted.c_str(), directory, &code) || code == EC_OTHER_OWNER) {
    ERRPushText(ERR_SLOT_OBJECT, wanted.c_str());
    return EC_NAME_USED;
  }
  // Only "no such object" proves the name free; any other code is a failed lookup and ends the
  // rename.
  if (code != EC_NO_SUCH_OBJECT) return code;

  DirEntry *e = DIREntryOf(x);
  if (!e) return EC_DIRECTORY_NOT_OPEN;
  // The definition records move first: when they cannot (the new name is
  // another's in the definitions file), the object keeps its old name.
  if (x->kind == DD_KIND_FORM || x->kind == DD_KIND_DISPLAY || x->kind == DD_KIND_MENU)
    rc = FDRenameDefinition(x->name, x->nameLength, wanted.c_str(), newLength, x->id, x->kind);
  else if (x->kind == DD_KIND_WINDOW)
    rc = FDRenameWindow(x->name, x->nameLength, wanted.c_str(), newLength, x->id);
  if (rc) return rc;
  DictObject *n = DDEnterName(e, wanted.c_str(), newLength, DD_LOOKUP_ENTER_NEW, &code);
  if (!n) return code;
  n->kind = x->kind;
  n->id = x->id;
  n->subkind = x->subkind;
  n->owner = x->owner;
  n->descriptorAddress = x->descriptorAddress;
  n->slot = x->slot;
  // The slot points back to its object, so both directions move together, and x lets go of it to
  // leave n as the one holder.
  if (n->slot) n->slot->object = n;
  x->slot = nullptr;
  n->indexAddress = RecordAddress{};
  if (!isSession(e)) {
    uint8_t entry[DD_INDEX_ENTRY_FIXED + DD_NAME_MAX];
    // The entry is built from n, so the id, kind and addresses must be copied before this point.
    DIRPutIndexEntry(entry, *n);
    rc = EIOAdd(&e->indexFile, &n->indexAddress, entry, DIRIndexEntrySize(*n));
    // The new index entry is added before the old one is deleted, so a failed add leaves the old
    // entry stored.
    if (rc == 0 && x->indexAddress.TblockNum != -1) rc = EIODelete(&e->indexFile, x->indexAddress);
    if (rc) return rc;
  }
  x->state = DD_RENAMED;
  // The id now belongs to n; the old object gives it up and is then reindexed.
  x->id = 0;
  x->indexAddress = RecordAddress{};
  DIRReindex(x);
  int16_t written = DIRWriteHeader(x);
  if (!rc) rc = written;
  if (hooks.changeLogOn && hooks.changeLogOn() && hooks.logChange) {
    // A rename is logged as a pair, the old object with 5 and then the new one with 6.
    hooks.logChange(x, directory, 5);
    hooks.logChange(n, directory, 6);
  }
  return rc;
}

}  // namespace

int16_t DIRRenameObject(int kind, DictObject *x, const char *newName, int newLength, DictObject *directory) {
  DirTable &t = DIRTable();
  // With compiling disabled nothing is renamed, yet the result is 0.
  if (t.compilingDisabled) return 0;
  if (!x || !newName) return EC_NO_SUCH_OBJECT;
  bool locked = false;
  if (t.multiUserCreate) {
    // An installed hook takes the lock; without one the dictionary lock is requested directly.
    int16_t rc = DDHooks().lockExclusive ? DDHooks().lockExclusive(x) : MUDictLock(1);
    if (rc) {
      // A lock taken before the object was found gone is given back.
      DIRReleaseExclusive();
      return rc;
    }
    locked = true;
    t.lockState = 1;
  }
  // All the early returns are inside this call, so the release below is reached on each of them.
  int16_t rc = renameUnlocked(kind, x, newName, newLength, directory);
  if (locked) DIRReleaseExclusive();
  return rc;
}
