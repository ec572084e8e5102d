// Objects by name: open directories by name, the name trees of the open
// directories with their chains of namesakes, and new objects carved for a
// directory.
#include <cstring>
#include <new>
#include <string>

#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/string_utils.h"

// Finds named objects in the open directories and enters new ones. Each directory entry has a
// binary tree ordered by name without case, rooted at own; objects of equal name hang behind the
// tree's node in a nextNamesake chain, so findNode yields the chain's head and its callers walk on
// from there. DDLookupName searches the entries from the newest down, or enters into one entry
// through enter, as DDEnterName does. An erased or renamed object can still be linked: its state
// tells whether it counts, and enter may bring it back.
DirEntry *DDFindDirectory(const char *name, int length, int16_t *code) {
  if (length <= 0) length = int(std::strlen(name));
  for (int i = 0; i < DIREntryCount(); ++i) {
    DirEntry *e = DIREntryAt(i);
    if (e->header.nameLength == length && UTCompareNoCase(e->header.name, length, name, length) == 1) {
      if (code) *code = 0;
      return e;
    }
  }
  if (code) *code = EC_DIRECTORY_NOT_OPEN;
  return nullptr;
}

// Outside the enter-new mode, enter revives an erased namesake only when its owner equals this id,
// so the id must be set before the name is entered.
void DDSetCurrentOwner(int32_t ownerId) { DIRTable().currentOwner = ownerId; }

// The new object is in no tree yet; newObject links it. Trees and chains keep plain pointers to
// it, so the container must not move its elements.
DictObject *DDCarveObject(DirEntry *entry, int16_t *code) {
  try {
    DictObject &o = entry->objects.emplace_back();
    o.entry = DIRPlaceOf(entry);
    o.state = DD_PRESENT;
    return &o;
  } catch (const std::bad_alloc &) {
    if (code) *code = EC_NO_DICTIONARY_MEMORY;
    return nullptr;
  }
}

namespace {

// Walks the entry's name tree to the node of the name; *last gets the last
// node visited and *side its comparison (2 lower, 3 higher) when not found.
DictObject *findNode(DirEntry *e, const char *name, int length, DictObject **last, int *side) {
  DictObject *node = e->own;
  *last = nullptr;
  *side = 0;
  while (node) {
    int c = UTCompareNoCase(name, length, node->name, node->nameLength);
    if (c == 1) return node;
    *last = node;
    *side = c;
    node = c == 2 ? node->lower : node->higher;
  }
  return nullptr;
}

// The entries an owner's lookup searches: the one of the owner's directory
// number (from the newest), entry 0 when none has it.
int ownerEntryIndex(const DictObject *owner) {
  // The high 16 bits of an id are its directory number: 66536 >> 16 gives 1.
  int number = owner->id >> 16;
  for (int i = DIREntryCount() - 1; i >= 0; --i)
    if (DIREntryAt(i)->header.directoryNumber == number) return i;
  return DD_SESSION_ENTRY;
}

DictObject *newObject(DirEntry *e, DictObject *node, DictObject *last, int side, const char *name, int length,
                      int16_t *code) {
  DictObject *o = DDCarveObject(e, code);
  if (!o) return nullptr;
  // The length is not checked here; DDLookupName and DDEnterName have refused anything outside 1
  // to DD_NAME_MAX.
  std::memcpy(o->name, name, size_t(length));
  o->name[length] = '\0';
  o->nameLength = int16_t(length);
  // The new object goes right behind the head, which keeps its place in the tree: head, x becomes
  // head, o, x.
  if (node) {
    o->nextNamesake = node->nextNamesake;
    node->nextNamesake = o;
  } else if (!last) {
    e->own = o;
  } else if (side == 2) {
    last->lower = o;
  } else {
    last->higher = o;
  }
  return o;
}

// The object keeps its name and its links, so neither the tree nor the chain has to change.
DictObject *reuse(DirEntry *e, DictObject *o) {
  if (o->state == DD_RENAMED) e->addedObjects = 100;
  o->entry = DIRPlaceOf(e);
  o->state = DD_PRESENT;
  return o;
}

DictObject *enter(DirEntry *e, const char *name, int length, int mode, int16_t *code) {
  DictObject *last = nullptr;
  int side = 0;
  DictObject *node = findNode(e, name, length, &last, &side);
  if (!node) return newObject(e, nullptr, last, side, name, length, code);
  int32_t owner = DIRTable().currentOwner;
  // One present namesake is enough to refuse the name, whoever owns it; without one the head of
  // the chain is taken again.
  if (mode == DD_LOOKUP_ENTER_NEW) {
    for (DictObject *o = node; o; o = o->nextNamesake)
      if (o->state == DD_PRESENT) {
        std::string text(name, size_t(length));
        ERRPushText(ERR_SLOT_OBJECT, text.c_str());
        *code = EC_OBJECT_EXISTS;
        return nullptr;
      }
    return reuse(e, node);
  }
  for (DictObject *o = node; o; o = o->nextNamesake)
    if (o->state == DD_ERASED && o->owner == owner) return reuse(e, o);
  if (node->state == DD_RENAMED) return reuse(e, node);
  return newObject(e, node, last, side, name, length, code);
}

}  // namespace

