// The builders of the statements that read sets (see retrieval_builders.h).
#include "compiler/builders/retrieval_builders.h"

#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/dml_builders.h"
#include "compiler/builders/expr_builders.h"
#include "compiler/builders/field_lists.h"
#include "compiler/builders/output_columns.h"
#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/stmt_codes.h"

namespace {

// Makes the statement nodes that read sets out of operands already compiled, plus the id chain and
// the node of DISPOSE. The set-reading builders pass a missing set evaluation on as 511, then
// settle the pending server sets, and only after that make their node, so a raised failure leaves
// no statement node behind. GSBuildFind can give way to a server wrapper; the others drop the
// server handle and look only at the error. For DISPOSE, GSObjectIdList extends the chain it is
// given and GSPairNode wraps the finished chain.
bool serverSetMode() {
  // Two switches hold the mode: compileMode decides which one counts, so the answer can differ
  // between compiled and interpreted statements.
  int16_t mode = CMPFlags().compileMode ? CMPSwitches().serverModeCompile : CMPSwitches().serverModeInterpret;
  return mode == 2 || mode == 3;
}

// The pending server sets with the statement's row limit (511 none): 0
// and *server the statement that takes over (511 none), or the code raised.
int16_t resolveServerSets(TreePoolHandle *server, TreePoolHandle rowLimit = TR_NULL_HANDLE) {
  *server = TR_NULL_HANDLE;
  // With another mode or no hook this counts as success and *server stays 511, so the callers go
  // on to their local node.
  if (!serverSetMode() || !CMPHooks().sqlResolveServerSets) return 0;
  int16_t rc = CMPHooks().sqlResolveServerSets(rowLimit, server);
  if (rc) ERRRaise(rc);
  return rc;
}

}  // namespace

TreePoolHandle GSBuildFind(TreePoolHandle setEval, const char *targetName, TreePoolHandle count,
                           TreePoolHandle compute) {
  if (setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  TreePoolHandle server = TR_NULL_HANDLE;
  if (resolveServerSets(&server, count)) return TR_NULL_HANDLE;
  // Both the handle and the switch are needed: with serverSets off, a resolved server statement is
  // ignored and the local node is built. The count has gone to the resolver above, since the
  // wrapper call does not take it.
  if (server != TR_NULL_HANDLE && CMPSwitches().serverSets) return GSServerWrapper(server, targetName, XS_FIND, TR_NULL_HANDLE);
  FindNode node;
  node.code = XS_FIND;
  node.setEval = setEval;
  node.count = count;
  node.compute = compute;
  node.name = targetName ? targetName : "";
  return NDNew(node);
}

TreePoolHandle GSBuildList(TreePoolHandle setEval, TreePoolHandle count, TreePoolHandle columns, TreePoolHandle let,
                           int context, const char *targetName, TreePoolHandle grouping) {
  if (setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  if (columns == TR_NULL_HANDLE) {
    int16_t error = 0;
    columns = GSDefaultColumns(context, &error);
    if (error) return TR_NULL_HANDLE;
    SetTableEntry first;
    // GSDefaultColumns can give 511 without an error. A document in entry 0 then gets its line
    // column; with another kind there, the node is made with columns still 511.
    if (columns == TR_NULL_HANDLE && GSGetEntry(GSContext(context), 0, first) && first.resolved &&
        first.resolved->kind == DD_KIND_DOCUMENT) {
      columns = GSDocumentLineColumn();
      if (columns == TR_NULL_HANDLE) return TR_NULL_HANDLE;
    }
  }
  if (serverSetMode()) {
    if (CMPSwitches().serverSets && CMPHooks().sqlRegisterField) {
      // Runs after the defaults are filled in, so default columns are registered like written
      // ones, and before the pending sets are resolved. The first failing column ends the
      // statement.
      for (TreePoolHandle h = columns; h != TR_NULL_HANDLE; h = NDWord(h, OutputColumn::kNext)) {
        int16_t rc = CMPHooks().sqlRegisterField(NDWord(h, OutputColumn::kExpression));
        if (rc) {
          ERRRaise(rc);
          return TR_NULL_HANDLE;
        }
      }
    }
    TreePoolHandle server = TR_NULL_HANDLE;
    if (resolveServerSets(&server)) return TR_NULL_HANDLE;
  }
  ListNode node;
  node.setEval = setEval;
  node.count = count;
  node.columns = columns;
  node.let = let;
  node.grouping = grouping;
  node.name = targetName ? targetName : "";
  return NDNew(node);
}

TreePoolHandle GSBuildCompute(TreePoolHandle setEval, TreePoolHandle count, TreePoolHandle compute,
                              const char *targetName) {
  if (setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  TreePoolHandle server = TR_NULL_HANDLE;
  if (resolveServerSets(&server)) return TR_NULL_HANDLE;
  // COMPUTE shares the FindNode layout with FIND and differs in the code, so a change to that
  // layout reaches both statements.
  FindNode node;
  node.code = XS_COMPUTE;
  node.setEval = setEval;
  node.count = count;
  node.compute = compute;
  node.name = targetName ? targetName : "";
  return NDNew(node);
}

TreePoolHandle GSBuildLocate(TreePoolHandle setEval, TreePoolHandle count, const char *setName) {
  if (setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  TreePoolHandle server = TR_NULL_HANDLE;
  if (resolveServerSets(&server)) return TR_NULL_HANDLE;
  LocateNode node;
  node.setEval = setEval;
  node.count = count;
  node.name = setName ? setName : "";
  return NDNew(node);
}

TreePoolHandle GSObjectIdList(DictObject *object, TreePoolHandle chain) {
  if (!object) return chain;
  std::vector<int32_t> ids;
  if (object->kind == DD_KIND_FORM || object->kind == DD_KIND_INCORE_ENTITY) {
    GSFieldList list;
    int16_t code = 0;
    if (!GSOpenFieldList(object, &list, &code)) {
      ERRRaise(code);
      return TR_NULL_HANDLE;
    }
    ids = list.ids;
  } else {
    ids.push_back(object->id);
  }
  // Each id goes in front of the chain, so the order is reversed: members 10, 20, 30 over an empty
  // chain read 30, 20, 10.
  for (int32_t id : ids) {
    uint8_t bytes[4];
    BYTPut32LE(bytes, uint32_t(id));
    TreePoolHandle copy = TRAllocCopy(bytes, 4);
    if (copy == TR_NULL_HANDLE) return TR_NULL_HANDLE;
    chain = CMPPersistPair(copy, chain);
    if (chain == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  }
  return chain;
}

TreePoolHandle GSPairNode(TreePoolHandle chain, int mode) {
  DisposeNode node;
  node.mode = int16_t(mode);
  // Only the listed mode uses the chain; in the other modes it is ignored and the node keeps its
  // default list.
  if (mode == ND_DISPOSE_LISTED) {
    node.list = CMPNaryNode(EK_ARG_LIST, chain);
    if (node.list == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  }
  return NDNew(node);
}
