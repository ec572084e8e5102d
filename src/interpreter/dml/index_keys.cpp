// The index keys of the data-manipulation statements (see index_keys.h).
#include "interpreter/dml/index_keys.h"

#include <cstring>
#include <vector>

#include "storage/btree/btree.h"
#include "interpreter/dml/dml_common.h"
#include "compiler/builders/expr_typing.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "storage/files/file_names.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/pointer_table.h"
#include "storage/records/record_address.h"
#include "storage/records/record_store.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Keeps a file's indexes in step with its records, driven by a chain of descriptors in the tree
// pool. The descriptors carry the state between calls: the open index, the unchanged flag, and an
// index number that is cleared when the index is missing. XSIndexOpen has to come before adding or
// deleting keys, since a descriptor without an open index is silently passed over, and
// XSIndexClose frees what it opened. Marking unchanged keys makes both adding and deleting skip
// them until the flags are cleared. Dropping an index works without the chain and opens the file
// itself.
constexpr int kItemsPerContext = 20;
constexpr int kWordUnchanged = IndexUpdateRecord::kZero20;
constexpr int kWordHandle = IndexUpdateRecord::kZero12;
constexpr int16_t kBlockNone = -2;
constexpr int kDropFile = 4, kDropIndex = 6, kDropDirectory = 8, kDropSize = 10;
constexpr int kModeUpdate = 2;

// One descriptor of the chain, read in place.
struct Descriptor {
  uint8_t *p = nullptr;
  TreePoolHandle next = TR_NULL_HANDLE;
  int16_t file() const { return int16_t(BYTGet16LE(p + IndexUpdateRecord::kFileNumber)); }
  int16_t index() const { return int16_t(BYTGet16LE(p + IndexUpdateRecord::kIndexNumber)); }
  int16_t directory() const { return int16_t(BYTGet16LE(p + IndexUpdateRecord::kDirectory)); }
  bool unique() const { return BYTGet16LE(p + IndexUpdateRecord::kKeyMode) == FieldRefNode::kKeyUnique; }
  // Position 43 is item 43 % 20 = 3; a negative position counts as item 0.
  int item() const {
    int position = int16_t(BYTGet16LE(p + IndexUpdateRecord::kPosition));
    return position < 0 ? 0 : position % kItemsPerContext;
  }
  TreePoolHandle key(int which) const {
    return TreePoolHandle(BYTGet16LE(p + (which == XS_KEY_OLD ? IndexUpdateRecord::kSecond : IndexUpdateRecord::kField)));
  }
  bool derived() const { return BYTGet16LE(p + IndexUpdateRecord::kDerived) != 0; }
  bool unchanged() const { return BYTGet16LE(p + kWordUnchanged) != 0; }
  void setUnchanged(bool v) { BYTPut16LE(p + kWordUnchanged, v ? 1 : 0); }
  // A null result means the index is not open; the functions below rely on this test.
  BTHandle *handle() const { return static_cast<BTHandle *>(PTGet(PtrIndex(BYTGet32LE(p + kWordHandle)))); }
  void setHandle(PtrIndex index) { BYTPut32LE(p + kWordHandle, index); }
  // With index number 0 the descriptor is skipped by opening, adding, deleting and marking alike,
  // for as long as the node keeps it.
  void disable() {
    BYTPut16LE(p + IndexUpdateRecord::kIndexNumber, 0);
    setHandle(PT_NONE);
  }
};

bool load(TreePoolHandle h, Descriptor *d) {
  if (h == TR_NULL_HANDLE) return false;
  // The pointer leads into the node itself, so the setters change the chain's own record and later
  // walks see it.
  d->p = NDFetch(h, IndexUpdateRecord::kSize);
  if (!d->p) return false;
  d->next = TreePoolHandle(BYTGet16LE(d->p + IndexUpdateRecord::kNext));
  return true;
}

// Walks the chain; the body returns false to stop.
template <class Body>
void walk(TreePoolHandle chain, Body body) {
  // The next handle is taken before the body runs. A node that cannot be fetched ends the walk
  // just as 511 does, without an error.
  Descriptor d;
  for (TreePoolHandle h = chain; load(h, &d); h = d.next)
    if (!body(d)) return;
}

