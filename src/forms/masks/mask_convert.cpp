// A field's value into its display under the picture and back: text
// placeholders, numbers through the shared numeric formatter (the agent)
// or through the entry routines (the interactive program), dates through
// their layout.
#include <cstring>
#include <vector>

#include "forms/masks/display_masks.h"
#include "forms/windows/window_table.h"
#include "interpreter/builtins/edit_masks.h"

namespace {

bool Interactive() { return WMCurrentProgram() == WMProgram::Interactive; }

// The interactive program types the value's digits into the picture.
void EnterNumber(MaskField &f) {
  // The digits pass through the same routines as typed keys, so MSKPrepareField must have set the
  // cursor and numeric state first. With ZZ9.99 in normal entry, "-12.5" enters 1, 2, 5, a padding
  // 0 and then the minus, giving "-12.50".
  const uint8_t point = MSKChar(MSK_POINT);
  int i = 0;
  while (i < f.valueLength && f.value[i] == ' ') i++;
  bool negative = false, afterPoint = false, started = false;
  int decimals = 0;
  int position = f.cursor;
  auto enter = [&](uint8_t c) {
    if (f.numeric.calculator) MSKEnterCalculatorChar(f, c, f.display, f.numeric.width, &position);
    else MSKEnterNumericChar(f, c, f.display, f.numeric.width);
  };
  for (; i < f.valueLength; ++i) {
    uint8_t c = f.value[i];
    // The minus is only remembered here and entered after the last digit. In a picture without CR
    // it takes up one of the maxDigits places.
    if (c == '-') negative = true;
    if (c == '.' || c == point) {
      afterPoint = true;
      if (f.numeric.calculator) enter(point);
    } else if (MSKIsDigit(c)) {
      // Zeros ahead of the first significant integer digit are dropped, while zeros after the
      // point are kept because they hold a decimal place.
      if (!afterPoint && !started && c == '0') continue;
      started = true;
      if (afterPoint) decimals++;
      // Decimals beyond those in the picture are cut off, not rounded. They are still counted, so
      // the padding loop below adds nothing.
      if (!afterPoint || decimals <= f.numeric.decimalsInPicture) enter(c);
    }
  }
  // A whole number in calculator entry needs the point before its padding zeros, otherwise they
  // would come in as integer digits.
  if (f.numeric.point >= 0 && !afterPoint && f.numeric.calculator) enter(point);
  // Normal entry ignores the point and shifts every digit in from the right, so missing decimals
  // must be filled: "12" with two decimals enters 1, 2, 0, 0 to show 12.00 and not 0.12.
  for (; decimals < f.numeric.decimalsInPicture; ++decimals) enter('0');
  if (negative) enter('-');
}

// The agent formats the number through the edit-mask formatter.
int16_t FormatNumber(MaskField &f) {
  const int length = f.pictureLength;
  std::vector<uint8_t> text(size_t(length), ' '), mask(f.picture, f.picture + length);
  const uint8_t separator = MSKChar(MSK_SEPARATOR), point = MSKChar(MSK_POINT);
  // The value is set right-aligned in a blank text as long as the picture; of a longer value only
  // the last characters are kept.
  int significant = f.valueLength < length ? f.valueLength : length;
  const uint8_t *from = f.value + f.valueLength - significant;
  for (int i = 0; i < significant; ++i) {
    uint8_t c = from[i];
    text[size_t(length - significant + i)] = c == separator ? ',' : c == point ? '.' : c;
  }
  // The mask gets the same translation to ',' and '.' as the value, so the two agree on separator
  // and point in any language.
  for (uint8_t &c : mask) c = c == separator ? ',' : c == point ? '.' : c;
  int count = 0;
  int16_t rc = MSKFormatNumeric(text.data(), significant, mask.data(), length, f.display, &count, length);
  f.displayLength = count;
  return rc;
}

void EnterDate(MaskField &f) {
  const DateLayout &l = f.date;
  struct Part {
    // at is the part's place in the picture, -1 when absent, and valueAt its place in yyyymmdd. A
    // two-letter year starts at 2 and so leaves out the century digits.
    int at, valueAt, digits;
  } parts[3] = {{l.monthAt, 4, 2}, {l.dayAt, 6, 2}, {l.yearAt, l.yearLetters >= 4 ? 0 : 2, l.yearLetters >= 4 ? 4 : 2}};
  // Picture order: by the parts' display positions.
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (parts[b].at >= 0 && (parts[a].at < 0 || parts[b].at < parts[a].at)) std::swap(parts[a], parts[b]);
  // The one position runs through all parts, which is why they must be fed in picture order. Under
  // DD/MM/YYYY, "20240315" is fed as 15, 03, 2024. The limit is the picture length less two, here
  // 8 digits.
  int position = f.cursor, fed = 0;
  for (const Part &p : parts) {
    if (p.at < 0) continue;
    for (int k = 0; k < p.digits && fed < f.pictureLength - 2; ++k, ++fed) {
      int at = p.valueAt + k;
      // A value that ends early stops the entry, and the picture's letters stay in the unfilled
      // places.
      if (at >= f.valueLength) return;
      MSKEnterDateDigit(f, f.value[at], f.display, &position);
    }
  }
}

}  // namespace