DictObject *DDLookupName(const char *name, int length, DictObject *owner, int mode, int kind, int16_t *code) {
  int16_t dummy = 0;
  if (!code) code = &dummy;
  *code = 0;
  if (!name || !DIRTable().open) {
    *code = EC_NO_SUCH_OBJECT;
    return nullptr;
  }
  if (length <= 0) length = int(std::strlen(name));
  if (length < 1 || length > DD_NAME_MAX) {
    *code = mode == DD_LOOKUP_FIND ? EC_NO_SUCH_OBJECT : EC_BAD_NAME_LENGTH;
    return nullptr;
  }
  if (mode != DD_LOOKUP_FIND) {
    DirEntry *e = DIREntryAt(owner ? ownerEntryIndex(owner) : DD_SESSION_ENTRY);
    return enter(e, name, length, mode, code);
  }
  int first = owner ? ownerEntryIndex(owner) : DIREntryCount() - 1;
  // With an owner the loop makes a single pass; without one it runs down to entry 0.
  int lastIndex = owner ? first : 0;
  DictObject *link = nullptr;
  for (int i = first; i >= lastIndex; --i) {
    DirEntry *e = DIREntryAt(i);
    DictObject *last = nullptr;
    int side = 0;
    for (DictObject *o = findNode(e, name, length, &last, &side); o; o = o->nextNamesake) {
      if (o->state != DD_PRESENT || (kind != DD_KIND_ANY && o->kind != kind)) continue;
      o->entry = DIRPlaceOf(e);
      // A link is only the fallback: the first one met is kept while the search goes on, so a
      // later match of another kind wins over it. Once a link is known, a directory object counts
      // only when that link is its owner.
      if (o->kind == DD_KIND_DIRECTORY_LINK) {
        if (!link) link = o;
        continue;
      }
      if (o->kind == DD_KIND_DIRECTORY && link && o->owner != link->id) continue;
      return o;
    }
  }
  if (link) return link;
  *code = EC_NO_SUCH_OBJECT;
  return nullptr;
}

DictObject *DDEnterName(DirEntry *entry, const char *name, int length, int mode, int16_t *code) {
  *code = 0;
  if (length < 1 || length > DD_NAME_MAX) {
    *code = EC_BAD_NAME_LENGTH;
    return nullptr;
  }
  return enter(entry, name, length, mode, code);
}

// Namesakes that are not present are passed over. The result takes its entry from the given
// object, whose own entry must therefore be set, as DDLookupName does.
DictObject *DDNextNamesake(DictObject *object, int16_t *code) {
  for (DictObject *o = object->nextNamesake; o; o = o->nextNamesake)
    if (o->state == DD_PRESENT) {
      o->entry = object->entry;
      if (code) *code = 0;
      return o;
    }
  if (code) *code = EC_NO_NAMESAKE;
  return nullptr;
}
