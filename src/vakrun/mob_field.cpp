// Reading a field image, taking it into a painter field, and giving the
// field's image back.
#include "vakrun/mob_field.h"

#include <cstring>
#include <initializer_list>

#include "vakrun/mob_defaults.h"
#include "vakrun/mob_image.h"
#include "vakrun/mob_validate.h"

namespace {

// A text slot is one state byte and 256 characters, so slots lie 257 apart: text 0 starts at 134,
// text 1 at 391, text 2 at 648.
int valueOffset(int text) { return MOB_FLD_TEXTS + MOB_TEXT_STEP * text; }
int letterOffset(int i) { return MOB_FLD_LETTERS + MOB_STEP * i; }
int endNumberOffset(int i) { return MOB_FLD_END_NUMBERS + MOB_NUMBER_STEP * i; }

char yesNo(bool on) { return on ? 'Y' : 'N'; }

// Case bits other than mixed and lower come out as 'U', and caseOf takes an unknown letter as
// upper, so the two agree on the fallback.
char caseLetter(uint8_t kind) {
  switch (kind & MOB_CASE_MASK) {
    case MOB_CASE_MIXED: return 'M';
    case MOB_CASE_LOWER: return 'L';
    default: return 'U';
  }
}
uint8_t caseOf(char letter) {
  return letter == 'M' ? MOB_CASE_MIXED : letter == 'L' ? MOB_CASE_LOWER : MOB_CASE_UPPER;
}

constexpr char kJustifyLetters[] = "NLRCW";  // 1 to 5
// strchr also finds the string's closing zero, which would give 6 for a zero letter; the test of
// letter keeps that out. 'R' gives 3, an unknown letter 5.
uint8_t justificationOf(char letter) {
  const char *p = std::strchr(kJustifyLetters, letter);
  return letter && p ? uint8_t(p - kJustifyLetters + 1) : 5;
}
// The mask drops the flag bits that MOBFillField adds to the justification. 0 and values above 4
// come out as 'W'.
char justifyLetter(uint8_t j) {
  const int v = j & MOB_JUST_MASK;
  return v >= 1 && v <= 4 ? kJustifyLetters[v - 1] : 'W';
}

int countOf(const char *text, int length, char c) {
  int n = 0;
  for (int i = 0; i < length; ++i) n += text[i] == c;
  return n;
}

}  // namespace

// Shape is tested before kind because MOBSetType leaves boxes, lines and messages with the
// alphanumeric kind; the other way round they would come out as 'A'.
char MOBTypeLetter(const PainterField &f) {
  if (f.shapeBits == MOB_SHAPE_BOX) return 'B';
  if (f.shapeBits == MOB_SHAPE_LINE) return 'L';
  if (f.shapeBits == MOB_SHAPE_MESSAGE) return 'M';
  switch (f.kind & MOB_KIND_MASK) {
    case MOB_KIND_NUMERIC: return (f.optionBits & MOB_OPTION_CALCULATOR) ? 'C' : 'N';
    case MOB_KIND_DATE: return 'D';
    default: return 'A';
  }
}

// Only the calculator bit of the options changes, so a caller that wants the others gone clears
// them first. An unknown letter gives a plain alphanumeric field.
void MOBSetType(PainterField *f, char type) {
  uint8_t kind = MOB_KIND_ALPHA, shape = 0;
  bool calculator = false;
  switch (type) {
    case 'B': shape = MOB_SHAPE_BOX; break;
    case 'L': shape = MOB_SHAPE_LINE; break;
    case 'M': shape = MOB_SHAPE_MESSAGE; break;
    case 'N': kind = MOB_KIND_NUMERIC; break;
    case 'C': kind = MOB_KIND_NUMERIC, calculator = true; break;
    case 'D': kind = MOB_KIND_DATE; break;
    default: break;
  }
  f->kind = uint8_t((f->kind & MOB_CASE_MASK) | kind);
  f->shapeBits = shape;
  f->optionBits = uint8_t(calculator ? f->optionBits | MOB_OPTION_CALCULATOR : f->optionBits & ~MOB_OPTION_CALCULATOR);
}

