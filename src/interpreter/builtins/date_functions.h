// The date and time built-in functions, the day and month names of the
// language file, the date validity rule and the clock of $Date, $Time,
// $TimeSecs and the trace lines. Dates are the numbers yyyymmdd, times of
// day hhmmsscc.
#pragma once
#include <cstdint>
#include <ctime>

#include "runtime/values/values.h"

// Node kinds of the date and time functions.
enum : int {
  BI_KIND_ADDYEARS = 89,
  BI_KIND_ADDMONTHS = 90,
  BI_KIND_ADDDAYS = 91,
  BI_KIND_ADDHOURS = 92,
  BI_KIND_ADDMINUTES = 93,
  BI_KIND_ADDSECONDS = 94,
  BI_KIND_ADDTICKS = 95,
  BI_KIND_ADDWEEKS = 96,
  BI_KIND_YEAR = 137,
  BI_KIND_MONTH = 138,
  BI_KIND_DAY = 139,
  BI_KIND_MONTHNAME = 140,
  BI_KIND_DAYNAME = 141,
  BI_KIND_HOURS = 142,
  BI_KIND_MINUTES = 143,
  BI_KIND_SECONDS = 144,
  BI_KIND_TICKS = 145,
  BI_KIND_WEEKDAY = 146,
  BI_KIND_ISDATE = 168,
};

enum : int16_t {
  BI_ERR_INVALID_DATE = 5509,
  BI_ERR_INVALID_TIME = 5511,
};

// A reading of the clock: seconds since the epoch and microseconds.
struct EVClockReading {
  time_t seconds;
  int32_t microseconds;
};
using EVClockFunction = EVClockReading (*)();
// Test hook: the clock every date and time function reads (null: the
// system clock).
void EVSetClock(EVClockFunction clock);
// The current reading of that clock.
EVClockReading EVClock();

// 1 when yyyymmdd is a date: year 0 to 9999, month 1 to 12, day 1 to the
// month's days of the month table, 29 February only in a leap year.
int EVIsValidDate(int32_t yyyymmdd);
// Name of day 0 (Sunday) to 6 and its length.
const char *EVDayName(int day, int16_t *length);
// Name of month 1 to 12 ("?month?" for any other) and its length.
const char *EVMonthName(int month, int16_t *length);
// Today's local date into the descriptor's data (a double) and 1 into the
// state byte before it.
void EVToday(ValueDescriptor *target);
// The local time hhmmsscc converted into the descriptor's type and length,
// state byte 1; leading blanks of a text become '0'.
void EVTimeNow(ValueDescriptor *target);
// The local time hhmmss and date yyyymmdd as integers.
int32_t EVTimeOfDayInt();
int32_t EVDateInt();

// Kinds 137 to 139 and 142 to 146 of the integer v: the part (weekday 1
// Sunday to 7 Saturday).
int32_t BIDatePart(int kind, int32_t v);
// Kinds 140 and 141: the month's or the weekday's name.
const char *BIDateName(int kind, int32_t v, int16_t *length);
// $isdate of a text: 1 or 0.
int BIIsDate(const uint8_t *text, int length);

// Date arithmetic (kinds 89, 90, 91, 96) of a date and a whole count: 1
// with *out the date, 0 for a null result; an invalid date given or
// produced raises 5509 and gives 1 with *out 0.
int BIAddToDate(int kind, double date, double count, double *out);
// Time arithmetic (kinds 92 to 95): the time hhmmsscc; an invalid time
// raises 5511 and gives 0.
int32_t BIAddToTime(int kind, int32_t time, double count);