int16_t nameFile(const Descriptor &d, char *name) { return ARDbFileName(name, d.file(), d.directory()); }

// The key type of a descriptor: the field's, or the expression's static type.
ValueDescriptor keyType(const Descriptor &d) {
  ValueDescriptor k{};
  TreePoolHandle node = d.key(XS_KEY_NEW);
  const uint8_t *f = NDPeek(node, FieldRefNode::kSize);
  int16_t kind = f ? int16_t(BYTGet16LE(f)) : -1;
  // These kinds carry their type in the node; for others, or a node too short to be a field
  // reference, the type is worked out from the expression.
  if (kind == EK_FIELD || kind == EK_DOC_FIELD || kind == EK_COMPUTED) {
    k.type = f[FieldRefNode::kType];
    k.length = int16_t(BYTGet16LE(f + FieldRefNode::kLength));
    k.scale = int16_t(BYTGet16LE(f + FieldRefNode::kDecimals));
  } else {
    CMPTypeOfNode(node, &k);
  }
  k.state = VAL_STATE_VALUE;
  return k;
}

// A member item that has a record to index.
bool present(uint8_t *const *items, int itemCount, int item, RecordAddress *address) {
  if (!items || item >= itemCount || !items[item]) return false;
  const uint8_t *m = items[item];
  *address = RAGet(m + XS_ITEM_ADDRESS);
  // An item whose state is not 1 still counts when its block differs from -2, so only the two
  // signs together mean that there is no record.
  return m[1] == VAL_STATE_VALUE || address->TblockNum != kBlockNone;
}

// Evaluates a key into v (scratch in the caller's frame); a derived key is
// computed without rights tests.
void evalKey(const Descriptor &d, int which, ValueDescriptor *v) {
  StmtContext *context = TRCurrentContext();
  // The group belongs to the whole session's context, so it is put back right after the
  // evaluation; otherwise later work would run with group 0.
  uint8_t group = context->group;
  if (d.derived()) context->group = 0;
  EVEvalNode(d.key(which), v);
  context->group = group;
}

// The key value as error argument 2.
void pushKey(const ValueDescriptor &v) {
  if (v.state != VAL_STATE_VALUE || !v.data) return;
  // Without the two flag bits a type falls into the same case whether or not they are set.
  uint8_t base = v.type & ~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT);
  switch (base) {
    case VAL_VASTINT:
    case VAL_DOUBLE:
      return ERRPushDouble(2, BYTGetDoubleLE(v.data));
    case VAL_INT:
      return ERRPushInt16(2, int16_t(BYTGet16LE(v.data)));
    case VAL_LONGINT:
      return ERRPushInt32(2, int32_t(BYTGet32LE(v.data)));
    default: {
      int16_t n = 0;
      const uint8_t *text = nullptr;
      alignas(8) uint8_t scratch[24];
      EVTextOf(&v, &n, &text, scratch);
      if (text && n >= 0) ERRPushArg(text, 2, ERR_ARG_TEXT, n);
    }
  }
}

// A set of chain places: a bit per place for the first ones, a list beyond.
class Inserted {
 public:
  void set(int at) {
    // Place 70 is bit 6 of word 1; place 256 is the first to go into the list.
    if (at < kBits) bits_[at / 64] |= uint64_t(1) << (at % 64);
    else more_.push_back(at);
  }
  bool has(int at) const {
    if (at < kBits) return (bits_[at / 64] >> (at % 64)) & 1;
    for (int m : more_)
      if (m == at) return true;
    return false;
  }

 private:
  static constexpr int kBits = 256;
  uint64_t bits_[kBits / 64] = {};
  std::vector<int> more_;
};

// Adding and deleting share this test, so a descriptor left out of one is left out of the other
// while its flags stay the same.
bool usable(const Descriptor &d, int filter) {
  return d.index() != 0 && !d.unchanged() && d.handle() && (filter == XS_ALL_ITEMS || filter == d.item());
}

