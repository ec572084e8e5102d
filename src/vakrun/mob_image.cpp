// Writing and reading the fields of the painter's record images, and the
// images of the command, settings, form and action sets.
#include "vakrun/mob_image.h"

#include <cstring>

#include "runtime/errors/errors.h"
#include "vakrun/mob_actions.h"
#include "vakrun/mob_state.h"

namespace {

// Converts painter state into fixed-offset byte images and back. The Put primitives write a state
// byte and then the value at its offset; the Get primitives test that byte first, so a field not
// stated comes back as blank or 0. MOBGetCommand, MOBGetSettings, MOBGetForm and MOBGetAction each
// fill a full-size local image and let giveImage cut it to the caller's room. Those locals start
// uninitialised, so the Put calls together must cover every byte. MOBPutForm goes the other way:
// it pads the record to full size, parses it, and only then changes the form.
enum : uint8_t { STATED = 1 };

// The attribute letters in their order and their bits.
struct AttributeLetter {
  char letter;
  uint8_t bit;
};
// The order matters when letters run out of room: MOBPutAttributes stops at six, so with all seven
// bits set S is the one dropped.
constexpr AttributeLetter kAttributeLetters[] = {{'I', 0x10}, {'R', 4}, {'H', 2}, {'U', 8},
                                                 {'B', 1},    {'G', 0x40}, {'S', 0x20}};

constexpr int kNumberMax = 32767;

// Copies out what fits of an image into room bytes.
int giveImage(const uint8_t *image, int size, uint8_t *buffer, int room) {
  // A negative room copies nothing. The result is the number of bytes copied, not the size of the
  // image.
  const int n = room < size ? (room < 0 ? 0 : room) : size;
  std::memcpy(buffer, image, size_t(n));
  return n;
}

}  // namespace

void MOBPutLetter(uint8_t *image, int off, char c) {
  image[off - 1] = STATED;
  image[off] = uint8_t(c);
}

void MOBPutText(uint8_t *image, int off, int width, const char *text, int length) {
  image[off - 1] = STATED;
  // Longer text is cut to the width and a negative length counts as 0; the blank fill then covers
  // whatever the text left.
  const int n = length < width ? (length < 0 ? 0 : length) : width;
  if (n > 0) std::memcpy(image + off, text, size_t(n));
  std::memset(image + off + n, ' ', size_t(width - n));
}

void MOBPutNumber(uint8_t *image, int off, int width, int value) {
  image[off - 1] = STATED;
  uint8_t *p = image + off;
  std::memset(p, ' ', size_t(width));
  const bool negative = value < 0;
  // The digits are taken from the magnitude, lowest first, moving left from the last position.
  unsigned v = negative ? unsigned(-value) : unsigned(value);
  int i = width - 1;
  // The loop body runs at least once, so 0 comes out as a digit. High digits that find no room are
  // lost: 1234 in width 3 gives 234.
  do {
    p[i--] = uint8_t('0' + v % 10);
    v /= 10;
  } while (v && i >= (negative ? 1 : 0));
  // The sign stays in the first position, apart from the digits: -5 in width 3 gives "- 5", which
  // MOBGetNumber reads back when sign is true.
  if (negative) p[0] = '-';
}

char MOBGetLetter(const uint8_t *image, int off) { return image[off - 1] == STATED ? char(image[off]) : ' '; }

int MOBGetText(const uint8_t *image, int off, int width, char *out) {
  // The text is not zero-terminated, so the caller must use the returned length. An all-blank text
  // also gives 0.
  if (image[off - 1] != STATED) return 0;
  int n = width;
  while (n > 0 && image[off + n - 1] == ' ') --n;
  std::memcpy(out, image + off, size_t(n));
  return n;
}

int16_t MOBGetNumber(const uint8_t *image, int off, int width, bool sign, int16_t *value) {
  if (image[off - 1] != STATED) {
    *value = 0;
    return 0;
  }
  const uint8_t *p = image + off;
  int i = 0;
  bool negative = false;
  while (i < width && (p[i] == ' ' || (sign && p[i] == '-' && !negative))) negative |= p[i++] == '-';
  // Testing the limit after each digit keeps v at 327679 or less, well inside int32_t. A blank
  // after a digit is refused like any other non-digit, and -32768 is refused too, because the
  // limit applies to the magnitude. On an error *value is not written.
  int32_t v = 0;
  for (; i < width; ++i) {
    if (p[i] < '0' || p[i] > '9') return EC_BAD_NUMERIC_FIELD;
    v = v * 10 + (p[i] - '0');
    if (v > kNumberMax) return EC_BAD_NUMERIC_FIELD;
  }
  *value = int16_t(negative ? -v : v);
  return 0;
}

