// What the data-manipulation statements share (see dml_common.h).
#include "interpreter/dml/dml_common.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "interpreter/output_settings.h"
#include "storage/storage_engine.h"
#include "interpreter/sys_vars.h"

namespace {

// Small services the data statements build on: the member count, reading of argument lists, walks
// over expression and index chains, and the change hooks. The chain walks stop at a node that
// cannot be read or after 32767 nodes, so a chain that links back to itself still ends. The hooks
// reach the storage engine only while the setting is on.
constexpr int kMaxChain = 32767;

}  // namespace

// The counter and the system variable's cell are written together so that they agree;
// XSMemberCount reads the counter only.
void XSSetMemberCount(int32_t n) {
  XSMemberCounter() = n;
  EVSetCellInt32(SV_MEMBER_COUNT, n);
}

int32_t XSMemberCount() { return XSMemberCounter(); }

int XSListCount(TreePoolHandle list) {
  const uint8_t *p = NDPeek(list, NaryNode::kSize);
  int n = p ? int16_t(BYTGet16LE(p + NaryNode::kCount)) : 0;
  // A list whose node is too short for all its n two-byte arguments counts as empty, not as a
  // shorter list.
  return n > 0 && NDPeek(list, NaryNode::kSize + 2 * n) ? n : 0;
}

TreePoolHandle XSListArg(TreePoolHandle list, int i) {
  if (i < 0 || i >= XSListCount(list)) return TR_NULL_HANDLE;
  // XSListCount has already verified the node up to its last argument, so this look-up goes
  // without a null test.
  return TreePoolHandle(BYTGet16LE(NDPeek(list, NaryNode::kSize + 2 * (i + 1)) + NaryNode::kArgs + 2 * i));
}

void XSEvalChain(TreePoolHandle chain) {
  int guard = 0;
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE && guard < kMaxChain; ++guard) {
    const uint8_t *p = NDPeek(h, ComputeItem::kSize);
    if (!p) return;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    // The value left in the scratch is not used; the expression is evaluated for its effects.
    EVEvalNode(TreePoolHandle(BYTGet16LE(p + ComputeItem::kExpression)), &v);
    h = TreePoolHandle(BYTGet16LE(p + ComputeItem::kNext));
  }
}

void XSBindIndexKeys(TreePoolHandle chain, int context, uint8_t *const *oldSlots, uint8_t *const *newSlots,
                     int count) {
  int guard = 0;
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE && guard < kMaxChain; ++guard) {
    const uint8_t *p = NDPeek(h, IndexUpdateRecord::kSize);
    if (!p) return;
    // The first expression is the new key and sees the new record's buffers; the second is the old
    // key and sees the old ones.
    EVBindNode(TreePoolHandle(BYTGet16LE(p + IndexUpdateRecord::kField)), nullptr, context, newSlots, nullptr, count);
    EVBindNode(TreePoolHandle(BYTGet16LE(p + IndexUpdateRecord::kSecond)), nullptr, context, oldSlots, nullptr,
               count);
    h = TreePoolHandle(BYTGet16LE(p + IndexUpdateRecord::kNext));
  }
}

int16_t XSChangeHook(ESFILE *file, int when) {
  // With the setting off the result is 0, which callers take as success.
  return XSSettings().changeHooks ? EIOOptVNotify(file, when) : int16_t(0);
}

int16_t XSFlushHook(ESFILE *file) { return XSSettings().changeHooks ? EIOOptVFlush(file) : int16_t(0); }
