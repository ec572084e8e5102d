// Conversion of a value from any descriptor into any other: texts, counted
// texts, numeric text, scaled integers, doubles, dates, packed decimals and
// date-time texts, with fixed rules for rounding, padding and overflow.
#include <cmath>
#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"
#include "runtime/values/values_internal.h"

// A scale outside 0..14 is refused: the target gets no value and 5503.
static void refuseScale(ValueDescriptor *target, int scale) {
  // The target's data is not written. The scale is pushed as the subject of the error set after
  // it.
  target->state = VAL_STATE_NULL;
  ERRPushInt16(ERR_SLOT_SUBJECT, int16_t(scale));
  VALSetError(5503);
}

// Each VALScalePower call in this file comes after this check, so keep it in front of new ones.
static bool scaleInRange(int scale) { return scale >= 0 && scale <= VAL_MAX_SCALE; }

// Text into char/alpha (cut or blank-padded) or varchar/varalpha (count
// without trailing blanks).
static void textToText(const uint8_t *text, int n, ValueDescriptor *target) {
  // A negative length counts as 0; converted to size_t it would become a huge copy.
  int capacity = target->length < 0 ? 0 : target->length;
  int copied = n < capacity ? n : capacity;
  if (valBaseType(target->type) == VAL_CHAR) {
    if (copied > 0) std::memcpy(target->data, text, size_t(copied));
    if (capacity > copied) std::memset(target->data + copied, ' ', size_t(capacity - copied));
    return;
  }
  // The length counts characters only, so the data needs two more bytes for the count in front.
  // "ab  " into a length of 3 copies "ab " and then counts 2; the blank stays behind the counted
  // part.
  if (copied > 0) std::memcpy(target->data + 2, text, size_t(copied));
  while (copied > 0 && text[copied - 1] == ' ') --copied;
  BYTPut16LE(target->data, uint16_t(copied));
}

// Numeric targets: vastint, int, longint, double and date.
static void fromDoubleNum(double value, ValueDescriptor *target) {
  const uint8_t type = valBaseType(target->type);
  // A double target keeps the value unrounded, so its scale is not checked.
  if (type == VAL_DOUBLE) {
    BYTPutDoubleLE(target->data, value);
    return;
  }
  const int scale = target->scale;
  if (!scaleInRange(scale)) {
    refuseScale(target, scale);
    return;
  }
  double whole, fraction;
  // Only the fraction is rounded, at the target's scale: 12.347 at scale 2 gives 1200 + 35 = 1235.
  VALSplitDouble(value, &whole, &fraction);
  const double power = VALScalePower(scale);
  const double scaledWhole = whole * power;
  const double scaled = scaledWhole + VALRound(fraction * power);
  switch (type) {
    case VAL_INT:
      // The negated test also turns NaN into an overflow. The limit is symmetric, so -32768 is
      // refused, and with a scale above 5 even 0 overflows.
      if (scale > 5 || !(std::fabs(scaled) <= 32767.0)) return VALOverflow(target);
      // The step through int16_t keeps negative values defined; converting a negative double
      // straight to an unsigned type is not.
      BYTPut16LE(target->data, uint16_t(int16_t(scaled)));
      return;
    case VAL_LONGINT:
      if (scale > 10 || !(std::fabs(scaled) <= 2147483647.0)) return VALOverflow(target);
      BYTPut32LE(target->data, uint32_t(int32_t(scaled)));
      return;
    case VAL_VASTINT:
      // The limit holds for the value itself: the nudge of the fraction is
      // for rounding only and would put the largest vastint past it.
      if (!(std::fabs(scaledWhole + (value - whole) * power) <= 999999999999999.0)) return VALOverflow(target);
      // Unlike int and longint, a vastint stores the rounded value itself as a double, not the
      // scaled integer.
      BYTPutDoubleLE(target->data, scaled / power);
      return;
    case VAL_DATE: {
      double date = scaled / power;
      // Stored before the check, so an invalid date stays in the target beside its error 5518.
      BYTPutDoubleLE(target->data, date);
      if (VALDateCheck() && !VALIsValidDate(date)) {
        ERRPushDouble(ERR_SLOT_SUBJECT, date);
        VALSetError(5518);
      }
      return;
    }
    default:
      return;
  }
}

