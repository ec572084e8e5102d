// Display masks of form fields: the pictures that shape what a text, numeric
// or date field shows and takes. A MaskField is the view of one field that
// the mask routines work on (its definition's picture and flags, its
// instance's value and display buffers); the field table fills it in.
//
// Mask characters (the language file's 13, counted from 1 in the texts):
//   1 month letter, 2 day letter, 3 year letter, 4 thousands separator,
//   5 decimal point, 6 left scroll mark, 7 right scroll mark, 8 currency
//   sign, 9 input placeholder; 10 to 13 are not used by field masks.
// Pictures are stored with the default letters ("MDY,.<>$?") and are
// localised to the loaded language's letters when the form is loaded.
//
// Invariants the routines rely on:
//   1. display holds at least max(pictureLength, visibleLength, maxLength)
//      bytes and value at least maxLength bytes.
//   2. In a numeric display the digits, signs and separators stand right-
//      aligned: the displayed part is [W - displayLength, W).
//   3. The numeric state is the one of the field last prepared by
//      MSKPrepareNumeric; the entry routines work on that field only.
#pragma once
#include <cstdint>

enum MaskCharacter : int {
  MSK_MONTH = 0,
  MSK_DAY = 1,
  MSK_YEAR = 2,
  MSK_SEPARATOR = 3,
  MSK_POINT = 4,
  MSK_LEFT_MARK = 5,
  MSK_RIGHT_MARK = 6,
  MSK_CURRENCY = 7,
  MSK_PLACEHOLDER = 8,
};

enum MaskFieldKind : uint8_t { MSK_KIND_TEXT = 1, MSK_KIND_NUMERIC = 2, MSK_KIND_DATE = 3, MSK_KIND_TITLE = 4 };

// The field's state-byte bits that say how its display text was built.
enum : uint8_t { MSK_STATE_PICTURE_BUILT = 0x01, MSK_STATE_MASK_BUILT = 0x02 };

// Justification codes of a field definition; any other code centres.
enum : uint8_t { FM_JUSTIFY_NONE = 1, FM_JUSTIFY_LEFT = 2, FM_JUSTIFY_RIGHT = 3, FM_JUSTIFY_WRAP = 5 };

// The numeric mask state of the field being edited.
struct NumericEntryState {
  int width = 0;           // W, the visible length
  int last = 0;            // P, the last digit position
  int point = -1;          // decimal point position, -1 none
  int maxDigits = 0;
  int maxDecimals = 0;
  int digits = 0;          // digits entered ("-" counts as one)
  int decimals = 0;        // decimals entered (calculator entry)
  int decimalsInPicture = 0;
  bool pointTyped = false;
  bool negative = false, credit = false, leadingBlank = false, floatingCurrency = false;
  bool separators = false, calculator = false, nonZeroSeen = false;
  bool firstDigitPending = false, currencyPending = false;
};

// The date parts of a picture: first display position of each part's
// letters and the place of its digits in the 8-character value (year 0 to
// 3, month 4 and 5, day 6 and 7; a two-letter year takes 2 and 3).
struct DateLayout {
  int monthAt = -1, dayAt = -1, yearAt = -1;
  int yearLetters = 0;
};

struct MaskField {
  uint8_t kind = MSK_KIND_TEXT;
  const uint8_t *picture = nullptr;  // localised
  int pictureLength = 0;
  uint8_t fill = ' ';
  bool placeholderOnly = false;
  bool calculator = false;
  bool framed = false;
  bool autoskip = false;
  bool invalid = false;
  bool empty = false;
  uint8_t state = 0;  // MSK_STATE_*
  uint8_t *value = nullptr;
  int valueLength = 0;
  int maxLength = 0;
  uint8_t *display = nullptr;
  int displayLength = 0;
  int visibleLength = 0;  // width x height
  int width = 0, height = 0;
  uint8_t justification = 1;  // FM_JUSTIFY_*
  int cursor = 0;         // entry position in the display
  NumericEntryState numeric;
  DateLayout date;
};

inline bool MSKIsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The loaded language's mask character (MSK_*), and its month abbreviations
// (36 characters, three per month) rebuilt from the language file's names.
uint8_t MSKChar(int which);
void MSKMonthAbbrevs();
const char *MSKMonthAbbrevText();

// A picture stored with the default letters turned into the language's.
void MSKLocalisePicture(uint8_t *picture, int length);
void MSKLocaliseDecimalPoint(uint8_t *text, int length);
void MSKDelocaliseDecimalPoint(uint8_t *text, int length);
bool MSKIsDateLetter(uint8_t c);

// Copies the picture into the display and prepares the kind's state.
void MSKPrepareField(MaskField &field);
void MSKPrepareNumeric(MaskField &field);
void MSKDateLayout(MaskField &field);

// Entry: each returns 1 when the character is refused (0 taken).
int MSKEnterTextChar(MaskField &field, uint8_t c, uint8_t *display, int *position);
int MSKEnterDateDigit(MaskField &field, uint8_t digit, uint8_t *display, int *position);
int MSKEnterNumericChar(MaskField &field, uint8_t c, uint8_t *display, int width);
int MSKEnterCalculatorChar(MaskField &field, uint8_t c, uint8_t *display, int width, int *position);
int MSKDeleteNumericDigit(MaskField &field);
int MSKDeleteCalculatorDigit(MaskField &field);

// Blank-fills text (*length characters, room for width x height) to the
// field's size and word-wraps it into its lines; *length becomes the wrapped
// length. Returns the number of lines the text takes.
int FMReflowText(const MaskField &field, uint8_t *text, int *length);
// Justifies a display text of *length characters: numbers to the right
// (*length then counts the characters after the last blank); outside
// framed windows other fields by their justification code.
void FMJustifyText(const MaskField &field, uint8_t *text, int *length);

// Conversions between the value buffer and the display under the picture.
// MSKValueToDisplay returns 0, or 3506 when the numeric formatter had no
// memory (the display then holds the plain copy).
int16_t MSKValueToDisplay(MaskField &field);
void MSKDisplayToValue(MaskField &field);
// The 8 value characters (yyyymmdd) of a date display; false (and the field
// marked invalid) when one of them is not a digit.
bool MSKDateParts(MaskField &field, uint8_t out[8]);
