// Object options and the compiled mark (see object_options.h).
#include "dictionary/objects/object_options.h"

#include <ctime>

#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"
#include "dictionary/objects/object_cache.h"
#include "storage/records/record_address.h"
#include "runtime/os/string_utils.h"
#include "dictionary/users/user_login.h"

namespace {

// Changes single options, the compiled mark and the change time directly in an object's stored
// descriptor. OBJSetOption locks, checks and resolves the object, then setOption picks the writer,
// which edits a slot read with mode 2, writes it back and finishes in OBJStampChange. Helpers
// return a code; the entry points without a result raise it through failWith. A compile spans two
// calls: OBJCompileProgram fills the shared CompileProgramState and, on success, leaves the lock
// it took for OBJEndCompile to release, so the two must be paired.
constexpr int kTime = 4;
constexpr int kRequired = FD_NULL_MODE, kRefusesRequired = FD_VIRTUAL, kNumberOption = FD_DISPLAY;
// ON is stored as 2 and OFF as 1, so setting either leaves a byte that is not 0.
constexpr uint8_t kRequiredOn = 2, kRequiredOff = 1;
// Lies below the int16_t maximum of 32767, so the cast in fieldOption cannot overflow: 32762 is
// stored, 32763 is refused.
constexpr double kHighestNumber = 32762;
constexpr int kCompiledMark = 28, kCompileTime = 8;
constexpr int kChangeOptions = 3, kChangeUncompiled = 8;
constexpr int kRootFile = 1;  // holds the shared dependency index
constexpr uint32_t kRootDirectory = 1;
constexpr int kAliasLength = 8, kServerNameRoom = 20;
constexpr int32_t kFirstUserSequence = 1000;
constexpr int kReadOnly = 1;
constexpr int kArgName = 2, kArgObject = 3;

// The descriptor that holds the owner user of the object, and where.
DescriptorSlot *ownerRecord(DictObject *o, int *offset, int16_t *rc) {
  DescriptorSlot *s = DIRReadDescriptor(o, 0, rc);
  if (!s) return nullptr;
  // A field and an entity set carry the owner in their own descriptor, at different offsets; for
  // any other kind the descriptor leads to the linked record that has it. A null result leaves the
  // reason in rc.
  if (o->kind == DD_KIND_FIELD) {
    *offset = FD_OWNER_USER;
    return s;
  }
  *offset = SR_OWNER_USER;
  if (o->kind == DD_KIND_ENTITY_SET) return s;
  return DIRReadLinkedDescriptor(s, 0, rc);
}

int16_t failWith(int16_t code, const DictObject *o) {
  ERRPushText(kArgObject, o->name);
  ERRRaise(code);
  return code;
}

// Replaces the auxiliary text at offset of the slot's record: the old one
// is deleted (unless kept), the new one (when not empty) added.
int16_t replaceText(DescriptorSlot *slot, int offset, const std::string &text, bool keepOld = false) {
  RecordAddress old = RAGet(slot->record + offset);
  int16_t rc = 0;
  // Block number -1 marks an address without a text. With keepOld the old record stays stored and
  // just this slot stops pointing to it.
  if (old.TblockNum != -1 && !keepOld) rc = DDDeleteAuxRecord(slot, &old);
  // Cleared before the add, so that an empty text or a failed add does not leave the address of a
  // deleted record behind.
  RAPut(slot->record + offset, RecordAddress{});
  if (rc == 0 && !text.empty()) {
    RecordAddress added;
    // The closing zero byte is stored too: "abc" takes 4 bytes.
    std::string z = text + std::string(1, '\0');
    rc = DDAddAuxRecord(slot, &added, reinterpret_cast<const uint8_t *>(z.data()), int(z.size()));
    if (rc == 0) RAPut(slot->record + offset, added);
  }
  return rc;
}

// A system object of the root directory (directory 1, sequence below
// 1000) keeps the old text of option 49, 43: other records may share it.
bool rootSystemObject(const DictObject *o) {
  // The id has the directory in its upper 16 bits and the sequence in its lower 16: 0x000103E7 is
  // directory 1, sequence 999, and passes; 0x000103E8 is sequence 1000 and does not.
  return (uint32_t(o->id) >> 16) == kRootDirectory && (o->id & 0xffff) < kFirstUserSequence;
}

int16_t fieldOption(DictObject *field, int code, const OptionValue &v) {
  if (!v.constant) return EC_SET_NOT_CONSTANT;
  bool on = false;
  // The type of the value is checked before any descriptor is read. The default branch also keeps
  // unknown codes away from the second switch, whose default means option 49.
  switch (code) {
    case OBJ_OPTION_REQUIRED:
      if (!v.text) return EC_SET_NOT_ON_OFF;
      if (UTCompareNoCaseZ(v.chars.c_str(), "on") == 1)
        on = true;
      else if (UTCompareNoCaseZ(v.chars.c_str(), "off") != 1)
        return EC_SET_NOT_ON_OFF;
      break;
    case OBJ_OPTION_HEADINGS:
    case OBJ_OPTION_TEXT:
    case OBJ_OPTION_SECOND_TEXT:
      if (!v.text) return OBJ_ERR_TEXT_EXPECTED;
      break;
    case OBJ_OPTION_NUMBER:
      if (v.text) return EC_SET_NOT_NUMBER;
      break;
    default:
      return OBJ_ERR_FIELD_OPTION;
  }
  int16_t rc = 0;
  // The refusals are decided on a plain read (mode 0), before the record is read for update.
  DescriptorSlot *check = DIRReadDescriptor(field, 0, &rc);
  if (!check) return rc;
  double number = v.negative ? -v.number : v.number;
  if (code == OBJ_OPTION_REQUIRED && on && check->record[kRefusesRequired] != 0) return OBJ_ERR_CANNOT_REQUIRE;
  if (code == OBJ_OPTION_NUMBER && number > kHighestNumber) {
    ERRPushText(kArgName, field->name);
    return OBJ_ERR_NUMBER_TOO_BIG;
  }
  DescriptorSlot *slot = DIRReadDescriptor(field, 2, &rc);
  if (!slot) return rc;
  uint8_t *r = slot->record;
  switch (code) {
    case OBJ_OPTION_REQUIRED: r[kRequired] = on ? kRequiredOn : kRequiredOff; break;
    case OBJ_OPTION_NUMBER:
      // A negative number is stored as 0 and a positive one loses its fraction, 12.9 becoming 12.
      // Zero takes neither branch and leaves the stored value as it is.
      if (number < 0) BYTPut16LE(r + kNumberOption, 0);
      else if (number > 0) BYTPut16LE(r + kNumberOption, uint16_t(int16_t(number)));
      break;
    case OBJ_OPTION_HEADINGS: rc = replaceText(slot, FD_HEAD_TEXT, v.chars); break;
    case OBJ_OPTION_TEXT: rc = replaceText(slot, FD_OPTION_TEXT, v.chars); break;
    // Only option 49 arrives here, and for fields it is the one that may have to keep the old
    // text.
    default: rc = replaceText(slot, FD_COLUMN_TEXT, v.chars, rootSystemObject(field)); break;
  }
  // Written even after replaceText failed, because the address in the record has changed by then.
  // The first error is the one returned, and the stamp follows only on full success.
  int16_t written = DIRWriteDescriptor(slot);
  if (rc == 0) rc = written;
  return rc == 0 ? OBJStampChange(field, kChangeOptions) : rc;
}

// The structure record of an entity set, or the linked one of a
// relationship with a file or a document, read for update.
DescriptorSlot *structureRecord(DictObject *object, int16_t *rc) {
  if (object->kind == DD_KIND_ENTITY_SET) return DIRReadDescriptor(object, 2, rc);
  // The base descriptor just leads to the linked record, so it is read with mode 0 and the linked
  // one with mode 2.
  DescriptorSlot *base = DIRReadDescriptor(object, 0, rc);
  return base ? DIRReadLinkedDescriptor(base, 2, rc) : nullptr;
}

// Option 42: the server alias (its first 8 characters) names the server
// whose number the structure record keeps; a document takes only server 1
// or the agent-to-agent server.
int16_t serverOption(DictObject *object, const OptionValue &v) {
  if (!v.constant) return EC_SET_NOT_CONSTANT;
  if (!v.text) return OBJ_ERR_TEXT_EXPECTED;
  int16_t rc = 0;
  DescriptorSlot *slot = structureRecord(object, &rc);
  if (!slot) return rc;
  const uint8_t old = slot->record[SR_SERVER];
  uint8_t number = old;
  char serverName[kServerNameRoom] = {};
  // Longer aliases are cut, not refused: "PRODUCTION" is looked up as "PRODUCTI".
  std::string alias = v.chars.substr(0, kAliasLength);
  rc = DDFindServerAlias(0, alias.c_str(), serverName, &number);
  if (rc == 0 && object->kind == DD_KIND_DOCUMENT && number != 1 && !DDIsAgentServer(number)) rc = OBJ_ERR_DOCUMENT_SERVER;
  // After a failed lookup or a refused document server the old number goes back, so the write
  // below leaves the server unchanged.
  slot->record[SR_SERVER] = rc == 0 ? number : old;
  int16_t written = DIRWriteDescriptor(slot);
  if (rc == 0) rc = written;
  return rc == 0 ? OBJStampChange(object, kChangeOptions) : rc;
}

// Expects a role to be resolved already. A field has its own set of codes; the other kinds know
// 42, 43 and 49, and an unknown code is reported before an unsuitable kind.
int16_t setOption(DictObject *object, int code, const OptionValue &v) {
  if (object->kind == DD_KIND_FIELD) return fieldOption(object, code, v);
  if (code == OBJ_OPTION_SERVER) {
    if (object->kind != DD_KIND_ENTITY_SET && object->kind != DD_KIND_RELATIONSHIP_FILE &&
        object->kind != DD_KIND_DOCUMENT)
      return EC_NO_OPTION_OR_SERVER;
    return serverOption(object, v);
  }
  if (code != OBJ_OPTION_FIRST_TEXT && code != OBJ_OPTION_SECOND_TEXT) return EC_SET_UNKNOWN;
  if (object->kind != DD_KIND_ENTITY_SET && object->kind != DD_KIND_RELATIONSHIP_FILE) return EC_NO_OPTION_OR_SERVER;
  if (!v.constant) return EC_SET_NOT_CONSTANT;
  if (!v.text) return OBJ_ERR_TEXT_EXPECTED;
  int16_t rc = 0;
  DescriptorSlot *slot = structureRecord(object, &rc);
  if (!slot) return rc;
  // The same code 49 that sets FD_COLUMN_TEXT on a field sets SR_TEXT2 here.
  rc = replaceText(slot, code == OBJ_OPTION_FIRST_TEXT ? SR_TEXT1 : SR_TEXT2, v.chars, rootSystemObject(object));
  int16_t written = DIRWriteDescriptor(slot);
  if (rc == 0) rc = written;
  return rc == 0 ? OBJStampChange(object, kChangeOptions) : rc;
}

}  // namespace

