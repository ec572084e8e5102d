// The field image (1460 bytes, set -1) and the painter field it is taken
// into and given from. Value offsets (the state byte is one before) and
// widths:
//    1  first name (18)     20  second name (18)     39  third name (18)
//   58  field number (3)    62  number (3)           66  row within the form (3)
//   70  column (3)          74  width (3)            78  height (3)
//   82  display length (5)  88  'P' prompt / 'V' variable
//   90  type letter: A alphanumeric, N numeric, C calculator, D date, M message, L line, B box
//   92  'P', 'G' or 'U'     94  attribute letters (6)
//  101  first colour (2)   104  second colour (2)
//  107  'A', 'Y', 'N'      109  'Y', 'N'   111  'I', 'Y', 'N'   113, 115  'Y', 'N'
//  117  case: M, L, U      119  justification: N L R C W   121  fill
//  123  number (4)         128, 130 (use the picture), 132  'Y', 'N'
//  134  picture (256)      391  validation pattern (256)    648  data value (256)
//  905  fourth text (256) 1162  fifth text (256)
// 1419 .. 1433  class letter, six flag letters (1429 the status) and the
//               presence letter, every second byte
// 1435 number, 1439 form number, 1443 / 1447 the form's row / column less
// one, 1451 / 1455 the canvas row / column (3 each); 1459 base type letter.
#pragma once
#include <cstdint>

#include "vakrun/mob_state.h"

enum : int {
  MOB_FLD_NAME1 = 1, MOB_FLD_NAME2 = 20, MOB_FLD_NAME3 = 39, MOB_FLD_NUMBER = 58, MOB_FLD_NUMBER62 = 62,
  MOB_FLD_ROW = 66, MOB_FLD_COLUMN = 70, MOB_FLD_WIDTH = 74, MOB_FLD_HEIGHT = 78, MOB_FLD_DISPLAY = 82,
  MOB_FLD_CLASS = 88, MOB_FLD_TYPE = 90, MOB_FLD_92 = 92, MOB_FLD_ATTRIBUTES = 94, MOB_FLD_COLOUR1 = 101,
  MOB_FLD_COLOUR2 = 104, MOB_FLD_107 = 107, MOB_FLD_109 = 109, MOB_FLD_111 = 111, MOB_FLD_113 = 113,
  MOB_FLD_115 = 115, MOB_FLD_CASE = 117, MOB_FLD_JUSTIFY = 119, MOB_FLD_FILL = 121, MOB_FLD_NUMBER123 = 123,
  MOB_FLD_128 = 128, MOB_FLD_130 = 130, MOB_FLD_132 = 132, MOB_FLD_TEXTS = 134, MOB_FLD_LETTERS = 1419,
  MOB_FLD_END_NUMBERS = 1435, MOB_FLD_BASE_TYPE = 1459,
};
enum : int { MOB_DISPLAY_WIDTH = 5, MOB_NUMBER123_WIDTH = 4, MOB_TEXT_STEP = 257, MOB_STEP = 2, MOB_NUMBER_STEP = 4 };

// A field image as read: the values before they are taken into a field.
// Validation works on it (status letter, form and field number, row and
// column within the form, picture and type letters).
struct MOBFieldImage {
  char names[3][MOB_NAME_SIZE];
  int16_t number, number62, row, column, width, height, displayLength, number123;
  char classLetter, typeLetter, letter92;
  uint8_t attributes;
  bool oFlag;
  int16_t colour1, colour2;
  char letter107, letter109, letter111, letter113, letter115, caseLetter, justifyLetter, fill;
  char letter128, letter130, letter132;
  char texts[MOB_TEXT_COUNT][MOB_TEXT_MAX];
  int16_t textLength[MOB_TEXT_COUNT];
  char letters[MOB_LETTER_COUNT];
  int16_t numbers[MOB_END_NUMBER_COUNT];
  char baseType;

  char &status() { return letters[MOB_L_STATUS]; }
  bool prompt() const { return classLetter == 'P'; }
  bool boxOrLine() const { return typeLetter == 'B' || typeLetter == 'L'; }
};

// Reads an image of length bytes: 0, or 1800 for a number field that
// holds other than blanks and digits.
int16_t MOBReadFieldImage(const uint8_t *record, int length, MOBFieldImage *image);
// The image of a field (1460 bytes, cut to the room): the length given.
int MOBGetField(const PainterField &f, uint8_t *buffer, int room);
// Writing a field image into the field of slot (new: a field not yet in its
// slot). An existing field whose status letter is '1' to '8' is validated
// first; a status other than 'N' or 'O' is then all that is stored. A new
// field is validated only with status '4' and is always filled. 0, 1800 or
// 3601 (the field's texts as they were).
int16_t MOBPutField(int slot, PainterField *f, const uint8_t *record, int length, bool isNew);
// Fills the field from a read image (MOBPutField's filling).
int16_t MOBFillField(PainterField *f, MOBFieldImage &image);

// The type letter of a field's kind, shape and options.
char MOBTypeLetter(const PainterField &f);
// Sets kind (keeping the case), shape and the calculator option from a type letter.
void MOBSetType(PainterField *f, char type);
