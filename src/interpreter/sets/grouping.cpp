// Grouping with aggregates (plan code 23, see plan_ops.h): the members
// sorted on the group keys (then the argument of the selection's DISTINCT,
// so that equal values lie together within a group), one delivered member
// per group: the computed record of the group's values, optionally
// filtered by the group condition.
//
// Computed record: one slot per computed column (kind 11) of the output
// columns and ORDER BY keys, in that order (columns over the same
// expression share one): a state byte right before the value, which lies
// at an offset aligned for its type (text and numeric text unaligned).
// The computed column is typed by its slot and reads it (slot 0, record
// offset the value's).
//
// Grouping by hashing (a fast path): when the groups' output cannot
// depend on the order of a group's members, the members are taken from the
// sort's input unsorted, each into the group its sort key (the compared
// prefix of the sort record the sort would have built) names, found by a
// hash; the group keeps its computed record and its aggregates' running
// states, swapped into the nodes while its members come. At the end the
// groups, not the members, are sorted by their keys with the sort's own
// comparison, so they come out in the order of the sort. When the groups
// outgrow the sort memory, or a value outside the aggregates differs
// within one group (keys that compare equal but are not the same text),
// the input starts again and goes through the sort.
//
// A grouping computed by a server (every item of the statement's header on
// a foreign server) makes no sort: each row the server statement delivers
// is one group, taken over into the computed record as it comes.
#include <cstring>
#include <vector>

#include <algorithm>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/builders/grouping_builders.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/executor_dispatch.h"
#include "runtime/start/fast_paths.h"
#include "interpreter/sets/sort.h"
#include "interpreter/sets/plan_ops.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/sort_node.h"

