// What the plan operators share (see plan_ops.h): views of their own,
// operator nodes with their runs, the sort node over an operator's input
// and the sort keys the operators make.
#include <cstring>
#include <memory>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/sets/plan_ops.h"
#include "runtime/memory/pointer_table.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/sort_node.h"

namespace {

// Owns the runs of operator nodes that were completed; a run leaves the list only in
// XSFreeEndedOperators. The vector is never deleted, so no run is destroyed at program exit.
std::vector<std::unique_ptr<OperatorRun>> &liveRuns() {
  static auto *list = new std::vector<std::unique_ptr<OperatorRun>>;
  return *list;
}

// Value i is stored little-endian at byte 2 * i. A failed allocation raises nothing here, because
// XSViewNew tests all its arrays at once and raises a single error.
TreePoolHandle words(const std::vector<int16_t> &values) {
  TreePoolHandle h = TRAllocCopy(nullptr, int32_t(2 * values.size()));
  uint8_t *p = XSBytes(h, int(2 * values.size()));
  if (!p) return TR_NULL_HANDLE;
  for (size_t i = 0; i < values.size(); ++i) BYTPut16LE(p + 2 * i, uint16_t(values[i]));
  return h;
}

TreePoolHandle noMemory() {
  ERRRaise(EC_NO_MEMORY);
  return TR_NULL_HANDLE;
}

}  // namespace

TreePoolHandle XSViewNew(const std::vector<ViewItem> &items) {
  int n = int(items.size());
  if (n < 1 || n > XS_MAX_ITEMS) return TR_NULL_HANDLE;
  std::vector<int16_t> files, directories, lengths, rooms, lists;
  for (const ViewItem &i : items) {
    files.push_back(i.file);
    directories.push_back(i.directory);
    lengths.push_back(i.length);
    rooms.push_back(i.room);
    lists.push_back(int16_t(i.list));
  }
  // The arrays run in parallel, entry i of each describing item i, and the header keeps the count
  // less one: three items are stored as 2.
  SetSpecHeader h;
  h.itemsMinus1 = int16_t(n - 1);
  h.fileNumbers = words(files);
  h.directories = words(directories);
  h.recordLengths = words(lengths);
  h.recordRooms = words(rooms);
  h.fieldLists = words(lists);
  h.servers = TRAllocCopy(nullptr, n);
  uint8_t *servers = XSBytes(h.servers, n);
  TreePoolHandle header = NDNew(h);
  // One test covers all the allocations above, and the server bytes are written only after it,
  // since servers may be null until then.
  if (h.fileNumbers == TR_NULL_HANDLE || h.directories == TR_NULL_HANDLE || h.recordLengths == TR_NULL_HANDLE ||
      h.recordRooms == TR_NULL_HANDLE || h.fieldLists == TR_NULL_HANDLE || !servers || header == TR_NULL_HANDLE)
    return noMemory();
  for (int i = 0; i < n; ++i) servers[i] = items[size_t(i)].server;
  SetEvalNode e;
  e.header = header;
  TreePoolHandle node = NDNew(e);
  if (node == TR_NULL_HANDLE) return noMemory();
  return XSSetPrepare(node, nullptr);
}

// An unreadable root gives an empty list; XSProjectionPrepare then refuses any kept position, as
// none is below a size of 0.
std::vector<ViewItem> XSViewItems(TreePoolHandle root) {
  std::vector<ViewItem> items;
  SetView v;
  if (!v.load(root)) return items;
  for (int i = 0; i < v.n; ++i) {
    ViewItem it;
    it.file = v.fileNumber(i);
    it.directory = v.directory(i);
    it.length = v.recordLength(i);
    it.room = v.recordRoom(i);
    it.list = v.fieldList(i);
    it.server = v.server(i);
    items.push_back(it);
  }
  return items;
}

bool XSIsOperator(int16_t code) {
  return code == XS_KEEP || code == XS_GROUP || code == XS_DISTINCT || code == XS_SORTED_RESULT;
}

// Checks size and code before any field is touched, so XSOperatorReset and XSOperatorRunOf do
// nothing harmful when handed a node of another kind.
uint8_t *XSOperatorBytes(TreePoolHandle node) {
  uint8_t *p = XSBytes(node, OperatorNodeLayout::kSize);
  return p && XSIsOperator(int16_t(BYTGet16LE(p))) ? p : nullptr;
}

// Sort nodes and operator nodes both hold their input in the second word, so four bytes are enough
// to answer for either.
TreePoolHandle XSPlanInput(TreePoolHandle node) {
  const uint8_t *p = XSBytes(node, 4);
  if (!p) return TR_NULL_HANDLE;
  int16_t code = int16_t(BYTGet16LE(p));
  if (code != XS_SORT_STEP && !XSIsOperator(code)) return TR_NULL_HANDLE;
  return TreePoolHandle(BYTGet16LE(p + 2));
}

// The node holds a pointer table index instead of an address. The cast back is valid because
// XSOperatorNew registers the pointer as an OperatorRun, not as the derived type.
OperatorRun *XSOperatorRunOf(TreePoolHandle node) {
  uint8_t *p = XSOperatorBytes(node);
  if (!p) return nullptr;
  return static_cast<OperatorRun *>(PTGetKind(PtrIndex(BYTGet32LE(p + OperatorNodeLayout::kRun)), PT_KIND_OTHER));
}

void XSOperatorReset(TreePoolHandle node) {
  uint8_t *p = XSOperatorBytes(node);
  if (!p) return;
  p[OperatorNodeLayout::kState] = XS_NODE_FRESH;
  if (OperatorRun *run = XSOperatorRunOf(node)) run->reset();
}

