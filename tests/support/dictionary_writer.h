// Fixture writer of the dictionary: adds entity sets with their fields,
// indexes and records, variables and Documents to a database through the
// dictionary's own creators, as a test's setup does before any agent
// starts (the database made by the real vakinit or by the template
// generator). The caller starts the buffer cache, loads the database's
// collating table with DWLoadCollatingTable (so that index keys are ordered
// as the agent orders them) before any key is added, and opens the
// dictionary (DIRStartup) with compiling enabled; DWFinish writes
// everything through.
//
// Header-only: it is compiled into the test binaries that link the
// dictionary.
#pragma once
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "storage/btree/btree.h"
#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "runtime/values/collate.h"
#include "storage/files/collating_store.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "storage/files/file_names.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "storage/records/record_packer.h"
#include "storage/records/record_store.h"
#include "runtime/values/values.h"

// Reads the collating table of the database (file 99) into the process.
inline int16_t DWLoadCollatingTable() {
  EIOInstallCollatingTableReader();
  return VALReadCollatingTable();
}

// A field of an entity set: name, type word (padded as in a definition),
// length, decimals, index word; the rest of FieldSpec as given.
inline FieldSpec DWField(const char *name, const char *type, int length = 0, const char *index = "no    ",
                         int decimals = 0) {
  FieldSpec f;
  f.name = name;
  f.type = type;
  f.length = int16_t(length);
  f.decimals = int16_t(decimals);
  f.indexKind = index;
  return f;
}

// Creates an entity set with its structure, data file, fields (their
// indexes in the data file) and layout in the directory; *out the set.
inline int16_t DWEntitySet(const char *name, DictObject *dir, const std::vector<FieldSpec> &fields, double count,
                           DictObject **out) {
  DefinitionState &def = DIRDefinition();
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  int16_t rc = DIRAddObject(name, DD_KIND_ENTITY_SET, dir, DD_LOOKUP_ENTER_NEW, &o, &s, &def.explicitId);
  if (rc) return rc;
  o->subkind = DD_KIND_DIRECTORY;
  o->owner = dir->id;
  rc = DIRInitStructure(s, o, count);
  if (rc == 0) rc = DIRWriteObject(o, s);
  if (rc) return rc;
  int16_t code = 0;
  s = DIRReadDescriptor(o, 2, &code);
  if (!s) return code;
  uint8_t *sr = s->record;
  rc = DDListOpen(s, sr + SR_MEMBERS);
  if (rc == 0) rc = DDListOpen(s, sr + SR_RECORD_LIST);
  def.compilingMembers = true;
  for (const FieldSpec &f : fields) {
    if (rc) break;
    rc = FCCreateField(f, o, dir, s, nullptr);
  }
  def.compilingMembers = false;
  DDListClose(sr + SR_RECORD_LIST);
  DDListClose(sr + SR_MEMBERS);
  if (rc == 0) rc = FCLayoutFields(o, s);
  int16_t written = DIRWriteDescriptor(s);
  if (rc == 0) rc = written;
  if (rc == 0) rc = DIRWriteHeader(dir);
  if (rc == 0 && out) *out = o;
  return rc;
}

// A variable of the directory.
inline int16_t DWVariable(const char *name, const char *type, int length, DictObject *dir, DictObject **out = nullptr,
                          int occurs = 1) {
  VariableSpec v;
  v.name = name;
  v.type = type;
  v.length = int16_t(length);
  v.occurs = int16_t(occurs);
  int16_t rc = FCCreateVariable(v, dir, out);
  if (rc == 0) rc = DIRWriteHeader(dir);
  return rc;
}

// A Document (kind 9) whose path text is an auxiliary record (descriptor
// offset 16), with its structure record and no members.
inline int16_t DWDocument(const char *name, const char *path, DictObject *dir, DictObject **out = nullptr) {
  DefinitionState &def = DIRDefinition();
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  int16_t rc = DIRAddObject(name, DD_KIND_DOCUMENT, dir, DD_LOOKUP_ENTER_NEW, &o, &s, &def.explicitId);
  if (rc) return rc;
  o->subkind = DD_KIND_DIRECTORY;
  o->owner = dir->id;
  int16_t code = 0;
  DescriptorSlot *structure = DIRAddStructure(s, &code);
  if (!structure) return code;
  rc = DIRInitStructure(structure, o, 0);
  if (rc == 0) rc = DIRWriteDescriptor(structure);
  if (rc) return rc;
  s->record[24] = 2;
  RecordAddress at;
  rc = DDAddAuxRecord(s, &at, reinterpret_cast<const uint8_t *>(path), int(std::strlen(path)) + 1);
  if (rc) return rc;
  RAPut(s->record + 16, at);
  rc = DIRWriteObject(o, s);
  if (rc == 0) rc = DIRWriteHeader(dir);
  if (rc == 0 && out) *out = o;
  return rc;
}