namespace {

constexpr int kMaxList = 4096;
constexpr int kMaxDepth = 64;

struct Slot {
  TreePoolHandle expression = TR_NULL_HANDLE;  // what the computed column stands for
  TreePoolHandle column = TR_NULL_HANDLE;      // one of the computed columns over it
  bool aggregate = false;
  uint8_t type = VAL_DOUBLE;
  int16_t length = 8, scale = 0;
  int offset = 0;  // the value's; its state byte lies before it
};

// The groups of a hashed grouping. Group i lies at i * entry in the
// entries: its key prefix, then its state (the bytes of its slots outside
// the aggregates, each with its state byte, in the order of `kept`; the
// aggregates' states in the order of `aggregates`; the condition's last
// truth; whether a member came). The aggregate slots are not kept: the
// aggregates give their values again when the group is delivered.
struct KeptBytes {
  int at = 0, length = 0;  // in the computed record
};

struct HashGroups {
  TreePoolHandle sort = TR_NULL_HANDLE;  // the sort it stands in for
  TreePoolHandle input = TR_NULL_HANDLE;
  std::vector<TreePoolHandle> aggregates;  // of the aggregate slots and the condition
  std::vector<KeptBytes> kept;
  int keyLength = 0, recordLength = 0, stateLength = 0, entry = 0;
  std::vector<uint8_t> entries, fresh, sortRecord;
  std::vector<int32_t> table;  // open addressing over the key prefix; -1 empty
  std::vector<int32_t> order;  // the groups in key order
  size_t next = 0;
  int32_t count = 0;
  bool delivering = false;
  void clear() {
    entries.clear();
    table.clear();
    order.clear();
    next = 0;
    count = 0;
    delivering = false;
  }
};

struct GroupRun : OperatorRun {
  TreePoolHandle input = TR_NULL_HANDLE;
  TreePoolHandle view = TR_NULL_HANDLE;
  std::vector<Slot> slots;
  std::vector<StoredKey> keys;
  TreePoolHandle having = TR_NULL_HANDLE;
  uint8_t *record = nullptr;
  bool pending = false;  // the input holds a member not yet accumulated
  bool emptyDone = false;
  bool server = false;   // the server computed the grouping
  bool hashable = false;  // grouping by hashing may be tried
  HashGroups hash;
  void reset() override {
    pending = false;
    emptyDone = false;
    hash.clear();
    for (StoredKey &k : keys) k.stored = false;
  }
};

// Calls f on each operand of the operator or function node of that kind
// (kinds from 15 on, the n-ary ones included); false when the node cannot
// be read or f returned false.
template <class F>
bool eachOperand(TreePoolHandle node, int16_t kind, F f) {
  if (kind > EK_TEXT_ITEM) {
    const uint8_t *q = NDPeek(node, NaryNode::kSize);
    int count = q ? BYTGet16LE(q + NaryNode::kCount) : 0;
    if (!q || count < 0 || !(q = NDPeek(node, NaryNode::kSize + 2 * count))) return false;
    for (int i = 0; i < count; ++i)
      if (!f(TreePoolHandle(BYTGet16LE(q + NaryNode::kArgs + 2 * i)))) return false;
    return true;
  }
  int operands = kind <= EK_LAST_BINARY ? 2 : kind <= EK_LAST_UNARY ? 1 : 3;
  const uint8_t *q = NDPeek(node, 2 + 2 * operands);
  if (!q) return false;
  for (int i = 0; i < operands; ++i)
    if (!f(TreePoolHandle(BYTGet16LE(q + 2 + 2 * i)))) return false;
  return true;
}

bool holdsAggregate(TreePoolHandle node, int depth) {
  if (node == TR_NULL_HANDLE || depth > kMaxDepth) return false;
  const uint8_t *p = NDPeek(node, 2);
  if (!p) return false;
  int16_t kind = int16_t(BYTGet16LE(p));
  if (kind >= EK_FIRST_AGGREGATE && kind <= EK_LAST_AGGREGATE) return true;
  if (kind < EK_DEFERRED_NAME || kind == EK_SUBQUERY) {
    if (kind == EK_INDIRECT || kind == EK_INDIRECT_ALT)
      return holdsAggregate(TreePoolHandle(NDWord(node, IndirectNode::kOperand)), depth + 1);
    return false;
  }
  if (kind == EK_TEXT_ITEM) return false;
  bool found = false;
  eachOperand(node, kind, [&](TreePoolHandle h) {
    found = holdsAggregate(h, depth + 1);
    return !found;
  });
  return found;
}

// Whether what the node gives after a group's last member does not depend
// on the order of the members: aggregates whose running value does not
// (noted in *aggregates), over operands without aggregates, combined by
// arithmetic and comparisons with constants, variables and computed
// columns, and nothing that reads a member's field outside an aggregate.
bool orderFree(TreePoolHandle node, int depth, std::vector<TreePoolHandle> *aggregates) {
  if (node == TR_NULL_HANDLE) return true;
  if (depth > kMaxDepth) return false;
  const uint8_t *p = NDPeek(node, 2);
  if (!p) return false;
  int16_t kind = int16_t(BYTGet16LE(p));
  if (kind >= EK_FIRST_AGGREGATE && kind <= EK_LAST_AGGREGATE) {
    if (!EVAggregateOrderFree(node) || holdsAggregate(TreePoolHandle(NDWord(node, AggregateNode::kOperand)), 0))
      return false;
    if (std::find(aggregates->begin(), aggregates->end(), node) == aggregates->end()) aggregates->push_back(node);
    return true;
  }
  if (kind == EK_CONST || kind == EK_VARIABLE || kind == EK_LOCAL_VAR || kind == EK_COMPUTED) return true;
  if (kind < EK_FIRST_BINARY || kind == EK_SUBQUERY || kind == EK_DISTINCT || kind == EK_TEXT_ITEM || kind == EK_SQL_TEXT ||
      kind == EK_DEFERRED_QUALIFIED)
    return false;
  // An operator that may leave an operand unevaluated (AND, OR, the
  // functions) would let an aggregate under it skip members.
  bool evaluatesAll = (kind >= EK_PLUS && kind <= EK_POWER) || (kind >= EK_LESS && kind <= EK_NOT_EQUAL);
  if (!evaluatesAll && holdsAggregate(node, 0)) return false;
  return eachOperand(node, kind, [&](TreePoolHandle h) { return orderFree(h, depth + 1, aggregates); });
}

bool isText(uint8_t type) {
  uint8_t base = type & ~(VAL_NOCASE_BIT | VAL_COUNTED_BIT | VAL_NOCOLLATE_BIT);
  return base == VAL_CHAR || base == VAL_NUMTEXT;
}

// A slot for the computed column at handle c (its expression word the
// expression it stands for); columns over one expression share a slot.
void addSlot(GroupRun &run, TreePoolHandle c) {
  if (NDWord(c, 0) != EK_COMPUTED) return;
  TreePoolHandle e = TreePoolHandle(NDWord(c, FieldRefNode::kExpression));
  for (const Slot &s : run.slots)
    if (s.expression == e || s.column == c) return;
  Slot s;
  s.expression = e;
  s.column = c;
  s.aggregate = holdsAggregate(e, 0);
  run.slots.push_back(s);
}

// The computed columns of the node at c, when it is one, take the slot of
// their expression.
void typeColumn(const GroupRun &run, TreePoolHandle c) {
  uint8_t *p = NDPeek(c, FieldRefNode::kSize);
  if (!p || BYTGet16LE(p) != EK_COMPUTED) return;
  TreePoolHandle e = TreePoolHandle(BYTGet16LE(p + FieldRefNode::kExpression));
  for (const Slot &s : run.slots) {
    if (s.expression != e) continue;
    p[FieldRefNode::kType] = s.type;
    BYTPut16LE(p + FieldRefNode::kLength, uint16_t(s.length));
    BYTPut16LE(p + FieldRefNode::kDecimals, uint16_t(s.scale));
    BYTPut16LE(p + FieldRefNode::kRecordOffset, uint16_t(s.offset));
    BYTPut16LE(p + FieldRefNode::kSlot, 0);
    return;
  }
}

void evaluate(TreePoolHandle e, ValueDescriptor *v, uint8_t *scratch) {
  v->data = scratch;
  EVEvalNode(e, v);
}

// Every slot's expression (with aggregatesOnly, every aggregate slot's;
// with plainOnly, every other slot's) evaluated; with store set, its value and state go into its slot (text
// blank-padded).
void groupStep(GroupRun &run, bool store, bool aggregatesOnly = false, bool plainOnly = false) {
  for (const Slot &s : run.slots) {
    if ((aggregatesOnly && !s.aggregate) || (plainOnly && s.aggregate)) continue;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    evaluate(s.expression, &v, scratch);
    if (!store) continue;
    uint8_t *at = run.record + s.offset;
    if (v.state != VAL_STATE_VALUE || !v.data) {
      at[-1] = VAL_STATE_NULL;
      continue;
    }
    if (s.type == VAL_DOUBLE && v.type == VAL_DOUBLE) {
      std::memcpy(at, v.data, 8);
      at[-1] = VAL_STATE_VALUE;
      continue;
    }
    ValueDescriptor to{s.type, VAL_STATE_VALUE, s.scale, s.length, at};
    VALConvert(&v, &to);
    at[-1] = to.state == VAL_STATE_VALUE ? VAL_STATE_VALUE : VAL_STATE_NULL;
  }
}

void closeAggregates(GroupRun &run) { groupStep(run, false, true); }

bool havingHolds(const GroupRun &run) {
  if (run.having == TR_NULL_HANDLE) return true;
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  evaluate(run.having, &v, scratch);
  return EVTruth(&v) != 0;
}

// True when the server computes the grouping: every item of the header
// lies on a foreign server (server number other than 1, the local
// database) and the SELECT of the input's first step was planned to
// deliver the groups (the server does not group when the agent keeps a
// condition or the dialect cannot write a grouped column).
bool onServer(TreePoolHandle header, TreePoolHandle input) {
  SetSpecHeader h;
  if (NDLoad(header, h) != 0 || h.itemsMinus1 < 0) return false;
  const uint8_t *servers = XSBytes(h.servers, h.itemsMinus1 + 1);
  if (!servers) return false;
  for (int i = 0; i <= h.itemsMinus1; ++i)
    if (servers[i] == 1) return false;
  const uint8_t *root = XSBytes(XSSetEvalOf(input), SetEvalNode::kSize);
  const uint8_t *step = root ? XSBytes(TreePoolHandle(BYTGet16LE(root + SetEvalNode::kFirstStep)),
                                       RetrievalStep::kServerItem + 2)
                             : nullptr;
  auto grouped = XSHooks().serverRows.groupedRows;
  return step && grouped && grouped(BYTGet16LE(step + RetrievalStep::kServerItem)) == 1;
}

// A grouping compiled for the server keeps its field columns and ordering
// keys as plain field references, which read the server's group row. When
// the agent groups the rows after all, they become computed columns with
// slots like those of a local grouping (else they would show the record
// of whatever row was read last); done once, the compiled node keeps them.
void computeFieldColumns(const GroupNode &g) {
  auto plain = [](TreePoolHandle e) {
    int16_t kind = NDWord(e, 0);
    return kind == EK_FIELD || kind == EK_DOC_FIELD;
  };
  int guard = 0;
  for (TreePoolHandle c = g.columns; c != TR_NULL_HANDLE && guard++ < kMaxList;
       c = TreePoolHandle(NDWord(c, OutputColumn::kNext))) {
    OutputColumn column;
    if (NDLoad(c, column) != 0 || !plain(column.expression)) continue;
    int decimals = GSColumnDecimals(column.expression);
    TreePoolHandle computed = GSComputedColumn(column.expression, 0, 0, int16_t(decimals < 0 ? 0 : decimals));
    if (computed == TR_NULL_HANDLE) return;
    column.expression = computed;
    NDStore(c, column);
  }
  for (TreePoolHandle k = g.orderBy; k != TR_NULL_HANDLE && guard++ < 2 * kMaxList;
       k = TreePoolHandle(NDWord(k, SortKey::kNext))) {
    SortKey key;
    if (NDLoad(k, key) != 0 || !plain(key.expression)) continue;
    TreePoolHandle computed = GSComputedColumn(key.expression, 0, 0, 0);
    if (computed == TR_NULL_HANDLE) return;
    key.expression = computed;
    NDStore(k, key);
  }
}

GroupRun *runOf(TreePoolHandle node) { return static_cast<GroupRun *>(XSOperatorRunOf(node)); }

// The sort below the grouping carries the record bytes that the group's
// slots, condition and keys read, all that is read after the sort.
void carryGroupReads(const GroupRun &run, TreePoolHandle sort, const SetView &v) {
  std::vector<RecordRange> reads;
  const int context = XSContextOf(v);
  for (const Slot &s : run.slots)
    if (!XSRecordReads(s.expression, context, &reads)) return;
  if (!XSRecordReads(run.having, context, &reads)) return;
  for (const StoredKey &k : run.keys)
    if (!XSRecordReads(k.expression, context, &reads)) return;
  XSSortCarryReads(sort, reads);
}

uint32_t hashOf(const uint8_t *key, int n) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < n; ++i) h = (h ^ key[i]) * 16777619u;
  return h;
}

