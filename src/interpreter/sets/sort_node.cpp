// The sort node (see sort_node.h): its construction over a key chain, the
// ordering node's preparation, the sort records of the members and the
// sort step of statement code 31.
#include "interpreter/sets/sort_node.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/values/collate.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "runtime/start/fast_paths.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/sets/plan_ops.h"
#include "runtime/memory/pointer_table.h"
#include "storage/records/record_store.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/sort.h"

namespace {

constexpr int kMaxKeys = 400;
constexpr int kTextScratch = 32;
constexpr int16_t kObjectBytes = 8;
constexpr int kNoOffset = -1, kComputedOnly = -2;
// The longest sort record that carries record bytes as well.
constexpr int kMaxCarryingRecord = 2048;
constexpr uint8_t kCarriedNone = 0, kCarriedBytes = 1;
int32_t sortsStarted = 0;

// One key as the records are built: where it goes and how it is stored.
struct KeySpec {
  TreePoolHandle expression = TR_NULL_HANDLE;
  uint8_t kind = XS_KEY_ORDER;
  uint8_t stored = VAL_CHAR;  // VAL_CHAR, VAL_INT, VAL_LONGINT or VAL_DOUBLE
  int16_t offset = 0, size = 0, valueLength = 0, scale = 0;
  int item = 0;  // kinds 7 and 8
  const uint8_t *weights = nullptr;
};

// Record bytes carried through the sort: [first, end) of an item's record
// buffer at offset + 1 of the sort record, after a byte telling whether
// the record was read for this member (kCarriedBytes) or not (kCarriedNone).
struct CarriedBytes {
  int item = 0;
  int first = 0, end = 0;
  int offset = 0;
};

// What may change a record kept since the sort began: the records this
// process wrote, and the transaction.
struct RecordEpoch {
  int64_t changes = 0;
  int32_t transaction = 0;
  int16_t mode = 0;
  static RecordEpoch now() {
    const BlockAccessPath &path = MUCurrentPath();
    return RecordEpoch{EIOChangeCount(), path.lastTransaction(), path.transactionMode()};
  }
  bool operator==(const RecordEpoch &) const = default;
};

// The run-time part of a sort node.
struct SortRun {
  PtrIndex entry = PT_NONE;
  TreePoolHandle input = TR_NULL_HANDLE;
  SortState sort;
  std::vector<KeySpec> keys;
  int memberOffset = kNoOffset;  // the first member item in the record (-1 none)
  bool started = false;
  // Every byte the nodes after the sort read, carried in the sort record
  // (XSSortCarryReads): the records are not read again by address while
  // nothing may have changed them since the sort began.
  std::vector<CarriedBytes> carried;
  RecordEpoch epoch;
};

void removeAllWorkFiles();

// Never destroyed: the work files of sorts still listed at the process's
// end are removed then.
std::vector<SortRun *> &liveSorts() {
  static auto *list = [] {
    std::atexit(removeAllWorkFiles);
    return new std::vector<SortRun *>;
  }();
  return *list;
}

void removeAllWorkFiles() {
  for (SortRun *run : liveSorts())
    if (run->started) SRTRelease(&run->sort);
}

SortRun *runOf(const uint8_t *node) {
  return static_cast<SortRun *>(PTGetKind(PtrIndex(BYTGet32LE(node + SortNodeLayout::kSort)), PT_KIND_SORT_BUFFER));
}

bool isText(uint8_t type) {
  uint8_t base = type & ~(VAL_NOCASE_BIT | VAL_COUNTED_BIT | VAL_NOCOLLATE_BIT);
  return base == VAL_CHAR || base == VAL_DATETIME;
}

// The stored form of a bound value's type.
void storedForm(const ValueDescriptor &typed, KeySpec *k) {
  k->scale = typed.scale;
  if (isText(typed.type)) {
    k->stored = VAL_CHAR;
    k->valueLength = typed.length > 0 ? typed.length : 1;
    bool noCase = (typed.type & VAL_NOCASE_BIT) != 0;
    k->weights = VALWeightTable(noCase, (typed.type & VAL_NOCOLLATE_BIT) == 0);
    return;
  }
  switch (typed.type) {
    case VAL_INT:
      k->stored = VAL_INT;
      k->valueLength = 2;
      return;
    case VAL_LONGINT:
      k->stored = VAL_LONGINT;
      k->valueLength = 4;
      return;
    default:
      k->stored = VAL_DOUBLE;
      k->valueLength = kObjectBytes;
      k->scale = -1;
  }
}

// The value of a key, converted to its stored form at `at` (valueLength
// bytes); false for a null.
bool storeValue(const KeySpec &k, uint8_t *at) {
  // Carried values keep their own bytes, to be restored.
  bool carried = k.kind == XS_KEY_CARRIED || k.kind == XS_KEY_COMPUTED;
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  v.data = scratch;
  EVEvalNode(k.expression, &v);
  if (v.state != VAL_STATE_VALUE || !v.data) return false;
  if (k.stored == VAL_CHAR) {
    alignas(8) uint8_t text[kTextScratch];
    int16_t n = 0;
    const uint8_t *bytes = nullptr;
    EVTextOf(&v, &n, &bytes, text);
    if (!bytes || n < 0) n = 0;
    if (n > k.valueLength) n = k.valueLength;
    const uint8_t *w = carried ? nullptr : k.weights;
    if (w) {
      for (int i = 0; i < n; ++i) at[i] = w[bytes[i]];
      std::memset(at + n, w[uint8_t(' ')], size_t(k.valueLength - n));
    } else {
      std::memcpy(at, bytes, size_t(n));
      std::memset(at + n, ' ', size_t(k.valueLength - n));
    }
    return true;
  }
  ValueDescriptor out{k.stored, VAL_STATE_VALUE, k.scale, k.valueLength, at};
  VALConvert(&v, &out);
  return out.state == VAL_STATE_VALUE;
}

// Descending order: every stored byte pattern turned round.
void invert(const KeySpec &k, uint8_t *at) {
  switch (k.stored) {
    case VAL_INT:
      BYTPut16LE(at, uint16_t(~BYTGet16LE(at)));
      return;
    case VAL_LONGINT:
      BYTPut32LE(at, ~BYTGet32LE(at));
      return;
    case VAL_DOUBLE:
      BYTPutDoubleLE(at, -BYTGetDoubleLE(at));
      return;
    default:
      for (int i = 0; i < k.valueLength; ++i) at[i] = uint8_t(~at[i]);
  }
}

// The keys of the sort record that begin below upTo; the carried bytes too
// when upTo is the record length.
void buildPart(SortRun *run, uint8_t *record, int upTo) {
  const SetView *view = XSView(run->input);
  if (!view) return;
  const SetView &v = *view;
  for (const KeySpec &k : run->keys) {
    if (k.offset >= upTo) continue;
    uint8_t *at = record + k.offset;
    switch (k.kind) {
      case XS_KEY_ORDER:
      case XS_KEY_INVERTED:
      case XS_KEY_CARRIED:
        if (!storeValue(k, at + 1)) {
          std::memset(at + 1, 0, size_t(k.valueLength));
          at[0] = 1;
        } else if (k.kind == XS_KEY_INVERTED) {
          invert(k, at + 1);
        }
        break;
      case XS_KEY_SEQUENCE:
        BYTPut32LE(at, uint32_t(run->sort.sequence));
        break;
      case XS_KEY_COMPUTED:
        at[0] = storeValue(k, at + 1) ? VAL_STATE_VALUE : VAL_STATE_NULL;
        break;
      case XS_KEY_MEMBER:
      case XS_KEY_MEMBER_COMPARED:
        if (const uint8_t *item = v.item(k.item)) {
          std::memcpy(at, item, XS_ITEM_BYTES);
          at[2] = at[3] = 0;
        }
        break;
      default:
        break;
    }
  }
  if (upTo < run->sort.recordLength) return;
  for (const CarriedBytes &c : run->carried) {
    uint8_t *at = record + c.offset;
    if (v.read[c.item] != XS_FLAG_ON) continue;  // kCarriedNone: the engine zeroed the record
    at[0] = kCarriedBytes;
    std::memcpy(at + 1, v.record(c.item) + c.first, size_t(c.end - c.first));
  }
}

void buildRecord(void *context, uint8_t *record) {
  auto *run = static_cast<SortRun *>(context);
  buildPart(run, record, run->sort.recordLength);
}

bool advance(void *context) { return XSSetRunOnce(static_cast<SortRun *>(context)->input); }

// A carried computed value back into the place its expression (a field
// reference or computed column) was bound to.
void restoreComputed(const KeySpec &k, const uint8_t *record) {
  const uint8_t *e = NDPeek(k.expression, FieldRefNode::kSize);
  int16_t kind = e ? int16_t(BYTGet16LE(e)) : int16_t(-1);
  if (kind != EK_COMPUTED && kind != EK_FIELD) return;
  auto *place = static_cast<uint8_t *>(PTGet(PtrIndex(BYTGet32LE(e + FieldRefNode::kAddress))));
  if (!place) return;
  const uint8_t *at = record + k.offset;
  ValueDescriptor to{e[FieldRefNode::kType], VAL_STATE_VALUE, int16_t(BYTGet16LE(e + FieldRefNode::kDecimals)),
                     int16_t(BYTGet16LE(e + FieldRefNode::kLength)), place};
  place[-1] = at[0];
  if (at[0] != VAL_STATE_VALUE) return;
  if (to.type == VAL_DOUBLE && k.stored == VAL_DOUBLE) {
    std::memcpy(place, at + 1, 8);
    return;
  }
  ValueDescriptor from{k.stored, VAL_STATE_VALUE, to.scale, k.valueLength, const_cast<uint8_t *>(at + 1)};
  VALConvert(&from, &to);
}

// The member of the current sorted record back in the input's buffer,
// its records read again, and the computed values it carries back in
// their places.
int16_t restoreMember(SortRun *run) {
  for (const KeySpec &k : run->keys)
    if (k.kind == XS_KEY_COMPUTED) restoreComputed(k, run->sort.current);
  const SetView *view = run->memberOffset < 0 ? nullptr : XSView(run->input);
  if (!view) return 0;
  const SetView &v = *view;
  const uint8_t *from = run->sort.current + run->memberOffset;
  for (int i = 0; i < v.n; ++i) {
    std::memcpy(v.item(i), from + XS_ITEM_BYTES * i, XS_ITEM_BYTES);
    v.read[i] = XS_FLAG_OFF;
  }
  if (!run->carried.empty() && RecordEpoch::now() == run->epoch) {
    // Only the carried bytes are read after the sort: an item whose record
    // came along needs no read; the rest of its buffer is not looked at.
    bool whole[XS_MAX_ITEMS] = {};
    for (const CarriedBytes &c : run->carried) whole[c.item] = true;
    for (const CarriedBytes &c : run->carried)
      if (run->sort.current[c.offset] != kCarriedBytes) whole[c.item] = false;
    for (const CarriedBytes &c : run->carried) {
      if (!whole[c.item]) continue;
      std::memcpy(v.record(c.item) + c.first, run->sort.current + c.offset + 1, size_t(c.end - c.first));
      v.read[c.item] = XS_FLAG_ON;
    }
  }
  return XSFetchMemberRecords(run->input);
}

void releaseRun(SortRun *run) {
  if (run->started) SRTRelease(&run->sort);
  run->started = false;
}

void freeRun(SortRun *run) {
  releaseRun(run);
  PTRelease(run->entry);
  delete run;
}

// A copy of a sort key in the statement region.
TreePoolHandle newKey(TreePoolHandle expression, uint8_t kind, uint8_t type, int16_t length) {
  SortKey k;
  k.expression = expression;
  k.direction = kind;
  k.valueType = type;
  k.valueLength = length;
  return NDNew(k);
}

int16_t codeOfNode(TreePoolHandle h) {
  const uint8_t *p = XSBytes(h, 2);
  return p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
}

int16_t noMemory() {
  ERRRaise(EC_NO_MEMORY);
  return EC_NO_MEMORY;
}

// Appends a compared field; bytes that follow compared bytes directly are
// compared with them in one go (the same order, one comparison less).
void addCompare(std::vector<SortCompare> *compares, SortCompare c) {
  if (RTFastPaths() && c.type == VAL_CHAR && !compares->empty()) {
    SortCompare &last = compares->back();
    if (last.type == VAL_CHAR && last.offset + last.size == c.offset && last.size + c.size <= INT16_MAX) {
      last.size = int16_t(last.size + c.size);
      return;
    }
  }
  compares->push_back(c);
}

}  // namespace

