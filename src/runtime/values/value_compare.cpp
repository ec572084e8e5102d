// Comparison of two values of any types: texts position by position through
// the collating table (trailing blanks never count), same-scaled integers
// directly, everything else as doubles rounded to their own decimals.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "runtime/values/bytes.h"
#include "runtime/values/collate.h"
#include "runtime/errors/errors.h"
#include "runtime/start/fast_paths.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/values/values.h"
#include "runtime/values/values_internal.h"

bool valToDouble(const ValueDescriptor *source, double *value, int *scale) {
  if (source->type == VAL_DOUBLE) {
    *value = BYTGetDoubleLE(source->data);
    *scale = source->scale;
    return true;
  }
  // A stored integer of a scale in range: what VALConvert gives, without
  // its status to save and merge (the division raises nothing).
  const uint8_t base = valBaseType(source->type);
  if ((base == VAL_INT || base == VAL_LONGINT) && source->scale >= 0 && source->scale <= VAL_MAX_SCALE &&
      RTFastPaths()) {
    const double stored = base == VAL_INT ? BYTGet16LE(source->data) : BYTGet32LE(source->data);
    *value = stored / VALScalePower(source->scale);
    *scale = source->scale;
    return true;
  }
  const int16_t error = VALLastError();
  const int overflow = VALLastOverflow();
  uint8_t bytes[8] = {};
  ValueDescriptor number{VAL_DOUBLE, VAL_STATE_VALUE, -1, 8, bytes};
  VALConvert(source, &number);
  valMergeStatus(error, overflow);
  *value = BYTGetDoubleLE(bytes);
  *scale = number.scale;
  return number.state == VAL_STATE_VALUE;
}

static void setTruth(ValueDescriptor *result, int truth) {
  result->type = VAL_INT;
  result->state = VAL_STATE_VALUE;
  result->scale = 0;
  result->length = 2;
  BYTPut16LE(result->data, uint16_t(truth));
}

static int compareTexts(const ValueDescriptor *left, const ValueDescriptor *right, bool ignoreCase) {
  const bool useTable = (left->type & VAL_NOCOLLATE_BIT) == 0;
  const uint8_t *l, *r;
  int ln, rn;
  valTextOf(left, &l, &ln);
  valTextOf(right, &r, &rn);
  const int common = ln < rn ? ln : rn;
  for (int i = 0; i < common; ++i) {
    int a = VALCharWeight(l[i], ignoreCase, useTable);
    int b = VALCharWeight(r[i], ignoreCase, useTable);
    if (a != b) return a - b;
  }
  if (ln == rn) return 0;
  // The longer text's rest is compared with blanks: skip its blanks up to its last character.
  const bool leftLonger = ln > rn;
  const uint8_t *t = leftLonger ? l : r;
  const int tn = leftLonger ? ln : rn;
  const int blank = VALCharWeight(' ', ignoreCase, useTable);
  int i = common;
  while (i < tn - 1 && VALCharWeight(t[i], ignoreCase, useTable) == blank) ++i;
  const int shorterMinusLonger = blank - VALCharWeight(t[i], ignoreCase, useTable);
  return leftLonger ? -shorterMinusLonger : shorterMinusLonger;
}

// Rounded to its decimals the way a conversion into a field of that scale
// rounds (the fraction nudged first), so that a value compares equal to what
// a field of its scale would hold.
static double roundToScaleOnce(double value, int scale) {
  if (scale < 0 || scale > VAL_MAX_SCALE || !std::isfinite(value)) return value;
  const double power = VALScalePower(scale);
  // Past 15 digits a double holds no decimals to round.
  if (std::fabs(value) * power >= 1e15) return value;
  double whole, fraction;
  VALSplitDouble(value, &whole, &fraction);
  return (whole * power + VALRound(fraction * power)) / power;
}

// The same, with the two answers a comparison in a loop asks for again and
// again (the constant side, the last field value) kept: the rounding is a
// function of the value's bits and the scale alone. A whole number at
// scale 0 rounds to itself (its fraction's nudge rounds to 0).
static double roundToScale(double value, int scale) {
  if (!RTFastPaths()) return roundToScaleOnce(value, scale);
  if (scale == 0 && std::trunc(value) == value) return value;
  struct Kept {
    uint64_t bits;
    int scale;
    double rounded;
  };
  static thread_local Kept kept[2] = {{0, -2, 0}, {0, -2, 0}};
  static thread_local int next = 0;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (const Kept &k : kept)
    if (k.scale == scale && k.bits == bits) return k.rounded;
  const double rounded = roundToScaleOnce(value, scale);
  kept[next] = Kept{bits, scale, rounded};
  next ^= 1;
  return rounded;
}

