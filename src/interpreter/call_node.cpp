// RTCallNode (see call_node.h).
#include "interpreter/call_node.h"

#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/call_message.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/stmt_context.h"

// Turns one call into a message node and hands its handle to the statement dispatcher, whose
// return code becomes the result. Only the fields that apply to the code are filled from the
// arguments; null names and paths become empty texts. When no node can be allocated, the error is
// both raised and returned, and nothing is dispatched.
int16_t RTCallNode(int code, const char *path, int fileNumber, int directory, uint16_t *codeNumber,
                   int16_t parenthesised, int16_t argumentCount, const char *name) {
  CallMessage node;
  node.code = int16_t(code);
  bool named = code == CM_TRANSFORM || code == CM_PROCEDURE_START || code == CM_CALL;
  if (named) {
    node.name = name ? name : "";
    node.path = path ? path : "";
  } else if (code == CM_RETURN_TO) {
    node.name = name ? name : "";
  }
  node.fileNumber = int16_t(fileNumber);
  node.directory = int16_t(directory);
  if (code == CM_TRANSFORM || code == CM_CALL) {
    node.parenthesised = parenthesised;
    node.argCount = argumentCount;
  }
  TreePoolHandle h = NDNew(node);
  if (h == TR_NULL_HANDLE) {
    ERRRaise(EC_TREE_POOL_FULL);
    return EC_TREE_POOL_FULL;
  }
  TreePoolHandle kept = TR_NULL_HANDLE;
  int16_t rc = CMPDispatchStatement(h, 0, &kept);
  // Read after the dispatch, whatever its return code.
  if (code == CM_PROCEDURE_END && codeNumber) *codeNumber = uint16_t(TRCurrentContext()->frontPage);
  return rc;
}