// Does nothing in a dictionary that is not shared. Otherwise held is set even when the lock call
// returns an error, so the destructor gives back whatever was taken; the caller must look at rc
// before changing anything.
OBJExclusiveLock::OBJExclusiveLock(DictObject *object) {
  DirTable &t = DIRTable();
  if (!t.multiUserCreate) return;
  rc = DIRLockExclusive(object);
  held = true;
  t.lockState = 1;
}

OBJExclusiveLock::~OBJExclusiveLock() {
  if (held) DIRReleaseExclusive();
}

int16_t OBJStampChange(DictObject *o, int changeKind) {
  int16_t rc = 0;
  DescriptorSlot *own = DIRReadDescriptor(o, 2, &rc);
  if (!own) return rc;
  BYTPut32LE(own->record + kTime, uint32_t(std::time(nullptr)));
  rc = DIRWriteDescriptor(own);
  DirEntry *e = DIREntryOf(o);
  if (rc == 0 && e && e->descriptorFile.pfcb) rc = XFFlush(e->descriptorFile.pfcb);
  // Logged only after the write and the flush succeeded, so the log does not announce a change
  // that was not stored.
  if (rc == 0 && DIRChangeLogOn()) DIRLogChange(o, nullptr, changeKind);
  return rc;
}

DictObject *OBJTargetOf(DictObject *object, int16_t *rc) {
  if (object->kind != DD_KIND_ROLE) return object;
  // The owner member of a role is the id of the object it names. The caller has to handle a null
  // result whose rc is still 0.
  return DIRFindById(object, object->owner, rc);
}

