// Set expressions (expression kind 246): a value taken from the first
// member of a nested set, a comparison with ALL or ANY of its members, or
// EXISTS. The binder prepares the nested plan; every evaluation runs it
// afresh, except that a single value is read once per statement.
//
// Run-time words of the node (expr_nodes.h): 12 the prepared plan (0 or
// 511: none) | 14 the cached single value (511: none): a buffer of the
// statement region {0 type (uint8) | 1 state | 2 scale | 4 length |
// 6 spare | 8 the value}.
#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_internal.h"

namespace {

constexpr int kPlan = SubqueryNode::kWord12, kCache = 14, kCacheHead = 8;

void truth(ValueDescriptor *r, int value) {
  r->type = VAL_INT;
  r->length = 2;
  r->scale = 0;
  r->state = VAL_STATE_VALUE;
  BYTPut16LE(r->data, uint16_t(value ? 1 : 0));
}

// left <op> right into r; false for a comparison that does not hold.
bool compare(int16_t op, const ValueDescriptor &left, const ValueDescriptor &right, ValueDescriptor *r) {
  VALCompare(op, r, &left, &right);
  r->type = VAL_INT;
  r->length = 2;
  return EVTruth(r) != 0;
}

// A copy of the value in the statement region; its handle, 511 when the
// region is full.
TreePoolHandle cache(const ValueDescriptor &v) {
  int n = v.state == VAL_STATE_VALUE && v.data ? v.length : 0;
  if (n > 0 && (v.type & VAL_COUNTED_BIT)) n = 2 + BYTGet16LE(v.data);
  if (n < 0) n = 0;
  TreePoolHandle h = TRAllocCopy(nullptr, kCacheHead + (n < 8 ? 8 : n));
  uint8_t *p = XSBytes(h, kCacheHead + n);
  if (!p) return TR_NULL_HANDLE;
  p[0] = v.type;
  p[1] = v.state;
  BYTPut16LE(p + 2, uint16_t(v.scale));
  BYTPut16LE(p + 4, uint16_t(v.length));
  if (n > 0) std::memcpy(p + kCacheHead, v.data, size_t(n));
  return h;
}

bool cached(TreePoolHandle h, ValueDescriptor *v) {
  uint8_t *p = XSBytes(h, kCacheHead);
  if (!p) return false;
  *v = ValueDescriptor{p[0], p[1], int16_t(BYTGet16LE(p + 2)), int16_t(BYTGet16LE(p + 4)), p + kCacheHead};
  return true;
}

struct Temp {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  Temp() { v.data = scratch; }
  ValueDescriptor &eval(TreePoolHandle e) {
    v.data = scratch;
    v.state = VAL_STATE_VALUE;
    EVEvalNode(e, &v);
    return v;
  }
};

}  // namespace

void EVBindSetExpression(TreePoolHandle node, int context, uint8_t *const *slots, uint8_t *marks, int count) {
  uint8_t *p = NDFetch(node, SubqueryNode::kSize);
  if (!p) return;
  EVBindNode(TreePoolHandle(BYTGet16LE(p + SubqueryNode::kLeft)), nullptr, context, slots, marks, count);
  BYTPut16LE(p + kCache, TR_NULL_HANDLE);
  BYTPut16LE(p + kPlan, TR_NULL_HANDLE);
  SetRunParts run;
  TreePoolHandle root = XSSetPrepare(TreePoolHandle(BYTGet16LE(p + SubqueryNode::kSetEval)), &run);
  if (root == TR_NULL_HANDLE) return;
  XSBindToMembers(TreePoolHandle(BYTGet16LE(p + SubqueryNode::kColumn)), run);
  BYTPut16LE(p + kPlan, root);
}

int16_t EVSetExpression(TreePoolHandle node, ValueDescriptor *r) {
  truth(r, 0);
  uint8_t *p = NDFetch(node, SubqueryNode::kSize);
  if (!p) return 0;
  TreePoolHandle root = TreePoolHandle(BYTGet16LE(p + kPlan));
  if (root == TR_NULL_HANDLE || root == 0) return 0;
  TreePoolHandle left = TreePoolHandle(BYTGet16LE(p + SubqueryNode::kLeft));
  TreePoolHandle right = TreePoolHandle(BYTGet16LE(p + SubqueryNode::kColumn));
  int16_t quantifier = int16_t(BYTGet16LE(p + SubqueryNode::kQuantifier));
  int16_t op = int16_t(BYTGet16LE(p + SubqueryNode::kComparison));
  bool single = quantifier == EK_QUANT_NONE && op != EK_EXISTS;
  Temp l, value;
  XSSetReset(root);
  ValueDescriptor kept{};
  if (single && cached(TreePoolHandle(BYTGet16LE(p + kCache)), &kept)) {
    if (left == TR_NULL_HANDLE) {
      *r = kept;
      return 0;
    }
    compare(op, l.eval(left), kept, r);
    return 0;
  }
  if (int16_t rc = XSSetOpen(root)) {
    XSSetRelease(root);
    return rc;
  }
  if (quantifier == EK_QUANT_ALL && op != EK_EXISTS) {
    bool all = true;
    while (all && XSSetRunOnce(root)) {
      ValueDescriptor &a = l.eval(left);
      all = compare(op, a, value.eval(right), r);
    }
    truth(r, all);
  } else {
    bool found = false;
    for (;;) {
      if (!XSSetRunOnce(root)) {
        if (single) r->state = VAL_STATE_NULL;
        break;
      }
      if (op == EK_EXISTS) {
        found = true;
        break;
      }
      ValueDescriptor &v = value.eval(right);
      if (single) {
        TreePoolHandle h = cache(v);
        if (h != TR_NULL_HANDLE) BYTPut16LE(p + kCache, h);
        if (left == TR_NULL_HANDLE) {
          // The cached copy outlives this call.
          if (!cached(h, r)) *r = v, r->state = VAL_STATE_NULL;
          break;
        }
      }
      found = compare(op, l.eval(left), v, r);
      if (found || single) break;
    }
    if (!single || left != TR_NULL_HANDLE) {
      if (op == EK_EXISTS || quantifier == EK_QUANT_ANY) truth(r, found);
    }
  }
  XSSetRelease(root);
  return 0;
}
