// Numeric field pictures: the analysis of a picture and its empty display,
// and digits, signs and the decimal point typed into it, in normal entry
// (digits come in from the right) and calculator entry (the integer part
// from the right up to the point, decimals after it), and their deletion.
#include <algorithm>
#include <cstring>

#include "forms/masks/display_masks.h"

namespace {

int First(const MaskField &f) { return f.numeric.width - f.displayLength; }

// The last integer position of the display.
int IntegerEnd(const NumericEntryState &s) { return s.point >= 0 ? s.point - 1 : s.last; }

bool IsFixed(uint8_t c) { return c == MSKChar(MSK_SEPARATOR) || c == MSKChar(MSK_POINT); }

// Puts the pending first digit or currency sign and the point in place.
void StartDigits(MaskField &f) {
  NumericEntryState &s = f.numeric;
  uint8_t *d = f.display;
  auto reach = [&](int from) { f.displayLength = std::max(f.displayLength, s.width - from); };
  if (s.firstDigitPending) {
    int at = IntegerEnd(s);
    d[at] = '0';
    reach(at);
  }
  if (s.currencyPending) {
    int at = IntegerEnd(s);
    if (at >= 1) {
      d[at - 1] = MSKChar(MSK_CURRENCY);
      d[at] = '0';
      reach(at - 1);
    }
  }
  if (s.point >= 0) {
    d[s.point] = MSKChar(MSK_POINT);
    reach(s.point);
    for (int i = s.point + 1; i <= s.last; ++i)
      if (d[i] == ' ') d[i] = '0';
  }
  s.firstDigitPending = s.currencyPending = false;
  f.empty = true;
}

void RemoveSign(MaskField &f) {
  if (!f.numeric.negative || f.numeric.credit || f.displayLength == 0) return;
  int at = First(f);
  if (f.display[at] == '-') {
    f.display[at] = ' ';
    f.displayLength--;
  }
}

void AddSign(MaskField &f) {
  if (!f.numeric.negative || f.numeric.credit) return;
  int at = First(f);
  if (at > 0) {
    f.display[at - 1] = '-';
    f.displayLength++;
  } else {
    f.display[0] = '-';
  }
}

// Shifts the characters of [from, to] one place left (a separator or the
// point keeps its place, the character behind it jumps over it) and puts c
// at to. The cell left of from takes the leftmost character.
void ShiftInLeft(uint8_t *d, int from, int to, uint8_t c) {
  int previous = from - 1;
  for (int i = from; i <= to; ++i) {
    if (IsFixed(d[i])) continue;
    d[previous] = d[i];
    previous = i;
  }
  d[previous] = c;
}

// Shifts the characters of [from, to] one place right, fixed ones keeping
// their places; the leftmost movable cell gets fillWith.
void ShiftOutRight(uint8_t *d, int from, int to, uint8_t fillWith) {
  int next = to;
  for (int i = to - 1; i >= from; --i) {
    if (IsFixed(d[i])) continue;
    d[next] = d[i];
    next = i;
  }
  d[next] = fillWith;
}

// After a digit came in: leading zeros in blank zones go, a floating
// currency sign follows the digits, a fourth digit in the leftmost group
// opens a new group.
void TidyLeft(MaskField &f) {
  NumericEntryState &s = f.numeric;
  uint8_t *d = f.display;
  const uint8_t currency = MSKChar(MSK_CURRENCY);
  int at = First(f);
  bool sign = s.floatingCurrency && d[at] == currency;
  int digit = sign ? at + 1 : at;
  while (digit < IntegerEnd(s) && d[digit] == '0' && (f.picture[digit] == 'Z' || f.picture[digit] == currency)) {
    if (sign) {
      d[digit] = currency;
      d[digit - 1] = ' ';
    } else {
      d[digit] = ' ';
    }
    f.displayLength--;
    digit++;
  }
  if (!s.separators) return;
  int count = 0;
  for (int i = digit; i <= s.last && !IsFixed(d[i]); ++i) count++;
  if (count > 3 && First(f) > 0 + (sign ? 1 : 0)) {
    if (sign) d[digit - 2] = currency;
    d[digit - 1] = d[digit];
    d[digit] = MSKChar(MSK_SEPARATOR);
    f.displayLength++;
  }
}

int Refuse() { return 1; }

}  // namespace

