// Objects by id: the id trees of the open directories, built from the name
// trees and extended one object at a time.
#include <vector>

#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_cache.h"

void DDInsertId(DirEntry *e, DictObject *o) {
  o->idLeft = o->idRight = nullptr;
  if (!e->idRoot) {
    e->idRoot = o;
    return;
  }
  DictObject *n = e->idRoot;
  for (;;) {
    DictObject *&next = o->id > n->id ? n->idRight : n->idLeft;
    if (!next) {
      next = o;
      return;
    }
    n = next;
  }
}

int16_t DDRebuildIdTree(DirEntry *e, DictObject *root) {
  // In name order, without recursion (a name tree can be a long chain).
  std::vector<DictObject *> stack;
  DictObject *n = root;
  while (n || !stack.empty()) {
    while (n) {
      stack.push_back(n);
      n = n->lower;
    }
    n = stack.back();
    stack.pop_back();
    for (DictObject *o = n; o; o = o->nextNamesake) DDInsertId(e, o);
    n = n->higher;
  }
  e->addedObjects = 0;
  return 0;
}

DictObject *DDLookupId(DictObject *hint, int32_t id, bool alsoErased, int16_t *code) {
  int16_t dummy = 0;
  if (!code) code = &dummy;
  *code = EC_NO_SUCH_ID;
  if (!DIRTable().open) return nullptr;
  int first, last;
  if (id >= 0 && id <= 65535) {
    first = last = DD_SESSION_ENTRY;
  } else if (hint && DIRTableIndexOfPlace(hint->entry) >= 0) {
    first = last = DIRTableIndexOfPlace(hint->entry);
  } else {
    first = DIREntryCount() - 1;
    last = 1;
  }
  for (int i = first; i >= last; --i) {
    DirEntry *e = DIREntryAt(i);
    if (e->header.directoryNumber != (id >> 16)) continue;
    DictObject *n = e->idRoot;
    while (n && n->id != id) n = id > n->id ? n->idRight : n->idLeft;
    if (!n) continue;
    if (n->state == DD_PRESENT || (alsoErased && n->state == DD_ERASED)) {
      n->entry = DIRPlaceOf(e);
      *code = 0;
      return n;
    }
    return nullptr;
  }
  return nullptr;
}
