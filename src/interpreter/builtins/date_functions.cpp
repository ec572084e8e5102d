// Date and time built-in functions: parts, names, validity, date and time
// arithmetic and the clock routines.
#include "interpreter/builtins/date_functions.h"

#include <sys/time.h>

#include <cstring>

#include "runtime/errors/errors.h"
#include "interpreter/builtins/str_routines.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/language_file.h"

// Splits, checks and computes with dates held as yyyymmdd and times held as hhmmsscc, mostly by
// integer division and remainder. The clock routines take their reading from EVClock, which asks
// the hook if one is set and the system clock otherwise. Date arithmetic unpacks the number, moves
// the year and month directly or goes through a Julian day for days and weeks, then packs and
// checks the result. Time arithmetic adds to one part and carries upwards, wrapping at midnight.
static EVClockFunction clockHook = nullptr;

void EVSetClock(EVClockFunction clock) { clockHook = clock; }

EVClockReading EVClock() {
  if (clockHook) return clockHook();
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return EVClockReading{tv.tv_sec, int32_t(tv.tv_usec)};
}

static tm localNow(int32_t *microseconds) {
  // One reading supplies both the broken-down time and the microseconds, so the fraction belongs
  // to the same second.
  EVClockReading r = EVClock();
  tm parts{};
  localtime_r(&r.seconds, &parts);
  if (microseconds) *microseconds = r.microseconds;
  return parts;
}

static bool isLeapYear(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

static int monthDays(int month) {
  int length, days;
  LNGMonthName(month, &length, &days);
  return days;
}

int EVIsValidDate(int32_t v) {
  int32_t y = v / 10000, m = v / 100 % 100, d = v % 100;
  // The month range is tested before monthDays, so the month table is asked only for months 1 to
  // 12. 20230229 passes this line if the table gives February 29 days, and the leap-year test then
  // refuses it.
  if (v < 0 || y > 9999 || m < 1 || m > 12 || d < 1 || d > monthDays(m)) return 0;
  if (m == 2 && d == 29 && !isLeapYear(y)) return 0;
  return 1;
}

const char *EVDayName(int day, int16_t *length) {
  int n = 0;
  const char *name = LNGDayName(day, &n);
  *length = int16_t(n);
  return name;
}

const char *EVMonthName(int month, int16_t *length) {
  int n = 0, days = 0;
  const char *name = LNGMonthName(month >= 1 && month <= 12 ? month : 0, &n, &days);
  *length = int16_t(n);
  return name;
}

int32_t EVDateInt() {
  tm t = localNow(nullptr);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

int32_t EVTimeOfDayInt() {
  tm t = localNow(nullptr);
  return t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec;
}

void EVToday(ValueDescriptor *target) {
  BYTPutDoubleLE(target->data, double(EVDateInt()));
  target->data[-1] = VAL_STATE_VALUE;
}

void EVTimeNow(ValueDescriptor *target) {
  int32_t micro = 0;
  tm t = localNow(&micro);
  // 09:05:07.25 becomes 9050725, which has lost its leading zero; in a text of eight characters
  // the loop below turns the blank in front back into '0'.
  double now = double(t.tm_hour) * 1000000 + t.tm_min * 10000 + t.tm_sec * 100 + micro / 10000;
  VALFromDouble(now, 0, target);
  target->data[-1] = VAL_STATE_VALUE;
  uint8_t base = target->type & uint8_t(~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT));
  if (base == VAL_CHAR || base == VAL_NUMTEXT) {
    for (int i = 0; i < target->length && target->data[i] == ' '; ++i) target->data[i] = '0';
  }
}

int32_t BIDatePart(int kind, int32_t v) {
  switch (kind) {
    case BI_KIND_YEAR:
      return v / 10000;
    case BI_KIND_MONTH:
      return v % 10000 / 100;
    case BI_KIND_DAY:
      return v % 100;
    case BI_KIND_HOURS:
      return v / 1000000;
    case BI_KIND_MINUTES:
      return v % 1000000 / 10000;
    case BI_KIND_SECONDS:
      return v % 10000 / 100;
    case BI_KIND_TICKS:
      return v % 100;
    default: {  // BI_KIND_WEEKDAY
      int64_t day = VALJulianDay(v / 10000, v % 10000 / 100, v % 100);
      // Adding 7 before the second remainder keeps the result in 0 to 6 even for a negative day
      // number. Day 2451545 gives 6 and so returns 7, Saturday.
      return int32_t(((day + 1) % 7 + 7) % 7) + 1;
    }
  }
}

const char *BIDateName(int kind, int32_t v, int16_t *length) {
  if (kind == BI_KIND_MONTHNAME) return EVMonthName(v % 10000 / 100, length);
  // BIDatePart counts weekdays from 1, EVDayName from 0.
  return EVDayName(BIDatePart(BI_KIND_WEEKDAY, v) - 1, length);
}

int BIIsDate(const uint8_t *text, int length) {
  length = STRTrim(&text, length);
  // The shortest date is 101 (year 0, month 1, day 1), and eight digits still fit an int32_t.
  if (length < 3 || length > 8) return 0;
  int32_t v = 0;
  for (int i = 0; i < length; ++i) {
    if (!(STRCharClass(text[i]) & STR_CLASS_DIGIT)) {
      // Not plain digits: a number with a sign or decimals is no date either,
      // but a sign or blanks the number parser takes are checked by it.
      uint8_t room[8] = {};
      ValueDescriptor source{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(length), const_cast<uint8_t *>(text)};
      ValueDescriptor number{VAL_DOUBLE, VAL_STATE_VALUE, -1, 8, room};
      if (VALParseNumber(&source, &number, 0) != 0 || number.scale > 0) return 0;
      double d = BYTGetDoubleLE(room);
      // Written as a negated range so that a NaN fails too; the cast below is defined only inside
      // this range.
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) return 0;
      return EVIsValidDate(int32_t(VALRound(d)));
    }
    v = v * 10 + (text[i] - '0');
  }
  return EVIsValidDate(v);
}