// Inserts or removes one key; the error is raised with the key.
int16_t keyOperation(const Descriptor &d, int which, bool insert, const RecordAddress &address) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  BTKey key;
  key.value.data = scratch;
  evalKey(d, which, &key.value);
  // The record's address is part of the entry, so records with equal key values have separate
  // entries and a delete names just this record's.
  key.address = address;
  int16_t rc = insert ? BTAdd(d.handle(), key, d.unique() ? 1 : 0) : BTDelete(d.handle(), key);
  // The error is raised here and also returned, so callers use the code only to decide how to go
  // on.
  if (rc) {
    pushKey(key.value);
    ERRRaise(rc);
  }
  return rc;
}

}  // namespace

int16_t XSIndexOpen(TreePoolHandle chain, const int16_t *modes, int itemCount, bool create) {
  int16_t result = 0;
  walk(chain, [&](Descriptor &d) {
    // Descriptors already open are left alone, so a second call opens only what is still closed.
    if (d.index() == 0 || d.handle()) return true;
    char name[AR_NAME_SIZE] = {};
    int16_t rc = nameFile(d, name);
    if (rc == 0 && create) rc = BTCreate(name, d.index());
    // The handle lives on the heap because it must outlast this call; the descriptor holds only
    // its number in the pointer table.
    auto *h = rc == 0 ? new BTHandle : nullptr;
    if (h) {
      int mode = modes && d.item() < itemCount ? modes[d.item()] : kModeUpdate;
      rc = BTOpen(name, d.index(), keyType(d), mode, h);
      PtrIndex index = rc == 0 ? PTRegister(h, PT_SCOPE_STATEMENT, PT_KIND_OTHER, "index") : PT_NONE;
      // The index is closed before the handle is deleted below, as nothing could reach it any more
      // to close it.
      if (rc == 0 && index == PT_NONE) {
        BTClose(h);
        rc = EC_NO_MEMORY;
      }
      if (rc) delete h;
      else d.setHandle(index);
    }
    if (rc == 0) return true;
    ERRPushText(5, name);
    ERRPushInt16(6, d.index());
    ERRRaise(rc);
    // The missing index has been raised as an error, yet the result stays 0, so the caller sees
    // success and works with the remaining indexes.
    if (rc == EC_NO_SUCH_INDEX) {
      d.disable();
      return true;
    }
    // Indexes opened earlier in the walk stay open; XSIndexClose on the same chain closes them.
    result = rc;
    return false;
  });
  return result;
}

int16_t XSIndexClose(TreePoolHandle chain) {
  int16_t highest = 0;
  walk(chain, [&](Descriptor &d) {
    BTHandle *h = d.handle();
    if (!h) return true;
    int16_t rc = BTClose(h);
    // The handle is freed and the descriptor cleared even when the close failed, so a second call
    // finds nothing left to close.
    delete h;
    d.setHandle(PT_NONE);
    if (rc) {
      ERRRaise(rc);
      if (rc > highest) highest = rc;
    }
    return true;
  });
  return highest;
}

int16_t XSIndexAddKeys(TreePoolHandle chain, uint8_t *const *items, int itemCount, int filter) {
  int16_t highest = 0;
  bool deadlock = false;
  // Which descriptors (by their place in the chain) got an entry from this call.
  Inserted inserted;
  int ordinal = 0;
  walk(chain, [&](Descriptor &d) {
    // The place is counted before any descriptor is skipped; the second walk counts the same way,
    // so both give a descriptor the same number.
    int at = ordinal++;
    RecordAddress address;
    if (!usable(d, filter) || !present(items, itemCount, d.item(), &address)) return true;
    int16_t rc = keyOperation(d, XS_KEY_NEW, true, address);
    // After a deadlock the keys already inserted are not removed here; the walk stops and the code
    // goes straight to the caller.
    if (rc == EC_DEADLOCK) {
      deadlock = true;
      return false;
    }
    // The tree keeps the entry it reports as a duplicate.
    if (rc == 0 || rc == EC_DUPLICATE_KEY) inserted.set(at);
    // The walk goes on after a refusal, so each index that refuses the record raises its own
    // error. If three indexes answer 0, 2501 and 2504, the first two entries are taken out again,
    // the third stays, and 2504 is returned.
    if (rc > highest) highest = rc;
    return true;
  });
  if (deadlock) return EC_DEADLOCK;
  if (highest == 0) return 0;
  // Take out again what this call put in; a key refused otherwise (2504:
  // that very entry was there before) stays as it was.
  ordinal = 0;
  walk(chain, [&](Descriptor &d) {
    int at = ordinal++;
    RecordAddress address;
    // Only places that passed the usable test were noted, so it need not be repeated.
    if (!inserted.has(at) || !present(items, itemCount, d.item(), &address)) return true;
    // An error while removing is raised, but the code returned stays that of the failed insert.
    return keyOperation(d, XS_KEY_NEW, false, address) != EC_DEADLOCK;
  });
  return highest;
}

