// The program-dependency index: opening, recording, stamping and the status
// of a compiled program (see dependencies.h for the entry layout).
#include "dictionary/changes/dependencies.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "storage/btree/btree.h"
#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/dict_types.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/os_services.h"
#include "runtime/os/paths.h"
#include "runtime/memory/stmt_context.h"

namespace {

constexpr int kOpEqual = 44;
constexpr int kArgFile = 5;
constexpr int kRootDirectory = 1, kRootFile = 1;
constexpr int kSessionOwner = 1;
// Descriptor offsets of every object and of a program.
constexpr int kChangeTime = 4, kCompileTime = 8, kStamp = 12, kPathText = 16, kSourceKind = 24,
              kCompiledMark = 28;
constexpr int kOrigin = 0, kUserConstant = 2;

// The one recording of the process. current and mode say for which object uses are entered;
// program is looked up only for a DEP_MODE_PROGRAM recording and serves the listing and the stamp.
// optionJ permits writing entries, optionI asks for the listing.
struct DependencyState {
  BTHandle index;
  bool open = false;
  bool writable = false;
  bool optionJ = true;
  bool optionI = false;
  int32_t current = 0;  // the recording object; 0 none
  int mode = 0;
  DictObject *program = nullptr;
  DEPLineWriter listing = nullptr;
  void *listingContext = nullptr;
};

DependencyState &state() {
  static DependencyState s;
  return s;
}

// The descriptor points at the caller's integer and does not copy it, so that variable must
// outlive each use of the key.
ValueDescriptor idKey(int32_t *id) {
  return ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, reinterpret_cast<uint8_t *>(id)};
}

// Entries are written only where other agents cannot write at the same
// time: with compiling enabled and the exclusive dictionary lock held.
bool mayWrite() {
  DependencyState &s = state();
  // writable keeps the answer from when the index was opened, so the compile switch is asked again
  // at each write. Option j off bars writing too.
  if (!s.open || !s.writable || DIRCompilingDisabled() || !s.optionJ) return false;
  return DIRTable().lockState == 1;
}

// Adds one entry under the recording object's id. The entry's address is no record address here:
// it carries the used object's id as block number and the mode as offset. Uses of itself and ids
// up to DEP_SESSION_IDS are passed over.
void enter(int32_t used, int mode) {
  DependencyState &s = state();
  if (s.current == 0 || used == s.current || used <= DEP_SESSION_IDS || !mayWrite()) return;
  int32_t key = s.current;
  BTKey entry;
  entry.value = idKey(&key);
  entry.address.TblockNum = used;
  entry.address.TOffset = int16_t(mode);
  int16_t rc = BTAdd(&s.index, entry, 0);
  // An object used twice finds its entry already there, which is no error.
  if (rc != 0 && rc != EC_SAME_INDEX_ENTRY) ERRRaise(rc);
}

int32_t descriptorTime(DescriptorSlot *slot, int offset) { return BYTGet32LE(slot->record + offset); }

}  // namespace

int16_t DEPOpen() {
  DependencyState &s = state();
  if (s.open) return 0;
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, kRootFile, kRootDirectory);
  if (rc) return rc;
  int32_t key = 0;
  s.writable = !DIRCompilingDisabled();
  rc = BTOpen(name, DEP_INDEX, idKey(&key), s.writable ? 2 : 0, &s.index);
  if (rc) {
    ERRPushText(kArgFile, name);
    return rc;
  }
  s.open = true;
  // The dictionary core reaches this index through the hooks, so they are set only after the open
  // succeeded; DEPClose clears them again.
  DDHooks().depBeginProgram = DEPBeginProgram;
  DDHooks().depNoteId = DEPNoteId;
  DDHooks().depFlush = DEPFlush;
  return 0;
}

void DEPClose() {
  DependencyState &s = state();
  if (!s.open) return;
  BTClose(&s.index);
  s.open = false;
  DDHooks().depBeginProgram = nullptr;
  DDHooks().depNoteId = nullptr;
  DDHooks().depFlush = nullptr;
  // Without an index no recording goes on, and DEPRecording answers false.
  s.current = 0;
}

void DEPSetOptions(bool record, bool list) {
  state().optionJ = record;
  state().optionI = list;
}

