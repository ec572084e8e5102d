// Edit masks: the character mask ('?' positions), the date mask (dd, mm,
// yy, yyyy) and the numeric mask (digit positions with zero suppression,
// fill characters, decimal point, thousands separators, currency symbol and
// sign notation), with the separators and the currency symbol of the
// language file's mask characters (fourth: separator, fifth: decimal
// point, eighth: currency symbol).
//
// A compiled mask in the tree pool: for a numeric mask the NumericMaskInfo
// below, then the output area of the mask's length; for a text or date
// value the output area alone.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

enum : int16_t {
  MSK_ERR_DIGITS_LEFT = 5507,  // the number does not fit the mask
  MSK_ERR_POOL_FULL = 511,
};

struct NumericMaskInfo {
  int16_t prefixCount;          // sign or currency characters copied at the left end (0 to 2)
  int16_t suffixCount;          // 1 for a trailing '-', '+' or ')', 2 for "CR" or "DB"
  int16_t decimals;             // digit positions right of the decimal point
  int16_t positions;            // length of the numeric text the mask shows
  const uint8_t *firstForced;   // the leftmost '9' (one past the mask when none)
  const uint8_t *firstFill;     // the leftmost 'Z' or '*' (one past the mask when none)
  uint8_t floatingSymbol;       // '-', '+', '$' or '(' repeated, else 0
  uint8_t fixedSymbol;          // '$', '-', '+' or '(' just left of the floating run, else 0
  uint8_t fillCharacter;        // ' ' for 'Z', '*' for '*', 0 for neither
  uint8_t blankWhenZero;        // 1 when the mask holds neither '9' nor '*'
};

// Analyses a numeric mask of length bytes; rewrites 'z' to 'Z'.
void MSKCompileNumeric(NumericMaskInfo *info, uint8_t *mask, int length);
// Whether a value of this type goes under a numeric mask (neither text nor
// a date).
bool MSKIsNumericValue(const ValueDescriptor *value);
// Allocates the compiled mask for value's type in the tree pool (compiling a
// numeric mask, which it rewrites in place); 0, or 511 when the pool is full.
int16_t MSKPrepareItemMask(const ValueDescriptor *value, uint8_t *mask, int length, TreePoolHandle *handle);
// The output area of a compiled mask and, for a numeric one, its analysis.
uint8_t *MSKOutputArea(TreePoolHandle handle, bool numeric);
NumericMaskInfo *MSKInfo(TreePoolHandle handle);

// Writes count sign characters of the mask ending before maskEnd into the
// target ending before targetEnd, right to left.
void MSKSignChars(int count, const uint8_t *maskEnd, uint8_t *targetEnd, bool negative);
// Text (counted text by its count) under a character mask into target
// (mask length).
void MSKApplyCharMask(const ValueDescriptor *value, const uint8_t *mask, int length, uint8_t *target);
// A date under a date mask into target (mask length).
void MSKApplyDateMask(const ValueDescriptor *value, const uint8_t *mask, int length, uint8_t *target);
// A number under a numeric mask into output (mask length); *digitsLeft is
// 1 when digits did not fit.
void MSKApplyNumericMask(const ValueDescriptor *value, uint8_t *output, const uint8_t *mask, int length,
                         const NumericMaskInfo *info, int *digitsLeft);
// MSKApplyNumericMask into target; digits left over fill it with '*' and
// raise 5507 with its text.
void MSKMaskNumber(const ValueDescriptor *value, const uint8_t *mask, int length, const NumericMaskInfo *info,
                   uint8_t *target);
// The form run time's formatting of a numeric field text of fieldLength
// whose last significant characters hold the number; *count gets the
// characters written. 0, or 3506 after the plain copy when memory is short.
int16_t MSKFormatNumeric(const uint8_t *text, int significant, const uint8_t *mask, int maskLength,
                         uint8_t *target, int *count, int fieldLength);
