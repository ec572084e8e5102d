// Comparison of values: texts with and without case, trailing blanks,
// numbers across types and scales, null and the outer-join special state,
// and the date check.
#include "value_fixture.h"

using CompareTest = ValueTest;

namespace {
// Truth of op and the ordering.
struct Outcome {
  int truth;
  int ordering;
  uint8_t state;
};
Outcome Compare(int op, Val left, Val right) {
  uint8_t truth[2] = {0xEE, 0xEE};
  ValueDescriptor result{0, 0, 0, 0, truth};
  int ordering = VALCompare(op, &result, left.p(), right.p());
  EXPECT_EQ(result.type, VAL_INT);
  return {BYTGet16LE(truth), ordering, result.state};
}
}  // namespace

TEST_F(CompareTest, Texts) {
  struct Case {
    Val left, right;
    int sign;
  } cases[] = {
      {Text("abc", VAL_ALPHA), Text("ABC"), 0},
      {Text("abc"), Counted("ABC", 10, VAL_VARALPHA), 0},
      {Text("abc"), Text("ABC"), 1},
      {Text("abc"), Text("abc   "), 0},
      {Text("abc   "), Text("abc"), 0},
      {Text("ab"), Text("abc"), -1},
      {Text("abc"), Text("ab"), 1},
      {Text("ab"), Text("ab!"), -1},  // the shorter is compared as if blank-padded
      {Text("ab!"), Text("ab"), 1},
      {Text("ab"), Text("ab  \t"), 1},  // a tab is below the blank
      {Text("ab  \t"), Text("ab"), -1},
      {Counted("abc", 10), Text("abc  "), 0},
      {Counted("abd", 10), Text("abc"), 1},
      {Counted("", 10), Text("   "), 0},
      {Text(""), Text("a"), -1},
      {Text("\xe9"), Text("z"), 1},  // bytes compare unsigned
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.left.text() + "|" + c.right.text());
    Outcome o = Compare(VAL_OP_EQUAL, c.left, c.right);
    EXPECT_EQ(Sign(o.ordering), c.sign);
    EXPECT_EQ(o.truth, c.sign == 0);
    EXPECT_EQ(o.state, VAL_STATE_VALUE);
  }
  // The ordering of texts is the difference of the first differing characters.
  EXPECT_EQ(Compare(VAL_OP_LESS, Text("abc"), Text("abe")).ordering, -2);
}