void MOBPutAttributes(uint8_t *image, int off, uint8_t attributes, bool oFlag) {
  char letters[MOB_ATTRIBUTE_WIDTH];
  int n = 0;
  for (const AttributeLetter &a : kAttributeLetters)
    if ((attributes & a.bit) && n < MOB_ATTRIBUTE_WIDTH) letters[n++] = a.letter;
  if (oFlag && n < MOB_ATTRIBUTE_WIDTH) letters[n++] = 'O';
  if (n == 0) letters[n++] = 'N';
  MOBPutText(image, off, MOB_ATTRIBUTE_WIDTH, letters, n);
}

uint8_t MOBGetAttributes(const uint8_t *image, int off, int letters, bool *oFlag) {
  uint8_t bits = 0;
  bool o = false;
  if (image[off - 1] == STATED) {
    for (int i = 0; i < letters; ++i) {
      const char c = char(image[off + i]);
      // N discards the letters read before it and ends the scan, so "IN" gives no bits. Blanks and
      // unknown letters match nothing and are passed over.
      if (c == 'N') {
        bits = 0;
        o = false;
        break;
      }
      if (c == 'O' && oFlag) o = true;
      for (const AttributeLetter &a : kAttributeLetters)
        if (a.letter == c) bits |= a.bit;
    }
  }
  if (oFlag) *oFlag = o;
  return bits;
}

void MOBImageCopy(uint8_t *to, int size, const uint8_t *image, int length) {
  const int n = length < size ? (length < 0 ? 0 : length) : size;
  std::memcpy(to, image, size_t(n));
  // The zeroed rest has state bytes other than 1, so the Get primitives treat those fields as not
  // stated.
  std::memset(to + n, 0, size_t(size - n));
}

int MOBGetCommand(uint8_t *buffer, int room) {
  const PainterState &s = MOBData().state;
  uint8_t image[MOB_COMMAND_IMAGE];
  MOBPutLetter(image, MOB_CMD_LETTER, s.command);
  MOBPutText(image, MOB_CMD_NAME, MOB_NAME_LENGTH, s.name, MOB_NAME_LENGTH);
  MOBPutLetter(image, MOB_CMD_STATUS, s.status);
  MOBPutNumber(image, MOB_CMD_FIELD, MOB_NUMBER_WIDTH, s.fieldNumber);
  MOBPutNumber(image, MOB_CMD_FORM, MOB_NUMBER_WIDTH, s.formNumber);
  MOBPutNumber(image, MOB_CMD_ROW, MOB_NUMBER_WIDTH, s.cursorRow);
  MOBPutNumber(image, MOB_CMD_COLUMN, MOB_NUMBER_WIDTH, s.cursorColumn);
  MOBPutText(image, MOB_CMD_TEXT, MOB_COMMAND_TEXT, s.text, MOB_COMMAND_TEXT);
  return giveImage(image, MOB_COMMAND_IMAGE, buffer, room);
}

int MOBGetSettings(uint8_t *buffer, int room) {
  const PainterState &s = MOBData().state;
  uint8_t image[MOB_SETTINGS_IMAGE];
  MOBPutNumber(image, MOB_SET_ROW, MOB_NUMBER_WIDTH, s.canvasRow);
  MOBPutNumber(image, MOB_SET_COLUMN, MOB_NUMBER_WIDTH, s.canvasColumn);
  MOBPutNumber(image, MOB_SET_WIDTH, MOB_NUMBER_WIDTH, s.canvasWidth);
  MOBPutNumber(image, MOB_SET_HEIGHT, MOB_NUMBER_WIDTH, s.canvasHeight);
  MOBPutAttributes(image, MOB_SET_ATTRIBUTES, s.canvasAttributes, false);
  MOBPutNumber(image, MOB_SET_COLOUR1, MOB_COLOUR_WIDTH, s.colour1);
  MOBPutNumber(image, MOB_SET_COLOUR2, MOB_COLOUR_WIDTH, s.colour2);
  MOBPutLetter(image, MOB_SET_FILL, s.fill);
  // "No " carries its own blank because three bytes are always passed; without it the terminating
  // zero would land in the image.
  MOBPutText(image, MOB_SET_OPTION, MOB_OPTION_WIDTH, s.option ? "Yes" : "No ", MOB_OPTION_WIDTH);
  MOBPutAttributes(image, MOB_SET_STATUS_ATTRIBUTES, s.statusAttributes, false);
  MOBPutNumber(image, MOB_SET_STATUS_COLOUR1, MOB_COLOUR_WIDTH, s.statusColour1);
  MOBPutNumber(image, MOB_SET_STATUS_COLOUR2, MOB_COLOUR_WIDTH, s.statusColour2);
  MOBPutText(image, MOB_SET_USER, MOB_USER_TEXT, s.userText, MOB_USER_TEXT);
  return giveImage(image, MOB_SETTINGS_IMAGE, buffer, room);
}

