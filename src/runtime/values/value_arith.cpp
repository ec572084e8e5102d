// Arithmetic on values of any numeric or text type: the result is a double
// with the larger of the operands' decimals; add and subtract count dates in
// days; dividing by zero and fractional powers of negative numbers are
// recorded as conversion errors.
#include <cmath>

#include "runtime/values/bytes.h"
#include "runtime/values/values.h"
#include "runtime/values/values_internal.h"

// Computes on descriptors by turning each operand into a double and storing the answer as an
// 8-byte little-endian double, so the result's data must have room for 8 bytes. VALArith settles
// null and special states first, then converts, then applies the operator; date sums go through
// day numbers and back. A division by zero or a refused power records its error and still stores
// 0.
static void putResult(ValueDescriptor *result, double value, int scale, uint8_t type) {
  result->type = type;
  result->state = VAL_STATE_VALUE;
  result->scale = int16_t(scale);
  result->length = 8;
  BYTPutDoubleLE(result->data, value);
}

// Day number of a yyyymmdd value (0 and 5509 for an invalid date).
static double dayNumber(double yyyymmdd) {
  uint8_t in[8], out[8];
  BYTPutDoubleLE(in, yyyymmdd);
  // VALDayNumber works on descriptors, so the number is wrapped in local ones for the call.
  ValueDescriptor date{VAL_DATE, VAL_STATE_VALUE, 0, 8, in};
  ValueDescriptor number{VAL_DOUBLE, VAL_STATE_VALUE, 0, 8, out};
  VALDayNumber(&date, &number);
  return BYTGetDoubleLE(out);
}

static void putDate(ValueDescriptor *result, double days) {
  // The day count has to be stored first, because VALFromDayNumber converts it in place.
  putResult(result, days, 0, VAL_DATE);
  VALFromDayNumber(result);
}

void VALArith(int op, ValueDescriptor *result, const ValueDescriptor *left, const ValueDescriptor *right) {
  // An unknown operator leaves both the result and the last status untouched.
  if (op < VAL_OP_ADD || op > VAL_OP_POWER) return;
  VALClearStatus();
  result->type = VAL_DOUBLE;
  result->length = 8;
  // The numerically larger state wins, so an operand without a plain value decides the result, and
  // its data stays unwritten.
  result->state = left->state > right->state ? left->state : right->state;
  if (result->state > VAL_STATE_VALUE) return;

  double a, b;
  int as, bs;
  if (!valToDouble(left, &a, &as) || !valToDouble(right, &b, &bs)) {
    result->state = VAL_STATE_NULL;  // an object operand has no value to compute with
    return;
  }
  // The scale only labels the result; nothing is rounded here. 1.5 times 2.25 stores 3.375 with
  // scale 2.
  const int scale = as > bs ? as : bs;
  const bool leftDate = valBaseType(left->type) == VAL_DATE;
  const bool rightDate = valBaseType(right->type) == VAL_DATE;

  switch (op) {
    case VAL_OP_ADD:
    case VAL_OP_SUBTRACT: {
      const bool add = op == VAL_OP_ADD;
      // Adding two dates just adds their yyyymmdd numbers, while subtracting gives the days
      // between them: 20240301 minus 20240228 is 2.
      if (leftDate && rightDate) {
        if (add)
          putResult(result, a + b, scale, VAL_DOUBLE);
        else
          putResult(result, dayNumber(a) - dayNumber(b), 0, VAL_DOUBLE);
      } else if (leftDate) {
        const double days = dayNumber(a);
        putDate(result, add ? days + b : days - b);
      } else if (rightDate) {
        const double days = dayNumber(b);
        putDate(result, add ? days + a : days - a);
      } else {
        putResult(result, add ? a + b : a - b, scale, VAL_DOUBLE);
      }
      return;
    }
    case VAL_OP_MULTIPLY:
      putResult(result, a * b, scale, VAL_DOUBLE);
      return;
    case VAL_OP_DIVIDE:
      if (b == 0.0) {
        VALSetError(5505);
        putResult(result, 0.0, 0, VAL_DOUBLE);
        return;
      }
      putResult(result, a / b, scale, VAL_DOUBLE);
      return;
    case VAL_OP_POWER:
      if (a < 0.0) {
        // A negative base has no real fractional power, and pow would give NaN. The test looks at
        // the exponent's scale, not its value.
        if (bs != 0) {
          VALSetError(5510);
          putResult(result, 0.0, 0, VAL_DOUBLE);
          return;
        }
        // A double of scale 0 may still carry a fraction, so the exponent is made whole before pow
        // sees it.
        b = VALRound(b);
      }
      putResult(result, std::pow(a, b), scale, VAL_DOUBLE);
      return;
    default:
      return;
  }
}

void VALNegate(int op, ValueDescriptor *result, const ValueDescriptor *operand) {
  VALClearStatus();
  result->type = VAL_DOUBLE;
  result->length = 8;
  result->state = operand->state;
  // A null or special operand passes its state on before the operator is even looked at.
  if (operand->state != VAL_STATE_VALUE) return;
  if (op != VAL_OP_NEGATE) {
    VALSetError(5504);
    return;
  }
  double value;
  int scale;
  if (!valToDouble(operand, &value, &scale)) {
    result->state = VAL_STATE_NULL;
    return;
  }
  putResult(result, -value, scale, VAL_DOUBLE);
}
