// Typed values: the value descriptor that every module passes around, the
// value types, conversion between them (with number parsing and formatting),
// comparison, LIKE pattern matching, arithmetic and day-number dates.
//
// The bytes of int, longint, vastint, double and date values and the count of
// counted texts are little-endian, the byte order of record images; they are
// read and written through bytes.h, so a value may sit at any address.
#pragma once
#include <cstdint>

// Value type codes. Bit 0x40 marks the case-insensitive texts, bit 0x20 the
// counted texts; a text type with bit 0x10 compares without the collating table.
enum ValueType : uint8_t {
  VAL_CHAR = 1,       // text of length bytes, blank-padded
  VAL_VASTINT = 2,    // double rounded to scale decimals, at most 15 digits
  VAL_NUMTEXT = 3,    // decimal number as text of length bytes
  VAL_INT = 4,        // int16 holding value times 10^scale
  VAL_LONGINT = 5,    // int32 holding value times 10^scale
  VAL_DOUBLE = 6,     // double; scale is the decimals to show
  VAL_DATE = 7,       // double holding yyyymmdd
  VAL_PACKED = 10,    // binary-coded decimal digits, sign nibble last
  VAL_DATETIME = 11,  // text "yyyy-mm-dd..."
  VAL_OBJECT = 12,    // holds nothing that converts
  VAL_VARCHAR = 33,   // int16 count, then the text
  VAL_ALPHA = 65,     // char compared without regard to case
  VAL_VARALPHA = 97,  // varchar compared without regard to case
};
constexpr uint8_t VAL_NOCOLLATE_BIT = 0x10;
constexpr uint8_t VAL_COUNTED_BIT = 0x20;
constexpr uint8_t VAL_NOCASE_BIT = 0x40;

// Value states.
constexpr uint8_t VAL_STATE_VALUE = 1;
constexpr uint8_t VAL_STATE_NULL = 2;
constexpr uint8_t VAL_STATE_SPECIAL = 3;  // produced and tested only by the outer-join equalities

// The largest supported scale (the last power in the scale table).
constexpr int VAL_MAX_SCALE = 14;

struct ValueDescriptor {
  uint8_t type;    // ValueType
  uint8_t state;   // VAL_STATE_*
  int16_t scale;   // decimals; -1 in a conversion target: take the source's (numeric text also 255)
  int16_t length;  // bytes of the data; for counted text the capacity of its text part
  uint8_t *data;   // the value's bytes, owned by the descriptor's user
};

// Operator codes shared with the expression nodes.
enum ValueOperator : int {
  VAL_OP_ADD = 20,
  VAL_OP_SUBTRACT = 21,
  VAL_OP_MULTIPLY = 22,
  VAL_OP_DIVIDE = 23,
  VAL_OP_POWER = 24,
  VAL_OP_LESS = 40,
  VAL_OP_GREATER = 41,
  VAL_OP_LESS_EQUAL = 42,
  VAL_OP_GREATER_EQUAL = 43,
  VAL_OP_EQUAL = 44,
  VAL_OP_NOT_EQUAL = 45,
  VAL_OP_LIKE = 46,
  VAL_OP_IN = 47,
  VAL_OP_OUTER_LEFT = 48,
  VAL_OP_OUTER_RIGHT = 49,
  VAL_OP_NEGATE = 121,
};

// ---- Conversion status and settings (process-wide) ----

// 1 when the last conversion overflowed (its target was zeroed or filled).
int VALLastOverflow();
// Error code of the last conversion, 0 for none.
int16_t VALLastError();
// Clears last-overflow and last-error.
void VALClearStatus();
// Records code as last-error and raises it while strict conversion is on.
void VALSetError(int code);
// Sets last-overflow, records 5506 and zeroes an int, longint or eight-byte target.
void VALOverflow(ValueDescriptor *target);
// Strict conversion: conversion errors are also raised (on by default; set
// again when the collating table is loaded).
void VALSetStrictConversion(int on);
int VALStrictConversion();
// Date check (the SET statement's setting): dates stored or compared are
// checked for validity (error 5518).
void VALSetDateCheck(int on);
int VALDateCheck();
// Exact halves in the last shown decimal round away from zero when formatted
// (on by default; vakrun turns it off and prints as the standard library does).
void VALSetHalfAwayFormatting(int on);

// 10^scale for a scale of 0 to 14.
double VALScalePower(int scale);
// The bytes a value of a number type of fixed size takes (int 2, longint 4,
// vastint, double and date 8); 0 for every other type.
int VALFixedNumberBytes(uint8_t type);