void MSKPrepareNumeric(MaskField &f) {
  NumericEntryState s;
  const uint8_t *pic = f.picture;
  const int w = f.pictureLength;
  const uint8_t separator = MSKChar(MSK_SEPARATOR), point = MSKChar(MSK_POINT), currency = MSKChar(MSK_CURRENCY);
  s.width = w;
  s.last = w - 1;
  for (int i = w - 1; i >= 0; --i) {
    uint8_t c = pic[i];
    if (c == 'C') {
      s.credit = true;
      s.last = i - 1;
    } else if (c == 'Z') {
      s.leadingBlank = true;
      s.maxDigits++;
    } else if (c == '9') {
      s.maxDigits++;
    } else if (c == separator) {
      s.separators = true;
      s.maxDigits++;
    } else if (c == point) {
      s.point = i;
      s.calculator = f.calculator;
    } else if (c == currency) {
      s.floatingCurrency = true;
      s.maxDigits++;
    }
  }
  if (s.floatingCurrency) s.maxDigits--;
  s.decimalsInPicture = s.point >= 0 ? s.last - s.point : 0;
  if (s.separators) s.maxDigits -= (s.maxDigits - s.decimalsInPicture) / 4;
  if (s.calculator) {
    s.maxDecimals = s.decimalsInPicture;
    s.maxDigits -= s.decimalsInPicture;
    f.cursor = s.point - 1;
  } else {
    f.cursor = s.last;
  }

  uint8_t *d = f.display;
  int count = 0;
  bool blankToRight = false, currencyPlaced = false;
  for (int i = w - 1; i >= 0; --i) {
    uint8_t c = pic[i];
    if (c == '9') {
      d[i] = '0';
      count++;
    } else if (c == 'C' || c == 'R') {
      d[i] = f.fill;
      count++;
    } else if (c == 'Z') {
      d[i] = ' ';
      blankToRight = true;
    } else if (c == separator || c == point) {
      if (blankToRight) {
        d[i] = ' ';
      } else {
        d[i] = c;
        count++;
      }
    } else if (c == currency) {
      d[i] = currencyPlaced ? ' ' : c;
      if (!currencyPlaced) count++;
      currencyPlaced = blankToRight = true;
    } else {
      d[i] = c;
    }
  }
  f.displayLength = count;
  if (currencyPlaced && count == (s.credit ? 3 : 1)) {
    d[s.last] = ' ';
    f.displayLength = s.credit ? 2 : 0;
    s.currencyPending = true;
  }
  if (s.leadingBlank && count == (s.credit ? 2 : 0)) s.firstDigitPending = true;
  f.numeric = s;
}

int MSKEnterNumericChar(MaskField &f, uint8_t c, uint8_t *display, int width) {
  NumericEntryState &s = f.numeric;
  f.display = display;
  (void)width;
  if (c == '+') {
    if (!s.negative) return 0;
    if (s.credit) {
      display[s.width - 2] = display[s.width - 1] = f.fill;
    } else {
      int at = First(f);
      if (s.leadingBlank || s.floatingCurrency) {
        display[at] = ' ';
        f.displayLength--;
      } else {
        display[at] = '0';
      }
      s.digits--;
    }
    s.negative = false;
    return 0;
  }
  if (c == '-') {
    if (s.negative || (!s.credit && s.digits == s.maxDigits)) return Refuse();
    StartDigits(f);
    if (s.credit) {
      display[s.width - 2] = 'C';
      display[s.width - 1] = 'R';
    } else {
      s.negative = true;
      AddSign(f);
      s.digits++;
    }
    s.negative = true;
    f.empty = false;
    return 0;
  }
  if (!MSKIsDigit(c) || s.digits == s.maxDigits) return Refuse();
  StartDigits(f);
  f.empty = false;
  if (c == '0' && !s.nonZeroSeen) return 0;
  RemoveSign(f);
  int from = First(f);
  ShiftInLeft(display, from, s.last, c);
  s.digits++;
  s.nonZeroSeen = true;
  f.displayLength = std::min(f.displayLength + 1, s.width);
  TidyLeft(f);
  AddSign(f);
  return 0;
}