TreePoolHandle XSSetEvalOf(TreePoolHandle root) {
  for (int depth = 0; depth < 32; ++depth) {
    const uint8_t *p = XSBytes(root, OperatorNodeLayout::kSize);
    int16_t code = p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
    if (code == XS_SORT_STEP)
      root = TreePoolHandle(BYTGet16LE(p + SortNodeLayout::kNext));
    else if (XSIsOperator(code))
      root = TreePoolHandle(BYTGet16LE(p + OperatorNodeLayout::kView));
    else
      break;
  }
  return root;
}

int16_t XSSortKeysAddMember(TreePoolHandle *keys, TreePoolHandle root, bool sequence, int *count) {
  SetView v;
  if (!v.load(root)) return 0;
  TreePoolHandle last = TR_NULL_HANDLE;
  int n = 0;
  for (TreePoolHandle h = *keys; h != TR_NULL_HANDLE && n < kMaxKeys; h = TreePoolHandle(NDWord(h, SortKey::kNext))) {
    last = h;
    ++n;
  }
  if (count) *count = n;
  auto append = [&](TreePoolHandle k) {
    if (k == TR_NULL_HANDLE) return false;
    if (last == TR_NULL_HANDLE) *keys = k;
    else if (uint8_t *p = NDPeek(last, SortKey::kSize)) BYTPut16LE(p + SortKey::kNext, k);
    last = k;
    return true;
  };
  if (sequence && !append(newKey(TR_NULL_HANDLE, XS_KEY_SEQUENCE, VAL_LONGINT, 4))) return noMemory();
  for (int i = 0; i < v.n; ++i)
    if (!append(newKey(TreePoolHandle(i), XS_KEY_MEMBER, VAL_CHAR, XS_ITEM_BYTES))) return noMemory();
  return 0;
}

