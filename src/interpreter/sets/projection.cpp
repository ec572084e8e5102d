// The projection of KEEP (plan code 22, see plan_ops.h): the members
// sorted on the addresses of the kept items, each combination of kept
// records delivered once, in address order, into a view of the kept items
// alone; a member whose kept items are all null is not delivered.
#include <cstring>
#include <memory>
#include <vector>

#include "bytes.h"
#include "errors.h"
#include "nodes/node_access.h"
#include "nodes/set_nodes.h"
#include "nodes/stmt_codes.h"
#include "executor_dispatch.h"
#include "plan_ops.h"
#include "set_internal.h"
#include "sort_node.h"

namespace {

struct ProjectionRun : OperatorRun {
  TreePoolHandle sort = TR_NULL_HANDLE;
  std::vector<int> kept;  // the kept items' indexes in the input
  std::vector<uint8_t> last;  // the kept items of the member delivered last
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
    if (!XSAppendKey(&keys, TreePoolHandle(position), XS_KEY_MEMBER_COMPARED)) return TR_NULL_HANDLE;
  }
  if (items.empty()) {
    NDReportBad(compiled);
    return TR_NULL_HANDLE;
  }
  run->sort = XSSortOver(input, keys);
  if (run->sort == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  TreePoolHandle view = XSViewNew(items);
  if (view == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return XSOperatorNew(XS_KEEP, run->sort, view, owned.release());
}

int16_t XSProjectionNext(TreePoolHandle node, TreePoolHandle *) {
  uint8_t *p = XSOperatorBytes(node);
  auto *run = static_cast<ProjectionRun *>(XSOperatorRunOf(node));
  SetView out;
  if (!p || !run || !out.load(node)) return XS_GROUP1;
  uint8_t &state = p[OperatorNodeLayout::kState];
  if (state == 2) return XS_GROUP1;
  size_t bytes = XS_ITEM_BYTES * run->kept.size();
  std::vector<uint8_t> current(bytes);
  for (;;) {
    if (!XSSetRunOnce(run->sort)) {
      state = 2;
      return XS_GROUP1;
    }
    SetView in;
    if (!in.load(run->sort)) {
      state = 2;
      return XS_GROUP1;
    }
    bool present = false;
    for (size_t i = 0; i < run->kept.size(); ++i) {
      const uint8_t *item = in.item(run->kept[i]);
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
  state = 1;
  if (int16_t rc = XSFetchMemberRecords(node)) {
    state = 2;
    ERRRaise(rc);
  }
  return XS_GROUP1;
}
