// The row limit of a SELECT: a constant written as TOP, LIMIT or a ROWNUM
// condition, and the limits that write nothing.
#include <string>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/node_dump.h"
#include "gateway_fixture.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/sql_text.h"

namespace {

// Calls SQLGenRowLimit directly with constant nodes and checks its two ways of giving a result.
// TOP and LIMIT go into the shared text buffer, while ROWNUM becomes a comparison in the caller's
// condition tree and writes no text. The buffer collects text until it is reset, so it is cleared
// before each test and each case.
class RowLimitTest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    SQLResetText();
  }
  static TreePoolHandle number(int32_t value) {
    return NDNewConstant(EK_CONST, VAL_LONGINT, &value, int16_t(sizeof value), 0);
  }
};

}  // namespace

// The number is written with a blank after it, between the caller's two strings: "(", "10 " and ")
// " give "TOP (10 ) ". The largest limit written is 2147483645; the two values above it count as
// no limit, yet zero is a real one.
TEST_F(RowLimitTest, ConstantLimitsInEachForm) {
  struct Case {
    int32_t value;
    int16_t form;
    const char *before, *after;
    std::string text;
  } cases[] = {
      {10, SQL_LIMIT_TOP, "(", ") ", "TOP (10 ) "},
      {10, SQL_LIMIT_LIMIT, "", " ", " LIMIT 10  "},
      {2147483645, SQL_LIMIT_LIMIT, "", " ", " LIMIT 2147483645  "},
      {2147483646, SQL_LIMIT_TOP, "(", ") ", ""},
      {2147483647, SQL_LIMIT_LIMIT, "", " ", ""},
      {-3, SQL_LIMIT_TOP, "(", ") ", ""},  // a negative limit is no limit
      {0, SQL_LIMIT_TOP, "(", ") ", "TOP (0 ) "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    SQLResetText();
    // The odd start values show what the call touches: the parameter must be cleared, the position
    // left as it was.
    TreePoolHandle condition = TR_NULL_HANDLE, parameter = 7;
    int16_t position = 99;
    ASSERT_EQ(SQLGenRowLimit(number(c.value), c.form, c.before, c.after, &condition, &parameter, &position), 0);
    EXPECT_EQ(SQLJoinText(), c.text);
    EXPECT_EQ(condition, TR_NULL_HANDLE);
    EXPECT_EQ(parameter, TR_NULL_HANDLE);
    EXPECT_EQ(position, 99);  // a constant leaves the class alone
  }
}

TEST_F(RowLimitTest, NoLimitWritesNothing) {
  TreePoolHandle condition = TR_NULL_HANDLE, parameter = 7;
  int16_t position = 99;
  // A null limit is accepted and returns 0, and the parameter is still cleared.
  ASSERT_EQ(SQLGenRowLimit(TR_NULL_HANDLE, SQL_LIMIT_TOP, "(", ") ", &condition, &parameter, &position), 0);
  EXPECT_EQ(SQLJoinText(), "");
  EXPECT_EQ(parameter, TR_NULL_HANDLE);
}

TEST_F(RowLimitTest, RownumIsAndedIntoTheCondition) {
  TreePoolHandle parameter = 7;
  int16_t position = 99;
  // Without a condition the test is the condition.
  TreePoolHandle condition = TR_NULL_HANDLE;
  ASSERT_EQ(SQLGenRowLimit(number(10), SQL_LIMIT_ROWNUM, "", "", &condition, &parameter, &position), 0);
  EXPECT_EQ(SQLJoinText(), "");
  ASSERT_NE(condition, TR_NULL_HANDLE);
  BinaryNode test;
  ASSERT_EQ(NDLoad(condition, test), 0);
  EXPECT_EQ(test.kind, EK_LESS_EQUAL);
  SqlTextNode rownum;
  ASSERT_EQ(NDLoad(test.left, rownum), 0);
  EXPECT_EQ(rownum.kind, EK_SQL_TEXT);
  // The text is read with the node's own length, so nothing here relies on a closing zero byte.
  EXPECT_EQ(std::string(static_cast<const char *>(TRHandleToPtr(rownum.text)), size_t(rownum.length)), " ROWNUM ");
  ConstNode value;
  ASSERT_EQ(NDLoad(test.right, value), 0);
  EXPECT_EQ(value.type, VAL_LONGINT);
  // The limit goes in unchanged because the comparison includes it: ROWNUM <= 10 lets ten rows
  // through.
  EXPECT_EQ(BYTGet32LE(NDConstData(value)), 10u);
  // With one, the AND of the condition and the test.
  TreePoolHandle first = number(1);
  condition = first;
  ASSERT_EQ(SQLGenRowLimit(number(5), SQL_LIMIT_ROWNUM, "", "", &condition, &parameter, &position), 0);
  BinaryNode both;
  ASSERT_EQ(NDLoad(condition, both), 0);
  EXPECT_EQ(both.kind, EK_AND);
  // The caller's condition becomes the left operand under its own handle, and the new test goes on
  // the right.
  EXPECT_EQ(both.left, first);
  ASSERT_EQ(NDLoad(both.right, test), 0);
  EXPECT_EQ(test.kind, EK_LESS_EQUAL);
  // A limit that is too large adds nothing.
  condition = first;
  // Success is returned here too, and the condition keeps the same handle, with no AND wrapped
  // around it.
  ASSERT_EQ(SQLGenRowLimit(number(2147483646), SQL_LIMIT_ROWNUM, "", "", &condition, &parameter, &position), 0);
  EXPECT_EQ(condition, first);
  EXPECT_EQ(position, 99);
}
