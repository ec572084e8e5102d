// Builders of the session's small statement nodes.
#include "compiler/builders/session_builders.h"

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/name_lists.h"
#include "compiler/compiler_hooks.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"

// Makes the small statement nodes for transactions, cursor moves, remote execution and
// connections. The nodes are filled here from finished operands, except for CONNECT and
// DISCONNECT, which are left to the gateway's hooks. A stored procedure call also takes the
// statement's pending names and changes the shared compiler flags.
TreePoolHandle GSTransactionNode(int code, int operand) {
  TransactionNode node;
  node.code = int16_t(code);
  node.operand = int16_t(operand);
  return NDNew(node);
}

TreePoolHandle GSCursorNode(int code, const char *setName, TreePoolHandle count) {
  CursorNode node;
  node.code = int16_t(code);
  node.count = count;
  node.name = setName ? setName : "";
  return NDNew(node);
}

TreePoolHandle GSConnectNode(TreePoolHandle alias, TreePoolHandle texts) {
  auto build = CMPHooks().sqlCompileConnect;
  // No hook is not an error here: nothing is raised, and the caller gets 511.
  return build ? build(alias, texts) : TR_NULL_HANDLE;
}

TreePoolHandle GSDisconnectNode(TreePoolHandle alias) {
  auto build = CMPHooks().sqlCompileDisconnect;
  return build ? build(alias) : TR_NULL_HANDLE;
}

TreePoolHandle GSRemoteExec(TreePoolHandle server, TreePoolHandle text) {
  RemoteExecNode node;
  node.code = XS_REMOTE_EXEC;
  node.server = server;
  node.text = text;
  return NDNew(node);
}

TreePoolHandle GSStoredProcCall(TreePoolHandle server, TreePoolHandle callText, TreePoolHandle arguments) {
  RemoteExecNode node;
  node.code = XS_REMOTE_PROC;
  node.server = server;
  node.text = callText;
  if (arguments != TR_NULL_HANDLE) {
    // A failure here returns before wholeOnOneServer is set, so the flag is unchanged when the
    // argument list cannot be made.
    node.arguments = CMPNaryNode(EK_ARG_LIST, arguments);
    if (node.arguments == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  }
  node.names = GSPendingNames();
  CMPFlags().wholeOnOneServer = true;
  return NDNew(node);
}
