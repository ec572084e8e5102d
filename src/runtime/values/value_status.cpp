// Conversion status and settings, the scale table, rounding and splitting of
// doubles, and the dictionary's field-type names.
#include <cmath>
#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"
#include "runtime/values/values_internal.h"

namespace {
int lastOverflow = 0;
// VALSetError overwrites this with the newest code, while valMergeStatus keeps the code already
// here; only VALClearStatus sets it back to 0.
int16_t lastError = 0;
int strictConversion = 1;
int dateCheck = 0;
}  // namespace

// Read by the number formatter.
int valHalfAwayFormatting = 1;

// Indexed by the scale itself; each of these powers is exact as a double.
static const double scalePowers[VAL_MAX_SCALE + 1] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14,
};

int VALLastOverflow() { return lastOverflow; }
int16_t VALLastError() { return lastError; }

void VALClearStatus() {
  lastOverflow = 0;
  lastError = 0;
}

void valSetOverflowFlag() { lastOverflow = 1; }

// Folds another status into the current one: an earlier error wins over the new one, and the
// overflow flag is only ever raised here, so a zero overflow leaves it as it was.
void valMergeStatus(int16_t error, int overflow) {
  if (lastError == 0) lastError = error;
  if (overflow) lastOverflow = 1;
}

bool valIsText(uint8_t type) {
  uint8_t base = valBaseType(type);
  return base == VAL_CHAR || base == VAL_VARCHAR;
}

// Returns a pointer into the descriptor's own bytes, not a copy. The stored count of a varchar is
// clamped to 0..length, so a bad count cannot reach past the capacity; null data gives length 0.
void valTextOf(const ValueDescriptor *d, const uint8_t **text, int *length) {
  int n = d->length < 0 ? 0 : d->length;
  const uint8_t *p = d->data;
  if (valBaseType(d->type) == VAL_VARCHAR && p) {
    int count = BYTGet16LE(p);
    if (count < 0) count = 0;
    if (count > n) count = n;
    n = count;
    p += 2;
  }
  *text = p;
  *length = p ? n : 0;
}

void VALSetError(int code) {
  // Stored before the raise, so the code is recorded whether or not strict conversion is on.
  lastError = int16_t(code);
  if (strictConversion) ERRRaise(code);
}

void VALOverflow(ValueDescriptor *target) {
  lastOverflow = 1;
  // Text, packed and other types fall to the default and keep their bytes; they still get the flag
  // and the error.
  switch (target->type) {
    case VAL_INT:
      BYTPut16LE(target->data, 0);
      break;
    case VAL_LONGINT:
      BYTPut32LE(target->data, 0);
      break;
    case VAL_VASTINT:
    case VAL_DOUBLE:
    case VAL_DATE:
      BYTPutDoubleLE(target->data, 0.0);
      break;
    default:
      break;
  }
  VALSetError(5506);
}

void VALSetStrictConversion(int on) { strictConversion = on ? 1 : 0; }
int VALStrictConversion() { return strictConversion; }
void VALSetDateCheck(int on) { dateCheck = on ? 1 : 0; }
int VALDateCheck() { return dateCheck; }
void VALSetHalfAwayFormatting(int on) { valHalfAwayFormatting = on ? 1 : 0; }

int VALFixedNumberBytes(uint8_t type) {
  switch (type) {
    case VAL_INT:
      return 2;
    case VAL_LONGINT:
      return 4;
    case VAL_VASTINT:
    case VAL_DOUBLE:
    case VAL_DATE:
      return 8;
    default:
      return 0;
  }
}

double VALScalePower(int scale) {
  if (scale < 0 || scale > VAL_MAX_SCALE) return 1.0;  // callers check the range first
  return scalePowers[scale];
}

double VALTrunc(double value) { return std::trunc(value); }

// Moves half a unit away from zero, then cuts: 2.5 gives floor(3.0) = 3, -2.5 gives ceil(-3.0) =
// -3.
double VALRound(double value) { return value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5); }

void VALSplitDouble(double value, double *whole, double *fraction) {
  double w = VALTrunc(value);
  double f = value - w;
  int digits = 1;
  // Counts the digits of the whole part; the 400 limit ends the loop for an infinity, which
  // division never shrinks.
  for (double a = std::fabs(w); a >= 10.0 && digits < 400; a /= 10.0) ++digits;
  // digits >= 1, so k stays within the powers table (0 .. VAL_MAX_SCALE).
  int k = 15 - digits;
  if (k < 0) k = 0;
  // For 100.49999999999999, digits is 3 and k is 12, so the nudge of 1e-13 lifts the fraction just
  // past 0.5.
  double nudge = 0.1 / VALScalePower(k);
  *whole = w;
  *fraction = value >= 0 ? f + nudge : f - nudge;
}

// The order is the mapping: field type n is entry n - 1.
static const struct {
  int valueType;
  const char *name;
} fieldTypes[10] = {
    {VAL_CHAR, "char    "},   {VAL_NUMTEXT, "numeric "}, {VAL_INT, "int     "},
    {VAL_LONGINT, "longint "}, {VAL_VASTINT, "vastint "}, {VAL_DATE, "date    "},
    {VAL_VARCHAR, "varchar "}, {VAL_ALPHA, "alpha   "},   {VAL_VARALPHA, "varalpha"},
    {VAL_OBJECT, "object  "},
};

int VALFieldTypeToValueType(int fieldType) {
  return fieldType >= 1 && fieldType <= 10 ? fieldTypes[fieldType - 1].valueType : 0;
}

const char *VALFieldTypeName(int fieldType) {
  return fieldType >= 1 && fieldType <= 10 ? fieldTypes[fieldType - 1].name : nullptr;
}