// Whether n bytes are alike: a member's key prefix and kept slots are a few
// bytes, compared at every member, where a call costs more than the loop.
bool sameBytes(const uint8_t *a, const uint8_t *b, int n) {
  constexpr int kShort = 16;
  if (n > kShort) return std::memcmp(a, b, size_t(n)) == 0;
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

uint8_t *entryOf(HashGroups &h, int32_t group) { return h.entries.data() + size_t(group) * size_t(h.entry); }

// The running state (kept slots, aggregates) out of the computed record
// and the nodes into a group's state, and back in.
void saveState(GroupRun &run, uint8_t *at) {
  HashGroups &h = run.hash;
  for (const KeptBytes &k : h.kept) {
    std::memcpy(at, run.record + k.at, size_t(k.length));
    at += k.length;
  }
  for (TreePoolHandle a : h.aggregates) at += EVAggregateSave(a, at);
}

void loadState(GroupRun &run, const uint8_t *state) {
  HashGroups &h = run.hash;
  for (const KeptBytes &k : h.kept) {
    std::memcpy(run.record + k.at, state, size_t(k.length));
    state += k.length;
  }
  for (TreePoolHandle a : h.aggregates) state += EVAggregateLoad(a, state);
}

// The group of the input's current member, made when new (-1 when the
// groups outgrow the sort memory).
int32_t groupOf(GroupRun &run) {
  HashGroups &h = run.hash;
  XSSortKeyOf(h.sort, h.sortRecord.data(), h.keyLength);
  const uint8_t *key = h.sortRecord.data();
  if (h.table.empty()) h.table.assign(64, -1);
  size_t mask = h.table.size() - 1;
  for (size_t i = hashOf(key, h.keyLength) & mask;; i = (i + 1) & mask) {
    int32_t g = h.table[i];
    if (g < 0) break;
    if (sameBytes(entryOf(h, g), key, h.keyLength)) return g;
  }
  // Each group counts its entry, two table slots and its place in the order.
  int64_t need = int64_t(h.count + 1) * (h.entry + 3 * int64_t(sizeof(int32_t)));
  if (need > SRTSessionMemory()) return -1;
  int32_t g = h.count++;
  h.entries.resize(size_t(h.count) * size_t(h.entry));
  uint8_t *e = entryOf(h, g);
  std::memcpy(e, key, size_t(h.keyLength));
  std::memcpy(e + h.keyLength, h.fresh.data(), size_t(h.stateLength));
  if (size_t(h.count) * 2 > h.table.size()) {
    h.table.assign(h.table.size() * 2, -1);
    mask = h.table.size() - 1;
    for (int32_t j = 0; j < h.count; ++j) {
      size_t i = hashOf(entryOf(h, j), h.keyLength) & mask;
      while (h.table[i] >= 0) i = (i + 1) & mask;
      h.table[i] = j;
    }
  } else {
    size_t i = hashOf(key, h.keyLength) & mask;
    while (h.table[i] >= 0) i = (i + 1) & mask;
    h.table[i] = g;
  }
  return g;
}

// Every member of the input into its group, the groups then in key order.
// False, with the aggregates closed and the input back at its start, when
// the sort must do it.
bool hashGroups(GroupRun &run) {
  HashGroups &h = run.hash;
  h.clear();
  // The entries were laid out for the aggregates' states as bound.
  int length = 2;
  for (const KeptBytes &k : h.kept) length += k.length;
  for (TreePoolHandle a : h.aggregates) length += EVAggregateStateSize(a);
  if (length != h.stateLength) return false;
  h.sortRecord.assign(size_t(h.recordLength), 0);
  // A fresh group: every slot null, the aggregates as bound.
  for (const Slot &s : run.slots) run.record[s.offset - 1] = VAL_STATE_NULL;
  h.fresh.assign(size_t(h.stateLength), 0);
  saveState(run, h.fresh.data());
  const int truthAt = h.keyLength + h.stateLength - 2, seenAt = truthAt + 1;
  int32_t loaded = -1;
  bool fits = true;
  while (fits && XSSetRunOnce(h.input)) {
    if (XSFetchMemberRecords(h.input) != 0) {
      fits = false;
      break;
    }
    int32_t g = groupOf(run);
    if (g < 0) {
      fits = false;
      break;
    }
    uint8_t *e = entryOf(h, g);
    if (g != loaded) {
      loadState(run, e + h.keyLength);
      loaded = g;
    }
    EVSetAggregateMode(1);
    groupStep(run, true);
    e = entryOf(h, g);
    if (e[seenAt]) {
      // Values outside the aggregates are the last member's: the same in
      // every member, or the order of the sort decides.
      const uint8_t *was = e + h.keyLength;
      for (const KeptBytes &k : h.kept) {
        if (!sameBytes(was, run.record + k.at, k.length)) fits = false;
        was += k.length;
      }
    }
    if (run.having != TR_NULL_HANDLE) e[truthAt] = havingHolds(run) ? 1 : 0;
    e[seenAt] = 1;
    saveState(run, e + h.keyLength);
  }
  if (!fits) {
    EVSetAggregateMode(0);
    closeAggregates(run);
    if (run.having != TR_NULL_HANDLE) havingHolds(run);
    for (const Slot &s : run.slots) run.record[s.offset - 1] = VAL_STATE_NULL;
    h.clear();
    XSSetReset(h.input);
    return false;
  }
  h.order.resize(size_t(h.count));
  for (int32_t i = 0; i < h.count; ++i) h.order[size_t(i)] = i;
  std::sort(h.order.begin(), h.order.end(), [&h](int32_t a, int32_t b) {
    return XSSortKeyCompare(h.sort, entryOf(h, a), entryOf(h, b)) < 0;
  });
  h.delivering = true;
  return true;
}

// The next hashed group that holds its condition into the nodes; false
// after the last.
bool nextHashedGroup(GroupRun &run) {
  HashGroups &h = run.hash;
  while (h.next < h.order.size()) {
    const uint8_t *e = entryOf(h, h.order[h.next++]);
    loadState(run, e + h.keyLength);
    // The aggregate slots take their values, and the aggregates start afresh.
    EVSetAggregateMode(0);
    groupStep(run, true, true);
    if (run.having == TR_NULL_HANDLE) return true;
    havingHolds(run);
    if (e[h.keyLength + h.stateLength - 2]) return true;
  }
  return false;
}

// Sets up grouping by hashing for the grouping over the sort when every
// output can be had from unordered members.
void prepareHashing(GroupRun &run, TreePoolHandle sort, bool onlyComputed) {
  HashGroups &h = run.hash;
  SortKeying k;
  if (!RTFastPaths() || !onlyComputed || !XSSortKeying(sort, &k) || k.keyLength <= 0) return;
  std::vector<TreePoolHandle> aggregates;
  for (const Slot &s : run.slots)
    if (s.aggregate && !orderFree(s.expression, 0, &aggregates)) return;
  if (!orderFree(run.having, 0, &aggregates)) return;
  h.sort = sort;
  h.input = k.input;
  h.keyLength = k.keyLength;
  h.recordLength = k.recordLength;
  h.aggregates = std::move(aggregates);
  h.kept.clear();
  h.stateLength = 2;
  for (const Slot &s : run.slots)
    if (!s.aggregate) {
      h.kept.push_back(KeptBytes{s.offset - 1, s.length + 1});
      h.stateLength += s.length + 1;
    }
  for (TreePoolHandle a : h.aggregates) h.stateLength += EVAggregateStateSize(a);
  h.entry = h.keyLength + h.stateLength;
  run.hashable = true;
}

// The aggregate switch held for one call and set back afterwards.
struct AggregateSwitch {
  int16_t saved = EVAggregateMode();
  ~AggregateSwitch() { EVSetAggregateMode(saved); }
};

}  // namespace

