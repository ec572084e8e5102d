// Static typing of compiled expressions: the result type and length of
// operators and built-in functions, and the kinds that leave the caller's
// descriptor as it was.
#include "compiler/builders/expr_typing.h"
#include "expression_fixture.h"
#include "runtime/start/options.h"
#include "runtime/values/values.h"

namespace {

class TypingTest : public ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    variable("D", 6, 8);        // date
    variable("E", 6, 8);        // date
    variable("N", 4, 4);        // longint
    variable("I", 3, 2);        // int
    variable("C10", 1, 10);     // char 10
    variable("C12", 1, 12);     // char 12
    variable("A5", 8, 5);       // alpha 5
    variable("V20", 7, 20);     // varchar 20
    variable("Big1", 1, 20000);
    variable("Big2", 8, 20000);
  }

  // The type and length of the expression, typed into a zeroed descriptor.
  std::pair<int, int> typeOf(const std::string &text) {
    TreePoolHandle h = value(text);
    EXPECT_NE(h, TR_NULL_HANDLE) << text;
    ValueDescriptor d{};
    CMPTypeOfNode(h, &d);
    return {d.type, d.length};
  }
};

TEST_F(TypingTest, OperatorsAndFunctions) {
  int parameterSize = CNFNumber(OPT_PARAMETER_SIZE);
  struct Case {
    const char *text;
    int type, length;
  } cases[] = {
      {"d + 1", 7, 8},
      {"1 + d", 7, 8},
      {"d - 3", 7, 8},
      {"d - e", 6, 8},
      {"d * 2", 6, 8},
      {"d + $serverfunction('x')", 6, 8},
      {"n + i", 6, 8},
      {"-n", 6, 8},
      {"$tocharacter(n, 10)", 1, 10},
      {"$tocharacter(1.5, -1)", 1, 17},
      {"$tocharacter(n, -1)", 1, 12},
      {"$tocharacter(n, i)", 1, parameterSize},
      {"$toalpha(c10, 40000)", 65, 32763},
      {"$concat(c10, a5)", 65, 15},
      {"$concat(c10, c12)", 1, 22},
      {"$concat(big1, big2)", 65, 32763},
      {"$max(v20)", 1, 20},
      {"$max(a5)", 65, 5},
      {"$max(n)", 6, 8},
      {"$total(n)", 6, 8},
      {"{i, c12}", 1, 12},
      {"{d, e}", 7, 8},
      {"{i, n}", 6, 8},
      {"{a5, c10}", 65, 10},
      {"{c10 where i = 1, c12 where i = 2}", 1, 12},
      {"$year(d)", 3, 4},
      {"$month(d)", 3, 2},
      {"$monthname(d)", 33, 11},
      {"$trim(c12)", 1, 12},
      {"$trim(n)", 1, 12},
      {"$length(c12)", 6, 8},
      {"$isdigits(c12)", 1, 1},
      {"$todate(c10)", 7, 8},
      {"$md5(c10)", 1, 32},
      {"$left(a5, 2)", 65, 5},
      {"$right(c10, 2)", 1, 10},
      {"$adddays(d, 1)", 7, 8},
      {"$addhours(d, 1)", 5, 8},
      {"$currentmember(c10)", 5, 4},
      {"$mask(n, '999.99')", 1, 6},
      {"$substring(c12, 1, 3)", 1, 12},
      {"$insert(c10, 2, a5)", 1, 15},
      {"$translate(c10, 'ab', 'xyz')", 1, 18},
      {"$fill(c10, 1, 2, 3)", 1, 10},
      {"$replace(c10, 'a', 'b', a5)", 65, 15},
      {"$squeeze(c10, a5, c12)", 65, 27},
      {"$messagebox('a', 'b', 'c', 'd')", 65, 10},
      {"$fileprint('x')", 1, 1},
      {"(let c10 = 'x')", 1, 10},
      {"c10 where i = 1", 1, 10},
  };
  for (const Case &c : cases) {
    std::pair<int, int> got = typeOf(c.text);
    EXPECT_EQ(got.first, c.type) << c.text;
    EXPECT_EQ(got.second, c.length) << c.text;
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(TypingTest, KindsWithoutAStaticTypeLeaveTheDescriptor) {
  for (const char *text : {"i = 1", "i = 1 and n < 2", "not i = 1", "i between 1 and 2"}) {
    ValueDescriptor d{};
    d.type = 99;
    d.length = 77;
    d.scale = 3;
    TreePoolHandle h = condition(text);
    ASSERT_NE(h, TR_NULL_HANDLE) << text;
    CMPTypeOfNode(h, &d);
    // NOT and BETWEEN have the type of a truth value; the others none.
    bool typed = text[0] == 'n' || std::string(text).find("between") != std::string::npos;
    EXPECT_EQ(d.type, typed ? 4 : 99) << text;
    EXPECT_EQ(d.length, typed ? 2 : 77) << text;
    EXPECT_EQ(d.scale, 3) << text;
  }
  ValueDescriptor d{};
  d.type = 42;
  CMPTypeOfNode(TR_NULL_HANDLE, &d);
  EXPECT_EQ(d.type, 42);
  // "$value" compiles into a first-value list: typed as its values.
  d.type = 42;
  CMPTypeOfNode(value("$value(i, n)"), &d);
  EXPECT_EQ(d.type, 6);
}

TEST_F(TypingTest, OperandsAndHostVariables) {
  ValueDescriptor d{};
  CMPTypeOfNode(value("1.25"), &d);
  EXPECT_EQ(d.type, 6);
  EXPECT_EQ(d.length, 8);
  EXPECT_EQ(d.scale, 2);
  EXPECT_EQ(d.state, 1);
  // A host variable is typed as the client statement's variable.
  static int16_t hostLength = 12;
  CMPHooks().hostVariable = [](int direction, int n, ValueDescriptor *out) {
    if (direction == 1 && n == 1) *out = ValueDescriptor{65, 1, 0, hostLength, nullptr};
  };
  TreePoolHandle h = value("!1");
  hostLength = 30;  // what the client sends when the statement runs
  d = ValueDescriptor{};
  CMPTypeOfNode(h, &d);
  EXPECT_EQ(d.type, 65);
  EXPECT_EQ(d.length, 30);
  CMPHooks().hostVariable = nullptr;
  // Parameters are char of "parameter size".
  VarRefNode parameter;
  parameter.kind = EK_PARAMETER;
  parameter.type = 4;
  parameter.length = 2;
  d = ValueDescriptor{};
  CMPTypeOfNode(NDNew(parameter), &d);
  EXPECT_EQ(d.type, 1);
  EXPECT_EQ(d.length, CNFNumber(OPT_PARAMETER_SIZE));
}

}  // namespace
