// Distinct keys (plan code 24, see plan_ops.h): the members sorted on the
// key expressions (the output columns of a SELECT DISTINCT), the first
// member of every run of equal keys delivered into the input's own member
// buffer. Two nulls count as equal.
#include <memory>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/sets/plan_ops.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/sort_node.h"

namespace {

constexpr int kMaxList = 4096;

struct DistinctRun : OperatorRun {
  TreePoolHandle sort = TR_NULL_HANDLE;
  std::vector<StoredKey> keys;
  void reset() override {
    for (StoredKey &k : keys) k.stored = false;
  }
};

}  // namespace

TreePoolHandle XSDistinctPrepare(TreePoolHandle compiled) {
  ListStmtNode d;
  if (NDLoad(compiled, d) != 0) return TR_NULL_HANDLE;
  TreePoolHandle input = XSSetPrepare(d.setEval, nullptr);
  if (input == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  auto *run = new DistinctRun;
  std::unique_ptr<OperatorRun> owned(run);
  TreePoolHandle keys = TR_NULL_HANDLE;
  int guard = 0;
  for (TreePoolHandle c = d.list; c != TR_NULL_HANDLE && guard++ < kMaxList;
       c = TreePoolHandle(NDWord(c, OutputColumn::kNext))) {
    StoredKey k;
    k.expression = TreePoolHandle(NDWord(c, OutputColumn::kExpression));
    run->keys.push_back(k);
    if (!XSAppendKey(&keys, k.expression, XS_KEY_ORDER)) return TR_NULL_HANDLE;
  }
  int count = 0;
  if (XSSortKeysAddMember(&keys, input, false, &count) != 0) return TR_NULL_HANDLE;
  run->sort = XSSortOver(input, keys);
  if (run->sort == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // The keys read the restored members.
  SetView v;
  if (!v.load(run->sort)) return TR_NULL_HANDLE;
  for (const StoredKey &k : run->keys) XSBindWithMarks(k.expression, v, v.requested);
  return XSOperatorNew(XS_DISTINCT, run->sort, XSSetEvalOf(run->sort), owned.release());
}

int16_t XSDistinctNext(TreePoolHandle node, TreePoolHandle *) {
  uint8_t *p = XSOperatorBytes(node);
  auto *run = static_cast<DistinctRun *>(XSOperatorRunOf(node));
  if (!p || !run) return XS_GROUP1;
  uint8_t &state = p[OperatorNodeLayout::kState];
  if (state == XS_NODE_ENDED) return XS_GROUP1;
  for (;;) {
    if (!XSSetRunOnce(run->sort)) {
      state = XS_NODE_ENDED;
      return XS_GROUP1;
    }
    if (!XSSameKeys(run->keys)) break;
  }
  state = XS_NODE_RUNNING;
  return XS_GROUP1;
}
