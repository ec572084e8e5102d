// The DEPENDENCY statement over the dependency index: listing lines of the
// entries of given objects or of the whole index, and RESET, which deletes
// them (see dependencies.h for the entry layout).
//
// Listing line: a mark ('P' program entry; else 'O' for a recording object
// above the system ids or a set; else 'S'), a blank ('x' when a program's
// used object changed after its compile time), then for the recording
// object, its directory, the used object and the used object's owner each
// " %-18.18s %-12.12s %-18.18s" (name, kind name, directory name).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "storage/btree/btree.h"
#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/os/break_flag.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "storage/files/file_slots.h"
#include "dictionary/objects/object_cache.h"
#include "dictionary/objects/object_options.h"
#include "dictionary/changes/outside_transaction.h"
#include "dictionary/users/user_login.h"

namespace {

constexpr int kRootFile = 1;
constexpr int kChangeTime = 4, kCompileTime = 8, kFieldUsers = 24;
constexpr int kSessionOwner = 1;
constexpr int kSetMembers = 8;  // IdList of a set's descriptor

const char *const kKindNames[] = {"",    "",         "Directory", "Directory", "EntitySet", "Field",   "Relationship",
                                  "Relationship", "Set", "Document", "List", "Form", "Role", "Variable", "Display",
                                  "VField", "CSet", "Window", "Constant", "Menu", "InCoreEnt", "FormField"};

DictObject *byId(int32_t id) {
  if (id == 0) return nullptr;
  int16_t code = 0;
  return DIRFindById(nullptr, id, &code);
}

const char *kindName(const DictObject *o) {
  if (o->kind == DD_KIND_VARIABLE) {
    DictObject *owner = byId(o->owner);
    if (owner && (owner->kind == DD_KIND_FORM || owner->kind == DD_KIND_MENU)) return "FormField";
  }
  return o->kind < std::size(kKindNames) ? kKindNames[o->kind] : "";
}

std::string directoryName(const DictObject *o) {
  DirEntry *e = DIREntryOf(o);
  if (!e || e == DIRSessionEntry() || o == DIRSessionObject()) return "Session";
  return std::string(e->header.name, size_t(std::max<int16_t>(0, std::min<int16_t>(e->header.nameLength, DD_NAME_MAX))));
}

void appendText(std::string &line, const DictObject *o) {
  char text[64];
  if (!o)
    std::snprintf(text, sizeof text, " %-18.18s %-12.12s %-18.18s", "", "", "");
  else
    std::snprintf(text, sizeof text, " %-18.18s %-12.12s %-18.18s", o->name, kindName(o), directoryName(o).c_str());
  line += text;
}

int32_t timeAt(DictObject *o, int offset) {
  int16_t code = 0;
  DescriptorSlot *slot = o ? DIRReadDescriptor(o, 0, &code) : nullptr;
  return slot ? BYTGet32LE(slot->record + offset) : 0;
}

struct Entry {
  int32_t key;
  int32_t used;
  int16_t mode;
};

struct Walk {
  int kind = DEP_LIST_PLAIN;
  DEPLineWriter write = nullptr;
  void *context = nullptr;
  std::vector<Entry> doomed;  // RESET: deleted after the walk
  int16_t error = 0;
};

void listLine(Walk &w, DictObject *recording, const Entry &e) {
  DictObject *used = byId(e.used);
  bool program = e.mode == DEP_MODE_PROGRAM;
  std::string line(1, program ? 'P' : (e.key > DEP_SYSTEM_IDS || (recording && recording->kind == DD_KIND_SET)) ? 'O' : 'S');
  bool changed = program && used && recording && timeAt(used, kChangeTime) > timeAt(recording, kCompileTime);
  line += changed ? 'x' : ' ';
  DictObject *directory = recording ? byId(recording->owner) : nullptr;
  if (directory && directory->kind == DD_KIND_DIRECTORY_LINK) directory = byId(directory->owner);
  appendText(line, recording);
  appendText(line, directory);
  if (used) {
    appendText(line, used);
    appendText(line, byId(used->owner));
  }
  line += '\n';
  w.write(line.c_str(), w.context);
}

// The entries under one key, in order; 0 or an error other than the end.
int16_t entriesOf(int32_t id, std::vector<Entry> *out) {
  auto gather = [](int32_t used, int mode, void *context) {
    auto *v = static_cast<std::vector<Entry> *>(context);
    v->push_back({0, used, int16_t(mode)});
    return true;
  };
  size_t first = out->size();
  int16_t rc = DEPEntries(id, gather, out);
  for (size_t i = first; i < out->size(); ++i) (*out)[i].key = id;
  return rc;
}

// The entries of one object (kinds 1 and 2 list them, 3 deletes them);
// the entries of fields that a definition uses follow recursively.
void objectEntries(Walk &w, DictObject *object, int depth) {
  std::vector<Entry> entries;
  int16_t rc = entriesOf(object->id, &entries);
  if (rc) {
    w.error = rc;
    return;
  }
  for (const Entry &e : entries) {
    if (RTBreakFlag()) return;
    if (w.kind == DEP_LIST_RESET)
      w.doomed.push_back(e);
    else
      listLine(w, object, e);
    if (e.mode != DEP_MODE_DEFINITION || depth > DD_NAME_MAX) continue;
    DictObject *field = byId(e.used);
    if (!field || field->kind != DD_KIND_FIELD) continue;
    if (w.kind == DEP_LIST_RESET && field->owner != object->id) continue;
    int16_t code = 0;
    DescriptorSlot *slot = DIRReadDescriptor(field, 0, &code);
    if (slot && int16_t(BYTGet16LE(slot->record + kFieldUsers)) > 0) objectEntries(w, field, depth + 1);
  }
}

// The whole index from the first key on.
void wholeIndex(Walk &w, int32_t firstKey) {
  BTHandle *index = DEPIndexHandle();
  if (!index) return;
  int32_t key = firstKey;
  BTKey probe;
  probe.value = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, reinterpret_cast<uint8_t *>(&key)};
  probe.address.TblockNum = INT32_MIN;
  BTCursor cursor;
  // Over the whole index, entries are listed or deleted only while
  // recording is on.
  bool shown = DEPOptionJ();
  int32_t current = 0;
  DictObject *recording = nullptr;
  int16_t rc = BTFind(index, probe, VAL_OP_GREATER_EQUAL, nullptr, &cursor);
  for (; rc == 0 && !RTBreakFlag(); rc = BTFindNext(index, VAL_OP_GREATER_EQUAL, nullptr, &cursor)) {
    int32_t at = 0;
    std::memcpy(&at, cursor.entry.value.data, sizeof at);
    Entry e{at, cursor.entry.address.TblockNum, cursor.entry.address.TOffset};
    if (at != current || !recording) {
      current = at;
      if (w.kind != DEP_LIST_RESET) recording = byId(at);
    }
    if (!shown) continue;
    if (w.kind == DEP_LIST_RESET)
      w.doomed.push_back(e);
    else
      listLine(w, recording, e);
  }
  if (rc != 0 && rc != EC_NO_INDEX_ENTRY) w.error = rc;
}

