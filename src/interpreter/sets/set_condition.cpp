// The condition over an expression list (code 16, the statement LET among
// them): its expression evaluated over the first member of its set, or
// plainly without one (see set_eval.h).
#include "runtime/values/bytes.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/sets/set_eval.h"

namespace {

constexpr int kExpression = 4, kPlan = 6, kNodeSize = 8;

// An argument list (kind 242) is evaluated element by element, anything
// else as one expression.
void evaluate(TreePoolHandle expression, ValueDescriptor *value) {
  const uint8_t *p = NDPeek(expression, NaryNode::kSize);
  if (!p) return;
  if (BYTGet16LE(p) != EK_ARG_LIST) return EVEvalNode(expression, value);
  int count = BYTGet16LE(p + NaryNode::kCount);
  if (count < 0 || !(p = NDPeek(expression, NaryNode::kSize + 2 * count))) return;
  uint8_t *scratch = value->data;
  for (int i = 0; i < count; ++i) {
    value->data = scratch;
    EVEvalNode(TreePoolHandle(BYTGet16LE(p + NaryNode::kArgs + 2 * i)), value);
  }
}

}  // namespace

void XSSetCondition(TreePoolHandle expression, TreePoolHandle plan, ValueDescriptor *value) {
  value->state = VAL_STATE_VALUE;
  if (plan == TR_NULL_HANDLE) {
    ValueDescriptor typed{};
    EVBindNode(expression, &typed, 0, nullptr, nullptr, 0);
    return evaluate(expression, value);
  }
  SetRunParts run;
  TreePoolHandle head = XSSetPrepare(plan, &run);
  if (head == TR_NULL_HANDLE) {
    value->state = VAL_STATE_NULL;
    return;
  }
  XSBindToMembers(expression, run);
  if (XSSetOpen(run.root) != 0) {
    XSSetRelease(run.root);
    value->state = VAL_STATE_NULL;
    return;
  }
  bool member = XSSetRunOnce(run.root);
  XSSetRelease(run.root);
  if (!member) XSNullItems(run.root, 0, run.items);
  evaluate(expression, value);
}

int16_t XSConditionList(TreePoolHandle node, TreePoolHandle *) {
  const uint8_t *p = NDFetch(node, kNodeSize);
  if (!p) return XS_GROUP1;
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor value{};
  value.data = scratch;
  XSSetCondition(TreePoolHandle(BYTGet16LE(p + kExpression)), TreePoolHandle(BYTGet16LE(p + kPlan)), &value);
  return XS_GROUP1;
}