int16_t OBJCheckOwner(DictObject *o) {
  const SessionUser &s = OBJSessionUser();
  if (s.group == 0) return 0;
  int offset = 0;
  int16_t rc = 0;
  DescriptorSlot *r = ownerRecord(o, &offset, &rc);
  if (!r) return rc;
  // A session whose group is OBJ_NO_USER is refused even when its user number matches the owner.
  return s.group != OBJ_NO_USER && r->record[offset] == s.user ? int16_t(0) : int16_t(EC_NOT_OWNER);
}

void OBJSetOption(DictObject *object, int code, const OptionValue &value) {
  if (!object) return;
  OBJExclusiveLock lock(object);
  int16_t rc = lock.rc;
  DictObject *o = object;
  if (rc == 0 && DIRCompilingDisabled()) rc = OBJ_ERR_COMPILING_DISABLED;
  if (rc == 0 && DIROpenMode(object) == kReadOnly) rc = OBJ_ERR_READ_ONLY;
  if (rc == 0) {
    o = OBJTargetOf(object, &rc);
    if (!o && rc == 0) rc = EC_NO_SUCH_OBJECT;
  }
  if (rc == 0 && o->kind == DD_KIND_DOCUMENT && code != OBJ_OPTION_SERVER) rc = EC_NO_OPTION_OR_SERVER;
  // Kinds not listed skip the owner check because setOption refuses them anyway, and so they get
  // the error about the option instead of one about ownership.
  if (rc == 0 && (o->kind == DD_KIND_FIELD || o->kind == DD_KIND_ENTITY_SET || o->kind == DD_KIND_RELATIONSHIP_FILE ||
                  o->kind == DD_KIND_DOCUMENT))
    rc = OBJCheckOwner(o);
  if (rc == 0) rc = setOption(o, code, value);
  // The error names the object the statement gave, so for a role it is the role's name and not its
  // target's.
  if (rc != 0) failWith(rc, object);
}

