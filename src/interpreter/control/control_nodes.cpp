// The control nodes the actions emit, the condition node of IF, WHILE and
// ELSEIF and its executor handler, PAUSE, and the installation of the
// control-flow hooks (see control_flow.h).
#include <cstring>

#include "compiler/builders/condition_tree.h"
#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "interpreter/call_node.h"
#include "interpreter/control/control_flow.h"
#include "interpreter/control/control_internal.h"
#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/frames/frames.h"
#include "compiler/optimizer/optimizer.h"
#include "compiler/parser/set_actions.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/sets/set_eval.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Condition node: 0 code | 2 next (511) | 4 condition | 6 plan (511 none).
constexpr int kConditionSize = 8, kCondition = 4, kPlan = 6;
// Room for 18 characters and a closing zero, the same limit that RTDefineLabel sets for a label's
// name.
constexpr int kNameRoom = 19;

// Copies the node into the tree pool and hands its handle to the dispatcher, so the callers can
// build their nodes in local arrays. A full pool is raised here and also returned, so a caller
// only has to test for nonzero. The handle the dispatcher gives back is dropped.
int16_t dispatch(const void *bytes, int length) {
  TreePoolHandle h = TRAllocCopy(bytes, length);
  if (h == TR_NULL_HANDLE) {
    ERRRaise(EC_TREE_POOL_FULL);
    return EC_TREE_POOL_FULL;
  }
  TreePoolHandle out = TR_NULL_HANDLE;
  return CMPDispatchStatement(h, 0, &out);
}

}  // namespace

int16_t RTEmitNode(int code) {
  uint8_t node[4];
  BYTPut16LE(node, uint16_t(code));
  BYTPut16LE(node + 2, TR_NULL_HANDLE);
  return dispatch(node, sizeof node);
}

int16_t RTEmitNodeReset(int code) {
  // The reset has to come before the node is allocated, because it clears the region that
  // statement nodes are built in.
  CMPResetStatementPool();
  return RTEmitNode(code);
}

int16_t RTEmitClassNode(int code, int handlerClass) {
  uint8_t node[6];
  BYTPut16LE(node, uint16_t(code));
  BYTPut16LE(node + 2, TR_NULL_HANDLE);
  // The class is stored as a signed 16-bit value: ENDON passes -1, which goes into the node as
  // 0xFFFF.
  BYTPut16LE(node + 4, uint16_t(int16_t(handlerClass)));
  return dispatch(node, sizeof node);
}

int16_t RTEmitNamedNodeReset(int code, const char *name) {
  CMPResetStatementPool();
  // Zero filled, and at most 18 bytes of the name are copied, so the name in the node always ends
  // with a zero byte. The node is 23 bytes long however short the name is.
  uint8_t node[4 + kNameRoom] = {};
  BYTPut16LE(node, uint16_t(code));
  BYTPut16LE(node + 2, TR_NULL_HANDLE);
  std::strncpy(reinterpret_cast<char *>(node + 4), name ? name : "", kNameRoom - 1);
  TreePoolHandle h = TRAllocCopy(node, sizeof node);
  if (h == TR_NULL_HANDLE) {
    ERRRaise(EC_NO_PROGRAM_CONTEXT);
    return EC_NO_PROGRAM_CONTEXT;
  }
  TreePoolHandle out = TR_NULL_HANDLE;
  return CMPDispatchStatement(h, 0, &out);
}

// A syntax check emits no marker and counts as success.
int16_t RTEmitEndMarker() { return RTChecking() ? 0 : RTEmitNode(XS_END_MARKER); }

// A call node, as the run time reads it back from the code file.
int16_t RTReturnValue(const char *name) {
  CMPResetStatementPool();
  return RTCallNode(XS_RETURN_VALUE, "", 0, 0, nullptr, 0, 0, name);
}

