// The projection of KEEP (plan code 22, see plan_ops.h): the members
// sorted on the addresses of the kept items, each combination of kept
// records delivered once, in address order, into a view of the kept items
// alone; a member whose kept items are all null is not delivered.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/sets/plan_ops.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/sort_node.h"

namespace {

struct ProjectionRun : OperatorRun {
  TreePoolHandle sort = TR_NULL_HANDLE;
  std::vector<int> kept;  // the kept items' indexes in the input
  std::vector<int> offsets;  // where their items lie in the sort record
  std::vector<uint8_t> last;  // the kept items of the member delivered last
  bool server = false;
  void reset() override { last.clear(); }
};

}  // namespace

TreePoolHandle XSProjectionPrepare(TreePoolHandle compiled) {
  KeepNode k;
  if (NDLoad(compiled, k) != 0) return TR_NULL_HANDLE;
  TreePoolHandle input = XSSetPrepare(k.setEval, nullptr);
  if (input == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  auto *run = new ProjectionRun;
  std::unique_ptr<OperatorRun> owned(run);
  std::vector<ViewItem> all = XSViewItems(input), items;
  TreePoolHandle keys = TR_NULL_HANDLE;
  for (int i = 0; i <= k.keptMinus1; ++i) {
    int16_t position = 0;
    if (NDArrayWord(k.positions, i, &position) != 0 || position < 0 || position >= int(all.size())) {
      NDReportBad(compiled);
      return TR_NULL_HANDLE;
    }
    run->kept.push_back(position);
    items.push_back(all[size_t(position)]);
  }
  if (items.empty()) {
    NDReportBad(compiled);
    return TR_NULL_HANDLE;
  }
  // A server statement delivers the kept items' rows distinct already.
  run->server = k.mode == KeepNode::kModeOneServer;
  run->sort = input;
  if (!run->server) {
    // Over an ordering the kept items join its keys: the members come in
    // its order, equal kept records together.
    if (const uint8_t *sort = XSBytes(input, SortNodeLayout::kSize); sort && BYTGet16LE(sort) == XS_SORT_STEP) {
      int guard = 0;
      for (TreePoolHandle h = TreePoolHandle(BYTGet16LE(sort + SortNodeLayout::kKeys));
           h != TR_NULL_HANDLE && guard++ < 4096; h = TreePoolHandle(NDWord(h, SortKey::kNext))) {
        SortKey key;
        if (NDLoad(h, key) != 0) break;
        if ((key.direction == XS_KEY_ORDER || key.direction == XS_KEY_INVERTED) &&
            !XSAppendKey(&keys, key.expression, key.direction))
          return TR_NULL_HANDLE;
      }
      input = TreePoolHandle(BYTGet16LE(sort + SortNodeLayout::kNext));
    }
    for (int position : run->kept)
      if (!XSAppendKey(&keys, TreePoolHandle(position), XS_KEY_MEMBER_COMPARED)) return TR_NULL_HANDLE;
    run->sort = XSSortOver(input, keys);
    if (run->sort == TR_NULL_HANDLE) return TR_NULL_HANDLE;
    for (TreePoolHandle h = keys; h != TR_NULL_HANDLE; h = TreePoolHandle(NDWord(h, SortKey::kNext))) {
      SortKey key;
      if (NDLoad(h, key) == 0 && key.direction == XS_KEY_MEMBER_COMPARED) run->offsets.push_back(key.offset);
    }
  }
  TreePoolHandle view = XSViewNew(items);
  if (view == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return XSOperatorNew(XS_KEEP, run->sort, view, owned.release());
}

int16_t XSProjectionNext(TreePoolHandle node, TreePoolHandle *) {
  uint8_t *p = XSOperatorBytes(node);
  auto *run = static_cast<ProjectionRun *>(XSOperatorRunOf(node));
  const SetView *view = p && run ? XSView(node) : nullptr;
  if (!view) return XS_GROUP1;
  const SetView &out = *view;
  uint8_t &state = p[OperatorNodeLayout::kState];
  if (state == XS_NODE_ENDED) return XS_GROUP1;
  if (run->server) {
    const SetView *input = XSSetRunOnce(run->sort) ? XSView(run->sort) : nullptr;
    if (!input) {
      state = XS_NODE_ENDED;
      return XS_GROUP1;
    }
    const SetView &in = *input;
    for (size_t i = 0; i < run->kept.size(); ++i) {
      int from = run->kept[i];
      std::memcpy(out.item(int(i)), in.item(from), XS_ITEM_BYTES);
      uint8_t *to = out.record(int(i));
      const uint8_t *row = in.record(from);
      if (to && row) std::memcpy(to, row, size_t(std::min(out.bufferLength(int(i)), in.bufferLength(from))));
      out.read[i] = XS_FLAG_ON;
    }
    state = in.state();
    return XS_GROUP1;
  }
  size_t bytes = XS_ITEM_BYTES * run->kept.size();
  std::vector<uint8_t> current(bytes);
  for (;;) {
    if (!XSSetRunOnce(run->sort)) {
      state = XS_NODE_ENDED;
      return XS_GROUP1;
    }
    const uint8_t *record = XSSortCurrentRecord(run->sort);
    if (!record || run->offsets.size() != run->kept.size()) {
      state = XS_NODE_ENDED;
      return XS_GROUP1;
    }
    bool present = false;
    for (size_t i = 0; i < run->kept.size(); ++i) {
      const uint8_t *item = record + run->offsets[i];
      std::memcpy(current.data() + XS_ITEM_BYTES * i, item, XS_ITEM_BYTES);
      present = present || item[1] == XS_ITEM_PRESENT;
    }
    if (!present) continue;
    bool same = run->last.size() == bytes;
    for (size_t i = 0; same && i < run->kept.size(); ++i)
      same = std::memcmp(current.data() + XS_ITEM_BYTES * i + 4, run->last.data() + XS_ITEM_BYTES * i + 4,
                         XS_ADDRESS_BYTES) == 0;
    if (!same) break;
  }
  run->last = current;
  for (size_t i = 0; i < run->kept.size(); ++i) {
    std::memcpy(out.item(int(i)), current.data() + XS_ITEM_BYTES * i, XS_ITEM_BYTES);
    out.read[i] = XS_FLAG_OFF;
  }
  state = XS_NODE_RUNNING;
  if (int16_t rc = XSFetchMemberRecords(node)) {
    state = XS_NODE_ENDED;
    ERRRaise(rc);
  }
  return XS_GROUP1;
}

bool XSProjectionBind(TreePoolHandle root, TreePoolHandle expression) {
  const uint8_t *p = XSOperatorBytes(root);
  if (!p || BYTGet16LE(p) != XS_KEEP) return false;
  auto *run = static_cast<ProjectionRun *>(XSOperatorRunOf(root));
  SetView out, in;
  if (!run || !out.load(root) || !in.load(run->sort)) return false;
  // The statement's field references name the items by their places in
  // the set description.
  uint8_t *slots[XS_MAX_ITEMS] = {};
  for (size_t i = 0; i < run->kept.size(); ++i) slots[run->kept[i]] = out.record(int(i));
  uint8_t marks[XS_MAX_ITEMS] = {};
  ValueDescriptor typed{};
  EVBindNode(expression, &typed, XSContextOf(in), slots, marks, in.n);
  for (size_t i = 0; i < run->kept.size(); ++i)
    if (marks[run->kept[i]]) {
      out.requested[i] = XS_FLAG_ON;
      // A server's rows arrive in the input's records.
      if (run->server) in.requested[run->kept[i]] = XS_FLAG_ON;
    }
  return true;
}