// ---- Conversion ----

// Moves the source's value into the target under the conversion rules.
void VALConvert(const ValueDescriptor *source, ValueDescriptor *target);
// Moves a double with the given decimals into the target (the second half of VALConvert).
void VALFromDouble(double value, int sourceScale, ValueDescriptor *target);
// Parses numeric text into a double target (value and its decimals as the
// target's scale). Mode 0: copies the source's state, reports nothing, an
// empty text gives 5502. Mode 1: a bad character pushes the text as argument
// 5 and records 5502. Result 0 or 5502.
int16_t VALParseNumber(const ValueDescriptor *source, ValueDescriptor *target, int mode);
// Formats value into the target's length with the target's decimals
// (char, alpha and numeric text; "*" or "0" fill and 5507 when it does not fit).
void VALFormatNumber(double value, ValueDescriptor *target);

// Whole part toward zero.
double VALTrunc(double value);
// Rounds half away from zero.
double VALRound(double value);
// Whole part and fraction, the fraction nudged toward the value's sign so
// that a decimal fraction stored just short of its value rounds the right way.
void VALSplitDouble(double value, double *whole, double *fraction);

// Dictionary field types 1 to 10: their value types and their names
// (eight characters, blank-padded); 0 and null for other numbers.
int VALFieldTypeToValueType(int fieldType);
const char *VALFieldTypeName(int fieldType);

// ---- Comparison and pattern matching ----

// Compares left with right for operator op (40 to 49); writes the truth into
// result (type int, state 1, int16 0 or 1) and returns the ordering: negative,
// 0 or positive as left is lower, equal or higher.
int VALCompare(int op, ValueDescriptor *result, const ValueDescriptor *left, const ValueDescriptor *right);
// A number constant converted for comparisons once (the constant side of
// a comparison in a loop): a double value (not a date) as VALCompare rounds
// it to its decimals; false for any other value.
bool VALRoundedNumber(const ValueDescriptor *value, double *rounded);
// VALCompare of op 40 to 45 between value and a double constant that
// VALRoundedNumber gave as number (on the left when numberLeft): the same
// truth, result and status, without converting the constant again. False,
// with nothing done, for a value whose comparison this does not cover (a
// text, a date, a numeric text, an object): VALCompare decides those.
bool VALCompareWithNumber(int op, ValueDescriptor *result, const ValueDescriptor *value, double number,
                          bool numberLeft);
// The ordering VALCompare gives for a pair of plain keys (both values; int
// or longint of one type and scale, or two texts), without touching the
// conversion status: true and *order set, or false for any other pair.
bool VALKeyOrder(const ValueDescriptor *left, const ValueDescriptor *right, int *order);
// Matches a value against a LIKE pattern; 0 match, 1 no match.
int VALLike(const ValueDescriptor *value, const ValueDescriptor *pattern, int ignoreCase);
// The matcher over [valueStart, valueEnd) and [patternStart, patternEnd); 0 match, 1 no match.
int VALLikeMatch(const uint8_t *valueStart, const uint8_t *valueEnd, const uint8_t *patternStart,
                 const uint8_t *patternEnd, int ignoreCase);

// ---- Arithmetic ----

// Operator 20 to 24 on left and right into a double (or date) result.
void VALArith(int op, ValueDescriptor *result, const ValueDescriptor *left, const ValueDescriptor *right);
// Operator 121: minus the operand into a double result; other codes record 5504.
void VALNegate(int op, ValueDescriptor *result, const ValueDescriptor *operand);

// ---- Dates (doubles yyyymmdd; day numbers are Julian Day Numbers) ----

// 0 when year 0-9999, month 1-12, day 1-31; else 5509.
int16_t VALCheckDate(const ValueDescriptor *date);
// 1 when yyyymmdd is a calendar date (month lengths, Gregorian leap years).
int VALIsValidDate(double yyyymmdd);
// Day number of a date into result (double, scale 0); an invalid date gives 0 and records 5509.
void VALDayNumber(const ValueDescriptor *date, ValueDescriptor *result);
// Turns the day number held by the descriptor into the date yyyymmdd, scale 0.
void VALFromDayNumber(ValueDescriptor *value);
// (day number + 1) mod 7 of the value as a date into a longint result: 0 Sunday to 6 Saturday.
void VALDayOfWeek(const ValueDescriptor *value, ValueDescriptor *result);

// Plain day-number arithmetic on yyyymmdd numbers (no checks, no status).
int64_t VALJulianDay(int32_t year, int32_t month, int32_t day);
double VALDateFromJulianDay(int64_t dayNumber);
