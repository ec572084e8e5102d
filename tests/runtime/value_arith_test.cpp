// Arithmetic on values and day-number dates: scales of results, dates across
// months and leap years, division by zero, powers, negation, day of week.
#include <cmath>

#include "value_fixture.h"

using ArithTest = ValueTest;

namespace {
// Holds a copy of what VALArith left in the result descriptor and its eight bytes, so the test can
// read it after the local buffer in Arith is gone. The error status is not part of it: a test must
// read VALLastError() before the next call.
struct Result {
  double value;
  int scale;
  uint8_t type;
  uint8_t state;
};
// The operands come by value, so the table rows they are copied from stay as written. The buffer
// starts at zero, so a result of 0.0 alone does not show that something was stored; the error
// tests therefore look at the status too.
Result Arith(int op, Val left, Val right) {
  uint8_t bytes[8] = {};
  ValueDescriptor result{0, 0, 0, 0, bytes};
  VALArith(op, &result, left.p(), right.p());
  return {BYTGetDoubleLE(bytes), result.scale, result.type, result.state};
}
}  // namespace

// The scale is only recorded, it does not round the value: 1.00 / 3 keeps the full 1/3 beside a
// scale of 2. Where the operands differ in decimals the larger count is expected, as in 10.50 -
// 0.125 = 10.375 with scale 3. In the last row the packed bytes 12 34 5D at scale 2 are -123.45,
// and adding 0.45 gives -123.0.
TEST_F(ArithTest, ScalesAndOperators) {
  struct Case {
    int op;
    Val left, right;
    double value;
    int scale;
  } cases[] = {
      {VAL_OP_MULTIPLY, Int16(3), Dbl(0.25, 2), 0.75, 2},
      {VAL_OP_ADD, Text("1.5"), Int16(2), 3.5, 1},
      {VAL_OP_SUBTRACT, Int32(1050, 2), Text("  0.125", VAL_NUMTEXT), 10.375, 3},
      {VAL_OP_DIVIDE, Dbl(7), Dbl(2), 3.5, 0},
      {VAL_OP_DIVIDE, Int16(100, 2), Int16(3), 1.0 / 3.0, 2},
      {VAL_OP_POWER, Dbl(-8), Dbl(2), 64, 0},
      {VAL_OP_POWER, Dbl(-2), Dbl(3), -8, 0},
      {VAL_OP_POWER, Dbl(-2), Dbl(2.4, 0), 4, 0},  // an exponent without decimals is rounded first
      {VAL_OP_POWER, Dbl(-2), Dbl(2.5, 0), -8, 0},
      {VAL_OP_POWER, Dbl(2), Dbl(0.5, 1), std::sqrt(2.0), 1},
      {VAL_OP_ADD, Packed({0x12, 0x34, 0x5D}, 2), Dbl(0.45, 2), -123.0, 2},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.op);
    Result r = Arith(c.op, c.left, c.right);
    EXPECT_DOUBLE_EQ(r.value, c.value);
    EXPECT_EQ(r.scale, c.scale);
    EXPECT_EQ(r.type, VAL_DOUBLE);
    EXPECT_EQ(r.state, VAL_STATE_VALUE);
    EXPECT_EQ(VALLastError(), 0);
  }
}

// On an error both value and scale go back to 0, even though the left operand 7 has scale 2. For a
// negative base the scale of the exponent decides, not its value: "2.0" is whole but has one
// decimal, so it is refused with 5510 like 0.5.
TEST_F(ArithTest, DivisionByZeroAndFractionalPowersOfNegatives) {
  Result r = Arith(VAL_OP_DIVIDE, Dbl(7, 2), Int16(0));
  EXPECT_EQ(VALLastError(), 5505);
  EXPECT_EQ(r.value, 0.0);
  EXPECT_EQ(r.scale, 0);
  EXPECT_EQ(TRCurrentContext()->errorCode, 5505);
  r = Arith(VAL_OP_POWER, Dbl(-8), Dbl(0.5, 1));
  EXPECT_EQ(VALLastError(), 5510);
  EXPECT_EQ(r.value, 0.0);
  EXPECT_EQ(r.scale, 0);
  r = Arith(VAL_OP_POWER, Dbl(-8), Text("2.0"));  // the text has a decimal
  EXPECT_EQ(VALLastError(), 5510);
}