void OBJDropCompiled(DictObject *program) {
  if (!program) return;
  OBJExclusiveLock lock(program);
  int16_t rc = lock.rc;
  if (rc == 0 && DIROpenMode(program) == kReadOnly) rc = OBJ_ERR_READ_ONLY_PROGRAM;
  if (rc == 0) rc = OBJCheckOwner(program);
  DescriptorSlot *slot = nullptr;
  if (rc == 0) {
    DescriptorSlot *check = DIRReadDescriptor(program, 0, &rc);
    if (check && BYTGet16LE(check->record + kCompiledMark) == 0) {
      ERRPushText(kArgName, program->name);
      rc = OBJ_ERR_NOT_COMPILED;
    } else if (check) {
      slot = DIRReadDescriptor(program, 2, &rc);
    }
  }
  // The slot is set only when every check above passed; otherwise rc already has the error.
  if (slot) {
    BYTPut16LE(slot->record + kCompiledMark, 0);
    rc = DIRWriteDescriptor(slot);
    DirEntry *e = DIREntryOf(program);
    if (rc == 0 && e && e->descriptorFile.pfcb) rc = XFFlush(e->descriptorFile.pfcb);
    // Logged here with kind 8 instead of through OBJStampChange, so the change time and the old
    // compile time stay as they were.
    if (rc == 0 && DIRChangeLogOn()) DIRLogChange(program, nullptr, kChangeUncompiled);
  }
  if (rc != 0) failWith(rc, program);
}