int MSKEnterCalculatorChar(MaskField &f, uint8_t c, uint8_t *display, int width, int *position) {
  NumericEntryState &s = f.numeric;
  f.display = display;
  if (c == MSKChar(MSK_POINT) || c == '.') {
    if (s.pointTyped || s.point < 0) return Refuse();
    StartDigits(f);
    s.pointTyped = true;
    *position += 2;
    return 0;
  }
  if (c == '+' || c == '-') return MSKEnterNumericChar(f, c, display, width);
  if (!MSKIsDigit(c)) return Refuse();
  if (s.pointTyped) {
    if (s.decimals == s.maxDecimals) return Refuse();
    display[s.point + 1 + s.decimals] = c;
    s.decimals++;
    *position += 1;
    f.empty = false;
    return 0;
  }
  if (s.digits == s.maxDigits) return Refuse();
  StartDigits(f);
  f.empty = false;
  if (c == '0' && !s.nonZeroSeen) return 0;
  RemoveSign(f);
  int from = First(f);
  ShiftInLeft(display, from, IntegerEnd(s), c);
  s.digits++;
  s.nonZeroSeen = true;
  f.displayLength = std::min(f.displayLength + 1, s.width);
  TidyLeft(f);
  AddSign(f);
  return 0;
}

namespace {

// Removes the last integer digit: the digits of [first, end] move right.
void DropDigit(MaskField &f, int end) {
  NumericEntryState &s = f.numeric;
  uint8_t *d = f.display;
  RemoveSign(f);
  int from = First(f);
  bool blankZone = s.leadingBlank || s.floatingCurrency;
  bool sign = s.floatingCurrency && d[from] == MSKChar(MSK_CURRENCY);
  ShiftOutRight(d, sign ? from + 1 : from, end, blankZone ? ' ' : '0');
  if (sign) {
    d[from] = ' ';
    d[from + 1] = MSKChar(MSK_CURRENCY);
  }
  if (blankZone) f.displayLength--;
  s.digits--;
  if (s.point >= 0 && d[s.point - 1] == ' ') {
    d[s.point - 1] = '0';
    f.displayLength = std::max(f.displayLength, s.width - (s.point - 1));
  }
  if (s.point >= 0 && sign && d[s.point - 1] == MSKChar(MSK_CURRENCY) && s.point >= 2) {
    d[s.point - 2] = MSKChar(MSK_CURRENCY);
    d[s.point - 1] = '0';
  }
  int at = First(f);
  if (f.displayLength > 0 && d[at] == MSKChar(MSK_SEPARATOR)) {
    d[at] = ' ';
    f.displayLength--;
  }
  AddSign(f);
  if (s.digits <= (s.negative && !s.credit ? 1 : 0)) {
    f.empty = true;
    MSKPrepareNumeric(f);
  }
}

}  // namespace

int MSKDeleteNumericDigit(MaskField &f) {
  if (f.numeric.digits == 0) return 1;
  DropDigit(f, f.numeric.last);
  return 0;
}

int MSKDeleteCalculatorDigit(MaskField &f) {
  NumericEntryState &s = f.numeric;
  if (s.pointTyped && s.decimals > 0) {
    s.decimals--;
    f.display[s.point + 1 + s.decimals] = '0';
    if (s.decimals == 0) s.pointTyped = false;
    return 0;
  }
  if (s.digits == 0) return 1;
  DropDigit(f, IntegerEnd(s));
  return 0;
}
