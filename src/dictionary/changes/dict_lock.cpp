// The dictionary lock as the dictionary takes it: shared while a statement
// is parsed (with the check whether the dictionary moved on), exclusive
// while it changes (with the refresh of this process's caches), and its
// release after every change has been written through.
#include "dictionary/changes/change_log.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"
#include "storage/multiuser/mu_dictlock.h"

enum : int { ERR_OBJECT_GONE = 7780 };

int16_t DIRLockShared() {
  DirTable &t = DIRTable();
  if (t.lockState != 0) return 0;
  int16_t rc = MUDictLock(2);
  if (rc) return rc;
  t.lockState = 2;
  rc = DIRReadSystemRecord();
  if (rc) return rc;
  DirEntry *root = DIRRootEntry();
  if (root && t.cachedSequence < root->header.changeLogSequence) {
    DIRDropFileCache(CHANGE_LOG_FILE);
    return EC_DICTIONARY_CHANGED;
  }
  return 0;
}

void DIRReleaseShared() {
  DirTable &t = DIRTable();
  if (t.lockState != 2) return;
  MUDictLock(4);
  t.lockState = 0;
}

int16_t DIRLockExclusive(DictObject *x) {
  DirTable &t = DIRTable();
  DIRReleaseShared();
  if (t.lockState == 1) return 0;
  int16_t rc = MUDictLock(1);
  if (rc) return rc;
  t.lockState = 1;
  DIRDropFileCache(CHANGE_LOG_FILE);
  rc = DIRReadSystemRecord();
  if (rc) return rc;
  DIRClearRefreshMarks();
  if (x) DIRReopenIndex(x);
  DirEntry *root = DIRRootEntry();
  if (root && t.cachedSequence < root->header.changeLogSequence) {
    rc = DIRRefreshFromLog();
    if (rc) ERRRaise(rc);
  }
  if (x && x->state != DD_PRESENT) {
    ERRPushText(ERR_SLOT_NAME, x->name);
    return ERR_OBJECT_GONE;
  }
  return 0;
}

int16_t DIRFlushDirectories() {
  int16_t first = 0;
  for (int i = 0; i < DIREntryCount(); ++i) {
    DirEntry *e = DIREntryAt(i);
    for (ESFILE *f : {&e->indexFile, &e->descriptorFile, &e->headerFile}) {
      int16_t rc = f->pfcb ? XFFlush(f->pfcb) : 0;
      if (rc && !first) first = rc;
    }
  }
  return first;
}

void DIRReleaseExclusive() {
  DirTable &t = DIRTable();
  if (t.lockState != 1) return;
  // Other agents read the directory files from disk once they hold the lock.
  int16_t rc = DIRFlushDirectories();
  if (rc) ERRRaise(rc);
  MUDictLock(3);
  t.lockState = 0;
}

namespace {

bool changeLogOn() { return DIRChangeLogOn(); }

}  // namespace

void DIRInstallCoherence() {
  DictionaryHooks &h = DDHooks();
  h.lockExclusive = DIRLockExclusive;
  h.changeLogOn = changeLogOn;
  h.logChange = DIRLogChange;
}
