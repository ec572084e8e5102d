// XSEntityRight and XSFieldRight (see rights.h).
#include "interpreter/rights.h"

#include "runtime/values/bytes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/stmt_context.h"

namespace {

// 0 owner, 1 group, 2 others.
int classOf(uint8_t ownerUser, uint8_t ownerGroup) {
  const StmtContext *ctx = TRCurrentContext();
  // The first match decides and the classes do not add up: an owner who is also in the owner group
  // gets the owner's bits alone.
  if (ownerUser == ctx->user) return 0;
  if (ownerGroup == ctx->group) return 1;
  return 2;
}

}  // namespace

int16_t XSEntityRight(uint16_t rights, uint8_t ownerUser, uint8_t ownerGroup, int wanted) {
  // Brings the class's four bits down to bits 0-3: with rights 0x0731 the group's are 3, so wanted
  // 2 passes and wanted 4 is refused.
  int bits = (rights >> (4 * classOf(ownerUser, ownerGroup))) & 0xF;
  return (bits & wanted) == wanted ? 0 : EC_NO_DIRECTORY_RIGHT;
}

int16_t XSFieldRight(TreePoolHandle fieldNode, int wanted) {
  const uint8_t *p = NDPeek(fieldNode, FieldRefNode::kSize);
  // A node that cannot be peeked passes as well.
  if (!p || BYTGet16LE(p) != EK_FIELD) return 0;
  uint16_t rights = uint16_t(BYTGet16LE(p + FieldRefNode::kAccessWord));
  int bits = (rights >> (2 * classOf(p[FieldRefNode::kReserved], p[FieldRefNode::kReserved + 1]))) & 0x3;
  return (bits & wanted) == wanted ? 0 : -1;
}