// The values are read from a local copy of fixed size, so the offsets stay inside the array
// whatever the record's length. After a failure the image is only partly filled and must not be
// used.
int16_t MOBReadFieldImage(const uint8_t *record, int length, MOBFieldImage *m) {
  uint8_t image[MOB_FIELD_IMAGE];
  MOBImageCopy(image, MOB_FIELD_IMAGE, record, length);
  const int nameOffsets[3] = {MOB_FLD_NAME1, MOB_FLD_NAME2, MOB_FLD_NAME3};
  // Names carry no length of their own, so they are blanked first and whatever the image does not
  // supply stays blank.
  for (int i = 0; i < 3; ++i) {
    std::memset(m->names[i], ' ', MOB_NAME_SIZE);
    MOBGetText(image, nameOffsets[i], MOB_NAME_SIZE, m->names[i]);
  }
  struct {
    int off, width;
    int16_t *to;
  } numbers[] = {{MOB_FLD_NUMBER, MOB_NUMBER_WIDTH, &m->number},   {MOB_FLD_NUMBER62, MOB_NUMBER_WIDTH, &m->number62},
                 {MOB_FLD_ROW, MOB_NUMBER_WIDTH, &m->row},         {MOB_FLD_COLUMN, MOB_NUMBER_WIDTH, &m->column},
                 {MOB_FLD_WIDTH, MOB_NUMBER_WIDTH, &m->width},     {MOB_FLD_HEIGHT, MOB_NUMBER_WIDTH, &m->height},
                 {MOB_FLD_DISPLAY, MOB_DISPLAY_WIDTH, &m->displayLength},
                 {MOB_FLD_COLOUR1, MOB_COLOUR_WIDTH, &m->colour1}, {MOB_FLD_COLOUR2, MOB_COLOUR_WIDTH, &m->colour2},
                 {MOB_FLD_NUMBER123, MOB_NUMBER123_WIDTH, &m->number123}};
  // The first bad number ends the reading; members before it in the table are already set by then.
  for (auto &n : numbers)
    if (int16_t rc = MOBGetNumber(image, n.off, n.width, false, n.to)) return rc;
  for (int i = 0; i < MOB_END_NUMBER_COUNT; ++i)
    if (int16_t rc = MOBGetNumber(image, endNumberOffset(i), MOB_NUMBER_WIDTH, false, &m->numbers[i])) return rc;
  m->classLetter = MOBGetLetter(image, MOB_FLD_CLASS);
  m->typeLetter = MOBGetLetter(image, MOB_FLD_TYPE);
  m->letter92 = MOBGetLetter(image, MOB_FLD_92);
  m->attributes = MOBGetAttributes(image, MOB_FLD_ATTRIBUTES, MOB_ATTRIBUTE_WIDTH, &m->oFlag);
  m->letter107 = MOBGetLetter(image, MOB_FLD_107);
  m->letter109 = MOBGetLetter(image, MOB_FLD_109);
  m->letter111 = MOBGetLetter(image, MOB_FLD_111);
  m->letter113 = MOBGetLetter(image, MOB_FLD_113);
  m->letter115 = MOBGetLetter(image, MOB_FLD_115);
  m->caseLetter = MOBGetLetter(image, MOB_FLD_CASE);
  m->justifyLetter = MOBGetLetter(image, MOB_FLD_JUSTIFY);
  m->fill = MOBGetLetter(image, MOB_FLD_FILL);
  m->letter128 = MOBGetLetter(image, MOB_FLD_128);
  m->letter130 = MOBGetLetter(image, MOB_FLD_130);
  m->letter132 = MOBGetLetter(image, MOB_FLD_132);
  for (int i = 0; i < MOB_TEXT_COUNT; ++i)
    m->textLength[i] = int16_t(MOBGetText(image, valueOffset(i), MOB_TEXT_MAX, m->texts[i]));
  for (int i = 0; i < MOB_LETTER_COUNT; ++i) m->letters[i] = MOBGetLetter(image, letterOffset(i));
  m->baseType = MOBGetLetter(image, MOB_FLD_BASE_TYPE);
  return 0;
}

