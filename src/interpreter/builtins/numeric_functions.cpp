// Numeric built-in functions: the mathematical functions through the math
// service with their domain checks, $modulus by the split quotient, the
// 48-bit random sequence and the one-byte functions.
#include "interpreter/builtins/numeric_functions.h"

#include <cmath>
#include <cstdlib>

#include "runtime/errors/errors.h"
#include "runtime/os/os_services.h"
#include "runtime/values/values.h"

// The value of $asin outside its domain and its decimals.
constexpr double ASIN_REPLACEMENT = 1.57;
// Matches the two decimals of 1.57; the other domain errors give 0 with scale 0.
constexpr int16_t ASIN_REPLACEMENT_SCALE = 2;

// Each domain check runs before the math service is called, so a rejected value never reaches it.
// The bounds themselves pass: -1 and 1 for the arc functions, 0 for the square root, but not 0 for
// the logarithms.
BINumber BIMathFunction(int kind, BINumber x) {
  const double v = x.value;
  switch (kind) {
    case BI_KIND_ACOS:
      if (std::fabs(v) > 1) return ERRRaise(BI_ERR_ACOS), BINumber{0, 0};
      break;
    case BI_KIND_ASIN:
      if (std::fabs(v) > 1) return ERRRaise(BI_ERR_ASIN), BINumber{ASIN_REPLACEMENT, ASIN_REPLACEMENT_SCALE};
      break;
    case BI_KIND_LOG:
      if (v <= 0) return ERRRaise(BI_ERR_LOG), BINumber{0, 0};
      break;
    case BI_KIND_LOG10:
      if (v <= 0) return ERRRaise(BI_ERR_LOG10), BINumber{0, 0};
      break;
    case BI_KIND_SQRT:
      if (v < 0) return ERRRaise(BI_ERR_SQRT), BINumber{0, 0};
      break;
    default:
      break;
  }
  return BINumber{OSMathFunction(kind, v), x.scale};
}

static int16_t largerScale(int16_t a, int16_t b) { return a > b ? a : b; }

BINumber BIAtan2(BINumber y, BINumber x) { return BINumber{OSAtan2(y.value, x.value), largerScale(y.scale, x.scale)}; }

BINumber BIMaxMin(int kind, BINumber a, BINumber b) {
  // Both comparisons are strict, so on a tie a is returned with its own scale: 1.5 against 1.50
  // keeps one decimal.
  bool takeB = kind == BI_KIND_MAXOF ? b.value > a.value : b.value < a.value;
  return takeB ? b : a;
}

BINumber BIModulus(BINumber a, BINumber b) {
  if (b.value == 0) {
    ERRRaise(BI_ERR_MODULUS_ZERO);
    return BINumber{0, 0};
  }
  double whole, fraction;
  VALSplitDouble(a.value / b.value, &whole, &fraction);
  double t = VALTrunc(whole + fraction);
  // The result takes the sign of a: for -7 and 3 the quotient truncates to -2, giving -7 + 6 = -1.
  return BINumber{a.value - t * b.value, largerScale(a.scale, b.scale)};
}

BINumber BITruncate(double value) {
  double whole, fraction;
  VALSplitDouble(value, &whole, &fraction);
  return BINumber{VALTrunc(whole + fraction), 0};
}

BINumber BIAbsolute(BINumber x) { return BINumber{std::fabs(x.value), x.scale}; }

BINumber BIRandom(bool seeded, BINumber seed) {
  // srand48 sets the state of the whole process, so one seeded call fixes the sequence for later
  // unseeded calls too.
  if (seeded) srand48(long(VALTrunc(seed.value)));
  return BINumber{drand48(), seed.scale};
}

// The remainder keeps the sign of its operand (-3 gives -1), hence the test against 0 and not 1.
int BIIsOdd(double value) { return std::fmod(VALTrunc(value), 2.0) != 0 ? 1 : 0; }

int BIToChr(double code) {
  double r = VALRound(code);
  // Written as a negated range so that a NaN, which fails every comparison, is also refused before
  // the conversion to int.
  if (!(r >= 0 && r <= 255)) return -1;
  return int(r);
}

uint8_t BIBitFunction(int kind, uint8_t a, uint8_t b) {
  switch (kind) {
    case BI_KIND_AND:
      return uint8_t(a & b);
    case BI_KIND_OR:
      return uint8_t(a | b);
    default:
      // The complement is computed as an int, and the cast keeps its low byte: 0x0F gives 0xF0.
      return uint8_t(~a);
  }
}
