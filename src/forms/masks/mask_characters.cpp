// The language's mask characters as the field masks see them: localising a
// stored picture, the decimal point in value texts, the date letters, and
// the month abbreviations built from the language file's month names.
#include <cstring>

#include "forms/masks/display_masks.h"
#include "runtime/errors/language_file.h"

namespace {

// The letters pictures are stored with (the first nine mask characters).
constexpr char kDefaultLetters[] = "MDY,.<>$?";
constexpr int kPictureLetters = 9;
constexpr int kMonths = 12;
constexpr int kAbbrevLength = 3;

char monthAbbrevs[kMonths * kAbbrevLength + 1] = "JanFebMarAprMayJunJulAugSepOctNovDec";

}  // namespace

uint8_t MSKChar(int which) { return uint8_t(LNGMaskCharacters()[which]); }

void MSKLocalisePicture(uint8_t *picture, int length) {
  for (int i = 0; i < length; ++i)
    for (int k = 0; k < kPictureLetters; ++k)
      if (picture[i] == uint8_t(kDefaultLetters[k])) {
        picture[i] = MSKChar(k);
        break;
      }
}

void MSKLocaliseDecimalPoint(uint8_t *text, int length) {
  for (int i = 0; i < length; ++i)
    if (text[i] == '.') {
      text[i] = MSKChar(MSK_POINT);
      return;
    }
}

void MSKDelocaliseDecimalPoint(uint8_t *text, int length) {
  const uint8_t point = MSKChar(MSK_POINT);
  for (int i = 0; i < length; ++i)
    if (text[i] == point) {
      text[i] = '.';
      return;
    }
}

bool MSKIsDateLetter(uint8_t c) { return c == MSKChar(MSK_MONTH) || c == MSKChar(MSK_DAY) || c == MSKChar(MSK_YEAR); }

void MSKMonthAbbrevs() {
  for (int m = 0; m < kMonths; ++m) {
    int length = 0, days = 0;
    const char *name = LNGMonthName(m + 1, &length, &days);
    for (int k = 0; k < kAbbrevLength; ++k) monthAbbrevs[m * kAbbrevLength + k] = k < length ? name[k] : ' ';
  }
}

const char *MSKMonthAbbrevText() { return monthAbbrevs; }