int MOBGetForm(const PainterForm &f, uint8_t *buffer, int room) {
  uint8_t image[MOB_FORM_IMAGE];
  // The order must follow the image offsets 1, 5, 9 up to 25: each number takes a state byte and
  // three digits, hence the step of 4.
  const int16_t numbers[] = {f.number, f.row, f.column, f.repeatDown, f.repeatAcross, f.number21, f.number25};
  for (int i = 0; i < 7; ++i) MOBPutNumber(image, MOB_FRM_NUMBER + 4 * i, MOB_NUMBER_WIDTH, numbers[i]);
  MOBPutLetter(image, MOB_FRM_PRESENCE, f.presence);
  MOBPutLetter(image, MOB_FRM_STATE, f.state);
  MOBPutLetter(image, MOB_FRM_LETTER, f.letter);
  return giveImage(image, MOB_FORM_IMAGE, buffer, room);
}

int16_t MOBGetAction(int row, uint8_t *buffer, int *length) {
  // A refused row leaves *length as it was; otherwise it brings the room in and takes the copied
  // size out.
  if (row < 0 || row >= MOB_ACTION_ROWS) return EC_NO_RECORD;
  const MOBActionRow &a = MOBAction(row);
  uint8_t image[MOB_ACTION_IMAGE];
  MOBPutNumber(image, MOB_ACT_CODE, MOB_ACTION_CODE_WIDTH, a.code);
  MOBPutText(image, MOB_ACT_MESSAGE, MOB_ACTION_MESSAGE, a.message, int(std::strlen(a.message)));
  MOBPutLetter(image, MOB_ACT_FLAG, a.flag);
  MOBPutText(image, MOB_ACT_KEY, MOB_KEY_NAME, a.key, int(std::strlen(a.key)));
  *length = giveImage(image, MOB_ACTION_IMAGE, buffer, *length);
  return 0;
}

int16_t MOBPutForm(PainterForm *form, const uint8_t *record, int length) {
  uint8_t image[MOB_FORM_IMAGE];
  MOBImageCopy(image, MOB_FORM_IMAGE, record, length);
  // All seven numbers are parsed into n before the form is touched, so a bad one leaves the form
  // unchanged. Fields that a short record lacks become 0 or blank rather than keeping their old
  // values.
  int16_t n[7];
  for (int i = 0; i < 7; ++i)
    if (int16_t rc = MOBGetNumber(image, MOB_FRM_NUMBER + 4 * i, MOB_NUMBER_WIDTH, false, &n[i])) return rc;
  const char state = MOBGetLetter(image, MOB_FRM_STATE);
  if (state == '1') {
    int lastRow = 0, lastColumn = 0;
    // The extent is looked up for the form number in the record, since form->number may still hold
    // the old one.
    MOBFormExtent(n[0], -1, &lastRow, &lastColumn);
    if (!MOBFormFits(n[1], n[2], n[3], n[4], lastRow, lastColumn)) {
      form->state = '1';
      return 0;
    }
  }
  form->number = n[0];
  form->row = n[1];
  form->column = n[2];
  form->repeatDown = n[3];
  form->repeatAcross = n[4];
  form->number21 = n[5];
  form->number25 = n[6];
  form->presence = MOBGetLetter(image, MOB_FRM_PRESENCE);
  form->state = state;
  form->letter = MOBGetLetter(image, MOB_FRM_LETTER);
  return 0;
}