TreePoolHandle XSSortNodeBuild(TreePoolHandle replaced, TreePoolHandle keys) {
  TreePoolHandle input = TreePoolHandle(NDWord(replaced, 2));
  SetView v;
  if (!v.load(input)) {
    NDReportBad(replaced);
    return TR_NULL_HANDLE;
  }
  auto *run = new SortRun;
  run->input = input;
  int offset = 0, ordering = 0, computedOffset = kNoOffset;
  int guard = 0;
  for (TreePoolHandle h = keys; h != TR_NULL_HANDLE && guard++ < kMaxKeys;) {
    SortKey key;
    if (NDLoad(h, key) != 0) break;
    KeySpec k;
    k.kind = key.direction;
    k.expression = key.expression;
    switch (k.kind) {
      case XS_KEY_SEQUENCE:
        k.stored = VAL_LONGINT;
        k.valueLength = k.size = 4;
        // Compared, the arrival number makes every record unlike the others.
        run->sort.totalOrder = true;
        break;
      case XS_KEY_NOTHING:
        k.valueLength = k.size = key.valueSize > 0 ? key.valueSize : 0;
        break;
      case XS_KEY_MEMBER:
      case XS_KEY_MEMBER_COMPARED:
        k.item = key.expression;
        k.valueLength = k.size = XS_ITEM_BYTES;
        // The carried items are the whole member, restored after the sort.
        if (k.kind == XS_KEY_MEMBER && run->memberOffset == kNoOffset) run->memberOffset = offset;
        break;
      default: {
        ValueDescriptor typed{};
        XSBindWithMarks(key.expression, v, v.requested, &typed);
        storedForm(typed, &k);
        k.size = int16_t(k.valueLength + 1);
        if (k.kind == XS_KEY_COMPUTED && computedOffset == kNoOffset) computedOffset = offset;
      }
    }
    k.offset = int16_t(offset);
    key.offset = k.offset;
    key.valueLength = k.valueLength;
    key.valueSize = k.size;
    key.valueType = k.stored;
    NDStore(h, key);
    offset += k.size;
    if (k.kind != XS_KEY_CARRIED && k.kind != XS_KEY_COMPUTED && k.kind != XS_KEY_MEMBER) {
      ++ordering;
      if (k.kind == XS_KEY_ORDER || k.kind == XS_KEY_INVERTED) {
        // The null marker, then the value.
        addCompare(&run->sort.compares, SortCompare{k.offset, 1, VAL_CHAR});
        addCompare(&run->sort.compares, SortCompare{int16_t(k.offset + 1), k.valueLength, k.stored});
      } else if (k.kind == XS_KEY_MEMBER_COMPARED) {
        // Items in address order: block, then slot, then the header.
        run->sort.compares.push_back(SortCompare{int16_t(k.offset + 4), 4, VAL_LONGINT});
        run->sort.compares.push_back(SortCompare{int16_t(k.offset + 8), 2, VAL_INT});
        run->sort.compares.push_back(SortCompare{k.offset, 4, VAL_CHAR});
      } else if (k.size > 0) {
        run->sort.compares.push_back(SortCompare{k.offset, k.size, k.stored});
      }
    }
    run->keys.push_back(k);
    h = key.next;
  }
  // The row of a server item cannot be read again by its address (a
  // scan's buffer holds the row fetched last): its record goes through the
  // sort whole, with the member.
  if (run->memberOffset >= 0)
    for (int i = 0; i < v.n; ++i)
      if (v.server(i) > 1 && v.record(i) && v.bufferLength(i) > 0) {
        run->carried.push_back(CarriedBytes{i, 0, v.bufferLength(i), offset});
        offset += 1 + v.bufferLength(i);
      }
  int size = (offset + 3) / 4 * 4;
  run->sort.recordLength = size < 4 ? 4 : size;
  TreePoolHandle h = TRAllocCopy(nullptr, SortNodeLayout::kSize);
  uint8_t *p = XSBytes(h, SortNodeLayout::kSize);
  TreePoolHandle flags = p ? XSFlagsNew(v.n) : TR_NULL_HANDLE;
  run->entry = PTRegister(run, PT_SCOPE_STATEMENT, PT_KIND_SORT_BUFFER, "sort");
  if (!p || flags == TR_NULL_HANDLE || run->entry == PT_NONE) {
    PTRelease(run->entry);
    delete run;
    if (flags != TR_NULL_HANDLE) ERRRaise(EC_NO_MEMORY);
    return TR_NULL_HANDLE;
  }
  liveSorts().push_back(run);
  std::memset(p, 0, SortNodeLayout::kSize);
  BYTPut16LE(p + SortNodeLayout::kCode, XS_SORT_STEP);
  BYTPut16LE(p + SortNodeLayout::kNext, input);
  BYTPut16LE(p + SortNodeLayout::kRequested, flags);
  BYTPut16LE(p + SortNodeLayout::kHeader, TreePoolHandle(NDWord(input, SetEvalNode::kHeader)));
  BYTPut16LE(p + SortNodeLayout::kMembers, TreePoolHandle(NDWord(input, SetEvalNode::kMemberBuffer)));
  BYTPut16LE(p + SortNodeLayout::kKeys, keys);
  BYTPut16LE(p + SortNodeLayout::kOrdering, uint16_t(ordering));
  BYTPut16LE(p + SortNodeLayout::kRecordSize, uint16_t(run->sort.recordLength));
  BYTPut16LE(p + SortNodeLayout::kMemberOffset,
             uint16_t(computedOffset != kNoOffset ? kComputedOnly : run->memberOffset));
  BYTPut16LE(p + SortNodeLayout::kComputedOffset, uint16_t(computedOffset));
  run->sort.sortNumber = SRTNextSortNumber();
  BYTPut32LE(p + SortNodeLayout::kSortNumber, uint32_t(run->sort.sortNumber));
  BYTPut32LE(p + SortNodeLayout::kSort, run->entry);
  return h;
}

