// The statement builders the grammar calls for assignments and program
// arguments: LET and a call's argument list (RTRunAssignNode, codes 16 and
// 35), INPUT (RTSetArguments, code 39), the copy of the texts they gave
// program arguments and named text parameters back into those slots
// (RTCopyTextResults), the reference node of a program argument
// (RTArgRefNode) and the declaration of a parameter or local variable
// (RTEnterLocal, code 34).
//
// Assignment node, 8 bytes: {code, 511 next, n-ary list (kind 242), plan
// (511 none)}. Declaration node, 8 bytes: {34, 511, mode (1 IN, 2 OUTPUT,
// 3 INOUT, 4 LOCAL), slot}.
#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "interpreter/control/control_flow.h"
#include "interpreter/control/control_internal.h"
#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/start/options.h"
#include "runtime/memory/pointer_table.h"

namespace {

constexpr int kNodeSize = 8;
constexpr int kNameNodeIndex = 4;  // the interned name of a kind-8 node

// {code, 511, list, plan} dispatched at once.
int16_t runListNode(int code, TreePoolHandle list, TreePoolHandle plan) {
  uint8_t node[kNodeSize];
  BYTPut16LE(node, uint16_t(code));
  BYTPut16LE(node + 2, TR_NULL_HANDLE);
  BYTPut16LE(node + 4, list);
  BYTPut16LE(node + 6, plan);
  TreePoolHandle h = TRAllocCopy(node, sizeof node);
  if (h == TR_NULL_HANDLE) return EC_TREE_POOL_FULL;
  TreePoolHandle kept = TR_NULL_HANDLE;
  return CMPDispatchStatement(h, 0, &kept);
}

// A text of MEMTryAlloc, or null after raising 4301.
char *copyText(const uint8_t *text, int16_t length) {
  auto *copy = static_cast<char *>(MEMTryAlloc(size_t(length) + 1));
  if (!copy) {
    ERRRaise(EC_NO_PROGRAM_CONTEXT);
    return nullptr;
  }
  std::memcpy(copy, text, size_t(length));
  copy[length] = 0;
  return copy;
}

// The slot a text target stands for: a program argument or the value of
// an interned name. Null for other nodes.
char **textSlot(TreePoolHandle target) {
  const uint8_t *t = NDPeek(target, ArgNumberNode::kSize);
  if (!t) return nullptr;
  int16_t kind = int16_t(BYTGet16LE(t));
  if (kind == EK_ARG_NUMBER) {
    ProgramContext *ctx = RTProgram();
    int n = int16_t(BYTGet16LE(t + ArgNumberNode::kArgument));
    return ctx && n >= 1 && n < PRG_ARGUMENTS ? &ctx->arguments[n] : nullptr;
  }
  if (kind != EK_NAME_TREE || !(t = NDPeek(target, kNameNodeIndex + 4))) return nullptr;
  auto *name = static_cast<DDNameNode *>(PTGet(PtrIndex(BYTGet32LE(t + kNameNodeIndex))));
  return name ? reinterpret_cast<char **>(&name->value) : nullptr;
}

}  // namespace

int16_t RTCopyTextResults(TreePoolHandle list) {
  const uint8_t *l = NDPeek(list, NaryNode::kSize);
  int count = l ? BYTGet16LE(l + NaryNode::kCount) : 0;
  if (count <= 0 || !(l = NDPeek(list, NaryNode::kSize + 2 * count))) return 0;
  for (int i = 0; i < count; ++i) {
    TreePoolHandle element = TreePoolHandle(BYTGet16LE(l + NaryNode::kArgs + 2 * i));
    const uint8_t *e = NDPeek(element, BinaryNode::kSize);
    if (!e) continue;
    int16_t kind = int16_t(BYTGet16LE(e));
    if (kind != EK_ASSIGN && kind != EK_TARGET_VALUE) continue;
    // The target is the first operand of both node kinds.
    TreePoolHandle target = TreePoolHandle(BYTGet16LE(e + BinaryNode::kLeft));
    char **slot = textSlot(target);
    if (!slot) continue;
    const uint8_t *text = nullptr;
    int16_t length = 0;
    bool given = EVTextResult(target, &text, &length);
    MEMFree(*slot);
    *slot = nullptr;
    if (given && length > 0 && !(*slot = copyText(text, length))) return EC_NO_PROGRAM_CONTEXT;
  }
  return 0;
}

int16_t RTRunAssignNode(int code, TreePoolHandle list, TreePoolHandle setSpec, int context) {
  TreePoolHandle plan = TR_NULL_HANDLE;
  if (setSpec != TR_NULL_HANDLE) plan = RTConditionPlan(list, setSpec, context);
  EVClearTextResults();
  int16_t rc = runListNode(code, list, plan);
  if (rc == EC_TREE_POOL_FULL) ERRRaise(rc);
  if (RTRunning()) {
    int16_t copied = RTCopyTextResults(list);
    if (rc == 0) rc = copied;
  }
  return rc;
}

int16_t RTSetArguments(TreePoolHandle list) {
  EVClearTextResults();
  int16_t rc = runListNode(XS_INPUT, list, TR_NULL_HANDLE);
  if (rc == EC_TREE_POOL_FULL) ERRRaise(rc);
  if (RTRunning()) {
    int16_t copied = RTCopyTextResults(list);
    if (rc == 0) rc = copied;
  }
  return rc;
}

TreePoolHandle RTArgRefNode(int n) {
  if (n < 1 || n > 9) {
    ERRPushInt16(2, int16_t(n));
    ERRRaise(RT_ERR_ARGUMENT_NUMBER);
    return TR_NULL_HANDLE;
  }
  if (RTCompiling()) {
    ERRRaise(EC_NAME_NOT_COMPILED);
    return TR_NULL_HANDLE;
  }
  ArgNumberNode node;
  node.argument = int16_t(n);
  return NDNew(node);
}

int16_t RTEnterLocal(int kind, const char *name, int mode) {
  ProgramContext *ctx = RTProgram();
  if (!ctx) return 0;
  int16_t level = int16_t(ctx->localLevel + 1);
  if (level > CNFNumber(OPT_MAXIMUM_PARAMETERS)) {
    ERRPushInt16(2, level);
    ERRRaise(EC_TOO_MANY_ARGUMENTS);
    return EC_TOO_MANY_ARGUMENTS;
  }
  NameTreeNode *entry = nullptr;
  if (int16_t rc = SYMInsert(&ctx->localNames, name, uint8_t(kind), uint32_t(level), nullptr, 0, nullptr, 0, 1, &entry))
    return rc;
  ctx->localLevel = level;
  uint8_t node[kNodeSize];
  BYTPut16LE(node, uint16_t(XS_LOCAL));
  BYTPut16LE(node + 2, TR_NULL_HANDLE);
  BYTPut16LE(node + 4, uint16_t(int16_t(mode)));
  BYTPut16LE(node + 6, uint16_t(int16_t(level - 1)));
  TreePoolHandle h = TRAllocCopy(node, sizeof node);
  if (h == TR_NULL_HANDLE) {
    --ctx->localLevel;
    ERRRaise(EC_TREE_POOL_FULL);
    return EC_TREE_POOL_FULL;
  }
  // A declaration the frame refuses (6320, 6322) is reported by the
  // executor; the slot stays declared and the header goes on.
  TreePoolHandle out = TR_NULL_HANDLE;
  CMPDispatchStatement(h, 0, &out);
  return 0;
}
