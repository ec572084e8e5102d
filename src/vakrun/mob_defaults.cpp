// Saving and loading the default fields of form 998 (vakfddef.tab).
#include "vakrun/mob_defaults.h"

#include <fcntl.h>

#include <cstring>
#include <vector>

#include "runtime/memory/allocator.h"
#include "runtime/os/file_io.h"
#include "runtime/os/os_services.h"
#include "runtime/values/bytes.h"
#include "vakrun/mob_field.h"

namespace {

// Saves the default fields of form 998 to a file and loads them back. Saving looks up the live
// field of each kind in order, packs it into a fixed part and counted texts, and gathers all
// records in one buffer before a single write. Loading reads the file into memory, cuts it into
// records and takes each into a slot of the painter's shared field table, found by kind or newly
// added. Some kinds also set the date picture or the field defaults in the painter state. Both
// directions share these offsets, so a change to the layout must be made in record and takeRecord
// together.
enum : int {
  OFF_NUMBER1435 = 0, OFF_NUMBER62 = 2, OFF_ATTRIBUTES = 4, OFF_CLASS = 5, OFF_OPTIONS = 6, OFF_SHAPE = 7,
  OFF_LETTERS = 8, OFF_KIND = 9, OFF_JUSTIFY = 10, OFF_COLOUR1 = 11, OFF_FILL = 12, OFF_COLOUR2 = 13,
  OFF_COLOUR1_AGAIN = 14, OFF_FILL_AGAIN = 15, OFF_NUMBER123 = 16, OFF_DISPLAY = 18, OFF_WIDTH = 20,
  OFF_HEIGHT = 21, OFF_HEIGHT_AGAIN = 22, OFF_NUMBER123_LOW = 23,
};
// Bits of the record's class byte and of its byte 8.
enum : uint8_t {
  // The class byte only tells that 1423 or 1427 is set; the FILE_JUST bits in the justification
  // byte then tell 'A' from 'Y' and 'I' from 'Y'. They lie above the low four bits, which hold the
  // justification itself.
  FILE_CLASS_PROMPT = 1, FILE_CLASS_1423 = 2, FILE_CLASS_1421P = 4, FILE_CLASS_1427 = 8,
  FILE_LETTERS_1421G = 1, FILE_LETTERS_1425 = 2,
  FILE_JUST_1423A = 0x10, FILE_JUST_1427I = 0x20,
};
// The kinds count from 1 and match the order of kKindNames, so kind 9 is entry 8. With five texts
// of at most 256 bytes, a record takes at most 24 + 5 * (2 + 256) = 1314 bytes and FILE_MAX is 11
// * 1314 = 14454.
enum : int {
  DEFAULT_FIELDS = 11,
  KIND_DATE = 5, KIND_THE_DEFAULTS = 9, KIND_VARIABLE = 10, KIND_PROMPT = 11,
  DATE_PICTURE_AT = 42, THE_DEFAULTS_LONG = 52, THE_DEFAULTS_SHORT = 50,
  COUNT_SIZE = 2,
  // The most a file of eleven whole records can hold.
  FILE_MAX = DEFAULT_FIELDS * (MOB_DEFAULTS_RECORD + MOB_TEXT_COUNT * (COUNT_SIZE + MOB_TEXT_MAX)),
};

constexpr const char kFirstName[] = "DefaultForm";
constexpr const char *kKindNames[DEFAULT_FIELDS] = {"Title", "Alphanumeric", "Numeric", "Calculator",
                                                    "Date",  "Box",          "Line",    "Message",
                                                    "TheDefaults", "VarDefault", "PromptDefault"};

std::string fileName() {
  char path[4096];
  return OSWorkPathName(MOB_DEFAULTS_FILE, path, sizeof path) ? std::string(path) : std::string(MOB_DEFAULTS_FILE);
}

// Pads with blanks and writes no end mark. The copy is not bounded, so the text must not be longer
// than MOB_NAME_SIZE; the callers here pass only the constant names above.
void padName(char *to, const char *text) {
  std::memset(to, ' ', MOB_NAME_SIZE);
  std::memcpy(to, text, std::strlen(text));
}

// The default field of a kind, as save (live) and load (status 'F') find it.
int findDefault(int kind, bool load) {
  MOBTable<PainterField> &t = MOBData().fields;
  for (int i = 0; i < t.highWater; ++i) {
    const PainterField *f = t.slots[i];
    if (!f || f->numbers[MOB_N_FORM] != MOB_DEFAULT_FORM || f->number != kind) continue;
    // takeRecord gives its fields status 'F', so a reload finds the same slot again and does not
    // add a second field of the kind. The lowest matching slot wins.
    if (load ? f->letters[MOB_L_STATUS] == 'F' : MOBFieldLive(*f)) return i;
  }
  return -1;
}

// Longer pictures are cut to MOB_DATE_PICTURE_MAX and shorter ones padded with blanks. Length 0
// leaves a blank picture with a stored length of 0.
void setDatePicture(const char *text, int length) {
  PainterState &s = MOBData().state;
  if (length > MOB_DATE_PICTURE_MAX) length = MOB_DATE_PICTURE_MAX;
  std::memset(s.datePicture, ' ', MOB_DATE_PICTURE_MAX);
  std::memcpy(s.datePicture, text, size_t(length));
  s.datePictureLength = int16_t(length);
}

// Appends one record to out, the fixed part first and then the texts. It is the mirror of
// takeRecord: what is folded together here must be told apart there.
void record(const PainterField &f, std::vector<uint8_t> &out) {
  uint8_t r[MOB_DEFAULTS_RECORD] = {};
  const char *l = f.letters;
  const char base = f.baseType;
  BYTPut16LE(r + OFF_NUMBER1435, uint16_t(f.numbers[MOB_N_1435]));
  BYTPut16LE(r + OFF_NUMBER62, uint16_t(f.number62));
  r[OFF_ATTRIBUTES] = f.attributes;
  // 'A' and 'Y' at 1423 set the same bit here. 'A' also sets 0x10 in the justification byte, so
  // 'A' is read back as 'A' and 'Y' as 'Y'. The bits for 113 and 115 are copied in place.
  r[OFF_CLASS] = uint8_t((l[MOB_L_CLASS] == 'P' ? FILE_CLASS_PROMPT : 0) |
                         (l[MOB_L_1421] == 'P' ? FILE_CLASS_1421P : 0) |
                         (l[MOB_L_1423] == 'A' || l[MOB_L_1423] == 'Y' ? FILE_CLASS_1423 : 0) |
                         (l[MOB_L_1427] == 'I' || l[MOB_L_1427] == 'Y' ? FILE_CLASS_1427 : 0) |
                         (f.classBits & (MOB_CLASS_113 | MOB_CLASS_115)));
  // A base letter without a case below is written as a date and so comes back as 'D'. Box, line
  // and message share the alphanumeric kind and differ only in the shape byte.
  uint8_t kind = MOB_KIND_DATE, shape = 0, options = uint8_t(f.optionBits & (MOB_OPTION_128 | MOB_OPTION_PICTURE));
  switch (base) {
    case 'B': kind = MOB_KIND_ALPHA, shape = MOB_SHAPE_BOX; break;
    case 'L': kind = MOB_KIND_ALPHA, shape = MOB_SHAPE_LINE; break;
    case 'M': kind = MOB_KIND_ALPHA, shape = MOB_SHAPE_MESSAGE; break;
    case 'A': kind = MOB_KIND_ALPHA; break;
    case 'N': kind = MOB_KIND_NUMERIC; break;
    case 'C': kind = MOB_KIND_NUMERIC, options |= MOB_OPTION_CALCULATOR; break;
    default: break;
  }
  r[OFF_OPTIONS] = options;
  r[OFF_SHAPE] = shape;
  r[OFF_LETTERS] = uint8_t((l[MOB_L_1421] == 'G' ? FILE_LETTERS_1421G : 0) | (l[MOB_L_1425] == 'Y' ? FILE_LETTERS_1425 : 0));
  const uint8_t kase = f.kind & MOB_CASE_MASK;
  // A case that is neither mixed nor lower is written as upper, so the file holds just these
  // three.
  r[OFF_KIND] = uint8_t(kind | (kase == MOB_CASE_MIXED || kase == MOB_CASE_LOWER ? kase : uint8_t(MOB_CASE_UPPER)));
  // Values outside 1 to 4 become 5. A justification of 2 with 'A' at 1423 and no 'I' at 1427 gives
  // 0x12.
  const int just = f.justification & MOB_JUST_MASK;
  r[OFF_JUSTIFY] = uint8_t((just >= 1 && just <= 4 ? just : 5) | (l[MOB_L_1423] == 'A' ? FILE_JUST_1423A : 0) |
                           (l[MOB_L_1427] == 'I' ? FILE_JUST_1427I : 0));
  r[OFF_COLOUR1] = r[OFF_COLOUR1_AGAIN] = f.colour1;
  r[OFF_FILL] = r[OFF_FILL_AGAIN] = uint8_t(f.fill);
  r[OFF_COLOUR2] = f.colour2;
  BYTPut16LE(r + OFF_NUMBER123, uint16_t(f.number123));
  r[OFF_NUMBER123_LOW] = uint8_t(f.number123);
  BYTPut16LE(r + OFF_DISPLAY, uint16_t(f.displayLength));
  // Width and height get one byte each, so only values from 0 to 255 come back unchanged.
  r[OFF_WIDTH] = uint8_t(f.width);
  r[OFF_HEIGHT] = r[OFF_HEIGHT_AGAIN] = uint8_t(f.height);
  out.insert(out.end(), r, r + MOB_DEFAULTS_RECORD);
  // An empty text still writes its count of 0, because the reader expects a count for each text.
  for (const MOBText &t : f.texts) {
    uint8_t count[COUNT_SIZE];
    BYTPut16LE(count, uint16_t(t.length));
    out.insert(out.end(), count, count + COUNT_SIZE);
    if (t.length > 0) out.insert(out.end(), t.bytes, t.bytes + t.length);
  }
}

// One record as read from the file.
struct Record {
  // The pointers lead into the file buffer and hold only as long as it does. The texts have no end
  // mark; their lengths go with them.
  const uint8_t *fixed;
  const uint8_t *texts[MOB_TEXT_COUNT];
  int lengths[MOB_TEXT_COUNT];
};

// The record at *at: false when it is not whole within the n bytes or a
// text claims more than MOB_TEXT_MAX bytes.
bool readRecord(const uint8_t *file, size_t n, size_t *at, Record *r) {
  // p never passes n, so n - p cannot wrap below zero. Each length is compared with the bytes left
  // before p moves on, and *at changes only when the whole record has been read.
  size_t p = *at;
  if (n - p < MOB_DEFAULTS_RECORD) return false;
  r->fixed = file + p;
  p += MOB_DEFAULTS_RECORD;
  for (int i = 0; i < MOB_TEXT_COUNT; ++i) {
    if (n - p < COUNT_SIZE) return false;
    const int length = BYTGet16LE(file + p);
    p += COUNT_SIZE;
    if (length < 0 || length > MOB_TEXT_MAX || n - p < size_t(length)) return false;
    r->texts[i] = file + p;
    r->lengths[i] = length;
    p += size_t(length);
  }
  *at = p;
  return true;
}

// Takes a record into the default field of its kind (found or added).
int16_t takeRecord(int kind, const Record &r) {
  // The texts are copied before any slot is looked up, so a failed copy leaves an existing default
  // field as it was.
  MOBTexts fresh;
  for (int i = 0; i < MOB_TEXT_COUNT; ++i)
    if (int16_t rc = MOBSetText(&fresh.texts[i], reinterpret_cast<const char *>(r.texts[i]), r.lengths[i]))
      return rc;
  int slot = findDefault(kind, true);
  PainterField *f = MOBField(slot);
  if (!f) {
    // No default field of this kind is loaded yet, so one is added. A full table is reported
    // before the new field is made.
    slot = MOBFreeSlot(MOBData().fields);
    if (slot < 0) return EC_MOB_FIELD_TABLE_FULL;
    f = MOBNewField();
    if (!f) return EC_MOB_MEMORY_SHORT;
    MOBTakeField(slot, f);
  }
  const uint8_t *b = r.fixed;
  char *l = f->letters;
  f->number = int16_t(kind);
  f->row = f->column = 1;
  padName(f->names[0], kFirstName);
  padName(f->names[1], kKindNames[kind - 1]);
  std::memset(f->names[2], ' ', MOB_NAME_SIZE);
  l[MOB_L_STATUS] = 'F';
  l[MOB_L_1431] = '0';
  l[MOB_L_PRESENCE] = '3';
  f->numbers[MOB_N_FORM] = MOB_DEFAULT_FORM;
  f->numbers[MOB_N_FORM_ROW] = f->numbers[MOB_N_FORM_COLUMN] = 0;
  f->numbers[MOB_N_CANVAS_ROW] = f->numbers[MOB_N_CANVAS_COLUMN] = 1;
  // In file order; a later copy overwrites an earlier one.
  f->numbers[MOB_N_1435] = int16_t(BYTGet16LE(b + OFF_NUMBER1435));
  f->number62 = int16_t(BYTGet16LE(b + OFF_NUMBER62));
  f->attributes = b[OFF_ATTRIBUTES];
  const uint8_t klass = b[OFF_CLASS], letters = b[OFF_LETTERS], just = b[OFF_JUSTIFY];
  l[MOB_L_CLASS] = (klass & FILE_CLASS_PROMPT) ? 'P' : 'V';
  // 'P' is tested before 'G', so it wins if a record has both bits; with neither the letter is
  // 'U'.
  l[MOB_L_1421] = (klass & FILE_CLASS_1421P) ? 'P' : (letters & FILE_LETTERS_1421G) ? 'G' : 'U';
  l[MOB_L_1423] = (klass & FILE_CLASS_1423) ? ((just & FILE_JUST_1423A) ? 'A' : 'Y') : 'N';
  l[MOB_L_1425] = (letters & FILE_LETTERS_1425) ? 'Y' : 'N';
  l[MOB_L_1427] = (klass & FILE_CLASS_1427) ? ((just & FILE_JUST_1427I) ? 'I' : 'Y') : 'N';
  // The field's own letters of image 88 to 111 are fixed: V, G, A, Y, N.
  f->classBits = uint8_t(MOB_CLASS_107 | (klass & (MOB_CLASS_113 | MOB_CLASS_115)));
  f->letterBits = uint8_t(MOB_LETTERS_92G | MOB_LETTERS_109);
  const uint8_t kind4 = b[OFF_KIND] & MOB_KIND_MASK, shape = b[OFF_SHAPE], options = b[OFF_OPTIONS];
  char base = 'D';
  if (kind4 == MOB_KIND_ALPHA)
    base = shape == MOB_SHAPE_BOX ? 'B' : shape == MOB_SHAPE_LINE ? 'L' : shape == MOB_SHAPE_MESSAGE ? 'M' : 'A';
  else if (kind4 == MOB_KIND_NUMERIC)
    base = (options & MOB_OPTION_CALCULATOR) ? 'C' : 'N';
  f->baseType = base;
  const uint8_t kase = b[OFF_KIND] & MOB_CASE_MASK;
  f->kind = kase == MOB_CASE_MIXED || kase == MOB_CASE_LOWER ? kase : uint8_t(MOB_CASE_UPPER);
  f->optionBits = uint8_t(options & (MOB_OPTION_128 | MOB_OPTION_PICTURE));
  MOBSetType(f, base);
  const int j = just & MOB_JUST_MASK;
  f->justification = uint8_t((j >= 1 && j <= 4 ? j : 5) | MOB_JUST_107A);
  f->colour1 = b[OFF_COLOUR1];
  f->fill = char(b[OFF_FILL]);
  f->colour2 = b[OFF_COLOUR2];
  f->colour1 = b[OFF_COLOUR1_AGAIN];
  f->fill = char(b[OFF_FILL_AGAIN]);
  f->number123 = int16_t(BYTGet16LE(b + OFF_NUMBER123));
  f->displayLength = int16_t(BYTGet16LE(b + OFF_DISPLAY));
  f->width = b[OFF_WIDTH];
  f->height = b[OFF_HEIGHT];
  f->height = b[OFF_HEIGHT_AGAIN];
  // The high byte comes from offset 16 and the low byte from offset 23: 0x0102 there and 0x05 here
  // give 0x0105.
  f->number123 = int16_t((f->number123 & 0xff00) | b[OFF_NUMBER123_LOW]);
  // A date field shows 8 cells whatever display length the record holds.
  f->shownLength = base == 'D' ? 8 : f->displayLength;
  // The old text is freed before the new one takes its place. The entry in fresh is then emptied,
  // so that the field alone holds the bytes.
  for (int i = 0; i < MOB_TEXT_COUNT; ++i) {
    MOBFreeText(&f->texts[i]);
    f->texts[i] = fresh.texts[i];
    fresh.texts[i] = MOBText();
  }
  for (MOBText &t : f->work) MOBFreeText(&t);
  // The fifth text of this kind carries the date picture from byte 42 on: a length of 52 gives 10
  // characters and 50 gives 8. Any other length clears the picture.
  if (kind == KIND_THE_DEFAULTS) {
    const MOBText &fifth = f->texts[MOB_TEXT5];
    if (fifth.length == THE_DEFAULTS_LONG || fifth.length == THE_DEFAULTS_SHORT)
      setDatePicture(fifth.bytes + DATE_PICTURE_AT, fifth.length - DATE_PICTURE_AT);
    else
      setDatePicture("", 0);
  }
  // The date field, kind 5, is not passed on here, so after a load the date picture is the one
  // from kind 9.
  if (kind == KIND_VARIABLE || kind == KIND_PROMPT) MOBTakeDefaults(*f);
  return 0;
}

}  // namespace

