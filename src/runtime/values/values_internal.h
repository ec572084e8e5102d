// Helpers shared by the value modules and by nothing else.
#pragma once
#include <cstdint>

#include "runtime/values/values.h"

// Sets last-overflow without recording an error (the caller records its own).
void valSetOverflowFlag();
// The text of a char, alpha, varchar or varalpha descriptor: a counted text is
// its count kept within its capacity, a plain text its length.
void valTextOf(const ValueDescriptor *d, const uint8_t **text, int *length);
// True for char, alpha, varchar and varalpha (bit 0x10 ignored).
bool valIsText(uint8_t type);
// The type without the case and collation bits.
inline uint8_t valBaseType(uint8_t type) { return uint8_t(type & ~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT)); }
// Keeps an earlier error and overflow across a later conversion that cleared them.
void valMergeStatus(int16_t error, int overflow);
// An operand as a double and its decimals: a double as it is, any other type
// through VALConvert (texts with the decimals of their text). The conversion
// status keeps an error recorded before the call. False when the operand has
// no value that converts (an object).
bool valToDouble(const ValueDescriptor *source, double *value, int *scale);
