// Parsing of numeric text into a double and its decimals. The text is
// checked character by character; the digits read are then turned into the
// nearest double in one correctly rounded step, so "1.005" gives exactly the
// double that the literal 1.005 gives.
#include <charconv>
#include <cmath>
#include <string>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"
#include "runtime/values/values_internal.h"

static void storeDouble(ValueDescriptor *target, double value, int scale) {
  BYTPutDoubleLE(target->data, value);
  target->scale = int16_t(scale);
}

int16_t VALParseNumber(const ValueDescriptor *source, ValueDescriptor *target, int mode) {
  if (mode == 0) {
    target->state = source->state;
    if (source->state != VAL_STATE_VALUE) return 0;
  }
  const uint8_t *text;
  int length;
  valTextOf(source, &text, &length);
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length == 0) {
    storeDouble(target, 0.0, 0);
    return mode == 0 ? EC_NOT_A_NUMBER : 0;
  }

  std::string whole, fraction;
  bool negative = false, point = false, nonZero = false;
  for (int i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (c >= '0' && c <= '9') {
      (point ? fraction : whole).push_back(char(c));
      if (c != '0') nonZero = true;
    } else if (c == '-' && !nonZero) {
      negative = true;
    } else if (c == '+' && !nonZero) {
    } else if (c == '.' && !point) {
      point = true;
    } else if (c == ' ') {
    } else {
      storeDouble(target, negative ? -0.0 : 0.0, 0);
      if (mode == 1) {
        ERRPushArg(text, 5, ERR_ARG_TEXT, length);
        VALSetError(5502);
      }
      return EC_NOT_A_NUMBER;
    }
  }

  double value = 0.0;
  if (!whole.empty() || !fraction.empty()) {
    std::string digits = (whole.empty() ? std::string("0") : whole) + "." + fraction + "0";
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) value = whole.find_first_not_of('0') != std::string::npos ? HUGE_VAL : 0.0;
  }
  int scale = fraction.size() > 32767 ? 32767 : int(fraction.size());
  storeDouble(target, negative ? -value : value, scale);
  return 0;
}