// The letters are worked out from the stored bits, not remembered, so the image can differ from
// the one taken in: a date field gives 'Y' at 128 and 130 whatever was sent, because MOBFillField
// sets both options for dates.
int MOBGetField(const PainterField &f, uint8_t *buffer, int room) {
  uint8_t image[MOB_FIELD_IMAGE];
  const int nameOffsets[3] = {MOB_FLD_NAME1, MOB_FLD_NAME2, MOB_FLD_NAME3};
  for (int i = 0; i < 3; ++i) MOBPutText(image, nameOffsets[i], MOB_NAME_SIZE, f.names[i], MOB_NAME_SIZE);
  MOBPutNumber(image, MOB_FLD_NUMBER, MOB_NUMBER_WIDTH, f.number);
  MOBPutNumber(image, MOB_FLD_NUMBER62, MOB_NUMBER_WIDTH, f.number62);
  MOBPutNumber(image, MOB_FLD_ROW, MOB_NUMBER_WIDTH, f.row);
  MOBPutNumber(image, MOB_FLD_COLUMN, MOB_NUMBER_WIDTH, f.column);
  MOBPutNumber(image, MOB_FLD_WIDTH, MOB_NUMBER_WIDTH, f.width);
  MOBPutNumber(image, MOB_FLD_HEIGHT, MOB_NUMBER_WIDTH, f.height);
  MOBPutNumber(image, MOB_FLD_DISPLAY, MOB_DISPLAY_WIDTH, f.displayLength);
  MOBPutLetter(image, MOB_FLD_CLASS, (f.classBits & MOB_CLASS_PROMPT) ? 'P' : 'V');
  MOBPutLetter(image, MOB_FLD_TYPE, MOBTypeLetter(f));
  // 'P' is kept in the class bits and 'G' in the letter bits; 'U' is the absence of both, so any
  // other letter taken in comes back as 'U'.
  MOBPutLetter(image, MOB_FLD_92, (f.classBits & MOB_CLASS_92P) ? 'P' : (f.letterBits & MOB_LETTERS_92G) ? 'G' : 'U');
  MOBPutAttributes(image, MOB_FLD_ATTRIBUTES, f.attributes, (f.letterBits & MOB_LETTERS_O) != 0);
  MOBPutNumber(image, MOB_FLD_COLOUR1, MOB_COLOUR_WIDTH, f.colour1);
  MOBPutNumber(image, MOB_FLD_COLOUR2, MOB_COLOUR_WIDTH, f.colour2);
  // 'A' is stored as the class bit plus a justification flag, so the flag is tested first;
  // otherwise 'A' would come back as 'Y'. 'I' at 111 works the same way.
  MOBPutLetter(image, MOB_FLD_107, (f.justification & MOB_JUST_107A) ? 'A' : yesNo(f.classBits & MOB_CLASS_107));
  MOBPutLetter(image, MOB_FLD_109, yesNo(f.letterBits & MOB_LETTERS_109));
  MOBPutLetter(image, MOB_FLD_111, (f.justification & MOB_JUST_111I) ? 'I' : yesNo(f.classBits & MOB_CLASS_111));
  MOBPutLetter(image, MOB_FLD_113, yesNo(f.classBits & MOB_CLASS_113));
  MOBPutLetter(image, MOB_FLD_115, yesNo(f.classBits & MOB_CLASS_115));
  MOBPutLetter(image, MOB_FLD_CASE, caseLetter(f.kind));
  MOBPutLetter(image, MOB_FLD_JUSTIFY, justifyLetter(f.justification));
  MOBPutLetter(image, MOB_FLD_FILL, f.fill);
  MOBPutNumber(image, MOB_FLD_NUMBER123, MOB_NUMBER123_WIDTH, f.number123);
  MOBPutLetter(image, MOB_FLD_128, yesNo(f.optionBits & MOB_OPTION_128));
  MOBPutLetter(image, MOB_FLD_130, yesNo(f.optionBits & MOB_OPTION_PICTURE));
  MOBPutLetter(image, MOB_FLD_132, yesNo(f.letterBits & MOB_LETTERS_132));
  for (int i = 0; i < MOB_TEXT_COUNT; ++i)
    MOBPutText(image, valueOffset(i), MOB_TEXT_MAX, f.texts[i].bytes, f.texts[i].length);
  for (int i = 0; i < MOB_LETTER_COUNT; ++i) MOBPutLetter(image, letterOffset(i), f.letters[i]);
  for (int i = 0; i < MOB_END_NUMBER_COUNT; ++i)
    MOBPutNumber(image, endNumberOffset(i), MOB_NUMBER_WIDTH, f.numbers[i]);
  MOBPutLetter(image, MOB_FLD_BASE_TYPE, f.baseType);
  // A negative room gives 0 bytes. A small room cuts the image at that byte, even in the middle of
  // a value.
  const int n = room < MOB_FIELD_IMAGE ? (room < 0 ? 0 : room) : MOB_FIELD_IMAGE;
  std::memcpy(buffer, image, size_t(n));
  return n;
}

