// Making and dropping the index of a field: the field's index kind and
// number, the owner's index counter, and the generated rewrite command
// that fills a new index.
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "dictionary/definitions/generated_command.h"

namespace {

// Switches a field's index on or off in the dictionary. FCChangeAllCommand takes the exclusive
// lock where one is needed, leaves the work to changeIndex and logs a change that succeeded.
// changeIndex edits the field's descriptor and, when making an index, the structure descriptor
// whose counter supplies index numbers. Making an index only queues the command that rewrites the
// owner's records. In compile mode no descriptor is changed.
constexpr int kForUpdate = 2;
constexpr uint8_t kNotIndexed = 1;
constexpr int kPlainIndex = 2;
constexpr int kLastIndexKind = 4;
constexpr int kKindWordWidth = 6;

enum : int16_t {
  ERR_NOT_INDEXABLE_OWNER = 7884,
  ERR_ALREADY_INDEXED = 7885,
  ERR_NOT_INDEXED = 7886,
  ERR_INDEX_KIND_WORD = 7887,
  WARN_COMPILED_INDEX_MADE = 7888,
  WARN_COMPILED_INDEX_DROPPED = 7889,
};

// The word is padded to the six characters of the FCIndexKindWords entries because CMPFindWord
// passes over a list word longer than the text: "pkey" becomes "pkey  " and gives 4. No text gives
// 2, the plain index; a word of seven or more characters gives 0. "no" gives 1, which changeIndex
// refuses.
int kindOfText(const char *text) {
  if (!text || !*text) return kPlainIndex;
  std::string word(text);
  if (word.size() > size_t(kKindWordWidth)) return 0;
  word.resize(size_t(kKindWordWidth), ' ');
  return CMPFindWord(FCIndexKindWords, 4, word.c_str());
}

// "change all dir.owner let f = f": rewriting every record fills the
// field's new index.
void queueRewrite(DictObject *owner, DictObject *f) {
  DirEntry *e = DIREntryOf(owner);
  char command[128];
  std::snprintf(command, sizeof command, "change all %s.%s let %s = %s", e && e->own ? e->own->name : "",
                owner->name, f->name, f->name);
  DIRSetGeneratedCommand(command);
}

// *ownerOut is set as soon as the owner's kind is accepted, so it is filled whenever the result is
// 0. A nonzero kind takes precedence over kindText.
int16_t changeIndex(DictObject *f, bool on, const char *kindText, int kind, DictObject **ownerOut) {
  int16_t code = 0;
  ERRPushText(ERR_SLOT_OBJECT, f->name);
  DictObject *owner = f->kind == DD_KIND_FIELD ? DIRFindById(f, f->owner, &code) : nullptr;
  if (owner) ERRPushText(ERR_SLOT_NAME, owner->name);
  if (!owner || (owner->kind != DD_KIND_ENTITY_SET && owner->kind != DD_KIND_RELATIONSHIP_FILE))
    return ERR_NOT_INDEXABLE_OWNER;
  *ownerOut = owner;
  DescriptorSlot *fd = DIRReadDescriptor(f, kForUpdate, &code);
  if (!fd) return code;
  uint8_t *d = fd->record;
  bool linked = owner->kind != DD_KIND_ENTITY_SET;
  DescriptorSlot *od = DIRReadDescriptor(owner, kForUpdate, &code);
  // A relationship file has its index counter in a linked descriptor, so three slots are in play;
  // for an entity set, structure and od are the same slot.
  DescriptorSlot *structure = od && linked ? DIRReadLinkedDescriptor(od, kForUpdate, &code) : od;
  auto release = [&]() {
    // For the exits that write nothing: the assignment leaves "in use" as the slot's only flag. od
    // can be set while structure is null, hence the separate tests.
    fd->flags = DD_SLOT_IN_USE;
    if (od) od->flags = DD_SLOT_IN_USE;
    if (structure) structure->flags = DD_SLOT_IN_USE;
  };
  if (!structure) {
    release();
    return code;
  }
  if (on) {
    // Checked ahead of compile mode, so a field too long for a key is refused there too; the kind
    // checks further down are not reached in compile mode.
    if (FCCheckKeyLength(d, false)) {
      release();
      return EC_KEY_TOO_LONG;
    }
    if (DIRDefinition().compileMode) {
      // A program being compiled gets the rewrite; the definition stays.
      release();
      ERRRaise(WARN_COMPILED_INDEX_MADE);
      queueRewrite(owner, f);
      return 0;
    }
    // Only a call without an explicit kind is refused here; with one, an indexed field changes its
    // kind and keeps its number.
    if (!kind && d[FD_INDEX_KIND] != kNotIndexed) {
      release();
      return ERR_ALREADY_INDEXED;
    }
    int k = kind ? kind : kindOfText(kindText);
    if (k < kPlainIndex || k > kLastIndexKind) {
      release();
      if (kindText) ERRPushText(ERR_SLOT_SUBJECT, kindText);
      return ERR_INDEX_KIND_WORD;
    }
    d[FD_INDEX_KIND] = uint8_t(k);
    // A field that already has a number, as after a dropped index, reuses it. Otherwise the
    // counter advances and both places get the new value: with the counter at 3, counter and field
    // both become 4.
    if (BYTGet16LE(d + FD_INDEX_NUMBER) == 0) {
      int16_t n = int16_t(BYTGet16LE(structure->record + SR_INDEX_COUNTER) + 1);
      BYTPut16LE(structure->record + SR_INDEX_COUNTER, uint16_t(n));
      BYTPut16LE(d + FD_INDEX_NUMBER, uint16_t(n));
    }
    code = DIRWriteDescriptor(fd);
    int16_t written = DIRWriteDescriptor(structure);
    // A failed write does not stop the ones after it; the first failure is the code returned, and
    // the rewrite is queued only if all of them succeeded.
    if (code == 0) code = written;
    if (linked) {
      written = DIRWriteDescriptor(od);
      if (code == 0) code = written;
    }
    if (code) return code;
    queueRewrite(owner, f);
    return 0;
  }
  if (DIRDefinition().compileMode) {
    // Compiling a program drops no index.
    release();
    ERRRaise(WARN_COMPILED_INDEX_DROPPED);
    return 0;
  }
  if (d[FD_INDEX_KIND] == kNotIndexed) {
    release();
    return ERR_NOT_INDEXED;
  }
  d[FD_INDEX_KIND] = kNotIndexed;
  // The number is read but not cleared, which is what lets a later making of the index find it
  // again.
  int n = BYTGet16LE(d + FD_INDEX_NUMBER);
  // The index goes; an empty root of its number stays in the file.
  code = n > 0 ? FCCreateIndex(owner, n, d) : int16_t(0);
  int16_t written = DIRWriteDescriptor(fd);
  if (code == 0) code = written;
  if (od) od->flags = DD_SLOT_IN_USE;
  if (structure) structure->flags = DD_SLOT_IN_USE;
  return code;
}

}  // namespace

