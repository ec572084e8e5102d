// WMExecStatement: the compiled window statement read into a
// `WindowRequest` and executed.
#include "compiler/nodes/node_access.h"
#include "forms/windows/window_statements.h"

int WMExecStatement(TreePoolHandle node, int, int *window) {
  WindowRequest r;
  r.code = NDWord(node, 0);
  return WMExecRequest(r, window);
}
