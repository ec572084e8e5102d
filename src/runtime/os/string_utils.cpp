// String and comparison utilities: case-insensitive comparisons, bounded and
// blank-padded copies, fixed-width decimal fields.
#include "runtime/os/string_utils.h"

#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/errors/errors.h"

// Small string and number helpers that do their work in the caller's buffers; only the duplicate
// takes new memory. The case-insensitive comparisons form a chain: the NUL-terminated form
// measures both texts and calls the counted one, and the signed form translates its 1, 2, 3 into
// 0, -1, 1. The copy and field routines take a size from the caller and differ in whether that
// size includes a terminator.
int UTCompareInt(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Setting bit 0x20 folds more than letters: '[' (0x5B) and '{' (0x7B) compare equal too. Bytes
// from 0x80 up are negative as signed characters and so sort before ASCII.
int UTCompareNoCase(const char *a, int lengthA, const char *b, int lengthB) {
  int common = lengthA < lengthB ? lengthA : lengthB;
  for (int i = 0; i < common; ++i) {
    signed char ca = static_cast<signed char>(a[i] | 0x20);
    signed char cb = static_cast<signed char>(b[i] | 0x20);
    if (ca != cb) return ca < cb ? 2 : 3;
  }
  if (lengthA == lengthB) return 1;
  return lengthA < lengthB ? 2 : 3;
}

int UTCompareNoCaseZ(const char *a, const char *b) {
  return UTCompareNoCase(a, int(std::strlen(a)), b, int(std::strlen(b)));
}

int UTCompareNoCaseSigned(const char *a, const char *b) {
  switch (UTCompareNoCaseZ(a, b)) {
    case 1: return 0;
    case 2: return -1;
    default: return 1;
  }
}

int UTStrEqual(const char *a, const char *b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

namespace {
bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

int UTIsPlainIdentifier(const char *text, int length) {
  // The length is tested before text[0] is read, so an empty text is refused without touching it.
  if (text == nullptr || length < 1 || length > UT_IDENTIFIER_MAX) return 0;
  if (!asciiLetter(text[0]) && text[0] != '_' && text[0] != '#') return 0;
  for (int i = 1; i < length; ++i) {
    char c = text[i];
    if (!asciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$' && c != '#') return 0;
  }
  return 1;
}

void UTCopyBounded(const char *source, char *destination, size_t n) {
  if (n == 0) return;
  size_t i = 0;
  // The test on i + 1 keeps one place for the terminator: with n 4, "abcdef" becomes "abc".
  for (; i + 1 < n && source[i]; ++i) destination[i] = source[i];
  destination[i] = '\0';
}

void UTCopyBackward(const void *source, void *destination, size_t n) {
  const unsigned char *s = static_cast<const unsigned char *>(source);
  unsigned char *d = static_cast<unsigned char *>(destination);
  while (n > 0) {
    --n;
    d[n] = s[n];
  }
}

// The arguments run destination first, the reverse of UTCopyBounded; 257 counts the terminator.
void UTCopy256(char *destination, const char *source) { UTCopyBounded(source, destination, 257); }

char *UTStrDup(const char *text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char *copy = static_cast<char *>(MEMAlloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

int UTCopyPadBlank(char *destination, const char *source, int n) {
  if (!destination) return 0;
  int i = 0;
  // A null source copies nothing, so the field becomes all blanks and the result is 0.
  if (source)
    for (; i < n && source[i]; ++i) destination[i] = source[i];
  for (int j = i; j < n; ++j) destination[j] = ' ';
  return i;
}

char *UTFormatDecimalRight(int32_t value, char *field, int n) {
  if (n <= 0) return field;
  std::memset(field, ' ', size_t(n));
  // The magnitude of INT32_MIN does not fit an int32: work in 64 bits.
  int64_t v = value < 0 ? -int64_t(value) : int64_t(value);
  // Digits go in from the right: 1234 in a field of 3 leaves "234", pos ends at -1, and the result
  // is then the field's start.
  int pos = n - 1;
  do {
    field[pos] = char('0' + v % 10);
    v /= 10;
  } while (v != 0 && pos-- > 0);
  return field + (pos < 0 ? 0 : pos);
}

int16_t UTParseDigits(const char *text, int n, int16_t *value) {
  int32_t v = 0;
  bool nonZero = false;
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    // Zeros do not end the blank prefix, so "0 5" reads as 5, while "5 0" is refused. A field of
    // blanks gives 0.
    if (c == ' ' && !nonZero) continue;
    if (c < '0' || c > '9') return EC_BAD_NUMERIC_FIELD;
    if (c != '0') nonZero = true;
    v = v * 10 + (c - '0');
    // Checking after each digit keeps v small enough that the next multiplication cannot overflow.
    // On an error *value is left untouched.
    if (v > 32767) return EC_BAD_NUMERIC_FIELD;
  }
  *value = int16_t(v);
  return 0;
}

int UTAlignPadding(int offset, int fieldType) {
  int unit = (fieldType == 3 || fieldType == 7 || fieldType == 9) ? 2 : 4;
  // Offset 6 gives rest 2 and padding 2 for a 4-byte type, but padding 0 for a 2-byte type.
  int rest = offset % unit;
  return rest == 0 ? 0 : unit - rest;
}

void UTInsertPtrAt(UTPtrArray *array, void *entry, int index) {
  // Going down from last moves each pointer before its slot is overwritten. With index equal to
  // last + 1 nothing moves and the entry is appended; either way entries[last + 1] must exist.
  for (int i = array->last; i >= index; --i) array->entries[i + 1] = array->entries[i];
  array->entries[index] = entry;
}

int UTConvertUnits(int32_t *) { return 1; }
