// String and comparison utilities used throughout the system in place of the
// standard library where case-insensitive comparison, blank padding or
// fixed-width fields are needed. Comparisons that say "equal/less/greater"
// give 1, 2, 3.
#pragma once
#include <cstddef>
#include <cstdint>

// -1, 0 or 1 for two signed 32-bit integers (no overflow for mixed signs).
int UTCompareInt(int32_t a, int32_t b);
// Counted strings compared byte by byte with bit 0x20 set in both bytes (as
// signed characters): 1 equal, 2 a is less, 3 a is greater; when the common
// part is equal the shorter string is less.
int UTCompareNoCase(const char *a, int lengthA, const char *b, int lengthB);
// The same for two NUL-terminated strings.
int UTCompareNoCaseZ(const char *a, const char *b);
// UTCompareNoCaseZ as 0 equal, -1 less, 1 greater.
int UTCompareNoCaseSigned(const char *a, const char *b);
// 1 when the two NUL-terminated strings are byte for byte equal, else 0.
int UTStrEqual(const char *a, const char *b);
// 1 when the text is a plain identifier, the only form of a name that may
// stand in SQL text: a letter, "_" or "#" first, then letters, digits, "_",
// "$" or "#", at most 128 characters (ASCII letters only); else 0.
int UTIsPlainIdentifier(const char *text, int length);
constexpr int UT_IDENTIFIER_MAX = 128;

// Copies at most n - 1 characters, stopping at the source's end, and always
// terminates (nothing happens when n is 0).
void UTCopyBounded(const char *source, char *destination, size_t n);
// Copies n bytes starting with the last (correct for an overlapping copy to a
// higher address).
void UTCopyBackward(const void *source, void *destination, size_t n);
// Copies at most 256 characters into a 257-byte destination, always terminated.
void UTCopy256(char *destination, const char *source);
// A copy in new memory from MEMAlloc (release with MEMFree); null stays null.
char *UTStrDup(const char *text);
// Copies the source into an n-character field and fills the rest with blanks;
// no terminator. Result: the characters copied (0 without a destination).
int UTCopyPadBlank(char *destination, const char *source, int n);
// Writes |value| right-aligned in an n-character blank field ("0" for zero);
// digits that do not fit are lost from the left. Result: the first digit.
char *UTFormatDecimalRight(int32_t value, char *field, int n);
// Reads n characters as an unsigned decimal int16 into *value. Blanks are
// allowed until a non-zero digit has been read. Result 0, or 1800 for any
// other character, a blank after a non-zero digit or a value above 32767.
int16_t UTParseDigits(const char *text, int n, int16_t *value);
// Bytes to add to offset to reach a 2-byte boundary (field types 3, 7, 9) or
// a 4-byte boundary (every other type).
int UTAlignPadding(int offset, int fieldType);

// An array record: the last used index and the pointer array.
struct UTPtrArray {
  int16_t last;
  void **entries;
};
// Moves entries last down to index one place up and stores entry at index;
// the caller then raises last (and owns the array's capacity).
void UTInsertPtrAt(UTPtrArray *array, void *entry, int index);
// Hook for converting a pair of screen coordinates between units: leaves the
// pair unchanged; result 1.
int UTConvertUnits(int32_t *pair);
