// Opening a directory into the table (its header, then every object of its
// index into the caches) and closing it again.
#include <cstring>

#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_entries.h"
#include "dictionary/directory/dir_layout.h"
#include "storage/files/dir_list.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "dictionary/objects/object_cache.h"
#include "dictionary/changes/outside_transaction.h"
#include "runtime/memory/stmt_context.h"

namespace {

// The rights of the session on a directory from its descriptor: bits 0 read,
// 1 write. A session without a user has the rights of others.
int rights(const DirDescriptor &d) {
  const StmtContext *ctx = TRCurrentContext();
  if (ctx->group != 255) {
    // The owner test comes first, so an owner who is also in the group gets the owner bits alone.
    // With access 31 (binary 011111) the owner and the group get 3, read and write, and others get
    // 1, read only.
    if (d.ownerUser == ctx->user) return d.access & 3;
    if (d.ownerGroup == ctx->group) return (d.access >> 2) & 3;
  }
  return (d.access >> 4) & 3;
}

// Loads the index of an entry: its own object first, then every object.
int16_t loadIndex(DirEntry *e, const DictObject *opened) {
  uint8_t buffer[64];
  RecordAddress at;
  bool first = true;
  for (;;) {
    // EIONext takes the length by address, and the value is used below as the length of the
    // record, so it is set back to 44 before every read.
    int length = 44;
    int16_t rc = EIONext(&e->indexFile, &at, buffer, &length);
    if (rc == EC_END_OF_RECORDS) break;
    if (rc) return rc;
    DictObject image;
    if (!DIRGetIndexEntry(buffer, length, &image)) return EC_NOT_DIRECTORY_FILE;
    DictObject *o;
    int16_t code = 0;
    // The first record describes the directory itself. Its object is carved directly and becomes
    // e->own, while the later ones are entered by name. A file without records never gets here and
    // is refused after the loop.
    if (first) {
      o = DDCarveObject(e, &code);
      if (!o) return code;
      e->own = o;
      first = false;
    } else {
      o = DDEnterName(e, image.name, image.nameLength, DD_LOOKUP_ENTER, &code);
      if (!o) return code;
    }
    o->kind = image.kind;
    o->subkind = image.subkind;
    o->id = image.id;
    o->owner = image.owner;
    o->descriptorAddress = image.descriptorAddress;
    o->nameLength = image.nameLength;
    std::memcpy(o->name, image.name, sizeof o->name);
    o->indexAddress = at;
    o->state = DD_PRESENT;
    // In a read-only directory the owner stored in the file gives way to the id of the object it
    // is opened through, so the owner follows this session's objects.
    if (e->readOnly && o->kind == DD_KIND_DIRECTORY && opened) o->owner = opened->id;
  }
  if (first) return EC_NOT_DIRECTORY_FILE;
  return 0;
}

int16_t openDirectory(DictObject *object, int fileNumber, int access) {
  DirTable &t = DIRTable();
  const StmtContext *ctx = TRCurrentContext();
  DirDescriptor d;
  bool haveDescriptor = false;
  // Reads the descriptor at most once. The rights check and the number lookup both call it, and
  // the first is skipped for group 0, so neither can count on the other having run.
  auto readDescriptor = [&]() -> int16_t {
    if (haveDescriptor) return 0;
    int16_t code = 0;
    DescriptorSlot *slot = DIRReadDescriptor(object, 1, &code);
    if (!slot) return code;
    d = DIRGetDirDescriptor(slot->record);
    haveDescriptor = true;
    return 0;
  };
  if (ctx->group != 0 && fileNumber != 1 && fileNumber != -1) {
    int16_t rc = readDescriptor();
    if (rc) return rc;
    // Update needs both bits, read only the lowest: rights of 1 pass for access 1, but fail for
    // access 2 because 1 & 3 is not 3.
    int need = access == 2 ? 3 : 1;
    if ((rights(d) & need) != need) return EC_NO_DIRECTORY_RIGHT;
  }
  if (DIREntryCount() >= int(t.pool.size())) return EC_DIRECTORY_TABLE_FULL;
  if (DDFindDirectory(object->name, object->nameLength, nullptr)) return EC_DIRECTORY_OPEN;

  int directoryNumber;
  uint8_t readOnly = 0;
  if (fileNumber == 1) {
    directoryNumber = 1;
  } else if (fileNumber == -1) {
    directoryNumber = 32767;
    fileNumber = 0;
    readOnly = 1;
  } else {
    int16_t rc = readDescriptor();
    if (rc) return rc;
    directoryNumber = d.directoryNumber;
    DirEntry *parent = DIREntryOf(object);
    if (parent && parent->readOnly) {
      if (fileNumber == 0) return EC_READ_ONLY_NO_FILE_NUMBER;
      readOnly = 1;
      // Under a read-only parent the number is set up from the parent's directory number unless
      // ARFindDir already finds it. This must come before fileNumber is zeroed, since ARDupDir
      // needs the caller's value.
      if (!ARFindDir(directoryNumber)) {
        rc = ARDupDir(parent->header.directoryNumber, directoryNumber, fileNumber);
        if (rc) return rc;
      }
      fileNumber = 0;
    } else {
      readOnly = d.readOnly;
    }
  }
  // An update request on a read-only directory is not refused: the error is raised and the opening
  // goes on with access 1.
  if (readOnly && access == 2) {
    ERRPushText(ERR_SLOT_NAME, object->name);
    ERRRaise(EC_DIRECTORY_READ_ONLY);
    access = 1;
  }
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, fileNumber, directoryNumber);
  if (rc) return rc;
  // With compiling disabled the files get mode 0 even for access 2, while the entry still keeps
  // access 2.
  int mode = (t.compilingDisabled || access == 1) ? 0 : 2;