BTHandle *DEPIndexHandle() { return state().open ? &state().index : nullptr; }
bool DEPWritable() { return state().open && state().writable && !DIRCompilingDisabled(); }
bool DEPOptionJ() { return state().optionJ; }

bool DEPRecording() { return state().current != 0; }

// Switches the recording to another object, or off with id 0, without removing old entries as
// DEPBeginProgram does. program keeps its value.
void DEPSetProgram(int32_t id, int mode) {
  state().current = id;
  state().mode = mode;
}

// Calls visit with the used id and the mode of each entry of the object. A visit that returns
// false ends the walk with result 0, so a visitor must report its own errors through the context.
// A closed index gives 0 without a visit.
int16_t DEPEntries(int32_t id, DEPVisit visit, void *context) {
  DependencyState &s = state();
  if (!s.open) return 0;
  int32_t key = id;
  BTKey probe;
  probe.value = idKey(&key);
  // The lowest block number, so that no entry of this key has a smaller one than the probe.
  probe.address.TblockNum = INT32_MIN;
  BTCursor cursor;
  int16_t rc = BTFind(&s.index, probe, kOpEqual, nullptr, &cursor);
  while (rc == 0) {
    if (!visit(cursor.entry.address.TblockNum, cursor.entry.address.TOffset, context)) return 0;
    rc = BTFindNext(&s.index, kOpEqual, nullptr, &cursor);
  }
  // Running out of entries is the normal end of the walk, also for an object that has none.
  return rc == EC_NO_INDEX_ENTRY ? int16_t(0) : rc;
}

// Starts a recording and removes what the last one left, so that uses since dropped from the
// source do not linger. When writing is not allowed the recording is still set, but the old
// entries stay.
int16_t DEPBeginProgram(int32_t id, int mode) {
  DependencyState &s = state();
  DEPSetProgram(id, mode);
  s.program = nullptr;
  if (mode == DEP_MODE_PROGRAM) {
    int16_t code = 0;
    s.program = DIRFindById(nullptr, id, &code);
    if (!s.program) return code;
  }
  if (!mayWrite()) return 0;
  // The old entries are gathered first: deleting under a cursor would move it.
  struct Old {
    int32_t used;
    int16_t mode;
  };
  std::vector<Old> old;
  auto gather = [](int32_t used, int m, void *context) {
    static_cast<std::vector<Old> *>(context)->push_back({used, int16_t(m)});
    return true;
  };
  int16_t rc = DEPEntries(id, gather, &old);
  int32_t key = id;
  for (const Old &o : old) {
    if (rc) break;
    // A program's recording replaces only its DEP_MODE_PROGRAM entries and leaves the others; a
    // definition's recording removes them all.
    if (mode != DEP_MODE_DEFINITION && o.mode != DEP_MODE_PROGRAM) continue;
    BTKey entry;
    entry.value = idKey(&key);
    entry.address.TblockNum = o.used;
    entry.address.TOffset = o.mode;
    rc = BTDelete(&s.index, entry);
  }
  // For a field, the entry pointing the other way, from its owner to the field, goes as well.
  // Result 2503 of that delete does not fail the call.
  if (rc == 0 && mode == DEP_MODE_DEFINITION && id != 1) {
    int16_t code = 0;
    DictObject *field = DIRFindById(nullptr, id, &code);
    if (field && field->kind == DD_KIND_FIELD) {
      int32_t ownerKey = field->owner;
      BTKey entry;
      entry.value = idKey(&ownerKey);
      entry.address.TblockNum = id;
      entry.address.TOffset = DEP_MODE_DEFINITION;
      int16_t d = BTDelete(&s.index, entry);
      if (d != 0 && d != 2503) rc = d;
    }
  }
  return rc;
}

// Enters the id as given, with the recording's own mode; the choice by object kind is made only in
// DEPNoteObject.
void DEPNoteId(int32_t id) {
  DependencyState &s = state();
  if (s.current == 0) return;
  enter(id, s.mode);
}

DEPNoteRecord &DEPNotes() {
  static DEPNoteRecord record;
  return record;
}