TreePoolHandle RTConditionPlan(TreePoolHandle expression, TreePoolHandle setSpec, int context) {
  // Without a set list, or when the expression reads no record field, no plan is built and the
  // condition node carries 511 in its place.
  if (setSpec == TR_NULL_HANDLE || !CMPHasFieldRef(expression)) return TR_NULL_HANDLE;
  SetSpecContext *c = GSContext(context);
  if (!c) return TR_NULL_HANDLE;
  // The relationships are marked first, since the set evaluation is built from the handle that the
  // marking returns.
  TreePoolHandle first = OPTMarkRelationships(setSpec, GSSetSpecs().contexts);
  TreePoolHandle plan = GSBuildSetSpec(first, TR_NULL_HANDLE, c, OPTOuterJoinItem(), PRS_ROLE_NONE);
  int16_t mode = RTCompiling() ? CMPSwitches().serverModeCompile : CMPSwitches().serverModeInterpret;
  if (plan != TR_NULL_HANDLE && (mode == 2 || mode == 3) && CMPHooks().sqlResolveServerSets) {
    TreePoolHandle serverStatement = TR_NULL_HANDLE;
    if (CMPHooks().sqlResolveServerSets(TR_NULL_HANDLE, &serverStatement) != 0) return TR_NULL_HANDLE;
  }
  return plan;
}

TreePoolHandle RTConditionNode(TreePoolHandle condition, TreePoolHandle setSpec, int context, int code) {
  uint8_t node[kConditionSize];
  BYTPut16LE(node, uint16_t(code));
  BYTPut16LE(node + 2, TR_NULL_HANDLE);
  BYTPut16LE(node + kCondition, condition);
  // The plan is built before the node is copied to the pool, because the copy must already hold
  // the plan's handle.
  BYTPut16LE(node + kPlan, RTConditionPlan(condition, setSpec, context));
  TreePoolHandle h = TRAllocCopy(node, sizeof node);
  if (h == TR_NULL_HANDLE) ERRRaise(EC_TREE_POOL_FULL);
  return h;
}

int16_t XSConditionStatement(TreePoolHandle node, TreePoolHandle *) {
  StmtContext *stmt = TRCurrentContext();
  // Cleared first, so that a node that cannot be fetched counts as a false condition.
  stmt->keepFlag = 0;
  const uint8_t *p = NDFetch(node, kConditionSize);
  if (!p) return XS_GROUP1;
  TreePoolHandle condition = TreePoolHandle(BYTGet16LE(p + kCondition));
  TreePoolHandle plan = TreePoolHandle(BYTGet16LE(p + kPlan));
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor value{};
  value.data = scratch;
  // A condition whose evaluation raised an error is not true, whatever
  // value the failed operation left: a WHILE over it would never end.
  int errorsBefore = ERRErrorsRaised();
  XSSetCondition(condition, plan, &value);
  // The error counts are compared because errors from earlier statements may already be counted: 3
  // before and 3 after lets the value decide, 3 before and 4 after makes the condition false.
  bool failed = ERRErrorsRaised() != errorsBefore;
  // The value's data was set to the local scratch buffer, so its truth is taken before returning.
  // The answer travels in the keep flag; the return code is the same for true and false.
  TRCurrentContext()->keepFlag = !failed && EVTruth(&value) != 0 ? 1 : 0;
  return XS_GROUP1;
}

// The hooks must be filled before a statement's action calls through them. Running this again only
// stores the same addresses.
void RTInstallControlFlow() {
  ControlFlowHooks &c = CMPHooks().control;
  c.rtIf = RTIf;
  c.rtElse = RTElse;
  c.rtEndIf = RTEndIf;
  c.rtWhile = RTWhile;
  c.rtEndWhile = RTEndWhile;
  c.rtLoopExit = RTLoopExit;
  c.rtOnBlock = RTOnBlock;
  c.rtOnResume = RTOnResume;
  c.rtOnRaise = RTOnRaise;
  c.rtGoto = RTGoto;
  c.rtEmitEndMarker = RTEmitEndMarker;
  c.rtEmitNodeReset = RTEmitNodeReset;
  c.rtEmitNode = RTEmitNode;
  c.rtEmitNamedNodeReset = RTEmitNamedNodeReset;
  c.rtEnterLocal = RTEnterLocal;
  c.rtReturnValue = RTReturnValue;
}