// A relationship without data (kind 6) as the definition compiler starts
// one: its 80-byte descriptor with origin 2, the time, the stored-record
// list (8) and the role list (28) stored, the list at 48 in memory only,
// the role count 0, and its linked structure record (no data file). Its
// condition and roles come from a "! create$$" command.
inline int16_t DWRelationship(const char *name, DictObject *dir, DictObject **out = nullptr) {
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  int16_t rc = DIRAddObject(name, DD_KIND_RELATIONSHIP, dir, DD_LOOKUP_ENTER_NEW, &o, &s, nullptr);
  if (rc) return rc;
  o->subkind = DD_KIND_DIRECTORY;
  o->owner = dir->id;
  uint8_t *d = s->record;
  d[0] = DD_ORIGIN_USER;
  BYTPut32LE(d + 4, uint32_t(std::time(nullptr)));
  BYTPut16LE(d + RD_ROLE_COUNT, 0);
  for (int list : {int(RD_ROLES), int(RD_MEMORY_LIST), int(RD_RECORD_LIST)}) {
    rc = DDListCreate(s, d + list, list == RD_MEMORY_LIST ? IDL_NO_STORAGE : 2);
    if (rc == 0 && list != RD_MEMORY_LIST) rc = DDListClose(d + list);
    if (rc) return rc;
  }
  int16_t code = 0;
  DescriptorSlot *structure = DIRAddStructure(s, &code);
  if (!structure) return code;
  rc = DIRInitStructure(structure, o, 0);
  if (rc == 0) rc = DIRWriteDescriptor(structure);
  if (rc) return rc;
  rc = DIRWriteObject(o, s);
  if (rc == 0) rc = DIRWriteHeader(dir);
  if (rc == 0 && out) *out = o;
  return rc;
}

// The packer's field list of a set (empty when it keeps no counted
// fields): the stored-record list {offset, length} with -1 for a counted
// field, whose capacity sizes gives by offset.
inline int16_t DWPackList(DescriptorSlot *s, uint8_t *sr, std::map<int, int> &sizes, std::vector<uint8_t> *list) {
  std::vector<int16_t> pack;
  uint8_t *stored = sr + SR_RECORD_LIST;
  int16_t code = DDListOpen(s, stored);
  if (code) return code;
  for (uint8_t *p = DDListNext(stored, &code); p; p = DDListNext(stored, &code)) {
    uint32_t entry = uint32_t(DDListValue(p));
    int offset = int(entry & 0xFFFF);
    int16_t size = int16_t(entry >> 16);
    pack.push_back(int16_t(offset));
    pack.push_back(size == -1 ? int16_t(-sizes[offset]) : size);
  }
  DDListClose(stored);
  list->clear();
  if (pack.empty()) return 0;
  list->resize(2 + pack.size() * 2);
  int16_t count = int16_t(pack.size() / 2);
  std::memcpy(list->data(), &count, 2);
  std::memcpy(list->data() + 2, pack.data(), pack.size() * 2);
  return 0;
}

