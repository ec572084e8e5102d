// The numeric built-in functions over doubles with their scales: the
// mathematical functions with their domain checks, $modulus, $maxof and
// $minof, $truncate, $random, $atan2 and the one-byte functions. The
// evaluator converts the arguments to doubles with free scale and stores
// the results in the node's type.
#pragma once
#include <cstdint>

// Node kinds of the numeric functions.
enum : int {
  BI_KIND_ATAN2 = 73,
  BI_KIND_MAXOF = 79,
  BI_KIND_MINOF = 80,
  BI_KIND_AND = 83,
  BI_KIND_OR = 84,
  BI_KIND_MODULUS = 85,
  BI_KIND_MONEY = 150,
  BI_KIND_ROUND = 151,
  BI_KIND_TRUNCATE = 152,
  BI_KIND_ABSOLUTE = 153,
  BI_KIND_ACOS = 154,
  BI_KIND_ASIN = 155,
  BI_KIND_LOG = 160,
  BI_KIND_LOG10 = 161,
  BI_KIND_SQRT = 164,
  BI_KIND_TANH = 166,
  BI_KIND_RANDOM = 167,
  BI_KIND_NOT = 170,
  BI_KIND_ISODD = 177,
  BI_KIND_TOCHR = 178,
  BI_KIND_TOORD = 179,
};

enum : int16_t {
  BI_ERR_ACOS = 5120,
  BI_ERR_ASIN = 5121,
  BI_ERR_LOG = 5122,
  BI_ERR_LOG10 = 5123,
  BI_ERR_SQRT = 5124,
  BI_ERR_MODULUS_ZERO = 5513,
};

// A number and the decimals it shows.
struct BINumber {
  double value;
  int16_t scale;
};

// Kinds 154 to 166: the function of x with x's scale; a value outside the
// function's domain raises its error and gives the replacement value.
BINumber BIMathFunction(int kind, BINumber x);
// $atan2: scale the larger of the two.
BINumber BIAtan2(BINumber y, BINumber x);
// $maxof (79) and $minof (80): b when b is greater (less), else a.
BINumber BIMaxMin(int kind, BINumber a, BINumber b);
// $modulus: a - b * trunc(a / b) with the larger scale; b = 0 raises 5513
// and gives 0 with scale 0.
BINumber BIModulus(BINumber a, BINumber b);
// $truncate: toward zero, scale 0.
BINumber BITruncate(double value);
// $absolute: x's scale.
BINumber BIAbsolute(BINumber x);
// $random: re-seeds with the seed truncated when seeded, then the next
// number in [0, 1) with the seed's scale.
BINumber BIRandom(bool seeded, BINumber seed);
// $isodd: the integer part is odd.
int BIIsOdd(double value);
// $tochr: the byte of a code 0 to 255 (rounded); -1 for any other code.
int BIToChr(double code);
// $and (83), $or (84) of two bytes, $not (170) of the first.
uint8_t BIBitFunction(int kind, uint8_t a, uint8_t b);
