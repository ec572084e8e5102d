// Fuzz entry point for the records of directory files read from disk: the
// first byte chooses the reader (0 a DirHeader, 1 an ObjectIndexEntry, 2 a
// DirectoryDescriptor, 3 a run of index entries, each with a length byte in
// front, loaded into a directory's caches as an open does: the name tree,
// the namesakes, the id tree, and every object found again by name and id).
// Decoded records are encoded again and must decode to the same fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/objects/object_cache.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void loadIndex(const uint8_t *data, size_t size) {
  DirTable &t = DIRTable();
  // An empty session directory at entry 0, the directory loaded at entry 1.
  t.pool.assign(2, DirEntry());
  t.order = {0, 1};
  t.open = true;
  t.pool[0].inUse = true;
  DirEntry *e = &t.pool[1];
  e->inUse = true;
  e->header.directoryNumber = 1;
  size_t at = 0;
  while (at < size) {
    size_t length = data[at++];
    if (length > size - at) length = size - at;
    DictObject image;
    if (DIRGetIndexEntry(data + at, int(length), &image)) {
      int16_t code = 0;
      DictObject *o = e->own ? DDEnterName(e, image.name, image.nameLength, DD_LOOKUP_ENTER, &code)
                             : DDCarveObject(e, &code);
      if (o) {
        if (!e->own) e->own = o;
        std::memcpy(o->name, image.name, sizeof o->name);
        o->nameLength = image.nameLength;
        o->kind = image.kind;
        o->id = image.id;
        o->state = DD_PRESENT;
      }
    }
    at += length;
  }
  e->idRoot = nullptr;
  DDRebuildIdTree(e, e->own);
  for (DictObject &o : e->objects) {
    int16_t code = 0;
    check(DDLookupName(o.name, o.nameLength, nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code) != nullptr);
    if (o.id > 65535 && (o.id >> 16) == 1) check(DDLookupId(nullptr, o.id, true, &code) != nullptr);
  }
  t.order.clear();
  t.pool.clear();
  t.open = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const uint8_t *in = data + 1;
  int length = int(size - 1);
  switch (data[0] % 4) {
    case 0: {
      DirHeader h = DIRGetHeader(in, length);
      check(h.nameLength >= 0 && h.nameLength <= DD_NAME_MAX);
      uint8_t out[DD_HEADER_SIZE];
      DIRPutHeader(out, h);
      DirHeader again = DIRGetHeader(out, DD_HEADER_SIZE);
      check(again.nameLength == h.nameLength && again.nextSequence == h.nextSequence &&
            again.changeLogSequence == h.changeLogSequence && std::memcmp(again.name, h.name, size_t(h.nameLength)) == 0);
      break;
    }
    case 1: {
      DictObject o;
      if (!DIRGetIndexEntry(in, length, &o)) break;
      check(o.nameLength >= 1 && o.nameLength <= DD_NAME_MAX && o.name[o.nameLength] == '\0');
      uint8_t out[DD_INDEX_ENTRY_FIXED + DD_NAME_MAX];
      DIRPutIndexEntry(out, o);
      DictObject again;
      check(DIRGetIndexEntry(out, DIRIndexEntrySize(o), &again));
      check(again.id == o.id && again.owner == o.owner && std::strcmp(again.name, o.name) == 0);
      break;
    }
    case 2: {
      uint8_t record[DD_DIRDESC_SIZE] = {};
      std::memcpy(record, in, size_t(length < DD_DIRDESC_SIZE ? length : DD_DIRDESC_SIZE));
      DirDescriptor d = DIRGetDirDescriptor(record);
      uint8_t out[DD_DIRDESC_SIZE] = {};
      DIRPutDirDescriptor(out, d);
      DirDescriptor again = DIRGetDirDescriptor(out);
      check(again.fileNumber == d.fileNumber && again.directoryNumber == d.directoryNumber &&
            again.access == d.access);
      break;
    }
    default:
      loadIndex(in, size_t(length));
  }
  return 0;
}