// Everything that can fail is done on locals first, so a 3601 leaves the field as it was. That is
// why step 4 stands before step 2. The image is changed too: step 1 overwrites some of its
// letters.
int16_t MOBFillField(PainterField *f, MOBFieldImage &m) {
  const bool prompt = m.prompt();
  const bool boxOrLine = m.boxOrLine();
  // 1. Letters that prompts of a real form, boxes and lines never have.
  if ((prompt && m.numbers[MOB_N_FORM] != MOB_CANVAS_FORM) || boxOrLine) {
    // The letters are changed in the image itself, since step 5 copies them from there into the
    // field.
    m.letter128 = m.letter130 = 'N';
    m.letters[MOB_L_1427] = 'N';
    if (prompt) m.letters[MOB_L_1423] = m.letters[MOB_L_1425] = 'N';
  }
  const char type = m.typeLetter;
  // Alphanumeric is what remains after the other types, so an unknown letter counts as it, as in
  // MOBSetType.
  const bool date = type == 'D', numeric = type == 'N' || type == 'C', alpha = !date && !numeric && !boxOrLine &&
                                                                             type != 'M';
  const int cells = m.width * m.height;
  int16_t displayLength = int16_t(cells);
  const bool hasPicture = m.textLength[MOB_PICTURE] > 0;
  // Only an alphanumeric variable without a picture may hold more than its cells: with 10 cells,
  // an image length of 25 gives 25, while 5 still gives 10.
  if (!prompt && alpha && !hasPicture && m.displayLength > cells) displayLength = m.displayLength;

  // The texts, allocated before the field changes.
  MOBTexts fresh;
  int lengths[MOB_TEXT_COUNT] = {};
  // A prompt keeps only its data value; its other texts stay at length 0.
  if (!prompt)
    for (int i : {MOB_PICTURE, MOB_PATTERN, MOB_TEXT4, MOB_TEXT5}) lengths[i] = m.textLength[i];
  // 4. The data value: cut to the display length; a numeric or centred or
  // right-justified value blank-filled to it.
  char value[MOB_TEXT_MAX];
  int valueLength = m.textLength[MOB_VALUE] < displayLength ? m.textLength[MOB_VALUE] : displayLength;
  // A negative length would turn into a huge size in the memcpy below.
  if (valueLength < 0) valueLength = 0;
  std::memcpy(value, m.texts[MOB_VALUE], size_t(valueLength));
  // A prompt of several rows, a box or a line gets 1 ('N') whatever its letter says.
  const uint8_t justification = (prompt && m.height > 1) || boxOrLine ? 1 : justificationOf(m.justifyLetter);
  // "42" in a numeric field of 5 cells becomes "42" and three blanks. An empty value stays empty,
  // and the bound on the target keeps the filling inside the buffer.
  if (valueLength > 0 && (numeric || justification == 3 || justification == 4)) {
    const int to = displayLength < int(MOB_TEXT_MAX) ? int(displayLength) : int(MOB_TEXT_MAX);
    if (to > valueLength) std::memset(value + valueLength, ' ', size_t(to - valueLength));
    if (to > valueLength) valueLength = to;
  }
  for (int i = 0; i < MOB_TEXT_COUNT; ++i) {
    const char *bytes = i == MOB_VALUE ? value : m.texts[i];
    const int n = i == MOB_VALUE ? valueLength : lengths[i];
    if (int16_t rc = MOBSetText(&fresh.texts[i], bytes, n)) return rc;
  }

  // 2. Names, numbers, sizes, attributes, class, kind, shape, case, justification.
  std::memcpy(f->names, m.names, sizeof f->names);
  f->number = m.number;
  f->number62 = m.number62;
  f->row = m.row;
  f->column = m.column;
  f->width = m.width;
  f->height = m.height;
  f->displayLength = displayLength;
  f->attributes = m.attributes;
  // Class, letter and option bits are assigned afresh here, which drops the field's old ones; the
  // later steps only add bits.
  f->classBits = prompt ? MOB_CLASS_PROMPT : 0;
  if (m.letter92 == 'P') f->classBits |= MOB_CLASS_92P;
  f->letterBits = uint8_t((m.oFlag ? MOB_LETTERS_O : 0) | (m.letter92 == 'G' ? MOB_LETTERS_92G : 0));
  f->optionBits = 0;
  // The case must be in place before MOBSetType, which keeps just the case bits of the kind. The
  // options are cleared before it for the same reason: it leaves the other option bits alone.
  f->kind = caseOf(m.caseLetter);
  MOBSetType(f, type);
  // The plain number goes in before the 107 and 111 flags are added; set later, it would wipe
  // them.
  f->justification = justification;
  // 3. Colours, fill and the letters.
  f->colour1 = uint8_t(m.colour1);
  f->colour2 = uint8_t(m.colour2);
  f->fill = m.fill;
  if (m.letter107 == 'A' || m.letter107 == 'Y') f->classBits |= MOB_CLASS_107;
  if (m.letter107 == 'A') f->justification |= MOB_JUST_107A;
  if (m.letter109 == 'Y') f->letterBits |= MOB_LETTERS_109;
  if (m.letter113 == 'Y') f->classBits |= MOB_CLASS_113;
  f->number123 = 0;
  // This is the starting value; dates and alphanumeric fields that use a picture replace it below.
  // The editor lets the shown length follow a growing field only while it equals the display
  // length.
  f->shownLength = displayLength;
  // For a prompt the letters at 111, 115, 128, 130 and 132 are ignored and number123 stays 0.
  if (!prompt) {
    if (m.letter111 == 'I' || m.letter111 == 'Y') f->classBits |= MOB_CLASS_111;
    if (m.letter111 == 'I') f->justification |= MOB_JUST_111I;
    if (m.letter115 == 'Y' || numeric || date) f->classBits |= MOB_CLASS_115;
    f->number123 = m.number123;
    if (m.letter128 == 'Y' || date) f->optionBits |= MOB_OPTION_128;
    if (alpha && m.letter132 == 'Y') f->letterBits |= MOB_LETTERS_132;
    const bool usePicture = m.letter130 == 'Y';
    // A date always has the option, a numeric field whenever it has a picture, an alphanumeric one
    // only with a picture and 'Y' at 130. With status 'F' the 'Y' alone is enough, whatever the
    // type.
    if (date || (numeric && hasPicture) || (alpha && hasPicture && usePicture) ||
        (m.letters[MOB_L_STATUS] == 'F' && usePicture))
      f->optionBits |= MOB_OPTION_PICTURE;
    if (date)
      f->shownLength = 8;
    else if (alpha && (f->optionBits & MOB_OPTION_PICTURE))
      f->shownLength = int16_t(countOf(m.texts[MOB_PICTURE], m.textLength[MOB_PICTURE], '?'));
  }
  // The old text is freed before its pointer is overwritten, and fresh is emptied so that the
  // field is the one holder of the new buffer.
  for (int i = 0; i < MOB_TEXT_COUNT; ++i) {
    MOBFreeText(&f->texts[i]);
    f->texts[i] = fresh.texts[i];
    fresh.texts[i] = MOBText();
  }
  // 5. The letters and numbers of the image's end.
  std::memcpy(f->letters, m.letters, sizeof f->letters);
  std::memcpy(f->numbers, m.numbers, sizeof f->numbers);
  f->baseType = m.baseType;
  // 6. The default fields give the painter its defaults.
  if (f->numbers[MOB_N_FORM] == MOB_DEFAULT_FORM) MOBTakeDefaults(*f);
  return 0;
}

// The field is not touched until the whole image has been read, so a 1800 leaves it unchanged. The
// status is noted before validation, which may replace it in the image.
int16_t MOBPutField(int slot, PainterField *f, const uint8_t *record, int length, bool isNew) {
  MOBFieldImage m;
  if (int16_t rc = MOBReadFieldImage(record, length, &m)) return rc;
  const char status = m.status();
  if (!isNew && status >= '1' && status <= '8') {
    MOBValidateField(slot, f, m);
    // A refused image still returns 0; the caller learns of it from the status letter. With 'N' or
    // 'O' the field is filled from the image as validation left it.
    if (m.status() != 'N' && m.status() != 'O') {
      f->letters[MOB_L_STATUS] = m.status();
      return 0;
    }
  } else if (isNew && status == '4') {
    // There is no field in the slot yet, hence the null. The resulting status is not tested here;
    // it reaches the field with the other letters.
    MOBValidateField(slot, nullptr, m);
  }
  return MOBFillField(f, m);
}
