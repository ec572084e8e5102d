// Start-up and shutdown of the dictionary for a session, the session
// directory and its file, the table's session values and the list of open
// directories.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/definition_reader.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "dictionary/directory/dir_entries.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"
#include "storage/multiuser/mu_dictlock.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/start/options.h"
#include "runtime/os/os_services.h"
#include "dictionary/changes/outside_transaction.h"

namespace {

// Brings the dictionary up and down around the table that DIRTable returns. DIRStartup limits the
// sizes, builds the pool, makes the session directory in place 0 with two built-in links, gives it
// a descriptor file and opens the other directories through DIROpen. A failure there, except that
// of the optional services directory, ends in startupFailed, which empties the table through
// closeAll, as DIRShutdown does. The switch setters only store table fields that DIRStartup does
// not reset, so they can be set before it.
const char sessionName[] = "_$session$_";

DictObject *enterBuiltin(const char *name, int kind, int subkind, int32_t id, int32_t owner, int16_t *code) {
  DictObject *o = DDLookupName(name, 0, nullptr, DD_LOOKUP_ENTER_NEW, kind, code);
  if (!o) return nullptr;
  o->kind = uint8_t(kind);
  o->subkind = uint8_t(subkind);
  o->id = id;
  o->owner = owner;
  return o;
}

void closeAll() {
  DirTable &t = DIRTable();
  // Files are closed first, because DIREntryAt finds the entries through the order and the pool
  // cleared below.
  for (int i = DIREntryCount() - 1; i >= 0; --i) DDCloseDirectoryFiles(DIREntryAt(i));
  t.order.clear();
  t.pool.clear();
  t.open = false;
  t.sessionObject = t.rootObject = nullptr;
  DDFreeRecordListBuffer();
  DDFreeInternedNames();
}

int16_t startupFailed(int16_t code) {
  closeAll();
  DirTable &t = DIRTable();
  // The name is stored before the file is created, so a failed creation also tries the delete;
  // failures before that find it empty.
  if (!t.sessionFileName.empty()) XFDelete(t.sessionFileName.c_str());
  t.sessionFileName.clear();
  return code;
}

}  // namespace

int16_t DIRPrepareEntry(int16_t place, int16_t *code) {
  DirTable &t = DIRTable();
  DirEntry &e = t.pool[size_t(place)];
  try {
    e = DirEntry();
    e.slots.resize(size_t(t.slotCount));
  } catch (const std::bad_alloc &) {
    *code = EC_NO_DICTIONARY_MEMORY;
    return -1;
  }
  // Each slot learns its place and index, from which DDSlotRef builds references. The entry is
  // marked in use last, so running out of memory does not claim the place.
  for (size_t i = 0; i < e.slots.size(); ++i) {
    e.slots[i].home = place;
    e.slots[i].index = int16_t(i);
  }
  e.inUse = true;
  return place;
}

void DIRReleaseEntry(DirEntry *e) {
  // Only resets the entry, which frees the place. The caller closes the files and takes the place
  // out of the order itself.
  if (!e) return;
  *e = DirEntry();
}

int16_t DIRFreePlace() {
  DirTable &t = DIRTable();
  for (size_t i = 0; i < t.pool.size(); ++i)
    if (!t.pool[i].inUse) return int16_t(i);
  return -1;
}

bool DIRTakeSharedLock() {
  DirTable &t = DIRTable();
  // True means that this call took the lock and the caller must pass it to DIRGiveSharedLock. A
  // session already holding either lock gets false.
  if (!t.multiUserCreate || t.lockState != 0) return false;
  return MUDictLock(2) == 0;
}

void DIRGiveSharedLock(bool taken) {
  if (taken) MUDictLock(4);
}