// Packed decimal: the digits of the number formatted with the target's
// decimals, from the right, two per byte, the sign in the last low nibble.
static void toPacked(double value, ValueDescriptor *target) {
  const int length = target->length < 0 ? 0 : target->length;
  uint8_t text[17];
  ValueDescriptor formatted{VAL_CHAR, VAL_STATE_VALUE, target->scale, 17, text};
  VALFormatNumber(value, &formatted);
  // Without this return the sign nibble below would be written in front of the data.
  if (length == 0) return;
  // The digits are ORed in, so every nibble must start at zero.
  std::memset(target->data, 0, size_t(length));
  bool negative = false, nonZero = false, lost = false;
  int digit = 0;
  for (int i = 16; i >= 0; --i) {
    uint8_t c = text[i];
    if (c == '-') negative = true;
    if (c < '0' || c > '9') continue;
    uint8_t v = uint8_t(c - '0');
    if (v) nonZero = true;
    // The sign takes one nibble, so n bytes hold 2n - 1 digits. Zeros beyond that are dropped; any
    // other digit there is a loss.
    if (digit >= 2 * length - 1) {
      if (v) lost = true;
      continue;
    }
    // Digits count from the right, and digit 0 shares the last byte with the sign. 123 in two
    // bytes puts 3 in the high nibble of byte 1, 2 in the low and 1 in the high nibble of byte 0,
    // giving 12 3C.
    int byte = length - 1 - (digit + 1) / 2;
    if (digit % 2 == 0)
      target->data[byte] = uint8_t(target->data[byte] | (v << 4));
    else
      target->data[byte] = uint8_t(target->data[byte] | v);
    ++digit;
  }
  if (lost) {
    // Leading digits that do not fit would change the value: overflow.
    std::memset(target->data, 0, size_t(length));
    // Leaves a valid packed zero instead of the digits that happened to fit.
    target->data[length - 1] = 0x0C;
    VALOverflow(target);
    return;
  }
  // A negative number whose digits all come out as zero gets the plus sign, so there is no
  // negative zero.
  target->data[length - 1] = uint8_t(target->data[length - 1] | (negative && nonZero ? 0x0D : 0x0C));
}

// Date-time: the whole number yyyymmdd written as "yyyy-mm-dd" and a NUL.
static void toDateTime(double value, ValueDescriptor *target) {
  uint8_t text[17];
  ValueDescriptor formatted{VAL_CHAR, VAL_STATE_VALUE, 0, 17, text};
  VALFormatNumber(value, &formatted);
  char digits[8];
  // The number stands right-aligned in 17 characters, so its last eight are the date; blanks
  // become zeros. 20240315 gives 2024-03-15, and 315 gives 0000-03-15.
  for (int i = 0; i < 8; ++i) digits[i] = text[9 + i] == ' ' ? '0' : char(text[9 + i]);
  const char out[11] = {digits[0], digits[1], digits[2], digits[3], '-', digits[4], digits[5],
                        '-',       digits[6], digits[7], '\0'};
  // A shorter target gets a cut text: with length 10 the date fits but the NUL does not. Bytes
  // after the eleventh stay as they were.
  int n = target->length < 0 ? 0 : (target->length < 11 ? target->length : 11);
  std::memcpy(target->data, out, size_t(n));
}

// Writes a double in the form the target's type asks for. A negative target scale means "take the
// source's", and the scale used is put back into the descriptor, where callers such as valToDouble
// read it.
void VALFromDouble(double value, int sourceScale, ValueDescriptor *target) {
  if (target->scale < 0) target->scale = int16_t(sourceScale);
  switch (valBaseType(target->type)) {
    case VAL_CHAR:
      // A char target takes the source's scale even when it came with one of its own.
      target->scale = int16_t(sourceScale);
      if (!scaleInRange(target->scale)) return refuseScale(target, target->scale);
      VALFormatNumber(value, target);
      return;
    case VAL_NUMTEXT:
      // Here 255 asks for the source's scale just as a negative one does.
      if (target->scale == 255) target->scale = int16_t(sourceScale);
      if (!scaleInRange(target->scale)) return refuseScale(target, target->scale);
      VALFormatNumber(value, target);
      return;
    case VAL_VARCHAR: {
      // Only the source's scale shapes this text, so the target's own is neither used nor checked.
      if (!scaleInRange(sourceScale)) return refuseScale(target, sourceScale);
      int capacity = target->length < 0 ? 0 : target->length;
      int width = capacity < 17 ? capacity : 17;
      uint8_t text[17];
      ValueDescriptor formatted{VAL_CHAR, VAL_STATE_VALUE, int16_t(sourceScale), int16_t(width), text};
      VALFormatNumber(value, &formatted);
      // The formatted number is padded on the left, and a counted text must not keep that padding:
      // 12.5 in a width of 10 loses six blanks and is stored with count 4.
      int start = 0;
      while (start < width && text[start] == ' ') ++start;
      std::memcpy(target->data + 2, text + start, size_t(width - start));
      BYTPut16LE(target->data, uint16_t(width - start));
      return;
    }
    case VAL_VASTINT:
    case VAL_INT:
    case VAL_LONGINT:
    case VAL_DOUBLE:
    case VAL_DATE:
      fromDoubleNum(value, target);
      return;
    case VAL_PACKED:
      if (!scaleInRange(target->scale)) return refuseScale(target, target->scale);
      toPacked(value, target);
      return;
    case VAL_DATETIME:
      toDateTime(value, target);
      return;
    default:
      target->state = VAL_STATE_NULL;
      return;
  }
}

