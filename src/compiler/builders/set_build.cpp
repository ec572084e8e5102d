// Building the set evaluation of a context (GSBuildSetSpec): the order of
// retrieval from the planner, the set header with its nine arrays, the
// retrieval steps, the check that a step's condition names only sets
// retrieved by then, and the filter of the remaining condition.
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/optimizer/optimizer.h"

namespace {

// Turns the sets and condition of a context into a set evaluation node. GSBuildSetSpec has the
// planner choose the order, builds the header arrays and the evaluation node, lets OPTStrategy
// make the steps one at a time, checks each step's condition, and filters by the condition that
// remains. The evaluation node is made early because the steps need its handle, and completed
// last, when the first step is known. The step chain lives in the context's firstStep and
// lastStep, which are reset for each build.
constexpr int kArgName = 2;
// Bounds the recursion of laterField; nodes nested deeper are not looked at.
constexpr int kMaxDepth = 200;

// The context whose chain GSFilterNode appends to.
SetSpecContext *building = nullptr;

// A zeroed array of the statement region; 511 when the pool is full.
TreePoolHandle array(int size, uint8_t fill) {
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(1, size, &pool->front1);
  uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, size);
  if (!p) return TR_NULL_HANDLE;
  // The fill works on bytes: 0xFF gives 0xFFFF in a two-byte entry, not 511 (0x01FF), which is why
  // the fieldLists entries are written again afterwards.
  std::memset(p, fill, size_t(size));
  return h;
}

// Looks at the interpret switch alone, whatever the compile mode.
bool serverSetMode() {
  int16_t mode = CMPSwitches().serverModeInterpret;
  return mode == 2 || mode == 3;
}

// The walk of GSCheckStepRefs: 1 at a field of a later step.
int laterField(TreePoolHandle node, int lastStep, const int8_t *stepOfSlot, int context, int depth) {
  if (node == TR_NULL_HANDLE || depth > kMaxDepth) return 0;
  const uint8_t *p = NDPeek(node, 2);
  if (!p) return 0;
  int kind = int16_t(BYTGet16LE(p));
  if (kind == EK_FIELD || kind == EK_DOC_FIELD) {
    FieldRefNode f;
    if (NDLoad(node, f) != 0) return 0;
    int slot = f.slot;
    // A slot combines context and position: with N slots per context, position 3 of context 2 is
    // 2N + 3. Division gives the context, the remainder the position. A field of another context
    // is not retrieved by these steps and passes.
    if (slot / GS_SLOTS_PER_CONTEXT != context) return 0;
    int step = stepOfSlot[slot % GS_SLOTS_PER_CONTEXT];
    // A field of this step or an earlier one is available. With lastStep 1, steps 0 and 1 pass and
    // step 2 is reported; a slot that no step covers holds -1 and passes too.
    if (step <= lastStep) return 0;
    SetTableEntry e;
    std::string set = GSGetEntry(GSContext(context), slot % GS_SLOTS_PER_CONTEXT, e) && e.named ? e.named->name : "";
    int16_t code = 0;
    DictObject *field = DIRFindById(nullptr, f.objectId, &code);
    std::string text = set + "." + (field ? field->name : "");
    // The name is pushed here, where the field is known; the error itself is raised by
    // GSBuildSetSpec once the walk has returned 1.
    ERRPushText(kArgName, text.c_str());
    return 1;
  }
  TreePoolHandle kids[64];
  int n = NDExprChildren(p, NDRoom(node), kids, 64);
  for (int i = 0; i < n; ++i)
    if (laterField(kids[i], lastStep, stepOfSlot, context, depth + 1)) return 1;
  return 0;
}

}  // namespace

// The node needs at least 20 bytes. Bytes 4 to 7 and 14 to 15 are not written, so they keep what
// the caller put there.
void GSStatementHead(uint8_t *node, int16_t code, TreePoolHandle second, TreePoolHandle header) {
  BYTPut16LE(node, uint16_t(code));
  BYTPut16LE(node + 2, second);
  BYTPut32LE(node + 8, 0);
  BYTPut16LE(node + 12, header);
  BYTPut32LE(node + 16, 0);
}

int GSCheckStepRefs(TreePoolHandle condition, int lastStep, int stepCount, const int8_t *stepOfSlot, int context) {
  // Nothing follows the last step, so no walk is needed: with 3 steps, lastStep 2 gives 0 at once.
  if (lastStep >= stepCount - 1) return 0;
  return laterField(condition, lastStep, stepOfSlot, context, 0);
}

TreePoolHandle GSFilterNode(TreePoolHandle setEval, TreePoolHandle condition) {
  FilterNode f;
  f.condition = condition;
  f.setEval = setEval;
  TreePoolHandle h = NDNew(f);
  // Outside GSBuildSetSpec no context is set, and the node comes back unlinked.
  if (h == TR_NULL_HANDLE || !building) return h;
  if (building->lastStep == TR_NULL_HANDLE) {
    building->firstStep = h;
  } else if (uint8_t *p = NDPeek(building->lastStep, RetrievalStep::kSize)) {
    // The link goes to the RetrievalStep offset whatever kind the last node is, so each node put
    // in this chain must have its next word there.
    BYTPut16LE(p + RetrievalStep::kNext, h);
  }
  building->lastStep = h;
  return h;
}