  int16_t place = DIRFreePlace();
  int16_t code = 0;
  if (place < 0 || DIRPrepareEntry(place, &code) < 0) return place < 0 ? int16_t(EC_DIRECTORY_TABLE_FULL) : code;
  DirEntry *e = &t.pool[size_t(place)];
  e->access = uint8_t(access);
  e->readOnly = readOnly;
  e->fileMode = uint8_t(mode);
  e->fileName = name;
  // Once the place is prepared, failures have to leave through here. Files are closed before the
  // entry is reset, because the reset loses them; a place not yet in the order is simply not found
  // by the loop.
  auto fail = [&](int16_t failure) {
    DDCloseDirectoryFiles(e);
    for (size_t i = 0; i < t.order.size(); ++i)
      if (t.order[i] == place) t.order.erase(t.order.begin() + long(i));
    DIRReleaseEntry(e);
    return failure;
  };
  rc = EIOOpen(name, 2, mode, &e->headerFile);
  if (rc) return fail(rc);
  uint8_t header[DD_HEADER_SIZE] = {};
  int length = DD_HEADER_SIZE;
  rc = EIONext(&e->headerFile, &e->headerAddress, header, &length);
  if (rc) return fail(rc == EC_END_OF_RECORDS ? int16_t(EC_NOT_DIRECTORY_FILE) : rc);
  e->header = DIRGetHeader(header, length);
  bool root = fileNumber == 1 && directoryNumber == 1;
  if (root && length < DD_HEADER_SIZE) e->header.changeLogSequence = 1;
  if (e->header.recordLength != DD_HEADER_SIZE) return fail(3026);
  // This runs before the place joins the order, so the entry cannot match itself.
  for (int i = 0; i < DIREntryCount(); ++i)
    if (!root && DIREntryAt(i)->header.directoryNumber == e->header.directoryNumber) return fail(3036);
  // Only the root sets the session's sequence; opening a user directory leaves it alone.
  if (root) t.cachedSequence = e->header.changeLogSequence;
  t.order.push_back(place);
  rc = EIOOpen(name, 0, mode, &e->indexFile);
  if (rc == 0) rc = EIOOpen(name, 1, mode, &e->descriptorFile);
  if (rc == 0) rc = loadIndex(e, object);
  if (rc) return fail(rc);
  if (e->header.rootMark == 1) {
    DictObject *vak = DDLookupName("VAK", 3, e->own, DD_LOOKUP_FIND, DD_KIND_ANY, &code);
    if (vak) t.rootObject = vak;
  }
  // The id tree can be built only now, when every loaded object has its id.
  e->idRoot = nullptr;
  DDRebuildIdTree(e, e->own);
  return 0;
}

}  // namespace

int16_t DIROpen(DictObject *object, int fileNumber, int access) {
  if (!object || !DIRTable().open) return EC_DIRECTORY_NOT_OPEN;
  // The flag tells whether this call took the lock, so a lock the session already held is not
  // given back here.
  bool locked = DIRTakeSharedLock();
  DDOutsideTransaction outside;
  int16_t rc = openDirectory(object, fileNumber, access);
  DIRGiveSharedLock(locked);
  return rc;
}

int16_t DIRClose(DictObject *object) {
  DirTable &t = DIRTable();
  if (!object || !t.open) return EC_DIRECTORY_NOT_OPEN;
  int16_t code = 0;
  DirEntry *e = DDFindDirectory(object->name, object->nameLength, &code);
  if (!e) return code;
  int16_t place = DIRPlaceOf(e);
  int index = DIRTableIndexOfPlace(place);
  // Indexes up to the root's stay open: with rootIndex 2 these are 0, 1 and 2. The test also stops
  // an index of -1 before the erase.
  if (index <= t.rootIndex) return EC_DIRECTORY_KEPT_OPEN;
  int16_t rc = DDCloseDirectoryFiles(e);
  // Later directories move down one index but keep their pool places. The entry is released even
  // when closing its files gave an error, which is still returned.
  t.order.erase(t.order.begin() + index);
  DIRReleaseEntry(e);
  return rc;
}