// A packed decimal as a double; false (with 5502) for a digit nibble above 9.
static bool packedToDouble(const ValueDescriptor *source, double *value) {
  const int length = source->length < 0 ? 0 : source->length;
  uint64_t exact = 0;
  double wide = 0.0;
  bool useWide = false;
  bool negative = false;
  for (int i = 0; i < length; ++i) {
    uint8_t b = source->data[i];
    uint8_t nibbles[2] = {uint8_t(b >> 4), uint8_t(b & 0x0F)};
    // The low nibble of the last byte is the sign, so that byte gives one digit only.
    int count = i == length - 1 ? 1 : 2;
    if (i == length - 1) negative = (nibbles[1] & 0x0D) == 0x0D;
    for (int k = 0; k < count; ++k) {
      if (nibbles[k] > 9) {
        // The error's subject is the whole byte, not just the bad nibble.
        ERRPushInt16(ERR_SLOT_SUBJECT, int16_t(b));
        VALSetError(5502);
        return false;
      }
      // Below 10^17 another digit is sure to fit in 64 bits. Longer numbers go on as a double,
      // giving up exactness for range.
      if (!useWide && exact >= 100000000000000000ull) {
        useWide = true;
        wide = double(exact);
      }
      if (useWide)
        wide = wide * 10.0 + nibbles[k];
      else
        exact = exact * 10 + nibbles[k];
    }
  }
  double v = useWide ? wide : double(exact);
  // The bytes 12 3C give 123, which at scale 2 is 1.23.
  v /= VALScalePower(source->scale);
  *value = negative ? -v : v;
  return true;
}

// Most conversions go through a double and its scale, which VALFromDouble then writes. Text to
// text, and integers of the same type and scale, are copied directly and so lose nothing to the
// double. A source without a plain value passes on only its state and leaves the target's data
// alone.
void VALConvert(const ValueDescriptor *source, ValueDescriptor *target) {
  VALClearStatus();
  target->state = source->state;
  if (source->state != VAL_STATE_VALUE) return;
  if (source->type == VAL_OBJECT || target->type == VAL_OBJECT) {
    target->state = VAL_STATE_NULL;
    return;
  }

  double value = 0.0;
  int scale = 0;
  uint8_t number[8];
  // The parser writes its result into number through this descriptor, and the number of decimals
  // into its scale.
  ValueDescriptor parsed{VAL_DOUBLE, VAL_STATE_VALUE, 0, 8, number};
  const uint8_t sourceType = valBaseType(source->type);
  switch (sourceType) {
    case VAL_CHAR:
    case VAL_VARCHAR: {
      const uint8_t tbase = valBaseType(target->type);
      if (tbase == VAL_CHAR || tbase == VAL_VARCHAR) {
        const uint8_t *text;
        int n;
        valTextOf(source, &text, &n);
        textToText(text, n, target);
        return;
      }
      VALParseNumber(source, &parsed, 1);
      value = BYTGetDoubleLE(number);
      scale = parsed.scale;
      break;
    }
    case VAL_NUMTEXT:
      VALParseNumber(source, &parsed, 1);
      value = BYTGetDoubleLE(number);
      scale = parsed.scale;
      break;
    case VAL_INT:
    case VAL_LONGINT:
    case VAL_VASTINT:
      // The whole type byte must match, flag bits included. Scale -1 again takes the source's, and
      // the copy skips the range checks that a rewrite would apply.
      if (target->type == source->type && (target->scale == source->scale || target->scale == -1)) {
        std::memcpy(target->data, source->data, sourceType == VAL_INT ? 2 : sourceType == VAL_LONGINT ? 4 : 8);
        target->scale = source->scale;
        return;
      }
      scale = source->scale;
      if (sourceType == VAL_VASTINT) {
        // The stored double is already the value, so it is not divided by the scale's power.
        value = BYTGetDoubleLE(source->data);
      } else {
        if (!scaleInRange(scale)) return refuseScale(target, scale);
        double stored = sourceType == VAL_INT ? BYTGet16LE(source->data) : BYTGet32LE(source->data);
        // A stored 1237 at scale 2 is 12.37; written to a longint of scale 1 it becomes 120 + 4 =
        // 124.
        value = stored / VALScalePower(scale);
      }
      break;
    case VAL_DOUBLE:
    case VAL_DATE:
      value = BYTGetDoubleLE(source->data);
      scale = source->scale;
      break;
    case VAL_PACKED:
      scale = source->scale;
      if (!scaleInRange(scale)) return refuseScale(target, scale);
      // A bad digit still lets the conversion finish: the target receives 0, and error 5502 tells
      // it from a real zero.
      if (!packedToDouble(source, &value)) value = 0.0;
      break;
    case VAL_DATETIME: {
      // The digit places of yyyy-mm-dd, leaving out the separators at 4 and 7. A shorter source
      // gives fewer digits: "2024-03" is read as 202403.
      static const int positions[8] = {0, 1, 2, 3, 5, 6, 8, 9};
      uint8_t digits[8];
      int n = 0;
      for (int p : positions)
        if (p < source->length) digits[n++] = source->data[p];
      ValueDescriptor text{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(n), digits};
      VALParseNumber(&text, &parsed, 0);
      value = BYTGetDoubleLE(number);
      scale = 0;
      break;
    }
    default:
      target->state = VAL_STATE_NULL;
      return;
  }
  VALFromDouble(value, scale, target);
}
