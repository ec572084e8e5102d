// The kind-to-layout-class table over every kind range and each exception,
// and the node sizes and children it gives to the walkers.
#include <gtest/gtest.h>

#include <vector>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"

namespace {

// One row covers the kinds first to last, both included. Children and result are byte offsets in
// the node, with -1 for no result slot: a binary node has its kind at 0, operands at 2 and 4, and
// its result at 6, which makes 8 bytes.
struct Row {
  int first, last;
  ExprLayoutClass cls;
  // For the n-ary class this is only the fixed part; the argument handles follow it.
  int size;
  std::vector<int> children;
  int result;
};

// Written from the kind ranges and their exceptions, not from the code.
const std::vector<Row> kRows = {
    {0, 1, ELC_CONSTANT, 12, {}, -1},
    {2, 3, ELC_FIELD_REF, 40, {22}, -1},
    {4, 6, ELC_VARIABLE, 24, {}, -1},
    {7, 7, ELC_ARG_NUMBER, 4, {}, -1},
    {8, 8, ELC_NAME_TREE, 16, {}, -1},
    {9, 9, ELC_VAR_BY_NODE, 24, {8}, -1},
    {10, 10, ELC_SET_SLOT, 12, {}, -1},
    {11, 11, ELC_FIELD_REF, 40, {22}, -1},
    {12, 13, ELC_INDIRECT, 10, {2, 6}, -1},
    {14, 14, ELC_VARIABLE, 24, {}, -1},
    {15, 16, ELC_DEFERRED, 40, {}, -1},
    {17, 17, ELC_SQL_TEXT, 6, {}, -1},
    {18, 97, ELC_BINARY, 8, {2, 4}, 6},
    {98, 104, ELC_AGGREGATE, 8, {2}, 4},
    {105, 168, ELC_UNARY, 6, {2}, 4},
    {169, 169, ELC_TARGET_VALUE, 6, {2, 4}, -1},
    {170, 204, ELC_UNARY, 6, {2}, 4},
    {205, 209, ELC_FUNCTION3, 10, {2, 4, 6}, 8},
    {210, 210, ELC_RANGE, 8, {2, 4, 6}, -1},
    {211, 219, ELC_FUNCTION3, 10, {2, 4, 6}, 8},
    {220, 222, ELC_QUANTIFIER, 2, {}, -1},
    {223, 237, ELC_FUNCTION3, 10, {2, 4, 6}, 8},
    {238, 238, ELC_TEXT_ITEM, 8, {}, 6},
    {239, 245, ELC_NARY, 6, {}, 4},
    {246, 246, ELC_SUBQUERY, 16, {2, 10}, -1},
    {247, 300, ELC_NARY, 6, {}, 4},
};

// The rows join without gaps or overlaps from 0 to 300, so each kind in that span is checked
// exactly once. A new kind needs its row here, or an existing range split around it.
TEST(ExprLayoutTable, EveryKindRangeAndException) {
  for (const Row &r : kRows) {
    for (int kind = r.first; kind <= r.last; ++kind) {
      ExprLayout l = NDExprLayout(kind);
      EXPECT_EQ(l.cls, r.cls) << kind;
      EXPECT_EQ(l.size, r.size) << kind;
      // Stops the test on a wrong count, before the loop compares offsets one by one.
      ASSERT_EQ(l.childCount, r.children.size()) << kind;
      for (size_t i = 0; i < r.children.size(); ++i) EXPECT_EQ(l.childOffsets[i], r.children[i]) << kind;
      EXPECT_EQ(l.resultSlot, r.result) << kind;
      EXPECT_EQ(l.counted, r.cls == ELC_NARY) << kind;
      EXPECT_EQ(l.evaluated, r.cls != ELC_DEFERRED) << kind;
    }
  }
  EXPECT_EQ(NDExprLayout(-1).cls, ELC_INVALID);
}

TEST(ExprLayoutTable, SizesAndChildrenOfStoredNodes) {
  // Kind 17 is a leaf: walking it as a binary node would follow its length.
  const uint8_t sql[] = {0x11, 0x00, 0x05, 0x00, 0x20, 0x00};
  TreePoolHandle kids[8];
  EXPECT_EQ(NDExprNodeSize(sql, 6), 6);
  EXPECT_EQ(NDExprChildren(sql, 6, kids, 8), 0);

  // Kind 244, count 2, an empty result slot, then two handles: 6 fixed bytes plus 2 * 2 gives the
  // 10 expected below.
  const uint8_t nary[] = {0xF4, 0x00, 0x02, 0x00, 0xFF, 0x01, 0x14, 0x00, 0x1A, 0x00};  // $concat of two
  EXPECT_EQ(NDExprNodeSize(nary, 10), 10);
  ASSERT_EQ(NDExprChildren(nary, 10, kids, 8), 2);
  EXPECT_EQ(kids[0], 0x14);
  EXPECT_EQ(kids[1], 0x1A);
  EXPECT_EQ(NDExprNodeSize(nary, 9), -1);  // the second argument is cut off

  const uint8_t range[] = {0xD2, 0x00, 0x14, 0x00, 0x1A, 0x00, 0xFF, 0x01};
  ASSERT_EQ(NDExprChildren(range, 8, kids, 8), 3);
  // An empty operand still counts as a child, so walkers must expect null handles among the
  // results.
  EXPECT_EQ(kids[2], TR_NULL_HANDLE);  // no upper bound

  const uint8_t binary[] = {0x2C, 0x00, 0x14, 0x00, 0x1A, 0x00};  // 6 of its 8 bytes
  // Both operands lie within the 6 bytes, yet size and children both fail: a node has to be
  // complete before its children are given out.
  EXPECT_EQ(NDExprNodeSize(binary, 6), -1);
  EXPECT_EQ(NDExprChildren(binary, 6, kids, 8), -1);
  // The kind is read as a signed word, so these bytes are -1 and have no valid layout.
  const uint8_t negative[] = {0xFF, 0xFF};
  EXPECT_EQ(NDExprNodeSize(negative, 2), -1);
}

TEST(ExprKinds, NamesOfKinds) {
  EXPECT_STREQ(NDKindName(EK_EQUAL), "equal");
  EXPECT_STREQ(NDKindName(EK_FIELD), "field");
  EXPECT_STREQ(NDKindName(EK_SUBSTRING), "$substring");
  EXPECT_STREQ(NDKindName(EK_OBJSUBROUTINE), "$objsubroutine");
  // Kind 18 has a binary layout but no name, so a valid kind can still give a null name.
  EXPECT_EQ(NDKindName(18), nullptr);
  EXPECT_EQ(NDKindName(-1), nullptr);
}

}  // namespace