int16_t DIRStartup(int directories, int descriptors, int mode) {
  DirTable &t = DIRTable();
  if (t.open) DIRShutdown();
  t.nextSessionId = 1;
  t.pendingFileNumber = 0;
  t.allocationDirection = 1;
  t.openMode = int16_t(mode);
  t.lockState = 0;
  t.cachedSequence = 0;
  t.currentOwner = 0;
  // Three places are the least that hold the session directory, services and root: 1 becomes 3,
  // 500 becomes 200. The upper limits also keep place and slot index within the 16-bit halves of a
  // slot reference.
  if (directories < 3) directories = 3;
  if (directories > 200) directories = 200;
  if (descriptors < 5) descriptors = 5;
  if (descriptors > 1500) descriptors = 1500;
  t.slotCount = int16_t(descriptors);
  int16_t code = 0;
  try {
    // The pool gets its full size at once, since pointers to entries and slots would not survive a
    // later growth.
    t.pool.assign(size_t(directories), DirEntry());
    t.order.reserve(size_t(directories));
  } catch (const std::bad_alloc &) {
    return startupFailed(3001);
  }
  if (DIRPrepareEntry(0, &code) < 0) return startupFailed(code);
  t.order.push_back(0);
  // Set before the rest is ready because DIROpen, called below, refuses to work on a closed table.
  t.open = true;
  DirEntry &session = t.pool[0];
  std::memcpy(session.header.name, sessionName, sizeof sessionName - 1);
  session.header.nameLength = int16_t(sizeof sessionName - 1);
  session.header.directoryNumber = 0;
  session.access = 2;
  DictObject *own = DDCarveObject(&session, &code);
  if (!own) return startupFailed(code);
  own->kind = DD_KIND_DIRECTORY;
  own->subkind = 1;
  own->id = t.nextSessionId++;
  own->owner = 0;
  std::memcpy(own->name, sessionName, sizeof sessionName);
  own->nameLength = session.header.nameLength;
  session.own = own;
  t.sessionObject = own;

  int16_t icg = int16_t(CNFNumber(OPT_VAKICG_DATASIZE));
  // The root comes after services when that is to be opened, so its index is 2, otherwise 1.
  // DIRRootEntry and DIRClose depend on this value.
  t.rootIndex = icg == 0 ? 2 : 1;
  // The built-in ids are fixed: the session directory has 1, VAK 2 and services 3.
  DictObject *vak = enterBuiltin("VAK", DD_KIND_DIRECTORY_LINK, 3, 2, 1, &code);
  DictObject *services = vak ? enterBuiltin("_RIZUvavices", DD_KIND_DIRECTORY_LINK, 3, 3, 0, &code) : nullptr;
  if (!services) return startupFailed(code);
  DDRebuildIdTree(&session, session.own);

  // The session directory's descriptor records live in a file of this
  // process's own in the work path.
  char path[1024];
  std::string base = std::string(kDIRSessionFileBase) + "." + std::to_string(long(::getpid()));
  OSWorkPathName(base.c_str(), path, sizeof path);
  t.sessionFileName = path;
  {
    DDOutsideTransaction outside;
    code = XFCreate(path);
    // The session directory gets only a descriptor file; unlike an opened directory it has no
    // header or index file.
    if (code == 0) code = EIOOpen(path, 1, 2, &session.descriptorFile);
  }
  if (code) {
    ERRResetArgs();
    ERRPushText(ERR_SLOT_SUBJECT, path);
    return startupFailed(code);
  }

  if (icg == 0) {
    code = DIROpen(services, -1, 1);
    if (code) {
      // Without services the root moves up to index 1. Start-up goes on after raising the error,
      // whereas a root that fails to open ends it.
      t.rootIndex = 1;
      ERRRaise(EC_NO_SERVICES_DIRECTORY);
      ERRResetArgs();
    }
  }
  code = DIROpen(vak, 1, 2);
  if (code) return startupFailed(code);
  code = DDAllocRecordListBuffer();
  if (code) return startupFailed(code);
  // Ids given from this counter after start-up begin at 100, clear of the built-in ones.
  t.nextSessionId = 100;
  DIRInstallCoherence();
  return 0;
}

int16_t DIRShutdown() {
  DirTable &t = DIRTable();
  if (!t.open) return 0;
  int16_t first = 0;
  for (int i = DIREntryCount() - 1; i >= 0; --i) {
    // This pass collects the first error code. closeAll then closes the same entries again and
    // drops the results, so DDCloseDirectoryFiles has to accept an entry that is already closed.
    int16_t rc = DDCloseDirectoryFiles(DIREntryAt(i));
    if (rc && !first) first = rc;
  }
  closeAll();
  DIRForgetAllDefinitionFields();
  // If the hook reports true, the session file stays on disk; a hook that is not set counts as
  // false.
  bool broken = DDHooks().setFileBroken && DDHooks().setFileBroken();
  if (!broken && !t.sessionFileName.empty()) {
    int16_t rc = XFDelete(t.sessionFileName.c_str());
    if (rc && !first) first = rc;
  }
  t.sessionFileName.clear();
  return first;
}

bool DIRIsOpen() { return DIRTable().open; }

void DIRSetCreateSwitch(uint8_t value) { DIRTable().createSwitch = value; }
uint8_t DIRCreateSwitch() { return DIRTable().createSwitch; }
void DIRSetCompilingDisabled(uint8_t value) { DIRTable().compilingDisabled = value; }
uint8_t DIRCompilingDisabled() { return DIRTable().compilingDisabled; }
void DIRSetMultiUserCreate(uint8_t value) {
  DirTable &t = DIRTable();
  t.multiUserCreate = value;
  // Setting the flag turns the change log on, but clearing it leaves the log as it was.
  if (value) t.changeLog = 1;
}
uint8_t DIRMultiUserCreate() { return DIRTable().multiUserCreate; }
bool DIRSetChangeLog(bool on) {
  DirTable &t = DIRTable();
  if (!on && t.multiUserCreate) return false;
  t.changeLog = on ? 1 : 0;
  return true;
}
bool DIRChangeLogOn() { return DIRTable().changeLog != 0; }
void DIRApplyMultiUserCreate(bool yes) {
  DirTable &t = DIRTable();
  t.compilingDisabled = yes ? 0 : 1;
  t.createSwitch = yes ? 1 : 0;
  t.multiUserCreate = yes ? 1 : 0;
  t.changeLog = yes ? 1 : 0;
}
DictObject *DIRSessionObject() { return DIRTable().sessionObject; }
DictObject *DIRRootObject() { return DIRTable().rootObject; }

char *DIROpenList(int *length) {
  int n = DIREntryCount();
  // Allows 22 characters an entry, 4 of them for the mark, so names may have up to 18; the 2 are
  // the leading semicolon and the NUL. Session directory and root give ";VAK(U);_$session$_(U);",
  // 23 characters in a buffer of 46.
  char *text = new char[size_t(22 * n + 2)];
  int used = 0;
  text[used++] = ';';
  for (int i = n - 1; i >= 0; --i) {
    DirEntry *e = DIREntryAt(i);
    std::memcpy(text + used, e->header.name, size_t(e->header.nameLength));
    used += e->header.nameLength;
    // The size 5 covers the four characters and a NUL, which the next name overwrites.
    used += std::snprintf(text + used, 5, "(%c);", e->access == 1 ? 'R' : 'U');
  }
  text[used] = '\0';
  if (length) *length = used;
  return text;
}