int16_t MSKValueToDisplay(MaskField &f) {
  if (f.framed) {
    // A framed date field treats a lone "0" as no date.
    if (f.kind == MSK_KIND_DATE && f.valueLength == 1 && f.value[0] == '0') f.valueLength = 0;
    if (f.valueLength == 0) {
      f.displayLength = 0;
      return 0;
    }
    // A display already built is kept, and so is the text of an invalid date, since rebuilding
    // would overwrite what stands in the field.
    if ((f.state & MSK_STATE_PICTURE_BUILT) || (f.kind == MSK_KIND_DATE && f.invalid)) return 0;
  }
  // This lays down a fresh picture and sets the cursor, numeric state and date layout that the
  // branches below start from.
  MSKPrepareField(f);
  int16_t rc = 0;
  if (f.kind == MSK_KIND_NUMERIC) {
    if (Interactive()) EnterNumber(f);
    else rc = FormatNumber(f);
  } else if (f.kind == MSK_KIND_DATE) {
    EnterDate(f);
    f.displayLength = f.pictureLength;
  } else {
    if (f.placeholderOnly) {
      int position = f.cursor;
      for (int i = 0; i < f.valueLength; ++i) MSKEnterTextChar(f, f.value[i], f.display, &position);
    } else {
      // The value covers the start of the picture copied by MSKPrepareField; where the picture is
      // longer, its tail stays visible.
      std::memcpy(f.display, f.value, size_t(f.valueLength));
    }
    f.displayLength = f.pictureLength > f.valueLength ? f.pictureLength : f.valueLength;
  }
  // Outside framed windows the masked text also replaces the value, clipped to maxLength. A date
  // value then reads 03/15/2024 under MM/DD/YYYY instead of 20240315.
  if (!f.framed && f.kind != MSK_KIND_NUMERIC) {
    int n = f.displayLength < f.maxLength ? f.displayLength : f.maxLength;
    std::memcpy(f.value, f.display, size_t(n));
    f.valueLength = n;
  }
  f.state |= MSK_STATE_PICTURE_BUILT;
  return rc;
}

void MSKDisplayToValue(MaskField &f) {
  if (f.empty) {
    f.valueLength = 0;
    return;
  }
  if (f.kind == MSK_KIND_NUMERIC) {
    const uint8_t point = MSKChar(MSK_POINT);
    int n = f.pictureLength < f.maxLength ? f.pictureLength : f.maxLength;
    std::memset(f.value, ' ', size_t(n));
    int count = 0;
    const int w = f.numeric.width > 0 ? f.numeric.width : f.pictureLength;
    // A trailing CR becomes a leading minus in the value: "12.50CR" gives "-12.50". The loop stops
    // before those two cells.
    if (f.numeric.credit && w >= 2 && f.display[w - 2] == 'C' && f.display[w - 1] == 'R') f.value[count++] = '-';
    for (int i = 0; i < w && count < n; ++i) {
      uint8_t c = f.display[i];
      if (f.numeric.credit && i >= w - 2) break;
      // Blanks, thousands separators and the currency sign are left out, and the point is stored
      // as '.' whatever the language.
      if (MSKIsDigit(c) || c == '-' || c == point) f.value[count++] = c == point ? '.' : c;
    }
    f.valueLength = count;
    return;
  }
  if (f.kind == MSK_KIND_DATE) {
    if (f.date.monthAt < 0 && f.date.dayAt < 0 && f.date.yearAt < 0) MSKDateLayout(f);
    uint8_t parts[8];
    // On failure MSKDateParts has already marked the field invalid; the value is left empty.
    if (!MSKDateParts(f, parts)) {
      f.valueLength = 0;
      return;
    }
    std::memcpy(f.value, parts, 8);
    f.valueLength = 8;
    return;
  }
  const uint8_t placeholder = MSKChar(MSK_PLACEHOLDER);
  int count = 0, kept = 0;
  for (int i = 0; i < f.displayLength && count < f.maxLength; ++i) {
    // Literals of the picture are skipped, while characters beyond its end belong to the value.
    if (i < f.pictureLength && f.picture[i] != placeholder) continue;
    f.value[count++] = f.display[i];
    if (f.display[i] != placeholder) kept = count;
  }
  f.valueLength = kept;
}
