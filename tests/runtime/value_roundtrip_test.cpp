// Property: a value converted into another type and back is the original,
// byte for byte, wherever the other type can hold it.
#include <cmath>
#include <random>

#include "value_fixture.h"

namespace {
// One type taking part in the round trips. Target turns a length of 0 into the binary width; for
// the other kinds the length is passed on as it stands.
struct Kind {
  const char *name;
  uint8_t type;
  int16_t length;  // 0: the binary width
};
const Kind kinds[] = {
    {"char", VAL_CHAR, 20},        {"alpha", VAL_ALPHA, 20},   {"varchar", VAL_VARCHAR, 20},
    {"varalpha", VAL_VARALPHA, 20}, {"numeric", VAL_NUMTEXT, 20}, {"int", VAL_INT, 0},
    {"longint", VAL_LONGINT, 0},   {"vastint", VAL_VASTINT, 0}, {"double", VAL_DOUBLE, 0},
    {"packed", VAL_PACKED, 8},     {"date", VAL_DATE, 0},      {"datetime", VAL_DATETIME, 11},
};

// Whether a kind holds the number n / 10^scale with its decimals. Every text
// kind has room for 20 characters, as texts are copied between them as they
// are; a number is formatted into at most 17 characters of a counted text.
bool Holds(const Kind &k, int64_t n, int scale, bool isDate) {
  // Counts the decimal digits of n without its sign; zero counts as one digit.
  const int64_t magnitude = n < 0 ? -n : n;
  int digits = 1;
  for (int64_t m = magnitude; m >= 10; m /= 10) ++digits;
  // At least one digit stands before the decimal point. For n = -5 and scale 2 there is 1 digit,
  // so wholeDigits is 1 and textWidth is 1 + 1 + 3 = 5, the width of "-0.05".
  const int wholeDigits = digits > scale ? digits - scale : 1;
  const int textWidth = (n < 0 ? 1 : 0) + wholeDigits + (scale ? scale + 1 : 0);
  switch (k.type) {
    case VAL_CHAR:
    case VAL_ALPHA:
    case VAL_NUMTEXT:
      return textWidth <= k.length;
    case VAL_VARCHAR:
    case VAL_VARALPHA:
      return textWidth <= 17 && textWidth <= k.length;
    case VAL_INT:
      return scale <= 5 && magnitude <= 32767;
    case VAL_LONGINT:
      return scale <= 10 && magnitude <= 2147483647;
    case VAL_VASTINT:
      return magnitude <= 999999999999999;
    case VAL_DOUBLE:
      return digits <= 15;
    case VAL_PACKED:
      // Eight packed bytes hold 2 * 8 - 1 = 15 digits, the remaining half byte being the sign.
      return digits <= 2 * k.length - 1 && textWidth <= 17;
    case VAL_DATE:
    case VAL_DATETIME:
      return isDate && scale == 0;
    default:
      return false;
  }
}

// The target gets the scale of the number in every kind, so a binary integer keeps n itself:
// 123.45 at scale 2 is stored as 12345.
Val Make(const Kind &k, int scale) { return Target(k.type, int16_t(scale), k.length); }

// The original in kind k: the number converted from a double with its decimals.
Val Original(const Kind &k, int64_t n, int scale) {
  Val src = Dbl(double(n) / VALScalePower(scale), int16_t(scale));
  // A date is built from a source that already has the date type. The other kinds, datetime
  // included, start from the plain number yyyymmdd.
  if (k.type == VAL_DATE) src = Date(double(n));
  Val v = Make(k, scale);
  VALConvert(src.p(), v.p());
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't be used
  // in a function that returns one.
  EXPECT_EQ(VALLastError(), 0) << k.name << " " << n << " " << scale;
  return v;
}

bool SameBytes(const Val &a, const Val &b, const Kind &k) {
  // Compares only bytes that carry the value. In a counted text that is the count and the
  // characters it covers, since the bytes behind them may still be filler. Different counts
  // already show in the first two bytes.
  size_t n = k.type == VAL_INT ? 2 : k.type == VAL_LONGINT ? 4 : k.length == 0 ? 8 : size_t(k.length);
  if (k.type == VAL_VARCHAR || k.type == VAL_VARALPHA) n = 2 + size_t(a.count());
  return a.d.scale == b.d.scale && std::memcmp(a.d.data, b.d.data, n) == 0;
}

// Tries every ordered pair of kinds that both hold the number, a kind with itself included. Pairs
// outside Holds are skipped, so a limit set too narrow there quietly reduces what is tested.
void Check(int64_t n, int scale, bool isDate) {
  for (const Kind &a : kinds) {
    if (!Holds(a, n, scale, isDate)) continue;
    Val original = Original(a, n, scale);
    for (const Kind &b : kinds) {
      if (!Holds(b, n, scale, isDate)) continue;
      SCOPED_TRACE(std::string(a.name) + " -> " + b.name + " n=" + std::to_string(n) + " scale=" +
                   std::to_string(scale));
      Val there = Make(b, scale);
      VALConvert(original.p(), there.p());
      ASSERT_EQ(VALLastError(), 0);
      Val back = Make(a, scale);
      VALConvert(there.p(), back.p());
      ASSERT_EQ(VALLastError(), 0);
      ASSERT_TRUE(SameBytes(back, original, a));
    }
  }
}
}  // namespace

using RoundTripTest = ValueTest;

// Several values sit on the limits in Holds. For example, 99999 at scale 5 is too large for an int
// but fits a longint, and 999999999999999 is the largest vastint accepted.
TEST_F(RoundTripTest, ChosenValues) {
  const struct {
    int64_t n;
    int scale;
  } values[] = {
      {0, 0},      {7, 0},          {-7, 0},       {12345, 2},       {-12345, 2},   {50, 2},
      {-5, 2},     {32767, 0},      {-32767, 0},   {1005, 3},        {1, 14},       {-1, 5},
      {2147483647, 0}, {-2147483647, 3}, {999999999999999, 0}, {123456789012345, 4}, {99999, 5}, {100, 1},
  };
  for (const auto &v : values) Check(v.n, v.scale, false);
  // 10101 is the first of January of year 1. It is below 32767, so for this date the int kind
  // takes part as well.
  for (int64_t d : {20240229, 20231231, 10101, 99991231, 19000301}) Check(d, 0, true);
}

TEST_F(RoundTripTest, RandomValues) {
  // The fixed seed gives the same numbers in each run, so a failure can be repeated.
  std::mt19937_64 random(20240107);
  for (int i = 0; i < 1500; ++i) {
    int scale = int(random() % 8);
    int digits = 1 + int(random() % 15);
    // The limit is 10 to the power of digits and n stays below it: 3 digits give 0 to 999. With at
    // most 15 digits n is exact in the double that Original starts from.
    int64_t limit = 1;
    for (int k = 0; k < digits; ++k) limit *= 10;
    int64_t n = int64_t(random() % uint64_t(limit));
    if (random() % 2) n = -n;
    Check(n, scale, false);
    // A fatal assertion inside Check leaves only Check, so the loop has to stop itself.
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (int i = 0; i < 300; ++i) {
    // Days end at 28, which makes every drawn day valid in every month, February included.
    int y = int(random() % 10000), m = 1 + int(random() % 12), d = 1 + int(random() % 28);
    Check(int64_t(y) * 10000 + m * 100 + d, 0, true);
    if (::testing::Test::HasFatalFailure()) return;
  }
}
