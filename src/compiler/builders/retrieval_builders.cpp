// The builders of the statements that read sets (see retrieval_builders.h).
#include "retrieval_builders.h"

#include <cstring>
#include <string>

#include "bytes.h"
#include "compiler_hooks.h"
#include "compiler_switches.h"
#include "errors.h"
#include "nodes/compiler_flags.h"
#include "nodes/node_access.h"
#include "nodes/retrieval_nodes.h"
#include "nodes/stmt_codes.h"

namespace {

// Server wrapper, 10 bytes: 0 code 96 | 2 next 511 | 4 server statement |
// 6 copy of the target name (511 none) | 8 code of the wrapped statement.
constexpr int kWrapperSize = 10;
constexpr int16_t kServerWrapper = 96;

bool serverSetMode() {
  int16_t mode = CMPFlags().compileMode ? CMPSwitches().serverModeCompile : CMPSwitches().serverModeInterpret;
  return mode == 2 || mode == 3;
}

// The pending server sets: 0 and *server the statement that takes over
// (511 none), or the code raised.
int16_t resolveServerSets(TreePoolHandle *server) {
  *server = TR_NULL_HANDLE;
  if (!serverSetMode() || !CMPHooks().sqlResolveServerSets) return 0;
  int16_t rc = CMPHooks().sqlResolveServerSets(server);
  if (rc) ERRRaise(rc);
  return rc;
}

TreePoolHandle wrapper(TreePoolHandle server, const char *target, int16_t code) {
  TreePoolHandle name = TR_NULL_HANDLE;
  if (target) name = TRAllocCopy(target, int32_t(std::strlen(target)) + 1);
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(1, kWrapperSize, &pool->front1);
  uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, kWrapperSize);
  if (!p) return TR_NULL_HANDLE;
  BYTPut16LE(p, uint16_t(kServerWrapper));
  BYTPut16LE(p + 2, TR_NULL_HANDLE);
  BYTPut16LE(p + 4, server);
  BYTPut16LE(p + 6, name);
  BYTPut16LE(p + 8, uint16_t(code));
  return h;
}

}  // namespace

TreePoolHandle GSBuildFind(TreePoolHandle setEval, const char *targetName, TreePoolHandle count,
                           TreePoolHandle compute) {
  if (setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  TreePoolHandle server = TR_NULL_HANDLE;
  if (resolveServerSets(&server)) return TR_NULL_HANDLE;
  if (server != TR_NULL_HANDLE && CMPSwitches().serverSets) return wrapper(server, targetName, XS_FIND);
  FindNode node;
  node.code = XS_FIND;
  node.setEval = setEval;
  node.count = count;
  node.compute = compute;
  node.name = targetName ? targetName : "";
  return NDNew(node);
}