// Keeps the last 64 notes only: a long session must not grow the list.
static void keepNote(std::string line) {
  std::vector<std::string> &calls = DEPNotes().calls;
  if (calls.size() >= 64) calls.erase(calls.begin());
  calls.push_back(std::move(line));
}

// Keeps a text note even when nothing is being recorded; the index is touched only during a
// recording. The mode and the object's kind then decide which id is entered.
void DEPNoteObject(DictObject *object) {
  DependencyState &s = state();
  if (!object) return;
  keepNote(std::string("note ") + object->name);
  if (s.current == 0) return;
  if (object->kind == DD_KIND_CONSTANT) {
    int16_t code = 0;
    DescriptorSlot *slot = DIRReadDescriptor(object, 0, &code);
    // Of the constants, only those whose origin byte marks them as the user's count as a
    // dependency. An unreadable descriptor drops the use without an error.
    if (!slot || slot->record[kOrigin] != kUserConstant) return;
  }
  if (s.mode == DEP_MODE_DEFINITION) {
    enter(object->id, s.mode);
    // A definition's use is complete with the entry above, except for a set, which goes on to the
    // DEP_MODE_PROGRAM entry below as well.
    if (object->kind != DD_KIND_SET) return;
  }
  if (object->id == s.current) return;
  if (object->owner == kSessionOwner) return;
  // A field is entered as its owner, so DEPCheckProgram later looks at the owner's change time. A
  // variable does the same when a form, menu or in-core entity set owns it; otherwise it stands
  // for itself.
  bool ownerStands = object->kind == DD_KIND_FIELD;
  if (object->kind == DD_KIND_VARIABLE) {
    int16_t code = 0;
    DictObject *owner = DIRFindById(nullptr, object->owner, &code);
    ownerStands = owner && (owner->kind == DD_KIND_FORM || owner->kind == DD_KIND_MENU ||
                            owner->kind == DD_KIND_INCORE_ENTITY);
  }
  enter(ownerStands ? object->owner : object->id, DEP_MODE_PROGRAM);
  // The line's text is a temporary that lasts only for this call, so a writer that wants to keep
  // it must copy it.
  if (s.optionI && s.listing && s.program && std::strcmp(object->name, "$stack") != 0)
    s.listing(DEPUseLine(s.program, object, TRCurrentContext()->lineNumber).c_str(), s.listingContext);
}

void DEPSetListingWriter(DEPLineWriter write, void *context) {
  state().listing = write;
  state().listingContext = context;
}

// Ends the recording first, even when there is no writable index to flush.
int16_t DEPFlush() {
  DependencyState &s = state();
  s.current = 0;
  s.program = nullptr;
  if (!s.open || !s.writable) return 0;
  return XFFlush(s.index.file);
}

int16_t DEPStampProgram() {
  DependencyState &s = state();
  int16_t rc = 0;
  // The stamp must come before DEPFlush, which clears program. The flush runs even if stamping
  // failed, and the stamp's error is the one returned.
  if (s.program && mayWrite()) {
    DescriptorSlot *slot = DIRReadDescriptor(s.program, 2, &rc);
    if (slot) {
      BYTPut32LE(slot->record + kStamp, int32_t(std::time(nullptr)));
      rc = DIRWriteDescriptor(slot);
    }
  }
  int16_t flushed = DEPFlush();
  return rc ? rc : flushed;
}

