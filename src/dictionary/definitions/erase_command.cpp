// The ERASE statement: the object's kind, directory and owner are checked,
// then the object is erased under the exclusive dictionary lock; only an
// object really erased is logged.
#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"

namespace {

bool kindMatches(int kind, const DictObject *x) {
  if (kind == x->kind) return true;
  if (kind == DD_KIND_RELATIONSHIP && x->kind == DD_KIND_RELATIONSHIP_FILE) return true;
  return kind == DD_KIND_DIRECTORY && x->kind == DD_KIND_DIRECTORY_LINK;
}

int16_t eraseChecked(int kind, DictObject *x, DictObject *d) {
  DefinitionState &def = DIRDefinition();
  def.pendingMember = 0;
  ERRPushText(ERR_SLOT_NAME, x->name);
  if (d) ERRPushText(ERR_SLOT_OBJECT, d->name);
  if (!kindMatches(kind, x)) return DEF_ERR_WRONG_KIND;
  if (kind == DD_KIND_FIELD && x->owner != def.fieldOwner) return DEF_ERR_NOT_OWNERS_FIELD;
  if (kind != DD_KIND_DIRECTORY && d && DIREntryOf(x) != DIREntryOf(d)) return DEF_ERR_NOT_IN_DIRECTORY;
  if (int16_t rc = DIRCheckOwner(x)) return rc;
  // A directory's own object is dropped through its link in the parent
  // directory: the link is what other processes find erased.
  DictObject *logged = x;
  DictObject *home = d;
  if (x->kind == DD_KIND_DIRECTORY) {
    DictObject *link = DIRFindById(nullptr, x->owner, nullptr);
    if (link) logged = link;
    home = link ? DIRFindById(nullptr, link->owner, nullptr) : nullptr;
  } else if (DirEntry *e = DIREntryOf(x)) {
    home = e->own;
  }
  int16_t rc = DIREraseObject(x, 0);
  if (rc == EC_SYSTEM_OBJECT || rc == DEF_ERR_WRONG_KIND || rc == DEF_ERR_FIELD_WITHOUT_OWNER ||
      rc == EC_DIRECTORY_NOT_EMPTY)
    return rc;
  DEPFlush();
  // Nothing is logged for an object that is still there.
  if (logged->state == DD_ERASED) {
    DictionaryHooks &hooks = DDHooks();
    if (hooks.changeLogOn && hooks.changeLogOn() && hooks.logChange) hooks.logChange(logged, home, DD_CHANGE_ERASED);
  }
  if (home) {
    int16_t written = DIRWriteHeader(home);
    if (rc == 0) rc = written;
  }
  return rc;
}

}  // namespace

int16_t DIREraseCommand(int kind, DictObject *x, DictObject *d) {
  if (!x) return EC_NO_SUCH_OBJECT;
  DirTable &t = DIRTable();
  bool locked = false;
  if (t.multiUserCreate) {
    int16_t rc = DIRLockExclusive(x);
    if (rc) {
      DIRReleaseExclusive();
      return rc;
    }
    locked = true;
  }
  int16_t rc = eraseChecked(kind, x, d);
  if (locked) DIRReleaseExclusive();
  return rc;
}