TreePoolHandle GSBuildSetSpec(TreePoolHandle setList, TreePoolHandle condition, SetSpecContext *context,
                              TreePoolHandle outerItem, int joinMode) {
  if (!context) return TR_NULL_HANDLE;
  int contextIndex = GSContextNumber(context);
  SetSpecContext *contexts = GSSetSpecs().contexts;
  int steps = 0;
  TreePoolHandle items[GS_MAX_ITEMS], links[GS_MAX_ITEMS];
  items[0] = TR_NULL_HANDLE;
  // The condition is passed by address: what the planner leaves in it is the part no step has
  // taken, and it becomes the filter below. items[0] was preset so that an empty plan can be
  // recognised.
  OPTChooseOrder(&condition, setList, contexts, contextIndex, &steps, items, links, outerItem);
  if (steps <= 0 || items[0] == TR_NULL_HANDLE) return TR_NULL_HANDLE;

  // The header and its arrays: one entry per table entry of the context.
  int n = context->lastItem + 1;
  // Keeps the arrays from having size zero when the context has no entries.
  if (n < 1) n = 1;
  SetSpecHeader header;
  header.itemsMinus1 = int16_t(context->lastItem);
  // Sizes are in bytes: two per entry for words, one for byte arrays. With lastItem 2, n is 3, so
  // access takes 6 bytes and ownerUsers 3.
  header.access = array(2 * n, 0);
  header.ownerUsers = array(n, 0);
  header.ownerGroups = array(n, 0);
  header.fileNumbers = array(2 * n, 0);
  header.directories = array(2 * n, 0);
  header.recordLengths = array(2 * n, 0);
  header.recordRooms = array(2 * n, 0);
  header.fieldLists = array(2 * n, 0xFF);
  header.servers = array(n, 1);
  TreePoolHandle arrays[] = {header.access,        header.ownerUsers,  header.ownerGroups,
                             header.fileNumbers,   header.directories, header.recordLengths,
                             header.recordRooms,   header.fieldLists,  header.servers};
  for (TreePoolHandle a : arrays)
    if (a == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // Stored-record entries start as 511.
  if (uint8_t *p = NDPeek(header.fieldLists, 2 * n))
    for (int i = 0; i < n; ++i) BYTPut16LE(p + 2 * i, TR_NULL_HANDLE);
  TreePoolHandle headerHandle = NDNew(header);
  if (headerHandle == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  SetEvalNode eval;
  eval.header = headerHandle;
  eval.joinMode = uint8_t(joinMode);
  TreePoolHandle evalHandle = NDNew(eval);
  if (evalHandle == TR_NULL_HANDLE) return TR_NULL_HANDLE;

  // The server byte of every entity set, relationship and document.
  if (serverSetMode()) {
    uint8_t *servers = NDPeek(header.servers, n);
    // Entries passed over here keep the 1 of the fill.
    for (int i = 0; servers && i <= context->lastItem; ++i) {
      SetTableEntry e;
      if (!GSGetEntry(context, i, e) || !e.resolved) continue;
      int kind = e.resolved->kind;
      if (kind == DD_KIND_ENTITY_SET || kind == DD_KIND_RELATIONSHIP_FILE || kind == DD_KIND_DOCUMENT)
        servers[i] = uint8_t(GSObjectServer(e.resolved));
    }
  }

  if (CMPHooks().sqlOpenSetContext) CMPHooks().sqlOpenSetContext(TR_NULL_HANDLE, contextIndex);

  // The retrieval steps in the order chosen.
  context->firstStep = TR_NULL_HANDLE;
  context->lastStep = TR_NULL_HANDLE;
  int8_t stepOfSlot[GS_MAX_ITEMS];
  std::memset(stepOfSlot, -1, sizeof stepOfSlot);
  // The map is finished before the first step is made, because the check must know the sets that
  // come later. An item at step 1 with firstEntry 2 and entryCount 3 puts 1 in slots 2, 3 and 4.
  for (int s = 0; s < steps; ++s) {
    SetItemRecord r;
    if (!GSGetItem(items[s], r)) return TR_NULL_HANDLE;
    for (int i = 0; i < r.entryCount; ++i) stepOfSlot[r.firstEntry + i] = int8_t(s);
  }
  for (int s = 0; s < steps; ++s) {
    if (OPTStrategy(items[s], links[s], evalHandle, contexts, contextIndex) != 0) return TR_NULL_HANDLE;
    SetItemRecord r;
    // Read after OPTStrategy, so that the condition checked is the one the record holds by then.
    GSGetItem(items[s], r);
    if (r.condition != TR_NULL_HANDLE && GSCheckStepRefs(r.condition, s, steps, stepOfSlot, contextIndex)) {
      ERRRaise(GS_ERR_LATER_SET);
      return TR_NULL_HANDLE;
    }
  }
  if (context->firstStep == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // Called once the steps exist but before the filter joins their chain.
  if (CMPHooks().sqlServerSetCandidate) CMPHooks().sqlServerSetCandidate(evalHandle, contextIndex);
  if (condition != TR_NULL_HANDLE) {
    building = context;
    TreePoolHandle f = GSFilterNode(evalHandle, condition);
    // Cleared before the result is tested, so a failed filter does not leave later GSFilterNode
    // calls appending to this context.
    building = nullptr;
    if (f == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  }
  // OPTStrategy may have changed the node (document paths): read it again.
  if (NDLoad(evalHandle, eval) != 0) return TR_NULL_HANDLE;
  eval.firstStep = context->firstStep;
  eval.indexChain = TR_NULL_HANDLE;
  eval.joinMode = uint8_t(joinMode);
  if (uint8_t *p = NDPeek(evalHandle, SetEvalNode::kSize)) eval.encode(p);
  return evalHandle;
}
