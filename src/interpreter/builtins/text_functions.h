// The text built-in functions over plain texts: the evaluator hands each
// argument as its text (pointer and length, see EVTextOf) and the result
// buffer, and these compute the result text and its length.
#pragma once
#include <cstdint>

// The most characters a built-in's text result may hold.
constexpr int BI_TEXT_MAX = 32763;

enum : int16_t {
  BI_ERR_TRANSLATE_LONG = 5100,  // $translate output past BI_TEXT_MAX
  BI_ERR_NOT_XML = 4062,         // $escapexml outside an XML output format
};

// Character equality of $position and $translate: both lower-cased when
// ignoreCase (an alpha argument), then by collation value when a table is
// loaded.
bool BICharsEqual(uint8_t a, uint8_t b, bool ignoreCase);

// $position: 1-based place of the first occurrence, 0 when absent or when
// the search is empty.
int BIPosition(const uint8_t *text, int length, const uint8_t *search, int searchLength, bool ignoreCase);

// $translate into out (room BI_TEXT_MAX); the output length. Passing the
// room raises 5100 and keeps the output so far.
int BITranslate(uint8_t *out, const uint8_t *text, int length, const uint8_t *search, int searchLength,
                const uint8_t *replacement, int replacementLength, bool ignoreCase);

// In-place functions over a result buffer holding the text (buffer room at
// least the given length plus what the function adds); each returns the
// result length.
int BILeft(uint8_t *text, int length, int n);
int BIRight(uint8_t *text, int length, int n);
// start and count as given (a null one is passed as -1); the rest of the
// display length is blanked.
int BISubstring(uint8_t *text, int length, int start, int count);
// $insert: room must hold length + newLength.
int BIInsert(uint8_t *text, int length, int position, const uint8_t *added, int addedLength);
int BIDelete(uint8_t *text, int length, int position, int count);
// $replace: room must hold length + newLength.
int BIReplace(uint8_t *text, int length, int start, int count, const uint8_t *added, int addedLength);
int BIFill(uint8_t *text, int length, int start, int count, uint8_t fill);

// Appending pieces of $concat and $squeeze into a buffer of BI_TEXT_MAX.
struct BITextBuilder {
  uint8_t *out;
  int length;
};
// Appends what fits below BI_TEXT_MAX.
void BIAppend(BITextBuilder *b, const uint8_t *text, int length);
// The $squeeze item: without leading and trailing blanks and tabs; empty
// items are dropped; the separator follows the item unless it is the last
// argument. Returns 1 when the item was kept.
int BISqueezeItem(BITextBuilder *b, const uint8_t *item, int length, const uint8_t *separator,
                  int separatorLength, bool lastArgument);
