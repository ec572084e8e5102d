// Formatting of a double into a fixed-width text with a given number of
// decimals: right-aligned, exact halves rounded away from zero, the leading
// zero of a fraction dropped, "*" or "0" fill when the number does not fit;
// a whole number without decimals written from its integer (a fast path).
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/start/fast_paths.h"
#include "runtime/values/values.h"
#include "runtime/values/values_internal.h"

extern int valHalfAwayFormatting;

// value with d decimals, right-aligned in at least width characters.
static std::string printFixed(double value, int d, int width) {
  char buffer[400];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, d);
  std::string text(buffer, r.ec == std::errc() ? r.ptr : buffer);
  if (int(text.size()) < width) text.insert(0, size_t(width) - text.size(), ' ');
  return text;
}

static void fillTarget(ValueDescriptor *target, int length, char fill) {
  if (length > 0) std::memset(target->data, fill, size_t(length));
}

// A whole number without decimals that fits its field, written the way
// the general path writes it (the digits right-aligned in the field) without
// its double conversion; false, and nothing written, for any other.
static bool formatWhole(double value, ValueDescriptor *target, int length) {
  constexpr double kExactWhole = 1e15;  // every whole double below converts to int64 exactly
  if (!(std::fabs(value) < kExactWhole) || std::trunc(value) != value || (value == 0 && std::signbit(value)))
    return false;
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value));
  const int n = int(r.ptr - digits);
  if (r.ec != std::errc() || n > (length < 20 ? length : 20)) return false;
  fillTarget(target, length, ' ');
  std::memcpy(target->data + (length - n), digits, size_t(n));
  return true;
}

void VALFormatNumber(double value, ValueDescriptor *target) {
  const int L = target->length < 0 ? 0 : target->length;
  const char fill = (target->type & ~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT)) == VAL_NUMTEXT ? '0' : '*';
  const int d = target->scale;
  if (d < 0 || d > VAL_MAX_SCALE) {
    fillTarget(target, L, fill);
    ERRPushInt16(ERR_SLOT_SUBJECT, int16_t(d));
    VALSetError(5503);
    return;
  }

  if (d == 0 && RTFastPaths() && formatWhole(value, target, L)) return;
  bool fits = std::isfinite(value);
  std::string text;
  bool removeZero = false;
  if (fits) {
    if (valHalfAwayFormatting) {
      double scaled = value * VALScalePower(d);
      double f = scaled - std::trunc(scaled);
      if (f == 0.5)
        value += 0.5 / VALScalePower(d);
      else if (f == -0.5)
        value -= 0.5 / VALScalePower(d);
    }
    int width = L < 20 ? L : 20;
    removeZero = d != 0 && value > -1.0 && value < 1.0;
    text = printFixed(value, d, removeZero && width < 20 ? width + 1 : width);
    if (removeZero) {
      size_t point = text.find('.');
      if (point == 0 || point == std::string::npos || text[point - 1] != '0') {
        // Rounded up to a whole 1 (0.999 with 2 decimals): no zero to drop.
        removeZero = false;
        text = printFixed(value, d, width);
      } else if (width < 20) {
        ++width;
      }
    }
    fits = int(text.size()) <= width && int(text.size()) <= L + (removeZero ? 1 : 0);
  }
  if (!fits) {
    fillTarget(target, L, fill);
    ERRPushArg(&fill, 5, ERR_ARG_TEXT, 1);
    VALSetError(5507);
    valSetOverflowFlag();
    return;
  }
  if (removeZero) {
    size_t point = text.find('.');
    text[point - 1] = ' ';
    if (point >= 2 && text[point - 2] == '-') {
      text[point - 2] = ' ';
      text[point - 1] = '-';
    }
    text.erase(0, 1);
  }
  fillTarget(target, L, ' ');
  size_t n = text.size() < size_t(L) ? text.size() : size_t(L);
  if (L > 20)
    std::memcpy(target->data + (L - n), text.data(), n);
  else
    std::memcpy(target->data, text.data(), n);
}