// One state for the whole process, so a second compile must not start before OBJEndCompile has
// cleared the first.
CompileProgramState &OBJCompileState() {
  static CompileProgramState state;
  return state;
}

void OBJCompileProgram(DictObject *program) {
  if (!program) return;
  DirTable &t = DIRTable();
  CompileProgramState &cs = OBJCompileState();
  int16_t rc = 0;
  bool held = false;
  if (t.multiUserCreate) {
    bool had = t.lockState == 1;
    rc = DIRLockExclusive(program);
    // True only when this call brought lockState to 1. If it was 1 on entry, an outer holder keeps
    // the lock and neither the failure path nor OBJEndCompile releases it.
    held = !had && t.lockState == 1;
    // The dependency index is written under this lock: blocks that another
    // agent may have changed are read afresh.
    if (rc == 0) rc = DIRDropFileCache(kRootFile);
  }
  if (rc == 0 && DIROpenMode(program) == kReadOnly) rc = OBJ_ERR_READ_ONLY_PROGRAM;
  if (rc == 0) rc = OBJCheckOwner(program);
  DictObject *directory = rc == 0 ? DIRFindById(nullptr, program->owner, &rc) : nullptr;
  if (rc == 0 && !directory) rc = EC_NO_SUCH_OBJECT;
  if (rc == 0) {
    // Filled in before the recording starts; the success return below leaves it, and the lock, in
    // place for OBJEndCompile.
    cs.active = true;
    cs.program = program;
    cs.codeName = std::string(directory->name) + "." + program->name;
    cs.lockHeld = held;
    rc = DEPBeginProgram(program->id, DEP_MODE_PROGRAM);
  }
  if (rc == 0 && DIRChangeLogOn()) rc = DIRLogChange(program, nullptr, DD_CHANGE_COMPILED);
  if (rc == 0) return;
  cs = CompileProgramState{};
  DEPFlush();
  if (held) DIRReleaseExclusive();
  failWith(rc, program);
}

int16_t OBJEndCompile(int16_t code) {
  CompileProgramState &cs = OBJCompileState();
  int16_t rc = 0;
  // Code 0 leaves the descriptor alone, so an earlier compiled mark survives; the recording and
  // the lock are still ended below.
  if (cs.active && cs.program && code != 0) {
    DescriptorSlot *slot = DIRReadDescriptor(cs.program, 2, &rc);
    if (slot) {
      BYTPut16LE(slot->record + kCompiledMark, uint16_t(code));
      BYTPut32LE(slot->record + kCompileTime, uint32_t(std::time(nullptr)));
      rc = DIRWriteDescriptor(slot);
    }
    if (rc == 0 && DEPOptionJ()) rc = DEPStampProgram();
    DirEntry *e = DIREntryOf(cs.program);
    if (rc == 0 && e && e->descriptorFile.pfcb) rc = XFFlush(e->descriptorFile.pfcb);
  }
  int16_t flushed = DEPFlush();
  if (rc == 0) rc = flushed;
  // Copied out first, because the reset clears lockHeld. The release comes after DEPFlush since
  // the dependency index is written under this lock.
  bool held = cs.lockHeld;
  cs = CompileProgramState{};
  if (held) DIRReleaseExclusive();
  if (rc) ERRRaise(rc);
  return rc;
}