// The special state wins over null when both meet, so the second addition gives special where the
// first gives null.
TEST_F(ArithTest, StatesAndRefusedOperators) {
  Result r = Arith(VAL_OP_ADD, Null(), Dbl(1));
  EXPECT_EQ(r.state, VAL_STATE_NULL);
  Val special = Dbl(1);
  special.d.state = VAL_STATE_SPECIAL;
  r = Arith(VAL_OP_ADD, Null(), special);
  EXPECT_EQ(r.state, VAL_STATE_SPECIAL);

  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Every field and byte starts with a recognisable value, because only then can the test see that
  // an operator that is no arithmetic leaves the result untouched.
  ValueDescriptor result{99, 9, 9, 9, bytes};
  Val a = Dbl(1), b = Dbl(2);
  VALArith(VAL_OP_LESS, &result, a.p(), b.p());
  EXPECT_EQ(result.type, 99);
  EXPECT_EQ(result.state, 9);
  EXPECT_EQ(bytes[0], 1);
}

// Date minus date gives a count of days as a double; a date with a number gives a date again. The
// order of the operands does not matter for the latter: 10 - 20240311 takes ten days off the date
// and gives 20240301. The 1900 and 2000 rows cover the century rule, as only 2000 has a 29
// February.
TEST_F(ArithTest, DateArithmetic) {
  struct Case {
    int op;
    Val left, right;
    double value;
    uint8_t type;
  } cases[] = {
      {VAL_OP_SUBTRACT, Date(20240301), Date(20240228), 2, VAL_DOUBLE},
      {VAL_OP_SUBTRACT, Date(20230301), Date(20230228), 1, VAL_DOUBLE},
      {VAL_OP_SUBTRACT, Date(20240101), Date(20231231), 1, VAL_DOUBLE},
      {VAL_OP_SUBTRACT, Date(20000101), Date(20010101), -366, VAL_DOUBLE},
      {VAL_OP_ADD, Date(20240228), Int16(2), 20240301, VAL_DATE},
      {VAL_OP_ADD, Date(20230228), Dbl(1), 20230301, VAL_DATE},
      {VAL_OP_ADD, Date(20231231), Int32(1), 20240101, VAL_DATE},
      {VAL_OP_SUBTRACT, Date(20240301), Int16(1), 20240229, VAL_DATE},
      {VAL_OP_ADD, Date(19000228), Int16(1), 19000301, VAL_DATE},
      {VAL_OP_ADD, Date(20000228), Int16(1), 20000229, VAL_DATE},
      {VAL_OP_ADD, Int16(2), Date(20240228), 20240301, VAL_DATE},
      {VAL_OP_SUBTRACT, Int16(10), Date(20240311), 20240301, VAL_DATE},
      {VAL_OP_ADD, Date(20240131), Int16(30), 20240301, VAL_DATE},
      {VAL_OP_ADD, Date(20240101), Date(1), 20240102, VAL_DOUBLE},  // two dates added as plain numbers
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.value);
    Result r = Arith(c.op, c.left, c.right);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.type, c.type);
    if (c.type == VAL_DATE) {
      EXPECT_EQ(r.scale, 0);
    }
  }
  // An invalid date counts as day 0.
  Arith(VAL_OP_ADD, Date(20241301), Int16(1));
  EXPECT_EQ(VALLastError(), 5509);
}

TEST_F(ArithTest, Negate) {
  uint8_t bytes[8] = {};
  ValueDescriptor result{0, 0, 0, 0, bytes};
  Val text = Text("-2.50");
  VALNegate(VAL_OP_NEGATE, &result, text.p());
  EXPECT_EQ(BYTGetDoubleLE(bytes), 2.5);
  EXPECT_EQ(result.scale, 2);
  EXPECT_EQ(result.type, VAL_DOUBLE);
  Val i = Int16(1234, 2);
  VALNegate(VAL_OP_NEGATE, &result, i.p());
  EXPECT_EQ(BYTGetDoubleLE(bytes), -12.34);
  // The 77 marks the buffer, so the unknown operator 105 can be seen to report 5504 without
  // writing. The null operand after it must also clear that 5504.
  BYTPutDoubleLE(bytes, 77.0);
  VALNegate(105, &result, i.p());
  EXPECT_EQ(VALLastError(), 5504);
  EXPECT_EQ(BYTGetDoubleLE(bytes), 77.0);
  Val nul = Null();
  VALNegate(VAL_OP_NEGATE, &result, nul.p());
  EXPECT_EQ(result.state, VAL_STATE_NULL);
  EXPECT_EQ(VALLastError(), 0);
}

