// Finding objects: by id, by name under an owner (roles stand for the
// object whose id is their owner id), in a directory of a number, and the
// small questions about an object's directory and namesakes.
#include <cstring>

#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_cache.h"

// Finds objects by id or by name, following roles to the object whose id they hold as owner. Name
// searches take the first namesake from the cache and then check the others against the wanted
// owner or kind. Erased placeholders are left out of the id search used here.
DictObject *DIRFindById(DictObject *hint, int32_t id, int16_t *code) { return DDLookupId(hint, id, false, code); }

DictObject *DIRFindByName(const char *name, DictObject *owner, int16_t *code) {
  int16_t dummy = 0;
  if (!code) code = &dummy;
  if (!owner) {
    *code = EC_NO_SUCH_OBJECT;
    return nullptr;
  }
  DictObject *under = owner;
  if (owner->kind == DD_KIND_ROLE) {
    under = DIRFindById(nullptr, owner->owner, code);
    if (!under) return nullptr;
  }
  DictObject *found = DDLookupName(name, 0, under, DD_LOOKUP_FIND, DD_KIND_ANY, code);
  if (!found) {
    *code = EC_NO_SUCH_OBJECT;
    return nullptr;
  }
  // When the first match is a role, its target is returned without looking at other namesakes. A
  // role whose target is missing stands for itself just directly under its own directory.
  if (found->kind == DD_KIND_ROLE) {
    int16_t c = 0;
    if (DictObject *target = DIRFindById(nullptr, found->owner, &c)) {
      *code = 0;
      return target;
    }
    if (under->kind == DD_KIND_DIRECTORY && found->entry == under->entry) {
      *code = 0;
      return found;
    }
    *code = EC_OTHER_OWNER;
    return nullptr;
  }
  for (DictObject *o = found; o; o = DDNextNamesake(o, nullptr)) {
    // If the owner given was a role, objects under either the role or its target qualify.
    if (o->owner != owner->id && o->owner != under->id) continue;
    if (o->kind == DD_KIND_ROLE) {
      DictObject *target = DIRFindById(nullptr, o->owner, code);
      if (!target) *code = EC_OTHER_OWNER;
      return target;
    }
    *code = 0;
    return o;
  }
  *code = EC_OTHER_OWNER;
  return nullptr;
}

int DIRFindInDirectory(const char *name, int directoryNumber, DictObject **object, DescriptorSlot **slot) {
  // Runs from the newest entry back. The first usable directory of that number decides: a failure
  // in it gives 0 without trying older ones.
  for (int i = DIREntryCount() - 1; i >= 0; --i) {
    DirEntry *e = DIREntryAt(i);
    if (e->header.directoryNumber != directoryNumber || !e->own) continue;
    int16_t code = 0;
    DictObject *o = DDLookupName(name, 0, e->own, DD_LOOKUP_FIND, DD_KIND_ANY, &code);
    if (!o) return 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 1, &code);
    if (!s) return 0;
    if (object) *object = o;
    if (slot) *slot = s;
    return 1;
  }
  return 0;
}

bool DIRExistsIn(const char *outer, const char *inner) {
  int16_t code = 0;
  DictObject *root = DIRTable().rootObject;
  DictObject *o = root ? DIRFindByName(outer, root, &code) : nullptr;
  return o && DIRFindByName(inner, o, &code) != nullptr;
}

int DIROpenMode(const DictObject *object) {
  DirEntry *e = DIREntryOf(object);
  // An object without a directory entry reports mode 1.
  return e ? e->access : 1;
}

bool DIRNameTaken(const DictObject *object) {
  DirEntry *e = DIREntryOf(object);
  if (!e || !e->own) return false;
  int16_t code = 0;
  DictObject *o = DDLookupName(object->name, object->nameLength, e->own, DD_LOOKUP_FIND, object->kind, &code);
  for (; o; o = DDNextNamesake(o, nullptr))
    if (o != object && o->kind == object->kind) return true;
  return false;
}