int16_t XSIndexDeleteKeys(TreePoolHandle chain, uint8_t *const *items, int itemCount, int filter, int which) {
  int16_t highest = 0;
  walk(chain, [&](Descriptor &d) {
    RecordAddress address;
    if (!usable(d, filter) || !present(items, itemCount, d.item(), &address)) return true;
    int16_t rc = keyOperation(d, which, false, address);
    // The deadlock code 2010 is lower than codes such as 2501, so the maximum alone would hide it
    // behind an earlier error.
    if (rc > highest || rc == EC_DEADLOCK) highest = rc;
    return rc != EC_DEADLOCK;
  });
  return highest;
}

void XSIndexMarkUnchanged(TreePoolHandle chain) {
  walk(chain, [&](Descriptor &d) {
    if (d.index() == 0) return true;
    const uint8_t *n = NDPeek(d.key(XS_KEY_NEW), 2);
    // The keys are not evaluated here; marking the descriptor means neither its old nor its new
    // key is touched.
    if (!n || BYTGet16LE(n) == EK_NULL) {
      d.setUnchanged(true);
      return true;
    }
    // Both keys must exist at once for the comparison, so each value has a buffer of its own.
    alignas(8) uint8_t oldScratch[EV_SCRATCH], newScratch[EV_SCRATCH], truth[EV_SCRATCH];
    ValueDescriptor oldKey{}, newKey{}, result{};
    oldKey.data = oldScratch;
    newKey.data = newScratch;
    result.data = truth;
    evalKey(d, XS_KEY_OLD, &oldKey);
    evalKey(d, XS_KEY_NEW, &newKey);
    // A comparison that fails counts as a change, so the old key is removed and the new one
    // inserted rather than left as it is.
    bool same = VALCompare(VAL_OP_EQUAL, &result, &oldKey, &newKey) == 0 && EVTruth(&result);
    d.setUnchanged(same);
    return true;
  });
}

void XSIndexClearUnchanged(TreePoolHandle chain) {
  walk(chain, [](Descriptor &d) {
    d.setUnchanged(false);
    return true;
  });
}

int16_t XSDropIndex(TreePoolHandle node, TreePoolHandle *) {
  const uint8_t *p = NDPeek(node, kDropSize);
  if (!p) return NDReportBad(node);
  int16_t index = int16_t(BYTGet16LE(p + kDropIndex));
  // An index number of zero or less ends the statement without an error and before a file is
  // opened.
  if (index <= 0) return XS_GROUP1;
  char name[AR_NAME_SIZE] = {};
  int16_t rc = ARDbFileName(name, int16_t(BYTGet16LE(p + kDropFile)), int16_t(BYTGet16LE(p + kDropDirectory)));
  ESFILE file;
  if (rc == 0) rc = EIOOpen(name, 0, kModeUpdate, &file);
  if (rc == 0) {
    // Each step runs only if the one before succeeded, but a file once opened is closed in any
    // case. The first error is the one kept; the close's code counts only when all else went well.
    rc = XSChangeHook(&file, XS_CHANGE_BEFORE);
    if (rc == 0) rc = EIODropIndex(file.pfcb, index);
    if (rc == 0) rc = XSChangeHook(&file, XS_CHANGE_AFTER);
    int16_t closed = EIOClose(&file);
    if (rc == 0) rc = closed;
  }
  if (rc == 0) return XS_GROUP1;
  ERRPushText(5, name);
  ERRRaise(rc);
  // The return value is the same as on success; the failure shows only in the raised error.
  return XS_GROUP1;
}