// Adds one record to an entity set: values by field name, as text (numbers
// in decimal); fields not named are null. Every indexed field's key goes
// into its index.
inline int16_t DWAddRecord(DictObject *set, const std::map<std::string, std::string> &values) {
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(set, 0, &code);
  if (!s) return code;
  uint8_t sr[DD_STRUCTURE_SIZE];
  std::memcpy(sr, s->record, sizeof sr);
  int length = BYTGet16LE(sr + SR_RECORD_LENGTH);
  std::vector<uint8_t> image(size_t(length > 0 ? length : 1), 2);
  struct Key {
    ValueDescriptor value;
    int index;
  };
  std::vector<Key> keys;
  std::map<int, int> sizes;  // counted fields: offset -> capacity
  uint8_t *members = sr + SR_MEMBERS;
  code = DDListOpen(s, members);
  if (code) return code;
  for (uint8_t *p = DDListNext(members, &code); p; p = DDListNext(members, &code)) {
    DictObject *f = DIRFindById(set, DDListValue(p), &code);
    if (!f) break;
    DescriptorSlot *fs = DIRReadDescriptor(f, 0, &code);
    if (!fs) break;
    const uint8_t *d = fs->record;
    if (d[FD_VIRTUAL]) continue;
    int type = d[FD_TYPE], offset = BYTGet16LE(d + FD_OFFSET), size = BYTGet16LE(d + FD_LENGTH);
    int decimals = BYTGet16LE(d + FD_DECIMALS);
    if (type == FC_VARCHAR || type == FC_VARALPHA) sizes[offset] = size;
    auto v = values.find(f->name);
    if (v == values.end()) continue;
    uint8_t *at = image.data() + offset;
    at[-1] = 1;
    const std::string &text = v->second;
    double number = std::strtod(text.c_str(), nullptr) * std::pow(10.0, decimals);
    switch (type) {
      case FC_INT: BYTPut16LE(at, uint16_t(int16_t(std::lround(number)))); break;
      case FC_LONGINT: BYTPut32LE(at, uint32_t(int32_t(std::lround(number)))); break;
      case FC_VASTINT:
      case FC_DATE: BYTPutDoubleLE(at, std::strtod(text.c_str(), nullptr)); break;
      case FC_VARCHAR:
      case FC_VARALPHA: {
        size_t n = text.size() < size_t(size) ? text.size() : size_t(size);
        BYTPut16LE(at, uint16_t(n));
        std::memcpy(at + 2, text.data(), n);
        break;
      }
      default: {
        std::memset(at, ' ', size_t(size));
        std::memcpy(at, text.data(), text.size() < size_t(size) ? text.size() : size_t(size));
      }
    }
    if (d[FD_INDEX_KIND] > 1)
      keys.push_back({ValueDescriptor{FCValueType(type), VAL_STATE_VALUE, int16_t(decimals), int16_t(size), at},
                      BYTGet16LE(d + FD_INDEX_NUMBER)});
  }
  DDListClose(members);
  if (code && code != 3017) return code;
  std::vector<uint8_t> list;
  code = DWPackList(s, sr, sizes, &list);
  if (code) return code;
  int16_t file = BYTGet16LE(sr + SR_FILE);
  char name[AR_NAME_SIZE];
  code = ARDbFileName(name, file, DIREntryOf(set)->header.directoryNumber);
  if (code) return code;
  ESFILE es;
  code = EIOOpen(name, 0, 2, &es);
  if (code) return code;
  std::vector<uint8_t> packed = image;
  int32_t storedLength = int32_t(packed.size());
  if (!list.empty()) code = RCPack(packed.data(), storedLength, list.data(), &storedLength);
  RecordAddress address;
  if (code == 0) code = EIOAdd(&es, &address, packed.data(), storedLength);
  EIOClose(&es);
  for (Key &k : keys) {
    if (code) break;
    BTHandle h;
    code = BTOpen(name, k.index, k.value, 2, &h);
    if (code) break;
    BTKey key;
    key.value = k.value;
    key.address = address;
    code = BTAdd(&h, key, 0);
    BTClose(&h);
  }
  return code;
}

// The records of an entity set in scan order, each unpacked into an image
// of the set's record length as a fetch hands it over.
inline int16_t DWReadRecords(DictObject *set, std::vector<std::vector<uint8_t>> *records) {
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(set, 0, &code);
  if (!s) return code;
  uint8_t sr[DD_STRUCTURE_SIZE];
  std::memcpy(sr, s->record, sizeof sr);
  int length = BYTGet16LE(sr + SR_RECORD_LENGTH);
  std::map<int, int> sizes;
  uint8_t *members = sr + SR_MEMBERS;
  code = DDListOpen(s, members);
  if (code) return code;
  for (uint8_t *p = DDListNext(members, &code); p; p = DDListNext(members, &code)) {
    DictObject *f = DIRFindById(set, DDListValue(p), &code);
    DescriptorSlot *fs = f ? DIRReadDescriptor(f, 0, &code) : nullptr;
    if (!fs) break;
    int type = fs->record[FD_TYPE];
    if (type == FC_VARCHAR || type == FC_VARALPHA) sizes[BYTGet16LE(fs->record + FD_OFFSET)] = BYTGet16LE(fs->record + FD_LENGTH);
  }
  DDListClose(members);
  if (code && code != 3017) return code;
  std::vector<uint8_t> list;
  code = DWPackList(s, sr, sizes, &list);
  if (code) return code;
  char name[AR_NAME_SIZE];
  code = ARDbFileName(name, BYTGet16LE(sr + SR_FILE), DIREntryOf(set)->header.directoryNumber);
  if (code) return code;
  ESFILE es;
  code = EIOOpen(name, 0, 0, &es);
  if (code) return code;
  records->clear();
  for (;;) {
    std::vector<uint8_t> image(size_t(length), RC_FILLER);
    RecordAddress at;
    int n = length;
    code = EIONext(&es, &at, image.data(), &n);
    if (code) break;
    if (!list.empty()) code = RCUnpack(image.data(), length, n, list.data());
    if (code) break;
    records->push_back(std::move(image));
  }
  EIOClose(&es);
  return code == 2003 ? 0 : code;
}

// Writes every directory's files through.
inline int16_t DWFinish() { return DIRFlushDirectories(); }
