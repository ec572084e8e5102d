// The size check of a field image with its pattern and picture checks.
#include "vakrun/mob_checks.h"

#include <cctype>
#include <cstring>

namespace {

// Judges a field image by a fixed series of tests and leaves one status letter. MOBCheckFieldSize
// stops at the first test that fails, so the order decides which fault is reported. It calls
// MOBCheckPattern and MOBCheckValue for the contents; the latter may rewrite the picture and the
// type letter in the image, which is why the last test reads the type from there again.
enum : int { DATE_SHORT = 8, DATE_LONG = 10, SHAPE_MIN = 3 };

// The cast matters: toupper is undefined for a negative char other than EOF.
char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// The numeric picture rules, in the order the characters may come.
bool numericPicture(char *p, int n, bool calculator, bool *point) {
  // The flags are only ever set, which enforces the order. "$ZZ,ZZ9.99" passes; "9Z" fails,
  // because a Z may not follow a 9 or the point.
  bool dollar = false, zed = false, nine = false, cr = false;
  *point = false;
  for (int i = 0; i < n; ++i) {
    char c = p[i];
    if (cr) return false;  // nothing after "CR"
    if (c == '$') {
      if (zed || nine || *point) return false;
      dollar = true;
    } else if (c == 'Z' || c == 'z') {
      if (nine || *point) return false;
      p[i] = 'Z';
      zed = true;
    } else if (c == '9') {
      nine = true;
    } else if (c == ',') {
      if (!(dollar || zed || nine) || *point) return false;
    } else if (c == '.') {
      // One point only, not at the end, and at the start only in a calculator picture.
      if (*point || i == n - 1 || (i == 0 && !calculator)) return false;
      *point = true;
    } else if (c == 'C' && i + 1 < n && p[i + 1] == 'R' && i + 2 == n) {
      cr = true;
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// Day, month and year each once, one kind of separator, not first.
bool datePicture(char *p, int n) {
  // The length fixes the year: 2 letters in 8 characters, 4 in 10. "MM/DD/YY" and "YYYY-MM-DD"
  // pass, while "D/M/YYYY" fails, having 8 characters and a year of 4.
  if (n != DATE_SHORT && n != DATE_LONG) return false;
  char separator = 0;
  int day = 0, month = 0, year = 0, groups = 0;
  for (int i = 0; i < n;) {
    const char c = upper(p[i]);
    if (c == '-' || c == '.' || c == '/') {
      // Refuses a separator at the start, a second kind, and two in a row.
      if (i == 0 || (separator && c != separator) || upper(p[i - 1]) == c) return false;
      separator = c;
      ++i;
      continue;
    }
    // A run of one letter is taken whole and put in upper case in place, even if the picture is
    // refused later.
    int j = i;
    while (j < n && upper(p[j]) == c) p[j++] = c;
    const int length = j - i;
    if (c == 'D' && !day && length <= 2) day = length;
    else if (c == 'M' && !month && length <= 2) month = length;
    else if (c == 'Y' && !year && length == (n == DATE_SHORT ? 2 : 4)) year = length;
    else return false;
    ++groups;
    i = j;
  }
  return day && month && year && groups == 3 && separator;
}

}  // namespace

bool MOBCheckPattern(const char *p, int n) {
  while (n > 0 && p[n - 1] == ' ') --n;
  // A single pass in which the cases move i onto the last character they consume, so that the
  // loop's step goes past it.
  for (int i = 0; i < n; ++i) {
    switch (p[i]) {
      case '[': {
        int j = i + 1;
        while (j < n && p[j] != ']') {
          if (j + 1 < n && p[j + 1] == '-') {
            // A range needs an end: in "[a-]" the bracket follows the hyphen, so the pattern is
            // refused.
            if (j + 2 >= n || p[j + 2] == ']') return false;
            j += 3;
          } else {
            ++j;
          }
        }
        if (j >= n) return false;
        i = j;
        break;
      }
      case '\\':
        if (i + 1 >= n) return false;
        ++i;
        break;
      case '|':
        if (i + 1 >= n) return false;
        break;
      case '(':
        if (i + 1 < n && p[i + 1] == ':') {
          const char *close = nullptr;
          // The search starts after the opening colon, so "(:)" does not close itself. What lies
          // between the two marks is skipped unchecked.
          for (int j = i + 2; j + 1 < n; ++j)
            if (p[j] == ':' && p[j + 1] == ')') {
              close = p + j;
              break;
            }
          if (!close) return false;
          i = int(close - p) + 1;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

bool MOBCheckValue(MOBFieldImage &m) {
  char *picture = m.texts[MOB_PICTURE];
  const int n = m.textLength[MOB_PICTURE];
  const int cells = m.width * m.height;
  if (n > cells) return false;
  switch (m.typeLetter) {
    case 'A':
      // A picture shorter than the field passes as it is; one that fills the cells must contain a
      // '?'.
      return n != cells || std::memchr(picture, '?', size_t(n)) != nullptr;
    case 'N':
    case 'C': {
      if (n == 0) return true;
      bool point = false;
      if (n != cells || !numericPicture(picture, n, m.typeLetter == 'C', &point)) return false;
      if (m.typeLetter == 'C' && !point) m.typeLetter = m.baseType = 'N';
      return true;
    }
    case 'D':
      return datePicture(picture, n);
    default:
      return true;
  }
}

void MOBCheckFieldSize(MOBFieldImage &m) {
  const PainterState &s = MOBData().state;
  const int cells = m.width * m.height;
  const char type = m.typeLetter;
  char &status = m.status();
  if (cells > s.sizeLimit) {
    status = '2';
    return;
  }
  if (type == 'D' && cells != DATE_SHORT && cells != DATE_LONG) {
    status = '8';
    return;
  }
  const bool line = type == 'L';
  if ((type == 'B' && (m.width < SHAPE_MIN || m.height < SHAPE_MIN)) ||
      (line && !(m.width == 1 && m.height >= SHAPE_MIN) && !(m.width >= SHAPE_MIN && m.height == 1))) {
    status = 'Z';
    return;
  }
  const char letter1421 = m.letters[MOB_L_1421];
  // Prompts are settled here and never reach the pattern and picture tests.
  if (m.prompt()) {
    if (letter1421 == 'U' || letter1421 == 'G')
      status = '5';
    else
      status = m.baseType == 'A' || m.baseType == 'B' || m.baseType == 'L' ? 'N' : 'W';
    return;
  }
  if ((type == 'B' || line) && letter1421 == 'U') {
    status = 'V';
    return;
  }
  if (!MOBCheckPattern(m.texts[MOB_PATTERN], m.textLength[MOB_PATTERN])) {
    status = '6';
    return;
  }
  if (type == 'D' && m.textLength[MOB_PICTURE] == 0) {
    // The default picture must be in place before MOBCheckValue, which refuses an empty date
    // picture. It is checked like a typed one and fails if it is longer than the cells.
    std::memcpy(m.texts[MOB_PICTURE], s.datePicture, size_t(s.datePictureLength));
    m.textLength[MOB_PICTURE] = s.datePictureLength;
  }
  if (type == 'C' && m.textLength[MOB_PICTURE] == 0) m.typeLetter = m.baseType = 'N';
  if (!MOBCheckValue(m)) {
    status = '7';
    return;
  }
  // An alphanumeric field of more than 2 cells without a picture may have a longer display length:
  // 10 cells with length 40 give 'N', but 2 cells with length 3 give 'X'.
  const bool freeText = m.typeLetter == 'A' && cells > 2 && m.textLength[MOB_PICTURE] == 0;
  status = cells < m.displayLength && !freeText ? 'X' : 'N';
}