namespace {

struct CheckWalk {
  int32_t reference = 0;
  bool changeTimeReference = false;
  int recheck = 0;
  int status = DEP_CURRENT;
  int16_t error = 0;
};

// The visitor DEPCheckProgram hands to DEPEntries, called once per used object; returning false
// stops the walk.
bool checkUsed(int32_t used, int, void *context) {
  CheckWalk &w = *static_cast<CheckWalk *>(context);
  int16_t code = 0;
  DictObject *o = DIRFindById(nullptr, used, &code);
  if (!o) {
    // A vanished object makes the program stale, except for ids up to DEP_SESSION_IDS, or when
    // recheck is 1 and the reference is the change time.
    if (used > DEP_SESSION_IDS && !(w.recheck == 1 && w.changeTimeReference)) {
      w.status = DEP_USED_GONE;
      return false;
    }
    return true;
  }
  DescriptorSlot *slot = DIRReadDescriptor(o, 0, &code);
  if (!slot) {
    // DEPEntries returns 0 for a stopped walk, so the error travels in the context and
    // DEPCheckProgram picks it up afterwards.
    w.error = code;
    return false;
  }
  // The walk goes on after a changed object, so a vanished one found later still replaces the
  // status with DEP_USED_GONE. A change in the same second as the reference does not count.
  if (w.recheck == 0 && descriptorTime(slot, kChangeTime) > w.reference) w.status = DEP_USED_CHANGED;
  return true;
}

// The source file of a program against its code file: 0, or status 2 to 4.
int fileStatus(DictObject *program, DescriptorSlot *slot, int16_t *error) {
  RecordAddress at = RAGet(slot->record + kPathText);
  uint8_t text[DD_RECORD_MAX + 1];
  int length = 0;
  if (!DDReadAuxRecord(slot, &at, text, &length, error)) return -1;
  std::string path(reinterpret_cast<char *>(text), size_t(length));
  while (!path.empty() && (path.back() == '\0' || path.back() == ' ')) path.pop_back();
  // An object without a directory entry has its path expanded as for directory 1.
  DirEntry *entry = DIREntryOf(program);
  int directory = entry ? entry->header.directoryNumber : 1;
  char expanded[AR_NAME_SIZE];
  ARExpandPath(path.c_str(), directory, expanded, sizeof expanded);
  int64_t source = OSFileModTime(expanded);
  if (source < 0) return DEP_NO_SOURCE;
  int16_t fileNumber = 1;
  if (DIRFileNumber(program, &fileNumber) != 0) fileNumber = 1;
  char code[AR_NAME_SIZE];
  // The code file takes the source file's own name (the prefix expanded).
  *error = ARWorkFolderPath(code, fileNumber, expanded, directory);
  if (*error) return -1;
  int64_t compiled = OSFileModTime(code);
  if (compiled < 0) return DEP_NO_CODE;
  // Equal times count as current: source 1000 and code 1000 give 0, source 1001 gives
  // DEP_SOURCE_NEWER.
  return source > compiled ? DEP_SOURCE_NEWER : 0;
}

}  // namespace

// Returns a status, or -1 once an error has been raised. With recheck 0 the program's own marks,
// files and stamp are tested first and the first failure decides; the used objects are walked only
// if these pass. Another recheck value goes straight to the walk.
int DEPCheckProgram(DictObject *object, int recheck) {
  int16_t code = 0;
  DescriptorSlot *slot = object ? DIRReadDescriptor(object, 0, &code) : nullptr;
  if (!slot) {
    ERRRaise(code ? code : int16_t(3023));
    return -1;
  }
  int status = DEP_CURRENT;
  if (recheck == 0) {
    if (BYTGet16LE(slot->record + kCompiledMark) == 0) return DEP_NOT_COMPILED;
    int files = fileStatus(object, slot, &code);
    if (files < 0) {
      ERRRaise(code);
      return -1;
    }
    if (files) return files;
    int32_t stamp = descriptorTime(slot, kStamp);
    if (stamp == 0) return DEP_NEVER_STAMPED;
    // A stamp of 900 against a compile time of 1000 belongs to an earlier compile, so the entries
    // cannot vouch for this one; equal times pass.
    if (stamp < descriptorTime(slot, kCompileTime)) return DEP_STAMP_OLDER;
  }
  CheckWalk walk;
  walk.recheck = recheck;
  // The compile time is the reference for a full check and for a document of source kind 2, the
  // change time otherwise. checkUsed compares the time itself only with recheck 0; on a recheck
  // just the flag matters, as it decides whether vanished objects are forgiven.
  bool compileReference =
      recheck == 0 || (object->kind == DD_KIND_DOCUMENT && slot->record[kSourceKind] == 2);
  walk.changeTimeReference = !compileReference;
  walk.reference = descriptorTime(slot, compileReference ? kCompileTime : kChangeTime);
  int16_t rc = DEPEntries(object->id, checkUsed, &walk);
  if (rc == 0) rc = walk.error;
  if (rc) {
    ERRRaise(rc);
    return -1;
  }
  return walk.status != DEP_CURRENT ? walk.status : status;
}