TEST_F(CompareTest, OperatorsTruth) {
  struct Case {
    int op;
    int lt, eq, gt;  // truth for left lower, equal, higher
  } cases[] = {
      {VAL_OP_LESS, 1, 0, 0},          {VAL_OP_GREATER, 0, 0, 1},   {VAL_OP_LESS_EQUAL, 1, 1, 0},
      {VAL_OP_GREATER_EQUAL, 0, 1, 1}, {VAL_OP_EQUAL, 0, 1, 0},     {VAL_OP_NOT_EQUAL, 1, 0, 1},
      {VAL_OP_OUTER_LEFT, 0, 1, 0},    {VAL_OP_OUTER_RIGHT, 0, 1, 0}, {VAL_OP_IN, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    Outcome lower = Compare(c.op, Int16(1), Int16(2));
    Outcome equal = Compare(c.op, Int16(2), Int16(2));
    Outcome higher = Compare(c.op, Int16(3), Int16(2));
    EXPECT_EQ(lower.truth, c.lt);
    EXPECT_EQ(equal.truth, c.eq);
    EXPECT_EQ(higher.truth, c.gt);
    EXPECT_EQ(lower.ordering, -1);
    EXPECT_EQ(equal.ordering, 0);
    EXPECT_EQ(higher.ordering, 1);
  }
}

TEST_F(CompareTest, NullMakesEveryComparisonFalse) {
  for (int op : {40, 41, 42, 43, 44, 45, 46, 48, 49}) {
    SCOPED_TRACE(op);
    Outcome a = Compare(op, Null(), Dbl(1));
    Outcome b = Compare(op, Int16(1), Null(VAL_INT));
    Outcome c = Compare(op, Null(VAL_CHAR), Null(VAL_CHAR));
    EXPECT_EQ(a.truth, 0);
    EXPECT_EQ(b.truth, 0);
    EXPECT_EQ(c.truth, 0);
    EXPECT_EQ(a.ordering, 0);
    EXPECT_EQ(a.state, VAL_STATE_VALUE);
  }
}

TEST_F(CompareTest, OuterJoinSpecialState) {
  static int marks;
  marks = 0;
  RTHooks().outerJoinMarkMatched = [] { ++marks; };
  Val special = Int16(1);
  special.d.state = VAL_STATE_SPECIAL;
  struct Case {
    int op;
    bool leftSpecial, rightSpecial;
    int truth;
  } cases[] = {
      {48, true, false, 1}, {48, false, true, 0}, {48, true, true, 1},
      {49, true, false, 0}, {49, false, true, 1}, {49, true, true, 1},
      {44, true, false, 0}, {45, false, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    Outcome o = Compare(c.op, c.leftSpecial ? special : Int16(1), c.rightSpecial ? special : Int16(1));
    EXPECT_EQ(o.truth, c.truth);
    EXPECT_EQ(o.state, c.truth ? VAL_STATE_SPECIAL : VAL_STATE_VALUE);
  }
  // A special side against a null one decides nothing.
  EXPECT_EQ(Compare(48, Null(VAL_INT), special).truth, 0);
  EXPECT_EQ(marks, 0);
  // A true outer-join equality of two values marks the current row matched.
  EXPECT_EQ(Compare(48, Int16(4), Dbl(4)).truth, 1);
  EXPECT_EQ(Compare(49, Int16(4), Dbl(5)).truth, 0);
  EXPECT_EQ(Compare(44, Int16(4), Dbl(4)).truth, 1);
  EXPECT_EQ(marks, 1);
}

TEST_F(CompareTest, NumbersAcrossTypesAndScales) {
  struct Case {
    Val left, right;
    int ordering;
  } cases[] = {
      {Text("10"), Dbl(9), 1},
      {Text("9"), Text("10", VAL_NUMTEXT), -1},
      {Int16(50, 1), Int16(500, 2), 0},
      {Int16(-5, 2), Int16(7, 2), -1},
      {Int32(-5, 0), Int32(-7, 0), 1},
      {Int32(12345, 2), Dbl(123.45, 2), 0},
      {Dbl(0.30000000000000004, 1), Dbl(0.3, 1), 0},
      {Dbl(0.30000000000000004, 15), Dbl(0.3, 15), 1},  // no rounding outside the table
      {Dbl(1.004, 2), Dbl(1.0, 0), 0},
      {Dbl(1.005, 2), Dbl(1.0, 0), 1},
      {Dbl(1.005, 2), Int32(101, 2), 0},  // rounded as a scale-2 field would store it
      {Packed({0x12, 0x34, 0x5D}, 2), Dbl(-123.45, 2), 0},
      {Date(20240301), Dbl(20240301, 0), 0},
      {Text("abc"), Dbl(0), 0},  // not a number: 0
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.ordering);
    EXPECT_EQ(Compare(VAL_OP_EQUAL, c.left, c.right).ordering, c.ordering);
  }
  Compare(VAL_OP_EQUAL, Text("abc"), Dbl(0));
  EXPECT_EQ(VALLastError(), 5502);
  // The error of the left operand survives the conversion of the right.
  Compare(VAL_OP_EQUAL, Text("x"), Text("5", VAL_NUMTEXT));
  EXPECT_EQ(VALLastError(), 5502);
}

// A comparison in a loop keeps the roundings of the operands it met last:
// the same value at another scale, or another value, is rounded anew, and
// integers of a scale are compared as the values they stand for.
TEST_F(CompareTest, RepeatedOperandsRoundAtTheirOwnScale) {
  struct Case {
    Val left, right;
    int ordering;
  } cases[] = {
      {Int16(450, 1), Dbl(44.999, 2), 0},  // 45.0 and 45.00
      {Int16(450, 1), Dbl(44.999, 3), 1},
      {Int32(45, 0), Dbl(44.999, 2), 0},
      {Int32(45, 0), Dbl(44.5, 0), 0},  // rounded away from zero
      {Int32(45, 0), Dbl(44.5, 1), 1},
      {Int32(-3, 0), Dbl(-2.5, 0), 0},
      {Int32(-3, 0), Dbl(-2.5, 1), -1},
      {Int16(7, 0), Int32(7, 0), 0},
      {Int16(-32768, 0), Int32(-32768, 0), 0},
      {Int32(2147483647, 0), Dbl(2147483646.6, 0), 0},
      {Int32(12345, 4), Dbl(1.2345, 4), 0},
      {Int32(12345, 4), Dbl(1.2345, 3), -1},  // 1.2345 against 1.235
  };
  for (int pass = 0; pass < 3; ++pass)
    for (Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "pass " << pass << ", ordering " << c.ordering);
      EXPECT_EQ(Sign(Compare(VAL_OP_EQUAL, c.left, c.right).ordering), c.ordering);
      EXPECT_EQ(Sign(Compare(VAL_OP_EQUAL, c.right, c.left).ordering), -c.ordering);
    }
}

TEST_F(CompareTest, ArithmeticResultComparedAtItsScale) {
  // 0.1 + 0.2 held as a double with scale 1 equals 0.3 with scale 1.
  uint8_t sum[8];
  ValueDescriptor result{0, 0, 0, 0, sum};
  Val a = Dbl(0.1, 1), b = Dbl(0.2, 1);
  VALArith(VAL_OP_ADD, &result, a.p(), b.p());
  EXPECT_NE(BYTGetDoubleLE(sum), 0.3);
  EXPECT_EQ(result.scale, 1);
  Val r = Dbl(BYTGetDoubleLE(sum), result.scale);
  EXPECT_EQ(Compare(VAL_OP_EQUAL, r, Dbl(0.3, 1)).truth, 1);
}