// Ownership of the run passes in at the call: each failing return below deletes it, so a caller
// must have released its own pointer and must not free the run afterwards.
TreePoolHandle XSOperatorNew(int16_t code, TreePoolHandle input, TreePoolHandle view, OperatorRun *owned) {
  std::unique_ptr<OperatorRun> run(owned);
  TreePoolHandle h = TRAllocCopy(nullptr, OperatorNodeLayout::kSize);
  uint8_t *p = XSBytes(h, OperatorNodeLayout::kSize);
  const uint8_t *v = XSBytes(view, SetEvalNode::kSize);
  if (!p || !v) return noMemory();
  // Statement scope ties the entry to the statement; XSFreeEndedOperators later recognises an
  // ended run by this entry no longer leading to it.
  run->entry = PTRegister(run.get(), PT_SCOPE_STATEMENT, PT_KIND_OTHER, "plan operator");
  if (run->entry == PT_NONE) return noMemory();
  std::memset(p, 0, OperatorNodeLayout::kSize);
  BYTPut16LE(p + OperatorNodeLayout::kCode, uint16_t(code));
  BYTPut16LE(p + OperatorNodeLayout::kInput, input);
  BYTPut16LE(p + OperatorNodeLayout::kView, view);
  // Header and member buffer are the view's own handles, not copies, so a member written through
  // the operator node is the one seen through the view.
  BYTPut16LE(p + OperatorNodeLayout::kHeader, BYTGet16LE(v + SetEvalNode::kHeader));
  BYTPut16LE(p + OperatorNodeLayout::kMembers, BYTGet16LE(v + SetEvalNode::kMemberBuffer));
  BYTPut32LE(p + OperatorNodeLayout::kRun, run->entry);
  liveRuns().push_back(std::move(run));
  return h;
}

void XSFreeEndedOperators() {
  auto &list = liveRuns();
  size_t kept = 0;
  for (auto &run : list) {
    // An index that is gone or leads to another pointer marks the run as ended. Live runs close up
    // in order: of A, B, C with B ended, A stays in slot 0, C moves to slot 1 and the list shrinks
    // to 2.
    if (PTGet(PtrIndex(run->entry)) == run.get()) {
      list[kept++] = std::move(run);
    } else {
      // The virtual reset comes before the destruction, so that a derived run can let go of what
      // it holds.
      run->reset();
      run.reset();
    }
  }
  list.resize(kept);
}

int XSLiveOperatorCount() { return int(liveRuns().size()); }

TreePoolHandle XSSortOver(TreePoolHandle input, TreePoolHandle keys) {
  // The sort reads its input through the second word of the node it
  // replaces.
  const int16_t replaced[2] = {XS_ORDER, int16_t(input)};
  TreePoolHandle stand = TRAllocCopy(replaced, sizeof replaced);
  if (stand == TR_NULL_HANDLE) return noMemory();
  return XSSortNodeBuild(stand, keys);
}

// New keys go to the end because the order of the chain is the order of significance. The
// expression word is stored unchecked: for XS_KEY_MEMBER_COMPARED the projection passes an item's
// position in it, not a tree.
bool XSAppendKey(TreePoolHandle *chain, TreePoolHandle expression, uint8_t kind) {
  SortKey k;
  k.expression = expression;
  k.direction = kind;
  TreePoolHandle h = NDNew(k);
  if (h == TR_NULL_HANDLE) {
    ERRRaise(EC_NO_MEMORY);
    return false;
  }
  if (*chain == TR_NULL_HANDLE) {
    *chain = h;
    return true;
  }
  TreePoolHandle last = *chain;
  // The bound ends the walk even if a damaged chain loops back on itself.
  for (int n = 0; n < 4096; ++n) {
    TreePoolHandle next = TreePoolHandle(NDWord(last, SortKey::kNext));
    if (next == TR_NULL_HANDLE) break;
    last = next;
  }
  if (uint8_t *p = NDPeek(last, SortKey::kSize)) BYTPut16LE(p + SortKey::kNext, h);
  return true;
}

// Every key is evaluated, even after a difference. With (A, 1, x) stored and (A, 2, x) evaluated,
// the first key is left as it is, the second differs and is stored, and the third is stored again
// although it is equal.
bool XSSameKeys(std::vector<StoredKey> &keys) {
  bool same = true;
  for (StoredKey &k : keys) {
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(k.expression, &v);
    if (same && k.stored) {
      bool a = v.state == VAL_STATE_VALUE, b = k.value.state == VAL_STATE_VALUE;
      // Covers the pairs with a null: equal when both are null, different when one is. VALCompare
      // is only asked about two real values.
      bool equal = !a && !b;
      if (a && b) {
        alignas(8) uint8_t truth[EV_SCRATCH];
        ValueDescriptor t{VAL_INT, VAL_STATE_VALUE, 0, 2, truth};
        VALCompare(VAL_OP_EQUAL, &t, &v, &k.value);
        equal = EVTruth(&t) != 0;
      }
      if (equal) continue;
    }
    same = false;
    k.stored = true;
    k.value = v;
    int n = v.state == VAL_STATE_VALUE && v.data ? v.length : 0;
    // A counted value has its length in its first two bytes, and they must be kept with it: a text
    // of 3 characters takes 2 + 3 = 5 bytes.
    if (n > 0 && (v.type & VAL_COUNTED_BIT)) n = 2 + BYTGet16LE(v.data);
    if (n < 0) n = 0;
    k.bytes.assign(v.data, v.data + n);
    // The copied descriptor still points at the evaluation's data, possibly the scratch of this
    // pass, so it is turned to the key's own bytes. Copying a StoredKey would leave the copy
    // pointing into the original's bytes.
    k.value.data = k.bytes.data();
  }
  return same;
}