static double dateNumber(int32_t y, int32_t m, int32_t d) { return double(y) * 10000 + m * 100 + d; }

static int invalidDate(double *out) {
  ERRRaise(BI_ERR_INVALID_DATE);
  *out = 0;
  return 1;
}

int BIAddToDate(int kind, double date, double count, double *out) {
  double n = VALRound(count);
  uint8_t bytes[8];
  BYTPutDoubleLE(bytes, date);
  ValueDescriptor d{VAL_DATE, VAL_STATE_VALUE, 0, 8, bytes};
  if (VALCheckDate(&d) != 0) {
    // A refused date of 0 gives a null result for years and months and leaves *out untouched; for
    // days and weeks it is an invalid date.
    if ((kind == BI_KIND_ADDYEARS || kind == BI_KIND_ADDMONTHS) && date == 0) return 0;
    return invalidDate(out);
  }
  int32_t v = int32_t(date);
  int32_t y = v / 10000, m = v % 10000 / 100, day = v % 100;
  double result;
  if (kind == BI_KIND_ADDYEARS || kind == BI_KIND_ADDMONTHS) {
    if (kind == BI_KIND_ADDYEARS) {
      y += int32_t(n);
    } else {
      int32_t moved = m + int32_t(n);
      int32_t rest = moved % 12;
      // A remainder of 0 or less belongs to the year before: month 1 less 1 gives 0, so December
      // of the previous year, while month 11 plus 2 gives 13, so January of the next.
      y += moved / 12 - (rest <= 0 ? 1 : 0);
      m = rest <= 0 ? rest + 12 : rest;
      int last = monthDays(m);
      if (day > last) day = last;
    }
    // Covers both branches: 20240229 plus one year becomes 20250228.
    if (m == 2 && day == 29 && !isLeapYear(y)) day = 28;
    result = dateNumber(y, m, day);
  } else {
    double days = kind == BI_KIND_ADDWEEKS ? n * 7 : n;
    result = VALDateFromJulianDay(VALJulianDay(y, m, day) + int64_t(days));
  }
  // d still points at bytes, so the check below sees the new date.
  BYTPutDoubleLE(bytes, result);
  if (VALCheckDate(&d) != 0) return invalidDate(out);
  *out = result;
  return 1;
}

// Puts value into 0 to limit - 1 and returns the carry (floor division).
static int32_t carry(int32_t *value, int32_t limit) {
  // Division truncates towards zero, so a negative remainder is moved up: -5 with limit 60 becomes
  // 55 with carry -1.
  int32_t q = *value / limit, r = *value % limit;
  if (r < 0) {
    r += limit;
    --q;
  }
  *value = r;
  return q;
}

int32_t BIAddToTime(int kind, int32_t time, double count) {
  int32_t h = time / 1000000, mi = time % 1000000 / 10000, s = time % 10000 / 100, c = time % 100;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || c < 0 || c > 99) {
    ERRRaise(BI_ERR_INVALID_TIME);
    return 0;
  }
  int32_t n = int32_t(VALRound(count));
  switch (kind) {
    case BI_KIND_ADDHOURS:
      h += n;
      break;
    case BI_KIND_ADDMINUTES:
      mi += n;
      break;
    case BI_KIND_ADDSECONDS:
      s += n;
      break;
    default:
      c += n;
      break;
  }
  // Smallest unit first, because each carry feeds the next. 23595950 plus one second ends as 50,
  // half a second past midnight; the carry out of the hours is dropped.
  s += carry(&c, 100);
  mi += carry(&s, 60);
  h += carry(&mi, 60);
  carry(&h, 24);
  return h * 1000000 + mi * 10000 + s * 100 + c;
}