TEST_F(CompareTest, DateCheckDuringComparison) {
  VALSetDateCheck(1);
  Outcome o = Compare(VAL_OP_LESS, Date(20230229), Date(20230301));
  EXPECT_EQ(VALLastError(), 5518);
  EXPECT_EQ(o.truth, 1);  // the comparison goes on
  Compare(VAL_OP_LESS, Date(20240229), Dbl(20240301));
  EXPECT_EQ(VALLastError(), 0);
  Compare(VAL_OP_LESS, Date(20240229), Dbl(5));
  EXPECT_EQ(VALLastError(), 5518);
  Compare(VAL_OP_LESS, Dbl(20230229), Dbl(5));  // no date operand: no check
  EXPECT_EQ(VALLastError(), 0);
}

TEST_F(CompareTest, ObjectOperandIsNeverTrue) {
  Val obj = Int32(1);
  obj.d.type = VAL_OBJECT;
  EXPECT_EQ(Compare(VAL_OP_EQUAL, obj, Int32(1)).truth, 0);
  EXPECT_EQ(Compare(VAL_OP_NOT_EQUAL, obj, Int32(1)).truth, 0);
}

// A number constant converted once (VALRoundedNumber) and compared with
// VALCompareWithNumber gives what VALCompare gives the same pair, with the
// constant on either side: truth, state, type and status, for ints, longints
// and doubles of several scales, nulls, rounding edges and large values.
// Dates, texts, numeric texts and constants that are not doubles are left
// to VALCompare.
TEST_F(CompareTest, ANumberConvertedOnceComparesAsTheValueComparison) {
  const Val constants[] = {Dbl(900), Dbl(45.5, 1), Dbl(44.999, 3), Dbl(2.255, 3), Dbl(-0.5, 1),
                           Dbl(0), Dbl(1e15), Dbl(123456789012345.6, 1), Dbl(-3.25, 2), Dbl(7.4, 1)};
  const Val values[] = {Int16(900), Int16(899), Int16(-1), Int16(455, 1), Int16(-5, 1), Int16(0),
                        Int32(4500, 2), Int32(4499, 2), Int32(225, 2), Int32(226, 2), Int32(-325, 2),
                        Int32(2147483647), Int16(-32768, 4), Dbl(45.5, 1), Dbl(45.49999, 5), Dbl(2.255, 3),
                        Dbl(2.2549, 2), Dbl(1e15), Dbl(-0.5, 0), Dbl(-0.5, 1), Null(VAL_INT),
                        Null(VAL_LONGINT), Null(VAL_DOUBLE)};
  const int ops[] = {VAL_OP_LESS, VAL_OP_GREATER, VAL_OP_LESS_EQUAL, VAL_OP_GREATER_EQUAL, VAL_OP_EQUAL,
                     VAL_OP_NOT_EQUAL};
  // A status left by an earlier conversion, which both clear (recorded
  // without being raised).
  VALSetStrictConversion(0);
  for (const Val &constant : constants) {
    Val c = constant;
    double number = 0;
    ASSERT_TRUE(VALRoundedNumber(c.p(), &number));
    for (const Val &value : values) {
      for (int op : ops) {
        for (bool numberLeft : {false, true}) {
          Val v = value;
          SCOPED_TRACE(std::to_string(c.dbl()) + " " + std::to_string(op) + " " + std::to_string(v.d.type) + "/" +
                       std::to_string(v.d.scale) + (numberLeft ? " left" : " right"));
          uint8_t general[2] = {0xEE, 0xEE}, once[2] = {0xEE, 0xEE};
          ValueDescriptor g{0, 0, 0, 0, general}, o{0, 0, 0, 0, once};
          VALSetError(5502);
          VALCompare(op, &g, numberLeft ? c.p() : v.p(), numberLeft ? v.p() : c.p());
          const int16_t generalError = VALLastError();
          VALSetError(5502);
          ASSERT_TRUE(VALCompareWithNumber(op, &o, v.p(), number, numberLeft));
          EXPECT_EQ(VALLastOverflow(), 0);
          EXPECT_EQ(BYTGet16LE(once), BYTGet16LE(general));
          EXPECT_EQ(o.state, g.state);
          EXPECT_EQ(o.type, g.type);
          EXPECT_EQ(o.length, g.length);
          EXPECT_EQ(VALLastError(), generalError);
        }
      }
    }
  }
  VALSetStrictConversion(1);
  // What the general comparison keeps for itself.
  Val c = Dbl(20240115);
  double number = 0;
  ASSERT_TRUE(VALRoundedNumber(c.p(), &number));
  uint8_t truth[2];
  ValueDescriptor r{0, 0, 0, 0, truth};
  for (Val v : {Date(20240115), Text("12"), Packed({0x12, 0x3C}, 0)})
    EXPECT_FALSE(VALCompareWithNumber(VAL_OP_EQUAL, &r, v.p(), number, false));
  Val i = Int16(3);
  EXPECT_FALSE(VALCompareWithNumber(VAL_OP_LIKE, &r, i.p(), number, false));
  for (Val k : {Int16(3), Date(20240115), Text("3"), Null(VAL_DOUBLE)}) EXPECT_FALSE(VALRoundedNumber(k.p(), &number));
}
