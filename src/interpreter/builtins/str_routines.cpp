// Text routines: case maps through the collating table, blank skipping,
// justification, character classes and tests, and the sound-alike code.
#include "interpreter/builtins/str_routines.h"

#include <cstring>

#include "runtime/values/collate.h"

// Edits and classifies byte texts in their own buffers, without allocating. Case maps and letter
// tests follow the collating table when one is loaded and fall back to the ASCII letters
// otherwise, while digit tests and the sound-alike code use the class table below. That table is
// shared by all callers and filled on first use if the session start has not done so. The
// justifying routines first find the non-blank span, then move it with the two shift helpers,
// which blank what the move leaves behind.
static uint8_t charClasses[256];
static bool classesBuilt = false;

// One digit per letter A to Z.
static const char SOUND_DIGITS[] = "01230120022455012623010202";

void STRInitCharClasses() {
  for (int c = 0; c < 256; ++c) {
    uint8_t bits = 0;
    if (c >= 'A' && c <= 'Z') bits |= STR_CLASS_UPPER;
    if (c >= 'a' && c <= 'z') bits |= STR_CLASS_LOWER;
    if (c >= '0' && c <= '9') bits |= STR_CLASS_DIGIT;
    // Bytes outside the three ASCII ranges get 0, so accented letters belong to no class here.
    charClasses[c] = bits;
  }
  classesBuilt = true;
}

uint8_t STRCharClass(uint8_t c) {
  if (!classesBuilt) STRInitCharClasses();
  return charClasses[c];
}

// The collating table's lower-case (offset 256) or upper-case (512) map.
static const uint8_t *caseMap(int offset) {
  // Null means that no table is loaded, which is how the case routines choose their ASCII loop.
  const uint8_t *table = VALCollatingTable();
  return table ? table + offset : nullptr;
}