static int compareNumbers(const ValueDescriptor *left, const ValueDescriptor *right, bool *comparable) {
  const uint8_t lt = valBaseType(left->type), rt = valBaseType(right->type);
  if (lt == rt && left->scale == right->scale && (lt == VAL_INT || lt == VAL_LONGINT)) {
    int32_t a = lt == VAL_INT ? BYTGet16LE(left->data) : BYTGet32LE(left->data);
    int32_t b = lt == VAL_INT ? BYTGet16LE(right->data) : BYTGet32LE(right->data);
    return a < b ? -1 : a > b ? 1 : 0;
  }
  double a, b;
  int as, bs;
  bool leftOk = valToDouble(left, &a, &as);
  bool rightOk = valToDouble(right, &b, &bs);
  if (!leftOk || !rightOk) {
    *comparable = false;
    return 0;
  }
  a = roundToScale(a, as);
  b = roundToScale(b, bs);
  if (VALDateCheck() && (lt == VAL_DATE || rt == VAL_DATE)) {
    for (double v : {a, b}) {
      if (!VALIsValidDate(VALTrunc(v))) {
        ERRPushDouble(ERR_SLOT_SUBJECT, v);
        VALSetError(5518);
        break;
      }
    }
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

// The truth of a comparison of op 40 to 45 with this ordering.
static int plainTruth(int op, int ordering) {
  switch (op) {
    case VAL_OP_LESS: return ordering < 0;
    case VAL_OP_GREATER: return ordering > 0;
    case VAL_OP_LESS_EQUAL: return ordering <= 0;
    case VAL_OP_GREATER_EQUAL: return ordering >= 0;
    case VAL_OP_EQUAL: return ordering == 0;
    default: return ordering != 0;
  }
}

bool VALRoundedNumber(const ValueDescriptor *value, double *rounded) {
  if (value->state != VAL_STATE_VALUE || value->type != VAL_DOUBLE || value->length != 8 || !value->data) return false;
  *rounded = roundToScaleOnce(BYTGetDoubleLE(value->data), value->scale);
  return true;
}

bool VALCompareWithNumber(int op, ValueDescriptor *result, const ValueDescriptor *value, double number,
                          bool numberLeft) {
  if (op < VAL_OP_LESS || op > VAL_OP_NOT_EQUAL) return false;
  double a = 0;
  const bool isNull = value->state > VAL_STATE_VALUE;
  if (!isNull) {
    // What valToDouble gives these without a status to keep (the other
    // side is a double: VALCompare's same-type integer order never applies).
    const uint8_t base = valBaseType(value->type);
    if ((base == VAL_INT || base == VAL_LONGINT) && value->scale >= 0 && value->scale <= VAL_MAX_SCALE) {
      const double stored = base == VAL_INT ? BYTGet16LE(value->data) : BYTGet32LE(value->data);
      // A whole number at scale 0 rounds to itself.
      a = value->scale == 0 ? stored : roundToScale(stored / VALScalePower(value->scale), value->scale);
    } else if (base == VAL_DOUBLE) {
      a = roundToScale(BYTGetDoubleLE(value->data), value->scale);
    } else {
      return false;
    }
  }
  VALClearStatus();
  setTruth(result, 0);
  // A null or special value against a plain comparison is false.
  if (isNull) return true;
  const double l = numberLeft ? number : a, r = numberLeft ? a : number;
  setTruth(result, plainTruth(op, l < r ? -1 : l > r ? 1 : 0));
  return true;
}

int VALCompare(int op, ValueDescriptor *result, const ValueDescriptor *left, const ValueDescriptor *right) {
  VALClearStatus();
  setTruth(result, 0);
  if (left->state > VAL_STATE_VALUE || right->state > VAL_STATE_VALUE) {
    const bool outer = op == VAL_OP_OUTER_LEFT || op == VAL_OP_OUTER_RIGHT;
    if (!outer || (left->state != VAL_STATE_SPECIAL && right->state != VAL_STATE_SPECIAL)) return 0;
    const uint8_t deciding = op == VAL_OP_OUTER_RIGHT ? right->state : left->state;
    if (deciding == VAL_STATE_SPECIAL) {
      setTruth(result, 1);
      result->state = VAL_STATE_SPECIAL;
    }
    return 0;
  }

  const bool ignoreCase = ((left->type | right->type) & VAL_NOCASE_BIT) != 0;
  int ordering;
  if (op == VAL_OP_LIKE) {
    ordering = VALLike(left, right, ignoreCase);
    setTruth(result, ordering == 0);
    return ordering;
  }
  if (valIsText(left->type) && valIsText(right->type)) {
    ordering = compareTexts(left, right, ignoreCase);
  } else {
    bool comparable = true;
    ordering = compareNumbers(left, right, &comparable);
    if (!comparable) return 0;  // an object operand: no value to compare
  }

  int truth = 0;
  switch (op) {
    case VAL_OP_LESS:
    case VAL_OP_GREATER:
    case VAL_OP_LESS_EQUAL:
    case VAL_OP_GREATER_EQUAL:
    case VAL_OP_EQUAL:
    case VAL_OP_NOT_EQUAL: truth = plainTruth(op, ordering); break;
    case VAL_OP_OUTER_LEFT:
    case VAL_OP_OUTER_RIGHT:
      truth = ordering == 0;
      if (truth && RTHooks().outerJoinMarkMatched) RTHooks().outerJoinMarkMatched();
      break;
    default:  // 47 (IN list): the caller uses the ordering
      break;
  }
  setTruth(result, truth);
  return ordering;
}