// RESET: group 0, or with objects the owner of each.
int16_t resetRight(DictObject *const *objects, int count) {
  if (OBJSessionUser().group == 0) return 0;
  if (count == 0) return EC_NOT_OWNER;
  for (int i = 0; i < count; ++i) {
    uint8_t k = objects[i]->kind;
    bool owned = k == DD_KIND_FIELD || k == DD_KIND_ENTITY_SET || k == DD_KIND_RELATIONSHIP ||
                 k == DD_KIND_RELATIONSHIP_FILE || k == DD_KIND_DOCUMENT;
    int16_t rc = owned ? OBJCheckOwner(objects[i]) : int16_t(EC_NOT_OWNER);
    if (rc) {
      ERRPushText(2, objects[i]->name);
      return rc;
    }
  }
  return 0;
}

// Deletes the gathered entries under the exclusive dictionary lock.
int16_t deleteEntries(const std::vector<Entry> &doomed) {
  if (doomed.empty() || !DEPWritable()) return 0;
  DirTable &t = DIRTable();
  bool locked = false;
  if (t.multiUserCreate && t.lockState != 1) {
    int16_t rc = DIRLockExclusive(nullptr);
    if (rc) return rc;
    locked = true;
    DIRDropFileCache(kRootFile);
  }
  int16_t rc = 0;
  {
    DDOutsideTransaction outside;
    BTHandle *index = DEPIndexHandle();
    for (const Entry &e : doomed) {
      int32_t key = e.key;
      BTKey entry;
      entry.value = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, reinterpret_cast<uint8_t *>(&key)};
      entry.address.TblockNum = e.used;
      entry.address.TOffset = e.mode;
      int16_t d = BTDelete(index, entry);
      if (d != 0 && d != EC_INDEX_ENTRY_MISSING) {
        rc = d;
        break;
      }
    }
    int16_t flushed = XFFlush(index->file);
    if (rc == 0) rc = flushed;
  }
  if (locked) DIRReleaseExclusive();
  return rc;
}

}  // namespace

int16_t DEPList(DictObject *const *objects, int count, int kind, DEPLineWriter write, void *context) {
  Walk w;
  w.kind = kind;
  w.write = write;
  w.context = context;
  if (kind == DEP_LIST_RESET) {
    int16_t rc = resetRight(objects, count);
    if (rc) {
      ERRRaise(rc);
      return rc;
    }
  }
  if (count == 0) wholeIndex(w, kind == DEP_LIST_PLAIN ? DEP_SYSTEM_IDS + 1 : 0);
  for (int i = 0; i < count && w.error == 0 && !RTBreakFlag(); ++i) {
    DictObject *o = objects[i];
    if (o->kind == DD_KIND_SET && o->owner == kSessionOwner && kind != DEP_LIST_RESET) {
      // A set of the session lists its members, one line for each.
      int16_t code = 0;
      DescriptorSlot *slot = DIRReadDescriptor(o, 0, &code);
      uint8_t *list = slot ? slot->record + kSetMembers : nullptr;
      if (!list || DDListOpen(slot, list) != 0) continue;
      std::vector<int32_t> members;
      for (uint8_t *m = DDListNext(list, &code); m; m = DDListNext(list, &code)) members.push_back(DDListValue(m));
      DDListClose(list);
      for (int32_t id : members) listLine(w, o, Entry{o->id, id, DEP_MODE_DEFINITION});
      continue;
    }
    objectEntries(w, o, 0);
  }
  if (w.error == 0 && kind == DEP_LIST_RESET) w.error = deleteEntries(w.doomed);
  if (w.error) ERRRaise(w.error);
  return w.error;
}

std::string DEPUseLine(DictObject *program, DictObject *used, int line) {
  std::string text = "P ";
  DictObject *directory = program ? byId(program->owner) : nullptr;
  if (directory && directory->kind == DD_KIND_DIRECTORY_LINK) directory = byId(directory->owner);
  appendText(text, program);
  appendText(text, directory);
  appendText(text, used);
  appendText(text, used ? byId(used->owner) : nullptr);
  char number[16];
  std::snprintf(number, sizeof number, " %5d\n", line);
  return text + number;
}
