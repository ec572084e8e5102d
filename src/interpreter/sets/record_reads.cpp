// The record ranges an expression reads (see record_reads.h).
#include "interpreter/sets/record_reads.h"

#include "runtime/values/bytes.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/sets/set_internal.h"

namespace {

// Each context has 20 slots, so in context 2 the slot 43 is item 43 - 40 = 3.
constexpr int kMaxDepth = 64, kMaxChildren = 64, kSlotsPerContext = 20;

// A false result ends the whole walk, but ranges found before it stay in the vector, so the caller
// must not use them as a complete list.
bool walk(TreePoolHandle node, int context, std::vector<RecordRange> *ranges, int depth) {
  if (node == TR_NULL_HANDLE) return true;
  if (depth > kMaxDepth) return false;
  const uint8_t *p = NDPeek(node, 2);
  if (!p) return false;
  const int16_t kind = int16_t(BYTGet16LE(p));
  switch (kind) {
    case EK_NULL:
    case EK_CONST:
    case EK_VARIABLE:
    case EK_LOCAL_VAR:
    case EK_PARAMETER:
    case EK_RESULT_VAR:
      return true;
    case EK_FIELD: {
      p = NDPeek(node, FieldRefNode::kSize);
      if (!p || BYTGet16LE(p + FieldRefNode::kExpression) != TR_NULL_HANDLE) return false;
      const int item = int16_t(BYTGet16LE(p + FieldRefNode::kSlot)) - context * kSlotsPerContext;
      const int offset = int16_t(BYTGet16LE(p + FieldRefNode::kRecordOffset));
      const int length = int16_t(BYTGet16LE(p + FieldRefNode::kLength));
      if (item < 0 || item >= XS_MAX_ITEMS || offset < 1 || length < 0) return false;
      // The state byte lies just before the value, which is why an offset below 1 is refused.
      // Offset 5 with length 4 gives [4, 9): state at 4, value in 5 to 8.
      ranges->push_back(RecordRange{item, offset - 1, offset + length});
      return true;
    }
    default:
      break;
  }
  // Operators, functions and aggregates read what their operands read.
  if (kind < EK_PLUS || kind == EK_SUBQUERY || kind == EK_TEXT_ITEM || !NDExprLayout(kind).evaluated) return false;
  TreePoolHandle children[kMaxChildren];
  const int n = NDExprChildren(p, NDRoom(node), children, kMaxChildren);
  // A completely filled array is refused too, since it cannot be told from one that was too small
  // for all the children.
  if (n < 0 || n >= kMaxChildren) return false;
  for (int i = 0; i < n; ++i)
    if (!walk(children[i], context, ranges, depth + 1)) return false;
  return true;
}

}  // namespace

// An absent expression (511) reads nothing and gives true without adding a range.
bool XSRecordReads(TreePoolHandle expression, int context, std::vector<RecordRange> *ranges) {
  return walk(expression, context, ranges, 0);
}