TreePoolHandle XSPrepareOrder(TreePoolHandle order, SetRunParts *run) {
  ListStmtNode o;
  if (NDLoad(order, o) != 0) return TR_NULL_HANDLE;
  TreePoolHandle input = XSSetPrepare(o.setEval, nullptr);
  if (input == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  while (codeOfNode(input) == XS_SORT_STEP) {
    // An ordering over an ordering: the outer one decides.
    input = TreePoolHandle(NDWord(input, SortNodeLayout::kNext));
  }
  bool overGroups = codeOfNode(input) == XS_GROUP;
  // The keys are copied, so that the compiled chain stays as it was.
  TreePoolHandle keys = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
  int guard = 0;
  for (TreePoolHandle h = o.list; h != TR_NULL_HANDLE && guard++ < kMaxKeys;) {
    SortKey key;
    if (NDLoad(h, key) != 0) break;
    uint8_t kind = key.direction == ND_SORT_DESCENDING ? XS_KEY_INVERTED : XS_KEY_ORDER;
    TreePoolHandle copy = newKey(key.expression, kind, 0, 0);
    if (copy == TR_NULL_HANDLE) return noMemory(), TR_NULL_HANDLE;
    if (last == TR_NULL_HANDLE) keys = copy;
    else if (uint8_t *p = NDPeek(last, SortKey::kSize)) BYTPut16LE(p + SortKey::kNext, copy);
    last = copy;
    h = key.next;
  }
  // Rows of groups carry their group's values through the sort.
  if (overGroups && !XSGroupCarrySlots(input, &keys)) return TR_NULL_HANDLE;
  int count = 0;
  if (XSSortKeysAddMember(&keys, input, !overGroups, &count) != 0) return TR_NULL_HANDLE;
  TreePoolHandle node = XSSortOver(input, keys);
  if (node == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  if (run) XSSetParts(node, run);
  return node;
}

int16_t XSSortStep(TreePoolHandle node, TreePoolHandle *) {
  uint8_t *p = XSBytes(node, SortNodeLayout::kSize);
  SortRun *run = p ? runOf(p) : nullptr;
  if (!run) {
    if (p) p[SortNodeLayout::kState] = XS_NODE_ENDED;
    return XS_GROUP1;
  }
  uint8_t &state = p[SortNodeLayout::kState];
  if (state == XS_NODE_FRESH) {
    state = SRT_END;
    if (!XSSetRunOnce(run->input)) return XS_GROUP1;
    run->sort.memory = 0;
    run->epoch = RecordEpoch::now();
    run->started = true;
    ++sortsStarted;
    if (SRTStart(&run->sort) != 0) return XS_GROUP1;
    state = XS_NODE_RUNNING;
    SortFeed feed{run, buildRecord, advance};
    if (SRTFinish(&run->sort, feed) != 0) {
      state = SRT_END;
      return XS_GROUP1;
    }
  }
  if (state != XS_NODE_RUNNING) {
    state = SRT_END;
    return XS_GROUP1;
  }
  if (SRTNext(&run->sort) == SRT_END) {
    state = SRT_END;
    return XS_GROUP1;
  }
  if (int16_t rc = restoreMember(run)) {
    ERRRaise(rc);
    state = SRT_END;
  }
  return XS_GROUP1;
}

bool XSSortCarryReads(TreePoolHandle node, const std::vector<RecordRange> &reads) {
  uint8_t *p = XSBytes(node, SortNodeLayout::kSize);
  SortRun *run = p && BYTGet16LE(p) == XS_SORT_STEP ? runOf(p) : nullptr;
  SetView v;
  if (!RTFastPaths() || !run || run->started || !run->carried.empty() || run->memberOffset < 0 || reads.empty() ||
      !v.load(run->input))
    return false;
  // The ranges of each item in order, those that touch or overlap joined.
  std::vector<RecordRange> sorted = reads;
  std::sort(sorted.begin(), sorted.end(), [](const RecordRange &a, const RecordRange &b) {
    return a.item != b.item ? a.item < b.item : a.first < b.first;
  });
  std::vector<CarriedBytes> carried;
  int offset = run->sort.recordLength;
  for (const RecordRange &r : sorted) {
    if (r.item >= v.n || v.fileNumber(r.item) < 0 || !v.record(r.item) || r.first < 0 ||
        r.end > v.bufferLength(r.item))
      return false;
    if (!carried.empty() && carried.back().item == r.item && r.first <= carried.back().end) {
      if (r.end > carried.back().end) {
        offset += r.end - carried.back().end;
        carried.back().end = r.end;
      }
      continue;
    }
    carried.push_back(CarriedBytes{r.item, r.first, r.end, offset});
    offset += 1 + r.end - r.first;
  }
  if (offset > kMaxCarryingRecord) return false;
  run->carried = std::move(carried);
  run->sort.recordLength = (offset + 3) / 4 * 4;
  BYTPut16LE(p + SortNodeLayout::kRecordSize, uint16_t(run->sort.recordLength));
  return true;
}

bool XSSortKeying(TreePoolHandle node, SortKeying *out) {
  uint8_t *p = XSBytes(node, SortNodeLayout::kSize);
  SortRun *run = p && BYTGet16LE(p) == XS_SORT_STEP ? runOf(p) : nullptr;
  if (!run || run->started || p[SortNodeLayout::kState] != XS_NODE_FRESH) return false;
  out->input = run->input;
  out->recordLength = run->sort.recordLength;
  out->keyLength = 0;
  for (const SortCompare &c : run->sort.compares)
    if (c.offset + c.size > out->keyLength) out->keyLength = c.offset + c.size;
  return true;
}

void XSSortKeyOf(TreePoolHandle node, uint8_t *record, int length) {
  uint8_t *p = XSBytes(node, SortNodeLayout::kSize);
  SortRun *run = p && BYTGet16LE(p) == XS_SORT_STEP ? runOf(p) : nullptr;
  if (!run) return;
  // Only the keys that begin in the part asked for are built (the fast
  // paths on), each the same bytes as in the whole record.
  const int upTo = RTFastPaths() && length < run->sort.recordLength ? length : run->sort.recordLength;
  std::memset(record, 0, size_t(run->sort.recordLength));
  buildPart(run, record, upTo);
  for (const KeySpec &k : run->keys)
    if (k.offset < upTo && (k.kind == XS_KEY_ORDER || k.kind == XS_KEY_INVERTED) && k.stored == VAL_DOUBLE &&
        BYTGetDoubleLE(record + k.offset + 1) == 0.0)
      BYTPutDoubleLE(record + k.offset + 1, 0.0);
}

int XSSortKeyCompare(TreePoolHandle node, const uint8_t *a, const uint8_t *b) {
  uint8_t *p = XSBytes(node, SortNodeLayout::kSize);
  SortRun *run = p && BYTGet16LE(p) == XS_SORT_STEP ? runOf(p) : nullptr;
  return run ? SRTCompare(run->sort, a, b) : 0;
}

const uint8_t *XSSortCurrentRecord(TreePoolHandle node) {
  uint8_t *p = XSBytes(node, SortNodeLayout::kSize);
  SortRun *run = p && BYTGet16LE(p) == XS_SORT_STEP ? runOf(p) : nullptr;
  return run && run->started && p[SortNodeLayout::kState] == XS_NODE_RUNNING ? run->sort.current : nullptr;
}

void XSSortReset(TreePoolHandle root) {
  uint8_t *p = XSBytes(root, SortNodeLayout::kSize);
  if (!p || BYTGet16LE(p) != XS_SORT_STEP) return;
  p[SortNodeLayout::kState] = XS_NODE_FRESH;
  if (SortRun *run = runOf(p)) releaseRun(run);
}

void XSFreeEndedSorts() {
  std::vector<SortRun *> &list = liveSorts();
  size_t kept = 0;
  for (SortRun *run : list) {
    if (PTGet(run->entry) == run)
      list[kept++] = run;
    else
      freeRun(run);
  }
  list.resize(kept);
}

int XSLiveSortCount() { return int(liveSorts().size()); }

int32_t XSSortsStarted() { return sortsStarted; }