// A kind outside 1 to 11 gives an empty string, not null.
const char *MOBDefaultFieldName(int kind) { return kind >= 1 && kind <= DEFAULT_FIELDS ? kKindNames[kind - 1] : ""; }

// Acts on the field's number, not its form, so the caller must pass a default field. Other kinds,
// and a kind 5 that is not of base type 'D', change nothing. Only the low byte of number 1435 is
// kept as the switches.
void MOBTakeDefaults(const PainterField &f) {
  PainterState &s = MOBData().state;
  if (f.number == KIND_DATE && f.baseType == 'D') {
    setDatePicture(f.texts[MOB_PICTURE].bytes, f.texts[MOB_PICTURE].length);
    return;
  }
  if (f.number != KIND_VARIABLE && f.number != KIND_PROMPT) return;
  PainterDefaults &d = f.number == KIND_VARIABLE ? s.variableDefaults : s.promptDefaults;
  d.switches = uint8_t(f.numbers[MOB_N_1435]);
  d.attributes = f.attributes;
  d.colour1 = f.colour1;
  d.colour2 = f.colour2;
  d.fill = f.fill;
}

void MOBSaveDefaultForms() {
  PainterState &s = MOBData().state;
  const int fd = FIOOpen(fileName().c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) {
    s.status = 'O';
    return;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(FILE_MAX);
  bool missing = false;
  for (int kind = 1; kind <= DEFAULT_FIELDS; ++kind) {
    const PainterField *f = MOBField(findDefault(kind, false));
    if (!f) {
      missing = true;
      break;
    }
    record(*f, bytes);
  }
  const bool written = FIOWrite(fd, bytes.data(), bytes.size());
  FIOClose(fd);
  // A missing field outranks a failed write. Success sets no letter here, so the status stays as
  // it was before the call.
  if (missing)
    s.status = 'F';
  else if (!written)
    s.status = 'O';
}

// A missing or broken file is told only through status 'P' with a return of 0; a nonzero return
// comes from takeRecord. Callers must look at both.
int16_t MOBLoadDefaultForms() {
  PainterState &s = MOBData().state;
  const int fd = FIOOpen(fileName().c_str(), O_RDONLY);
  if (fd < 0) {
    s.status = 'P';
    return 0;
  }
  std::vector<uint8_t> file(FILE_MAX);
  const ssize_t got = FIOReadAt(fd, file.data(), file.size(), 0);
  FIOClose(fd);
  // A failed read counts as an empty file, so the first readRecord fails and the status becomes
  // 'P'.
  const size_t n = got < 0 ? 0 : size_t(got);
  size_t at = 0;
  for (int kind = 1; kind <= DEFAULT_FIELDS; ++kind) {
    Record r;
    if (!readRecord(file.data(), n, &at, &r)) {
      s.status = 'P';
      return 0;
    }
    if (int16_t rc = takeRecord(kind, r)) return rc;
  }
  return 0;
}
