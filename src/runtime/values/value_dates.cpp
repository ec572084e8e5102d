// Dates as doubles yyyymmdd and their day numbers (Julian Day Numbers, day 0
// a Monday): the range check, calendar validity, the conversions both ways
// and the day of the week.
#include <cmath>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"
#include "runtime/values/values_internal.h"

// Splits a yyyymmdd number; false when it is not a finite number of a sane size.
static bool splitDate(double yyyymmdd, int32_t *year, int32_t *month, int32_t *day) {
  if (!std::isfinite(yyyymmdd) || std::fabs(yyyymmdd) > 2.0e9) return false;
  int64_t n = int64_t(VALTrunc(yyyymmdd));
  *year = int32_t(n / 10000);
  *month = int32_t(n / 100 % 100);
  *day = int32_t(n % 100);
  return true;
}

static bool dateInRange(double yyyymmdd) {
  int32_t y, m, d;
  if (!splitDate(yyyymmdd, &y, &m, &d)) return false;
  return y >= 0 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

int16_t VALCheckDate(const ValueDescriptor *date) {
  return dateInRange(BYTGetDoubleLE(date->data)) ? 0 : 5509;
}

int VALIsValidDate(double yyyymmdd) {
  if (!dateInRange(yyyymmdd)) return 0;
  int32_t y, m, d;
  splitDate(yyyymmdd, &y, &m, &d);
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int last = m == 2 && leap ? 29 : lengths[m - 1];
  return d <= last ? 1 : 0;
}

// Fliegel and Van Flandern.
int64_t VALJulianDay(int32_t year, int32_t month, int32_t day) {
  int64_t y = year, m = month, d = day;
  int64_t a = (m - 14) / 12;
  return d - 32075 + 1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - a * 12) / 12 - 3 * ((y + 4900 + a) / 100) / 4;
}

// Division rounding toward minus infinity: the inverse conversion needs it
// for the days before 1 March of year 0, where its numerators go negative.
static int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// ACM algorithm 199.
double VALDateFromJulianDay(int64_t dayNumber) {
  int64_t j = dayNumber - 1721119;
  int64_t y = floorDiv(4 * j - 1, 146097);
  j = 4 * j - 1 - 146097 * y;
  int64_t d = floorDiv(j, 4);
  j = floorDiv(4 * d + 3, 1461);
  d = 4 * d + 3 - 1461 * j;
  d = floorDiv(d + 4, 4);
  int64_t m = floorDiv(5 * d - 3, 153);
  d = 5 * d - 3 - 153 * m;
  d = floorDiv(d + 5, 5);
  y = 100 * y + j;
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    y += 1;
  }
  return double(y * 10000 + m * 100 + d);
}

static void putDouble(ValueDescriptor *result, double value, int type) {
  result->type = uint8_t(type);
  result->state = VAL_STATE_VALUE;
  result->scale = 0;
  result->length = 8;
  BYTPutDoubleLE(result->data, value);
}

// Day number of a date value, or 0 with 5509 recorded for an invalid one.
static double dayNumberOf(double yyyymmdd) {
  if (!dateInRange(yyyymmdd)) {
    ERRPushDouble(ERR_SLOT_SUBJECT, yyyymmdd);
    VALSetError(5509);
    return 0.0;
  }
  int32_t y, m, d;
  splitDate(yyyymmdd, &y, &m, &d);
  return double(VALJulianDay(y, m, d));
}

void VALDayNumber(const ValueDescriptor *date, ValueDescriptor *result) {
  putDouble(result, dayNumberOf(BYTGetDoubleLE(date->data)), VAL_DOUBLE);
}

void VALFromDayNumber(ValueDescriptor *value) {
  double n = BYTGetDoubleLE(value->data);
  // Day numbers of the years 0 to 9999 and a margin; anything else is no date.
  double date = std::isfinite(n) && std::fabs(n) < 1.0e9 ? VALDateFromJulianDay(int64_t(VALTrunc(n))) : 0.0;
  BYTPutDoubleLE(value->data, date);
  value->scale = 0;
}

void VALDayOfWeek(const ValueDescriptor *value, ValueDescriptor *result) {
  uint8_t bytes[8] = {};
  ValueDescriptor date{VAL_DATE, VAL_STATE_VALUE, 0, 8, bytes};
  VALConvert(value, &date);
  result->type = VAL_LONGINT;
  result->scale = 0;
  result->length = 4;
  result->state = date.state;
  if (date.state != VAL_STATE_VALUE) return;
  int64_t day = int64_t(dayNumberOf(BYTGetDoubleLE(bytes)));
  BYTPut32LE(result->data, uint32_t(int32_t(((day + 1) % 7 + 7) % 7)));
}