// The two functions differ on purpose of the table: VALCheckDate accepts 20230229 and 20240431,
// since month and day lie within 1 to 12 and 1 to 31, while VALIsValidDate also knows the length
// of the month. The value 101 is 1 January of year 0 and passes both.
TEST_F(ArithTest, CheckDateAndValidity) {
  struct Case {
    double date;
    int16_t check;
    int valid;
  } cases[] = {
      {20240229, 0, 1}, {20230229, 0, 0}, {20000229, 0, 1}, {19000229, 0, 0}, {20240431, 0, 0},
      {20240231, 0, 0}, {20241301, 5509, 0}, {20240100, 5509, 0}, {20240132, 5509, 0}, {100000101, 5509, 0},
      {101, 0, 1}, {-20240101, 5509, 0}, {99991231, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.date);
    Val d = Date(c.date);
    EXPECT_EQ(VALCheckDate(d.p()), c.check);
    EXPECT_EQ(VALIsValidDate(c.date), c.valid);
  }
}

TEST_F(ArithTest, DayNumbers) {
  uint8_t bytes[8];
  ValueDescriptor number{0, 0, 0, 0, bytes};
  Val d = Date(20000101);
  VALDayNumber(d.p(), &number);
  EXPECT_EQ(BYTGetDoubleLE(bytes), 2451545.0);
  EXPECT_EQ(number.scale, 0);
  // The conversion back works in place, on the same descriptor and bytes that VALDayNumber filled.
  VALFromDayNumber(&number);
  EXPECT_EQ(BYTGetDoubleLE(bytes), 20000101.0);
  Val bad = Date(20241340);
  VALDayNumber(bad.p(), &number);
  EXPECT_EQ(BYTGetDoubleLE(bytes), 0.0);
  EXPECT_EQ(VALLastError(), 5509);

  // Every day from 1 January of year 0 to the end of 9999: one day number
  // more than the day before, and back to the same date.
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The start comes from the function under test, so the loop proves steps of one and the way
  // back, but not the origin of the count.
  int64_t expected = VALJulianDay(0, 1, 1);
  for (int y = 0; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
      int last = m == 2 && leap ? 29 : lengths[m - 1];
      for (int day = 1; day <= last; ++day) {
        int64_t n = VALJulianDay(y, m, day);
        // ASSERT stops at the first wrong day; the loop covers over 3.6 million days, and one
        // shift would otherwise fail on all that follow.
        ASSERT_EQ(n, expected) << y << "-" << m << "-" << day;
        ASSERT_EQ(VALDateFromJulianDay(n), double(y * 10000 + m * 100 + day));
        ++expected;
      }
    }
  }
}

// Sunday is 0 and Saturday 6. The date may arrive as a date, double, text or longint, and the
// answer is a longint in four bytes.
TEST_F(ArithTest, DayOfWeek) {
  struct Case {
    Val value;
    int32_t want;
  } cases[] = {
      {Date(20240107), 0}, {Date(20240108), 1}, {Date(20000101), 6}, {Dbl(20240113), 6},
      {Text("20240110"), 3}, {Int32(19700101), 4},
  };
  for (Case &c : cases) {
    uint8_t bytes[4];
    ValueDescriptor result{0, 0, 0, 0, bytes};
    VALDayOfWeek(c.value.p(), &result);
    EXPECT_EQ(result.type, VAL_LONGINT);
    EXPECT_EQ(result.state, VAL_STATE_VALUE);
    EXPECT_EQ(BYTGet32LE(bytes), c.want);
  }
  uint8_t bytes[4];
  ValueDescriptor result{0, 0, 0, 0, bytes};
  Val nul = Null(VAL_DATE);
  VALDayOfWeek(nul.p(), &result);
  // Only the state is read here, since the bytes were never initialised.
  EXPECT_EQ(result.state, VAL_STATE_NULL);
}