void STRToUpper(uint8_t *text, int length) {
  if (const uint8_t *map = caseMap(512)) {
    for (int i = 0; i < length; ++i) text[i] = map[text[i]];
    return;
  }
  for (int i = 0; i < length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = uint8_t(text[i] - 'a' + 'A');
}

void STRToLower(uint8_t *text, int length) {
  if (const uint8_t *map = caseMap(256)) {
    for (int i = 0; i < length; ++i) text[i] = map[text[i]];
    return;
  }
  for (int i = 0; i < length; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = uint8_t(text[i] - 'A' + 'a');
}

int STRSkipBlanks(const uint8_t **text, int length) {
  int i = 0;
  while (i < length && (*text)[i] == ' ') ++i;
  // Leaves before the pointer is moved, so an all-blank text does not push the caller's pointer to
  // the end of the buffer.
  if (i == length) return 0;
  *text += i;
  return length - i;
}

int STRTrimmedLength(const uint8_t *text, int length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

int STRTrim(const uint8_t **text, int length) { return STRTrimmedLength(*text, STRSkipBlanks(text, length)); }

void STRShiftRight(uint8_t *from, int length, uint8_t *to) {
  // A move in the wrong direction must stop here, since the negative distance would become a huge
  // size in the memset.
  if (to <= from || length <= 0) return;
  // The two ranges may overlap, so memmove is needed, and blanking has to wait until the bytes are
  // moved.
  std::memmove(to, from, size_t(length));
  std::memset(from, ' ', size_t(to - from));
}

void STRShiftLeft(uint8_t *from, int length, uint8_t *to) {
  if (to >= from || length <= 0) return;
  std::memmove(to, from, size_t(length));
  // The vacated bytes end where the old text ended: moving 2 bytes from offset 2 to 0 blanks
  // offsets 2 and 3.
  std::memset(to + length, ' ', size_t(from - to));
}

int STRLeftJustify(uint8_t *text, int length) {
  const uint8_t *start = text;
  // This count still includes trailing blanks, which move along with the text and are trimmed only
  // for the return value: "  ab " moves 3 bytes and returns 2.
  int left = STRSkipBlanks(&start, length);
  if (left == 0) return 0;
  STRShiftLeft(const_cast<uint8_t *>(start), left, text);
  return STRTrimmedLength(text, left);
}

int STRRightJustify(uint8_t *text, int length, int width) {
  // Text beyond width is cut off before trimming. The buffer must hold width bytes even when
  // length is smaller, as the text is moved to end there.
  int used = STRTrimmedLength(text, length < width ? length : width);
  const uint8_t *start = text;
  int kept = STRSkipBlanks(&start, used);
  if (kept == 0) return 0;
  uint8_t *from = const_cast<uint8_t *>(start);
  uint8_t *to = text + width - kept;
  if (to > from) {
    STRShiftRight(from, kept, to);
  } else if (to < from) {
    STRShiftLeft(from, kept, to);
  }
  return width;
}

int STRCenter(uint8_t *text, int length, int width) {
  // A field wider than the text's buffer is narrowed to it, so nothing is written past length.
  if (width > length) width = length;
  int first = 0, last = width;  // the text is [first, last)
  while (first < last && text[first] == ' ' && text[last - 1] == ' ') {
    ++first;
    --last;
  }
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  int kept = last - first;
  if (kept <= 0) return 0;
  // Half the blank margin, rounded down, stands on the left.
  int target = (width - kept) / 2;
  if (target < first) {
    STRShiftLeft(text + first, kept, text + target);
  } else if (target > first) {
    STRShiftRight(text + first, kept, text + target);
  }
  std::memset(text + target + kept, ' ', size_t(width - target - kept));
  return target + kept;
}

// Keeps the first non-blank byte as it is, then adds a digit for each later letter unless it is 0
// or repeats the last one: "Robert" becomes "R163". Output never overtakes the read position,
// which makes working in place possible. An all-blank text is left alone.
void STRSoundCode(uint8_t *text, int length) {
  int i = 0;
  while (i < length && text[i] == ' ') ++i;
  if (i == length) return;
  uint8_t *out = text;
  // Starts as the byte itself and not its digit, so a second letter with the same digit still
  // counts: "Bb" gives "B1".
  uint8_t last = text[i];
  *out++ = last;
  for (++i; i < length; ++i) {
    uint8_t c = text[i];
    uint8_t cls = STRCharClass(c);
    if (!(cls & (STR_CLASS_UPPER | STR_CLASS_LOWER))) continue;
    uint8_t digit = uint8_t(SOUND_DIGITS[(cls & STR_CLASS_UPPER) ? c - 'A' : c - 'a']);
    // A letter of digit 0 does not reset last, so equal digits on both sides of a vowel give one
    // digit: "Babab" gives "B1".
    if (digit == '0' || digit == last) continue;
    *out++ = digit;
    last = digit;
  }
  std::memset(out, ' ', size_t(text + length - out));
}

static bool isLetter(uint8_t c) {
  // With a table loaded, a letter is a byte whose two case mappings differ; a character without
  // case is therefore no letter.
  if (const uint8_t *table = VALCollatingTable()) return table[256 + c] != table[512 + c];
  return (STRCharClass(c) & (STR_CLASS_UPPER | STR_CLASS_LOWER)) != 0;
}

static bool isDigit(uint8_t c) { return (STRCharClass(c) & STR_CLASS_DIGIT) != 0; }

int STRIsAlphabetic(const uint8_t *text, int length) {
  for (int i = 0; i < length; ++i)
    if (!isLetter(text[i])) return 0;
  // An empty text passes, as it does in the other character tests except the name test.
  return 1;
}

int STRIsAlphanumeric(const uint8_t *text, int length) {
  for (int i = 0; i < length; ++i)
    if (!isLetter(text[i]) && !isDigit(text[i])) return 0;
  return 1;
}

// No byte of the class the other map leads to: a lower-case letter equals its
// lower-case mapping and differs from its upper-case one.
static int noneOfCase(const uint8_t *text, int length, int sameOffset, int otherOffset, uint8_t cls) {
  const uint8_t *table = VALCollatingTable();
  for (int i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (table) {
      if (table[sameOffset + c] == c && table[otherOffset + c] != c) return 0;
    } else if (STRCharClass(c) & cls) {
      return 0;
    }
  }
  return 1;
}

// Only a lower-case letter makes this fail, so "A1-" passes, and a text without letters counts as
// both upper and lower.
int STRIsUpper(const uint8_t *text, int length) { return noneOfCase(text, length, 256, 512, STR_CLASS_LOWER); }
int STRIsLower(const uint8_t *text, int length) { return noneOfCase(text, length, 512, 256, STR_CLASS_UPPER); }

int STRIsDigits(const uint8_t *text, int length) {
  for (int i = 0; i < length; ++i)
    if (!isDigit(text[i])) return 0;
  return 1;
}

int STRIsVakName(const uint8_t *text, int length) {
  if (length <= 0) return 0;
  uint8_t first = text[0];
  // Dropping the high bit lets 0xA4 pass as '$' and 0xDF as '_'; a digit is accepted only from the
  // second byte on.
  if (!isLetter(first) && (first & 0x7F) != '$' && (first & 0x7F) != '_') return 0;
  for (int i = 1; i < length; ++i) {
    uint8_t c = text[i];
    if (!isLetter(c) && !isDigit(c) && (c & 0x7F) != '_' && (c & 0x7F) != '$') return 0;
  }
  return 1;
}