int16_t FCChangeAllCommand(DictObject *f, bool on, const char *kindText, int kind, bool nested) {
  if (!f) return EC_NO_SUCH_OBJECT;
  DirTable &t = DIRTable();
  bool locked = false;
  // A nested call, or one made with lockState already 1, takes no lock here and so releases none
  // at the end.
  if (t.multiUserCreate && !nested && t.lockState != 1) {
    int16_t rc = DIRLockExclusive(f);
    if (rc) {
      DIRReleaseExclusive();
      return rc;
    }
    locked = true;
  }
  DictObject *owner = nullptr;
  int16_t rc = changeIndex(f, on, kindText, kind, &owner);
  DictionaryHooks &hooks = DDHooks();
  // Compile mode also returns 0 but has altered no definition, so it must not reach the change
  // log.
  bool changed = rc == 0 && !DIRDefinition().compileMode;
  if (changed && !nested && hooks.changeLogOn && hooks.changeLogOn() && hooks.logChange) {
    DirEntry *e = DIREntryOf(owner);
    hooks.logChange(f, e ? e->own : nullptr, on ? DD_CHANGE_INDEX_MADE : DD_CHANGE_INDEX_DROPPED);
  }
  // After a successful making the lock is still held on return, with the rewrite queued; a failure
  // or a drop gives it back here.
  if (locked && (rc || !on)) DIRReleaseExclusive();
  return rc;
}
