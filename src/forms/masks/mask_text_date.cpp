// Text and date pictures: preparing a field's display, characters typed on
// text placeholders, digits typed into a date (month and day checked as
// each part is complete), and the date's value digits from its display.
#include <cstdio>
#include <cstring>

#include "forms/masks/display_masks.h"
#include "forms/windows/window_table.h"
#include "runtime/start/options.h"

namespace {

bool IsDateSeparator(uint8_t c) { return c == '/' || c == '-' || c == '.'; }

int FindPlaceholder(const MaskField &f, int from, int limit) {
  const uint8_t placeholder = MSKChar(MSK_PLACEHOLDER);
  // The search is bounded by the picture as well as by limit, so a visible length beyond the
  // picture cannot read past it.
  for (int i = from; i < limit && i < f.pictureLength; ++i)
    if (f.picture[i] == placeholder) return i;
  return -1;
}

int TwoDigits(const uint8_t *d) { return (d[0] - '0') * 10 + (d[1] - '0'); }

// A complete month or day part out of its range sends the entry back.
bool PartRefused(const uint8_t *display, int at, int position, int high) {
  // The check fires only when the entry position stands just behind the part's second digit; until
  // then, or for a part the picture lacks (-1), nothing is refused.
  if (at < 0 || position != at + 2) return false;
  if (!MSKIsDigit(display[at]) || !MSKIsDigit(display[at + 1])) return true;
  int n = TwoDigits(display + at);
  return n < 1 || n > high;
}

}  // namespace

void MSKDateLayout(MaskField &f) {
  DateLayout layout;
  // Only the first letter of each part counts. MM/DD/YYYY gives month 0, day 3, year 6 and four
  // year letters; a missing part keeps -1.
  for (int i = 0; i < f.pictureLength; ++i) {
    uint8_t c = f.picture[i];
    if (c == MSKChar(MSK_MONTH) && layout.monthAt < 0) layout.monthAt = i;
    if (c == MSKChar(MSK_DAY) && layout.dayAt < 0) layout.dayAt = i;
    if (c == MSKChar(MSK_YEAR) && layout.yearAt < 0) layout.yearAt = i;
  }
  if (layout.yearAt >= 0)
    while (layout.yearAt + layout.yearLetters < f.pictureLength &&
           f.picture[layout.yearAt + layout.yearLetters] == MSKChar(MSK_YEAR))
      layout.yearLetters++;
  f.date = layout;
}

void MSKPrepareField(MaskField &f) {
  std::memcpy(f.display, f.picture, size_t(f.pictureLength));
  if (f.kind == MSK_KIND_NUMERIC) {
    MSKPrepareNumeric(f);
    // MSKPrepareNumeric sets its own display length and cursor, so the settings below must not
    // follow it.
    return;
  }
  f.displayLength = f.pictureLength;
  f.cursor = 0;
  if (f.kind == MSK_KIND_DATE) {
    MSKDateLayout(f);
    for (int i = 0; i < f.pictureLength; ++i)
      if (MSKIsDateLetter(f.picture[i])) {
        f.cursor = i;
        break;
      }
  } else {
    int first = FindPlaceholder(f, 0, f.pictureLength);
    if (first >= 0) f.cursor = first;
  }
}

int MSKEnterTextChar(MaskField &f, uint8_t c, uint8_t *display, int *position) {
  int at = FindPlaceholder(f, *position, f.pictureLength);
  // With no placeholder left, the character goes behind the picture, which the next line allows
  // only while maxLength has room.
  if (at < 0) at = *position > f.pictureLength ? *position : f.pictureLength;
  if (at >= f.maxLength && at >= f.pictureLength) return 1;
  display[at] = c;
  int limit = f.visibleLength > 0 ? f.visibleLength : f.pictureLength;
  int next = FindPlaceholder(f, at + 1, limit);
  if (next >= 0 || f.autoskip) {
    *position = next >= 0 ? next : f.pictureLength;
    return 0;
  }
  *position = at + 1;
  // The character is already in the display at this point; the 1 also tells that no placeholder
  // follows.
  return 1;
}

int MSKEnterDateDigit(MaskField &f, uint8_t digit, uint8_t *display, int *position) {
  // The digit is stored before the check, so a refused part stays in the display until typed over.
  // Under MM/DD/YYYY, 1 and 3 make month 13 and send the position back to 0, while 12 moves it
  // past the slash to 3.
  display[*position] = digit;
  ++*position;
  if (PartRefused(display, f.date.monthAt, *position, 12)) {
    *position = f.date.monthAt;
    return 1;
  }
  if (PartRefused(display, f.date.dayAt, *position, 31)) {
    *position = f.date.dayAt;
    return 1;
  }
  while (*position < f.pictureLength && IsDateSeparator(f.picture[*position])) ++*position;
  return 0;
}

bool MSKDateParts(MaskField &f, uint8_t out[8]) {
  const DateLayout &l = f.date;
  const uint8_t *d = f.display;
  // Places the picture does not supply keep "_" and so fail the digit check at the end.
  std::memset(out, '_', 8);
  if (l.yearAt >= 0 && l.yearLetters >= 4) {
    std::memcpy(out, d + l.yearAt, 4);
  } else if (l.yearAt >= 0) {
    std::memcpy(out + 2, d + l.yearAt, 2);
    if (MSKIsDigit(out[2]) && MSKIsDigit(out[3])) {
      // The century is 19 except in the agent, which takes its default from the options and adds
      // one for years below the threshold; -1 turns that off. With default 19 and threshold 30, 24
      // becomes 2024 and 85 stays 1985.
      unsigned century = 19;
      if (WMCurrentProgram() == WMProgram::Agent) {
        century = unsigned(CNFNumber(OPT_DEFAULT_CENTURY));
        int threshold = CNFNumber(OPT_CENTURY_THRESHOLD);
        if (threshold != -1 && TwoDigits(out + 2) < threshold) century++;
      }
      char text[8];
      std::snprintf(text, sizeof text, "%.2u", century % 100);
      out[0] = uint8_t(text[0]);
      out[1] = uint8_t(text[1]);
    }
  }
  if (l.monthAt >= 0) std::memcpy(out + 4, d + l.monthAt, 2);
  if (l.dayAt >= 0) std::memcpy(out + 6, d + l.dayAt, 2);
  for (int i = 0; i < 8; ++i)
    if (!MSKIsDigit(out[i])) {
      // The flag is only set here; a later successful call does not clear it.
      f.invalid = true;
      return false;
    }
  return true;
}
