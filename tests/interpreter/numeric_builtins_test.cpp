// The numeric built-in functions: domain checks with their replacement
// values, $modulus with its split quotient and its zero divisor, $maxof and
// $minof, $truncate, $random's sequence and the one-byte functions.
#include <gtest/gtest.h>

#include <cmath>

#include "interpreter/builtins/numeric_functions.h"
#include "vak_home.h"

namespace {

// Calls the numeric functions directly, passing value and scale together where a function works on
// both, and checks the value, the scale and the error raised. The fixture sets up messages,
// configuration and error reporting and clears the outcome before each test, so that lastRaised()
// tells about that test's own calls.
class NumericBuiltins : public VakHomeTest {
 protected:
  void SetUp() override {
    copyBuildMessages();
    configure();
    startErrors();
    clearOutcome();
  }
};

TEST_F(NumericBuiltins, DomainErrorsGiveTheirReplacementValues) {
  struct Case {
    int kind;
    double x;
    int error;
    double value;
    int scale;
  };
  // Each argument goes in with scale 3. A failed check replaces the scale as well as the value:
  // asin of 2 gives 1.57 with scale 2, the other failures 0 with scale 0, while valid arguments
  // keep the 3.
  const Case cases[] = {
      {BI_KIND_ACOS, 1.5, 5120, 0, 0},  {BI_KIND_ACOS, -2, 5120, 0, 0},   {BI_KIND_ASIN, 2, 5121, 1.57, 2},
      {BI_KIND_LOG, 0, 5122, 0, 0},     {BI_KIND_LOG, -1, 5122, 0, 0},    {BI_KIND_LOG10, 0, 5123, 0, 0},
      {BI_KIND_SQRT, -0.5, 5124, 0, 0}, {BI_KIND_ACOS, 1, 0, 0, 3},       {BI_KIND_SQRT, 0, 0, 0, 3},
      {BI_KIND_LOG10, 1000, 0, 3, 3},   {BI_KIND_SQRT, 2.25, 0, 1.5, 3},  {BI_KIND_TANH, 0, 0, 0, 3},
  };
  for (const Case &c : cases) {
    // Rows that expect error 0 follow rows that raise one, so the outcome is cleared for each row.
    clearOutcome();
    BINumber r = BIMathFunction(c.kind, BINumber{c.x, 3});
    EXPECT_EQ(lastRaised(), c.error) << c.kind << ' ' << c.x;
    EXPECT_NEAR(r.value, c.value, 1e-12) << c.kind << ' ' << c.x;
    EXPECT_EQ(r.scale, c.scale) << c.kind << ' ' << c.x;
  }
}

TEST_F(NumericBuiltins, Modulus) {
  struct Case {
    double a;
    int sa;
    double b;
    int sb;
    double value;
    int scale;
  };
  // The result has the sign of the dividend (-7 mod 3 is -1, 7 mod -3 is 1) and the larger of the
  // two scales.
  const Case cases[] = {
      {-7, 0, 3, 0, -1, 0}, {7.5, 1, 2, 0, 1.5, 1}, {7, 0, -3, 0, 1, 0}, {9, 0, 3, 2, 0, 2},
      // 0.3 / 0.1 lies just below 3 as a double: the quotient counts as 3.
      {0.3, 1, 0.1, 1, 0, 1},
  };
  for (const Case &c : cases) {
    BINumber r = BIModulus(BINumber{c.a, int16_t(c.sa)}, BINumber{c.b, int16_t(c.sb)});
    EXPECT_NEAR(r.value, c.value, 1e-9) << c.a << " mod " << c.b;
    EXPECT_EQ(r.scale, c.scale) << c.a << " mod " << c.b;
  }
  // Checked before the zero divisor, whose 5513 would hide an error from the rows above.
  EXPECT_EQ(lastRaised(), 0);
  BINumber zero = BIModulus(BINumber{5, 2}, BINumber{0, 3});
  EXPECT_EQ(lastRaised(), 5513);
  EXPECT_EQ(zero.value, 0);
  EXPECT_EQ(zero.scale, 0);
}

TEST_F(NumericBuiltins, MaxMinTruncateAbsoluteAtan2) {
  BINumber a{2, 1}, b{2, 3}, c{5, 0};
  EXPECT_EQ(BIMaxMin(BI_KIND_MAXOF, a, b).scale, 1);  // equal values give the first
  EXPECT_EQ(BIMaxMin(BI_KIND_MINOF, a, b).scale, 1);
  EXPECT_EQ(BIMaxMin(BI_KIND_MAXOF, a, c).value, 5);
  EXPECT_EQ(BIMaxMin(BI_KIND_MINOF, c, a).value, 2);
  EXPECT_EQ(BITruncate(-2.7).value, -2);
  // This is the double next below 3; simply cutting its fraction would give 2.
  EXPECT_EQ(BITruncate(2.9999999999999996).value, 3);
  EXPECT_EQ(BITruncate(2.7).scale, 0);
  EXPECT_EQ(BIAbsolute(BINumber{-4.25, 2}).value, 4.25);
  // With y 1 and x -1 the angle lies in the second quadrant; an arctangent of the quotient alone
  // would give -pi/4.
  BINumber t = BIAtan2(BINumber{1, 1}, BINumber{-1, 4});
  EXPECT_NEAR(t.value, 3 * M_PI / 4, 1e-12);
  EXPECT_EQ(t.scale, 4);
}

TEST_F(NumericBuiltins, RandomSequence) {
  BINumber first = BIRandom(true, BINumber{5, 0});
  BINumber again = BIRandom(true, BINumber{5.9, 0});  // the seed is truncated
  EXPECT_EQ(first.value, again.value);
  BINumber next = BIRandom(false, BINumber{0, 2});  // a null seed goes on along the sequence
  EXPECT_NE(next.value, first.value);
  EXPECT_EQ(next.scale, 2);
  BIRandom(true, BINumber{5, 0});
  double second = BIRandom(false, BINumber{0, 0}).value;
  BIRandom(true, BINumber{5, 0});
  EXPECT_EQ(BIRandom(false, BINumber{0, 0}).value, second);
  EXPECT_GE(first.value, 0);
  EXPECT_LT(first.value, 1);
}

TEST_F(NumericBuiltins, OddAndBytes) {
  // The fraction is dropped, not rounded: 3.7 counts as 3, where rounding would make it an even 4.
  EXPECT_EQ(BIIsOdd(3.7), 1);
  EXPECT_EQ(BIIsOdd(-3), 1);
  EXPECT_EQ(BIIsOdd(4.2), 0);
  EXPECT_EQ(BIToChr(65.4), 65);
  EXPECT_EQ(BIToChr(255.4), 255);
  EXPECT_EQ(BIToChr(256), -1);
  EXPECT_EQ(BIToChr(-1), -1);
  // The operation covers the whole byte: 0x31 and 0x30 give 0x30, and the complement of 0x31 is
  // 0xCE.
  EXPECT_EQ(BIBitFunction(BI_KIND_AND, '1', '0'), '0');
  EXPECT_EQ(BIBitFunction(BI_KIND_OR, '1', '0'), '1');
  EXPECT_EQ(BIBitFunction(BI_KIND_NOT, '1', 0), 0xCE);
}

}  // namespace
