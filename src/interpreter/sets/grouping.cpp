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
// A grouping computed by a server (every item of the statement's header on
// a foreign server) makes no sort: each row the server statement delivers
// is one group, taken over into the computed record as it comes.
#include <cstring>
#include <vector>

#include "bytes.h"
#include "errors.h"
#include "eval/eval.h"
#include "nodes/expr_kinds.h"
#include "nodes/expr_nodes.h"
#include "nodes/column_nodes.h"
#include "nodes/node_access.h"
#include "nodes/retrieval_nodes.h"
#include "nodes/stmt_codes.h"
#include "executor_dispatch.h"
#include "plan_ops.h"
#include "set_internal.h"
#include "sort_node.h"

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
  void reset() override {
    pending = false;
    emptyDone = false;
    for (StoredKey &k : keys) k.stored = false;
  }
};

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
  if (kind > EK_TEXT_ITEM) {
    const uint8_t *q = NDPeek(node, NaryNode::kSize);
    int count = q ? BYTGet16LE(q + NaryNode::kCount) : 0;
    if (!q || count < 0 || !(q = NDPeek(node, NaryNode::kSize + 2 * count))) return false;
    for (int i = 0; i < count; ++i)
      if (holdsAggregate(TreePoolHandle(BYTGet16LE(q + NaryNode::kArgs + 2 * i)), depth + 1)) return true;
    return false;
  }
  if (kind == EK_TEXT_ITEM) return false;
  int operands = kind < EK_FIRST_AGGREGATE || kind == EK_RANGE ? 2 : kind < EK_FIRST_TERNARY ? 1 : 3;
  if (kind >= EK_FIRST_TERNARY && kind != EK_RANGE) operands = 3;
  if (kind == EK_RANGE) operands = 3;
  const uint8_t *q = NDPeek(node, 2 + 2 * operands);
  if (!q) return false;
  for (int i = 0; i < operands; ++i)
    if (holdsAggregate(TreePoolHandle(BYTGet16LE(q + 2 + 2 * i)), depth + 1)) return true;
  return false;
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

// Every slot's expression evaluated; with store set, its value and state
// go into its slot (text blank-padded).
void groupStep(GroupRun &run, bool store) {
  for (const Slot &s : run.slots) {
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

void closeAggregates(GroupRun &run) {
  for (const Slot &s : run.slots) {
    if (!s.aggregate) continue;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    evaluate(s.expression, &v, scratch);
  }
}

bool havingHolds(const GroupRun &run) {
  if (run.having == TR_NULL_HANDLE) return true;
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  evaluate(run.having, &v, scratch);
  return EVTruth(&v) != 0;
}

// True when every item of the header lies on a foreign server (server
// number other than 1, the local database).
bool onServer(TreePoolHandle header) {
  SetSpecHeader h;
  if (NDLoad(header, h) != 0 || h.itemsMinus1 < 0) return false;
  const uint8_t *servers = XSBytes(h.servers, h.itemsMinus1 + 1);
  if (!servers) return false;
  for (int i = 0; i <= h.itemsMinus1; ++i)
    if (servers[i] == 1) return false;
  return true;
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
  for (TreePoolHandle c = g.columns; c != TR_NULL_HANDLE && guardCount++ < kMaxList;
       c = TreePoolHandle(NDWord(c, OutputColumn::kNext)))
    addSlot(*run, TreePoolHandle(NDWord(c, OutputColumn::kExpression)));
  for (TreePoolHandle k = g.orderBy; k != TR_NULL_HANDLE && guardCount++ < kMaxList;
       k = TreePoolHandle(NDWord(k, SortKey::kNext)))
    addSlot(*run, TreePoolHandle(NDWord(k, SortKey::kExpression)));
  // The members sorted on the group keys, then the DISTINCT argument; the
  // server's rows come grouped already.
  run->server = onServer(g.header);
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
    EVSetAggregateMode(1);
    groupStep(*run, true);
    EVSetAggregateMode(0);
    closeAggregates(*run);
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