TreePoolHandle XSGroupPrepare(TreePoolHandle compiled) {
  GroupNode g;
  if (NDLoad(compiled, g) != 0) return TR_NULL_HANDLE;
  TreePoolHandle input = XSSetPrepare(g.setEval, nullptr);
  if (input == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  auto *run = new GroupRun;
  OperatorRun *owned = run;
  struct Guard {
    OperatorRun *&p;
    ~Guard() { delete p; }
  } guard{owned};
  int guardCount = 0;
  // The server's rows come grouped already.
  run->server = onServer(g.header, input);
  if (!run->server) computeFieldColumns(g);
  // Hashing needs every output column and ordering key to be a computed one.
  bool onlyComputed = true;
  for (TreePoolHandle c = g.columns; c != TR_NULL_HANDLE && guardCount++ < kMaxList;
       c = TreePoolHandle(NDWord(c, OutputColumn::kNext))) {
    TreePoolHandle e = TreePoolHandle(NDWord(c, OutputColumn::kExpression));
    onlyComputed = onlyComputed && NDWord(e, 0) == EK_COMPUTED;
    addSlot(*run, e);
  }
  for (TreePoolHandle k = g.orderBy; k != TR_NULL_HANDLE && guardCount++ < kMaxList;
       k = TreePoolHandle(NDWord(k, SortKey::kNext))) {
    TreePoolHandle e = TreePoolHandle(NDWord(k, SortKey::kExpression));
    onlyComputed = onlyComputed && NDWord(e, 0) == EK_COMPUTED;
    addSlot(*run, e);
  }
  // The members sorted on the group keys, then the DISTINCT argument.
  TreePoolHandle keys = TR_NULL_HANDLE;
  for (TreePoolHandle k = run->server ? TR_NULL_HANDLE : g.groupBy; k != TR_NULL_HANDLE && guardCount++ < kMaxList;
       k = TreePoolHandle(NDWord(k, SortKey::kNext))) {
    StoredKey kv;
    kv.expression = TreePoolHandle(NDWord(k, SortKey::kExpression));
    run->keys.push_back(kv);
    if (!XSAppendKey(&keys, kv.expression, XS_KEY_ORDER)) return TR_NULL_HANDLE;
  }
  if (!run->server && g.distinct != TR_NULL_HANDLE &&
      !XSAppendKey(&keys, TreePoolHandle(NDWord(g.distinct, UnaryNode::kOperand)), XS_KEY_ORDER))
    return TR_NULL_HANDLE;
  TreePoolHandle below = input;
  if (keys != TR_NULL_HANDLE) {
    int count = 0;
    if (XSSortKeysAddMember(&keys, input, false, &count) != 0) return TR_NULL_HANDLE;
    below = XSSortOver(input, keys);
    if (below == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  }
  run->input = below;
  // The slots' expressions bound to the members, laid out in the record.
  SetView v;
  if (!v.load(below)) return TR_NULL_HANDLE;
  int offset = 0;
  for (Slot &s : run->slots) {
    ValueDescriptor typed{};
    XSBindWithMarks(s.expression, v, v.requested, &typed);
    s.type = uint8_t(typed.type & ~VAL_COUNTED_BIT);
    s.length = typed.length > 0 ? typed.length : 1;
    // An aggregate over a field shows the field's decimals (compiled into
    // the computed column).
    int16_t shown = int16_t(NDWord(s.column, FieldRefNode::kDecimals));
    s.scale = typed.scale > shown ? typed.scale : shown;
    if (!isText(s.type) && s.type != VAL_INT && s.type != VAL_LONGINT && s.type != VAL_DATE &&
        s.type != VAL_DOUBLE && s.type != VAL_VASTINT) {
      s.type = VAL_DOUBLE;
      s.length = 8;
    }
    int at = offset + 1;
    if (!isText(s.type)) at += XSAlignPad(at, s.type);
    s.offset = at;
    offset = at + s.length;
  }
  // The server applied the group condition.
  run->having = run->server ? TR_NULL_HANDLE : g.having;
  XSBindWithMarks(run->having, v, v.requested);
  for (StoredKey &k : run->keys) XSBindWithMarks(k.expression, v, v.requested);
  if (below != input) carryGroupReads(*run, below, v);
  // The view: one item, always null, whose record is the computed record.
  ViewItem item;
  item.length = item.room = int16_t(offset < 2 ? 2 : offset);
  TreePoolHandle view = XSViewNew({item});
  if (view == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  XSNullItems(view, 0, 1);
  run->record = XSRecordBuffer(view, 0);
  if (!run->record) return TR_NULL_HANDLE;
  std::memset(run->record, 0, size_t(item.length));
  for (const Slot &s : run->slots) run->record[s.offset - 1] = VAL_STATE_NULL;
  run->view = view;
  // DISTINCT needs its values in order within a group.
  if (below != input && g.distinct == TR_NULL_HANDLE) prepareHashing(*run, below, onlyComputed);
  for (TreePoolHandle c = g.columns; c != TR_NULL_HANDLE && guardCount++ < kMaxList;
       c = TreePoolHandle(NDWord(c, OutputColumn::kNext)))
    typeColumn(*run, TreePoolHandle(NDWord(c, OutputColumn::kExpression)));
  for (TreePoolHandle k = g.orderBy; k != TR_NULL_HANDLE && guardCount++ < kMaxList;
       k = TreePoolHandle(NDWord(k, SortKey::kNext)))
    typeColumn(*run, TreePoolHandle(NDWord(k, SortKey::kExpression)));
  owned = nullptr;
  return XSOperatorNew(XS_GROUP, below, view, run);
}

bool XSGroupCarrySlots(TreePoolHandle group, TreePoolHandle *keys) {
  GroupRun *run = runOf(group);
  if (!run) return true;
  for (const Slot &s : run->slots)
    if (!XSAppendKey(keys, s.column, XS_KEY_COMPUTED)) return false;
  return true;
}

int16_t XSGroupNext(TreePoolHandle node, TreePoolHandle *) {
  uint8_t *p = XSOperatorBytes(node);
  GroupRun *run = runOf(node);
  if (!p || !run) return XS_GROUP1;
  uint8_t &state = p[OperatorNodeLayout::kState];
  if (state == XS_NODE_ENDED) return XS_GROUP1;
  AggregateSwitch keep;
  if (run->server) {
    // Each server row is one group; the node stays at its first call.
    if (!XSSetRunOnce(run->input)) {
      state = XS_NODE_ENDED;
      return XS_GROUP1;
    }
    // The server's aggregates stand in their slots; the other slots
    // take the row's values.
    groupStep(*run, true, false, true);
    return XS_GROUP1;
  }
  if (run->hash.delivering) {
    state = nextHashedGroup(*run) ? XS_NODE_RUNNING : XS_NODE_ENDED;
    return XS_GROUP1;
  }
  if (state == XS_NODE_FRESH && run->hashable && hashGroups(*run)) {
    state = nextHashedGroup(*run) ? XS_NODE_RUNNING : XS_NODE_ENDED;
    return XS_GROUP1;
  }
  if (state == XS_NODE_FRESH) {
    run->pending = XSSetRunOnce(run->input);
    if (!run->pending) {
      // Without group keys an empty input still makes one group.
      if (!run->keys.empty() || run->emptyDone) {
        state = XS_NODE_ENDED;
        return XS_GROUP1;
      }
      run->emptyDone = true;
      XSNullItems(run->input, 0, XS_MAX_ITEMS);
      EVSetAggregateMode(0);
      groupStep(*run, true);
      bool holds = havingHolds(*run);
      state = holds ? 1 : 2;
      return XS_GROUP1;
    }
    XSSameKeys(run->keys);
  }
  while (run->pending) {
    bool holds = true;
    for (;;) {
      EVSetAggregateMode(1);
      groupStep(*run, true);
      if (run->having != TR_NULL_HANDLE) holds = havingHolds(*run);
      run->pending = XSSetRunOnce(run->input);
      if (!run->pending || !XSSameKeys(run->keys)) break;
    }
    EVSetAggregateMode(0);
    closeAggregates(*run);
    if (run->having != TR_NULL_HANDLE) havingHolds(*run);
    if (holds) {
      state = XS_NODE_RUNNING;
      return XS_GROUP1;
    }
  }
  state = XS_NODE_ENDED;
  return XS_GROUP1;
}
