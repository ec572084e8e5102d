// Text built-in functions over plain texts: search and translation, the
// positional functions and the pieces of $concat and $squeeze.
#include "interpreter/builtins/text_functions.h"

#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/values/collate.h"

// Searches and edits texts given as pointer and length, using 1-based positions from the caller
// and 0-based offsets inside. Searching and translating share one character comparison, so both
// follow the same case and collation rules. The positional functions clamp their counts to the
// text and shift its tail within the buffer, leaving the caller to provide room for growth.
// Translation and appending instead enforce the fixed text limit themselves: the first raises an
// error, the second cuts the piece silently.
bool BICharsEqual(uint8_t a, uint8_t b, bool ignoreCase) {
  if (a == b) return true;
  if (ignoreCase) {
    a = VALToLower(a);
    b = VALToLower(b);
  }
  // Different bytes can still be equal here when the table gives them the same value.
  if (const uint8_t *table = VALCollatingTable()) return table[a] == table[b];
  return a == b;
}

// Does not check the text's end; callers must make sure that searchLength bytes remain. A length
// of 0 matches, which one-character searches in BITranslate rely on.
static bool matchesAt(const uint8_t *text, const uint8_t *search, int searchLength, bool ignoreCase) {
  for (int i = 0; i < searchLength; ++i)
    if (!BICharsEqual(text[i], search[i], ignoreCase)) return false;
  return true;
}

int BIPosition(const uint8_t *text, int length, const uint8_t *search, int searchLength, bool ignoreCase) {
  if (searchLength <= 0) return 0;
  // A search longer than the text never enters the loop and gives 0; "nan" in "banana" is found at
  // offset 2 and gives 3.
  for (int at = 0; at + searchLength <= length; ++at)
    if (matchesAt(text + at, search, searchLength, ignoreCase)) return at + 1;
  return 0;
}

int BITranslate(uint8_t *out, const uint8_t *text, int length, const uint8_t *search, int searchLength,
                const uint8_t *replacement, int replacementLength, bool ignoreCase) {
  int n = 0;
  int at = 0;
  while (at < length) {
    if (n >= BI_TEXT_MAX) {
      ERRRaise(BI_ERR_TRANSLATE_LONG);
      return n;
    }
    // The byte is copied first and taken back if a match starts here, so one free byte is needed
    // even when the replacement is empty.
    out[n++] = text[at];
    if (searchLength > 0 && length - at >= searchLength && BICharsEqual(text[at], search[0], ignoreCase) &&
        matchesAt(text + at + 1, search + 1, searchLength - 1, ignoreCase)) {
      --n;
      // A replacement goes in whole or not at all.
      if (n + replacementLength > BI_TEXT_MAX) {
        ERRRaise(BI_ERR_TRANSLATE_LONG);
        return n;
      }
      std::memcpy(out + n, replacement, size_t(replacementLength));
      n += replacementLength;
      // Continues after the match, so neither matched nor inserted text is searched again: "aaa"
      // with "aa" to "b" gives "ba".
      at += searchLength;
    } else {
      ++at;
    }
  }
  return n;
}

int BILeft(uint8_t *, int length, int n) {
  if (n < 1) return 0;
  return n < length ? n : length;
}

int BIRight(uint8_t *text, int length, int n) {
  if (n < 1) return 0;
  if (n >= length) return length;
  std::memmove(text, text + length - n, size_t(n));
  return n;
}

int BISubstring(uint8_t *text, int length, int start, int count) {
  int from = start - 1;
  int taken = 0;
  // A null start or count, passed as -1, fails this test and leaves the whole text blank with
  // length 0.
  if (from >= 0 && count >= 0 && from < length) {
    // Comparing with what remains avoids adding from and count, which could overflow for a huge
    // count.
    taken = length - from < count ? length - from : count;
    std::memmove(text, text + from, size_t(taken));
  }
  std::memset(text + taken, ' ', size_t(length - taken));
  return taken;
}

int BIInsert(uint8_t *text, int length, int position, const uint8_t *added, int addedLength) {
  if (position < 1) return length;
  // A position past the end appends.
  int at = position - 1 > length ? length : position - 1;
  // The tail must move before the new text is written over its old place: "XY" at 3 in "abcd"
  // moves "cd" to offset 4 and gives "abXYcd".
  std::memmove(text + at + addedLength, text + at, size_t(length - at));
  std::memcpy(text + at, added, size_t(addedLength));
  return length + addedLength;
}

int BIDelete(uint8_t *text, int length, int position, int count) {
  if (position < 1 || position > length || count < 1) return length;
  int at = position - 1;
  // Deleting 9 from position 5 of "abcdef" is cut to 2 and leaves "abcd".
  if (count > length - at) count = length - at;
  std::memmove(text + at, text + at + count, size_t(length - at - count));
  return length - count;
}

int BIReplace(uint8_t *text, int length, int start, int count, const uint8_t *added, int addedLength) {
  if (start < 1) return length;
  int at = start - 1 > length ? length : start - 1;
  if (count < 0) count = 0;
  if (count > length - at) count = length - at;
  // The tail moves left or right by the difference in lengths: replacing 3 from position 2 of
  // "abcdef" with "X" brings "ef" to offset 2, giving "aXef". A count of 0 makes this an
  // insertion.
  std::memmove(text + at + addedLength, text + at + count, size_t(length - at - count));
  std::memcpy(text + at, added, size_t(addedLength));
  return length - count + addedLength;
}

int BIFill(uint8_t *text, int length, int start, int count, uint8_t fill) {
  if (start < 1 || start > length) return length;
  int at = start - 1;
  if (count < 0) count = 0;
  // Filling stops at the end of the text, so the length never changes.
  if (count > length - at) count = length - at;
  std::memset(text + at, fill, size_t(count));
  return length;
}

void BIAppend(BITextBuilder *b, const uint8_t *text, int length) {
  int room = BI_TEXT_MAX - b->length;
  if (length > room) length = room;
  if (length <= 0) return;
  std::memcpy(b->out + b->length, text, size_t(length));
  b->length += length;
}

static bool isSpace(uint8_t c) { return c == ' ' || c == '\t'; }

int BISqueezeItem(BITextBuilder *b, const uint8_t *item, int length, const uint8_t *separator,
                  int separatorLength, bool lastArgument) {
  while (length > 0 && isSpace(item[0])) {
    ++item;
    --length;
  }
  while (length > 0 && isSpace(item[length - 1])) --length;
  // Leaves before anything is appended, so a dropped item brings no separator either.
  if (length == 0) return 0;
  BIAppend(b, item, length);
  if (!lastArgument) BIAppend(b, separator, separatorLength);
  return 1;
}
