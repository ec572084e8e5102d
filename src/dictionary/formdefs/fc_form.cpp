// Compiling the field definitions of a form or menu into its compiled
// records and member variables (see fc_forms.h).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/dict_objects.h"
#include "dictionary/formdefs/fc_forms.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/errors/errors.h"
#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"

namespace {

constexpr uint8_t kNoColour = 127;
// Both descriptors and compiled records are plain bytes, so the count is read and written through
// this offset.
constexpr int kRecordCounter = 8;  // the form descriptor's word counting its records
constexpr int kPromptKind = 1;
// Start values of the third flag byte. describeField removes 2 for control G and 0x20 in the short
// form, so a short box with another control ends as 0x02.
constexpr uint8_t kFlags3Start = 0x20, kFlags3Box = 0x22;

char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// The control kinds of the control letters; 0 for any other letter.
int controlKind(char letter) {
  static const char kLetters[] = "PVTBMFLCOIGDSU";
  // The kind is the letter's place in the list, counted from 1: P is 1, M is 5, U is 14. E lies
  // outside the run and is 17. The order of the letters is therefore part of the stored format,
  // and FCFieldFlags tests these numbers directly.
  const char *at = std::strchr(kLetters, upper(letter));
  if (upper(letter) == 'E') return 17;
  // strchr also finds the terminator when the letter is a zero byte; the test of *at turns that
  // case into 0.
  return at && *at ? int(at - kLetters) + 1 : 0;
}

// Only these fields enter the header's value count and value total.
bool counted(int kind) { return kind != 0 && kind != kPromptKind; }

// The result shares one byte with caseBits, so it must stay below 0x10. Type A with case letter U
// is stored as 1 | 0x30 = 0x31.
uint8_t valueKind(char type) {
  switch (upper(type)) {
    case 'A': case 'M': return 1;
    case 'T': case 'B': case 'L': return 4;
    case 'C': case 'N': return 2;
    case 'D': return 3;
    default: return 0;
  }
}

uint8_t caseBits(char letter) {
  switch (upper(letter)) {
    case 'M': return 0x10;
    case 'L': return 0x20;
    case 'U': return 0x30;
    default: return 0;
  }
}

// Fills only the low three bits, because describeField adds 0x10 and 0x20 to the same byte. R
// together with a first switch of X gives 3 | 0x10 = 0x13.
uint8_t justification(char letter) {
  switch (upper(letter)) {
    case 'C': return 4;
    case 'L': return 2;
    case 'N': return 1;
    case 'R': return 3;
    case 'W': return 5;
    default: return 0;
  }
}

uint8_t colour(int16_t code) { return code < 0 ? kNoColour : uint8_t(code); }

// The decimals of a numeric picture: the characters after its first point;
// -1 without a picture.
int16_t pictureDecimals(const std::string &picture) {
  if (picture.empty()) return -1;
  // For 999.99 the size is 6 and the point is at 3, so 6 - 3 - 1 = 2 decimals. A picture without a
  // point has 0.
  size_t point = picture.find('.');
  return point == std::string::npos ? int16_t(0) : int16_t(picture.size() - point - 1);
}

void putName(uint8_t *record, int lengthAt, int nameAt, const std::string &name) {
  char padded[DD_NAME_MAX];
  // FCNameOrDefault takes a name field with a leading byte before the text, here 1. Names longer
  // than DD_NAME_MAX are cut, and an empty name is passed as null with an empty default.
  uint8_t field[DD_NAME_MAX + 1] = {1};
  std::memcpy(field + 1, name.data(), std::min(name.size(), size_t(DD_NAME_MAX)));
  int length = 0;
  FCNameOrDefault(name.empty() ? nullptr : field, padded, &length, "");
  std::memcpy(record + nameAt, padded, DD_NAME_MAX);
  BYTPut16LE(record + lengthAt, uint16_t(length));
}

uint32_t packColour(const int16_t rgb[3]) {
  // One negative component voids the whole colour, and the result equals that of black. Otherwise
  // the first component takes the lowest byte: 255, 128, 0 becomes 0x80FF.
  if (rgb[0] < 0 || rgb[1] < 0 || rgb[2] < 0) return 0;
  return uint32_t(rgb[0] & 0xFF) | uint32_t(rgb[1] & 0xFF) << 8 | uint32_t(rgb[2] & 0xFF) << 16;
}

std::vector<uint8_t> headerOf(DictObject *form, const MenuSpec *menu) {
  // Sized once with room for the menu's text and cleared, because FCCompileForm builds its extents
  // and totals up from zero in these words.
  std::vector<uint8_t> h(menu ? size_t(CF_MENU_HEADER) + menu->text.size() : size_t(CF_FORM_HEADER), 0);
  uint8_t *p = h.data();
  BYTPut32LE(p + CH_ID, uint32_t(form->id));
  p[4] = 1;
  p[5] = 1;
  if (!menu) {
    putName(p, CH_NAME_LENGTH, CH_NAME, form->name);
    return h;
  }
  BYTPut16LE(p + CH_MENU_VALUE, uint16_t(menu->value40));
  BYTPut16LE(p + CH_MENU_FORMAT, FD_FORMAT_LONG);
  putName(p, CH_MENU_NAME_LENGTH, CH_MENU_NAME, menu->widgetNameGiven ? menu->widgetName : std::string(form->name));
  p[64] = menu->b64;
  p[65] = menu->b65;
  p[66] = menu->b66;
  BYTPut16LE(p + 68, uint16_t(menu->w68));
  BYTPut16LE(p + 70, uint16_t(menu->w70));
  BYTPut32LE(p + 72, uint32_t(menu->l72));
  BYTPut32LE(p + 76, uint32_t(menu->l76));
  p[80] = FCFieldAttributeFlags(menu->attributes);
  p[81] = colour(menu->foreground);
  p[82] = colour(menu->background);
  p[83] = menu->b83;
  BYTPut32LE(p + 84, packColour(menu->rgb1));
  BYTPut32LE(p + 88, packColour(menu->rgb2));
  BYTPut16LE(p + 92, uint16_t(menu->w92));
  BYTPut16LE(p + CH_MENU_TEXT_LENGTH, uint16_t(menu->text.size()));
  std::memcpy(p + CF_MENU_HEADER, menu->text.data(), menu->text.size());
  return h;
}

// Adds to a signed 16-bit total in place. The offset must lie inside the vector, which is not
// enlarged here.
void add16(std::vector<uint8_t> &r, int offset, int n) {
  BYTPut16LE(r.data() + offset, uint16_t(int16_t(BYTGet16LE(r.data() + offset)) + n));
}

// Everything of one field the parts of a box share.
struct Field {
  std::vector<uint8_t> record;
  int textAt = 0;  // where the stored text 3 begins
  std::string boxText;
};

// The fixed part of a field record (flags, kinds, colours, widget data).
int16_t describeField(const FormFieldSpec &f, int kind, bool longForm, std::vector<uint8_t> &r) {
  uint8_t *p = r.data();
  char sw[8];
  // The switches are compared in upper case from here on. One switch can feed several bytes: the
  // first affects flags1, the justification byte and, in the long form, the widget switches.
  for (int i = 0; i < 8; ++i) sw[i] = upper(f.switches[i]);
  char type = upper(f.dataType);
  bool boxOrLine = type == 'B' || type == 'L';
  BYTPut16LE(p + CFR_SEQUENCE, uint16_t(f.sequence));
  if (f.placed) p[CFR_ROW] = uint8_t(f.row), p[CFR_COLUMN] = uint8_t(f.column);
  if (f.sized) p[CFR_WIDTH] = uint8_t(f.width), p[CFR_HEIGHT] = uint8_t(f.height);
  BYTPut16LE(p + CFR_NUMBER, uint16_t(f.number));
  uint8_t flags1 = 0, flags2 = 0, flags3 = boxOrLine ? kFlags3Box : kFlags3Start, flags4 = 0;
  if (kind == kPromptKind) flags1 |= 1;
  // The letter A sets this bit only in the short form, though it marks the justification byte in
  // both.
  if (sw[0] == 'X' || sw[0] == 'Y' || (!longForm && sw[0] == 'A')) flags1 |= 2;
  if (sw[2] == 'I' || sw[2] == 'Y') flags1 |= 8;
  if (sw[3] == 'Y') flags1 |= 0x10;
  if (sw[4] == 'Y' || (upper(f.control) == 'V' && f.widgetValue == 1)) flags1 |= 0x20;
  if (sw[5] == 'Y') flags2 |= 1;
  if (sw[6] == 'Y') flags2 |= 4;
  if (type == 'C') flags2 |= 8;
  if (type == 'M') flags3 |= 1;
  if (upper(f.control) == 'G') flags3 &= uint8_t(~2);
  if (!longForm) flags3 &= uint8_t(~0x20);
  if (sw[1] == 'Y') flags4 |= 2;
  if (sw[7] == 'Y') flags4 |= 4;
  p[CFR_FLAGS1] = flags1;
  p[CFR_FLAGS2] = flags2;
  p[CFR_FLAGS3] = flags3;
  p[CFR_FLAGS4] = flags4;
  // ORs its bits into flag bytes 1 and 4, so it must run after they are stored; storing them later
  // would wipe out the role bits.
  FCFieldFlags(f, kind, p);
  p[CFR_KIND] = uint8_t(valueKind(type) | caseBits(f.caseLetter));
  uint8_t justify = justification(f.justification);
  if (sw[0] == 'X' || sw[0] == 'A') justify |= 0x10;
  if (sw[2] == 'I') justify |= 0x20;
  p[CFR_JUSTIFY] = justify;
  p[CFR_ATTRIBUTES] = FCFieldAttributeFlags(f.attributes);
  p[CFR_BACKGROUND] = colour(f.background);
  p[CFR_FOREGROUND] = colour(f.foreground);
  p[CFR_FILL] = uint8_t(f.fill);
  if (!longForm) return 0;
  // Placement values come in pairs, 0 with 1 and 2 with 3. A pair may be absent or complete, and
  // half a pair is refused with the field's name as message argument.
  for (int pair = 0; pair < 2; ++pair)
    if (f.placeGiven[2 * pair] != f.placeGiven[2 * pair + 1]) {
      ERRPushText(ERR_SLOT_OBJECT, f.name.c_str());
      return FC_ERR_HALF_PLACED;
    }
  BYTPut16LE(p + CFR_LONG_MARK, FD_FORMAT_LONG);
  BYTPut16LE(p + CFR_CONTROL, uint16_t(kind));
  // A field without a widget name uses its own name.
  putName(p, CFR_WIDGET_NAME_LENGTH, CFR_WIDGET_NAME, f.widgetName.empty() ? f.name : f.widgetName);
  for (int i = 0; i < 4; ++i) BYTPut32LE(p + CFR_PLACE1 + 4 * i, uint32_t(f.place[i]));
  p[CFR_COLOUR_PRESENCE] = 3;
  uint16_t widgetSwitches = 0;
  if (sw[0] == 'Y') widgetSwitches |= 1;
  // The letters L and R select one bit each and B selects both: L gives 2, R gives 8, B gives 0xA.
  if (sw[1] == 'Y' || sw[1] == 'L' || sw[1] == 'B') widgetSwitches |= 2;
  if (sw[1] == 'R' || sw[1] == 'B') widgetSwitches |= 8;
  if (sw[2] == 'Y' || sw[2] == 'L') widgetSwitches |= 4;
  BYTPut16LE(p + 152, widgetSwitches);
  return 0;
}

// The texts of a field behind its fixed part; each length to its word and
// to the header's text total.
void addTexts(const FormFieldSpec &f, int16_t length, Field &field, std::vector<uint8_t> &header) {
  char type = upper(f.dataType);
  char justify = upper(f.justification);
  std::string text3 = f.text3;
  if (type == 'B' || type == 'L') {
    field.boxText = f.text3;
    // A box keeps its full text aside in boxText, and the record stores just one character. It
    // must be at least a blank, because FCBoxPart later overwrites the byte at textAt.
    text3 = f.text3.empty() ? std::string(" ") : f.text3.substr(0, 1);
  } else if (!text3.empty() && (justify == 'C' || justify == 'R' || type == 'N' || type == 'C') &&
             text3.size() < size_t(length)) {
    // Centred, right-justified and numeric texts are filled with blanks to the field length, so 12
    // in a field of length 5 is stored with three blanks behind it. Empty and longer texts stay as
    // they are.
    text3.resize(size_t(length), ' ');
  }
  // The texts lie in the order picture, label, 3, 4, 5, but the label's length word comes before
  // the picture's. The two arrays must therefore be kept in step.
  const std::string *texts[5] = {&f.picture, &f.label, &text3, &f.text4, &f.text5};
  const int lengthAt[5] = {CFR_PICTURE_LENGTH, CFR_LABEL_LENGTH, CFR_TEXT3_LENGTH, CFR_TEXT4_LENGTH, CFR_TEXT5_LENGTH};
  for (int i = 0; i < 5; ++i) {
    if (i == 2) field.textAt = int(field.record.size());
    // The address is taken anew each time, since the insert below can move the record's storage.
    BYTPut16LE(field.record.data() + lengthAt[i], uint16_t(texts[i]->size()));
    field.record.insert(field.record.end(), texts[i]->begin(), texts[i]->end());
    add16(header, CH_TEXT_TOTAL, int(texts[i]->size()));
  }
}

// The variable of a data field.
int16_t fieldVariable(const FormFieldSpec &f, int kind, int16_t length, DictObject *form, DictObject *directory,
                      uint8_t *members, DictObject **variable) {
  char type = upper(f.dataType);
  int typeCode = FC_CHAR;
  int16_t decimals = 0;
  int16_t size = length;
  // The control is tested before the data type, so an E field ignores its type letter.
  if (kind == controlKind('E')) {
    typeCode = f.widgetValue == 2 ? FC_OBJECT : FC_CHAR;
  } else if (type == 'N' || type == 'C') {
    typeCode = FC_NUMERIC;
    decimals = pictureDecimals(f.picture);
  } else if (type == 'D') {
    typeCode = FC_DATE;
  } else if (type == 'A' && upper(f.switches[6]) == 'Y') {
    size = int16_t(std::count(f.picture.begin(), f.picture.end(), '?'));
  }
  // The name is taken by any object of the directory, a member variable of
  // this or another form too.
  int16_t code = 0;
  char name[DD_NAME_MAX + 1];
  FCCopyName(f.name.c_str(), name);
  if (DDLookupName(name, 0, directory, DD_LOOKUP_FIND, DD_KIND_ANY, &code)) {
    ERRPushText(ERR_SLOT_NAME, directory->name);
    ERRPushText(ERR_SLOT_OBJECT, name);
    return EC_NAME_USED;
  }
  // The type codes count from 1 and the word table from 0.
  return FCCreateMemberVariable(name, FCFieldTypeWords[typeCode - 1], FC_VARIABLE_TYPES, size, decimals, form,
                                directory, members, variable);
}

}  // namespace

uint8_t FCFieldAttributeFlags(const std::string &letters) {
  uint8_t bits = 0;
  for (char c : letters) {
    switch (upper(c)) {
      case 'B': case 'L': bits |= 1; break;
      case 'H': bits |= 2; break;
      case 'R': bits |= 4; break;
      case 'U': bits |= 8; break;
      case 'I': bits |= 0x10; break;
      case 'S': bits |= 0x20; break;
      case 'G': case 'T': bits |= 0x40; break;
      case 'X': bits |= 0x80; break;
      // The letters work from left to right, so NU gives 8 but UN gives 0.
      case 'N': bits = 0; break;
      default: break;
    }
  }
  return bits;
}

void FCFieldFlags(const FormFieldSpec &field, int kind, uint8_t *record) {
  char role = upper(field.role);
  // These are the kinds of the letters P, G, D and U, which are marked prompt-like whatever their
  // role. Kind 5, letter M, treats roles V and P alike.
  if (kind == 1 || kind == 11 || kind == 12 || kind == 14) {
    record[CFR_FLAGS1] |= 4;
  } else if (kind == 5) {
    if (role == 'V' || role == 'P') record[CFR_FLAGS1] |= 0x40;
  } else {
    if (role == 'P') record[CFR_FLAGS1] |= 4;
    if (role == 'V') record[CFR_FLAGS1] |= 0x40;
    if (role == 'G') record[CFR_FLAGS4] |= 1;
  }
}

void FCBoxPart(uint8_t *record, int row, int column, int height, int width, const std::string &text, int charAt,
               int fillAt, int textAt) {
  // FCCompileForm passes sizes reduced by one, which reach 0 for a box of width 1 or a line of
  // height 1. Raising them here keeps such a part one cell large.
  if (height < 1) height = 1;
  if (width < 1) width = 1;
  record[CFR_ROW] = uint8_t(row);
  record[CFR_COLUMN] = uint8_t(column);
  record[CFR_WIDTH] = uint8_t(width);
  record[CFR_HEIGHT] = uint8_t(height);
  // Replaces the length of the whole field by that of the part, using the raised sizes.
  BYTPut16LE(record + CFR_LENGTH, uint16_t(width * height));
  record[CFR_FILL] = uint8_t(size_t(fillAt) < text.size() ? text[size_t(fillAt)] : ' ');
  record[textAt] = uint8_t(size_t(charAt) < text.size() ? text[size_t(charAt)] : ' ');
}

int16_t FCCompileForm(DictObject *form, DescriptorSlot *descriptor, DescriptorSlot *structure,
                      DictObject *directory, const std::vector<FormFieldSpec> &fields, const MenuSpec *menu,
                      CompiledForm *out) {
  uint8_t *members = structure->record + SR_MEMBERS;
  int16_t rc = DDListOpen(structure, members);
  // From here the member list is open. Errors in the loop must use break and not return, so that
  // DDListClose is reached.
  if (rc) return rc;
  uint8_t *counter = descriptor->record + kRecordCounter;
  BYTPut16LE(counter, 0);
  out->header = headerOf(form, menu);
  // The records are emptied, but shortForm and valueFlag are only ever raised, so the caller has
  // to pass a fresh CompiledForm.
  out->records.clear();
  std::vector<uint8_t> &h = out->header;
  auto countRecord = [&]() { BYTPut16LE(counter, uint16_t(BYTGet16LE(counter) + 1)); };
  for (const FormFieldSpec &f : fields) {
    countRecord();
    int kind = controlKind(f.control);
    char type = upper(f.dataType);
    // A picture longer than the given length wins: length 5 with picture 999.99 gives 6.
    int16_t length = std::max<int16_t>(f.length, int16_t(f.picture.size()));
    if (f.placed) {
      int width = f.sized ? f.width : length, height = f.sized ? f.height : 1;
      // The extents are the last column and row covered. A field at column 10 of width 5 reaches
      // 10 + 5 - 1 = 14, and the header keeps the largest value of all placed fields.
      int16_t across = int16_t(f.column + std::max(width, 1) - 1), down = int16_t(f.row + std::max(height, 1) - 1);
      if (across > int16_t(BYTGet16LE(h.data() + CH_COLUMNS))) BYTPut16LE(h.data() + CH_COLUMNS, uint16_t(across));
      if (down > int16_t(BYTGet16LE(h.data() + CH_ROWS))) BYTPut16LE(h.data() + CH_ROWS, uint16_t(down));
    }
    bool longForm = f.widget;
    // One field without widget data is enough to mark the whole form short.
    if (!longForm) out->shortForm = true;
    Field field;
    field.record.assign(longForm ? CF_LONG_FIELD : CF_SHORT_FIELD, 0);
    if ((rc = describeField(f, kind, longForm, field.record)) != 0) break;
    BYTPut16LE(field.record.data() + CFR_LENGTH, uint16_t(length));
    if (kind == kPromptKind) add16(h, CH_PROMPTS, 1);
    if (counted(kind)) {
      add16(h, CH_VALUE_FIELDS, 1);
      // Each value field takes one more than its length in the total.
      add16(h, CH_VALUE_TOTAL, length + 1);
      if (upper(f.control) != 'V' && upper(f.control) != 'M') out->valueFlag = 1;
    }
    addTexts(f, length, field, h);
    // A prompt has no variable and keeps -1 as its id.
    int32_t id = -1;
    if (kind != kPromptKind) {
      DictObject *variable = nullptr;
      if ((rc = fieldVariable(f, kind, length, form, directory, members, &variable)) != 0) break;
      id = variable->id;
      int16_t code = 0;
      DescriptorSlot *vs = DIRReadDescriptor(variable, 0, &code);
      if (!vs) {
        rc = code;
        break;
      }
      // Taken from the variable's descriptor, not from the field, because the two lengths can
      // differ, as with a picture of question marks.
      BYTPut16LE(field.record.data() + CFR_VALUE_LENGTH, BYTGet16LE(vs->record + VD_LENGTH));
    }
    BYTPut32LE(field.record.data() + CFR_ID, uint32_t(id));
    if (type != 'B' && type != 'L') {
      // The record is moved out, so nothing may use it after this point in the pass.
      out->records.push_back(std::move(field.record));
      continue;
    }
    // A box or line is stored as its parts, each a copy with its own
    // geometry; the parts after the first count as prompts.
    int r = f.row, c = f.column, w = f.sized ? f.width : 1, ht = f.sized ? f.height : 1;
    struct Part {
      bool made;
      int row, column, height, width, charAt, fillAt;
    };
    std::vector<Part> parts;
    if (type == 'L' && w == 1) {
      // A vertical line is its upper cells and a separate last cell. At row 2 with height 4 the
      // first part covers rows 2 to 4 and the second row 5.
      parts = {{true, r, c, ht - 1, 1, 0, 1}, {true, r + ht - 1, c, 1, 1, 2, 2}};
    } else {
      // Top edge, right side, left side, bottom edge and last corner, cut so that no cell of a
      // full box is covered twice. A box at row 2, column 3, width 10, height 4 gives 9 + 3 + 2 +
      // 9 + 1 = 24 cells, its whole outline. A horizontal line of height 1 makes only the first
      // two parts.
      parts = {{true, r, c, 1, w - 1, 0, 1},
               {w > 1, r, c + w - 1, ht - 1, 1, 2, 3},
               {ht > 2, r + 1, c, ht - 2, 1, 4, 4},
               {ht > 1, r + ht - 1, c, 1, w - 1, 5, 6},
               {ht > 1 && w > 1, r + ht - 1, c + w - 1, 1, 1, 7, 7}};
    }
    bool first = true;
    for (const Part &part : parts) {
      if (!part.made) continue;
      std::vector<uint8_t> copy = field.record;
      FCBoxPart(copy.data(), part.row, part.column, part.height, part.width, field.boxText, part.charAt, part.fillAt,
                field.textAt);
      // The first part was counted with its field at the top of the loop; only the further ones
      // add to the record count.
      if (!first) {
        add16(h, CH_PROMPTS, 1);
        countRecord();
      }
      first = false;
      out->records.push_back(std::move(copy));
    }
  }
  if (rc == 0 && RTBreakFlag()) rc = DEF_ERR_MEMBERS_BROKEN;
  // The list is closed after errors and breaks too, and an earlier error is returned ahead of one
  // from closing.
  int16_t closed = DDListClose(members);
  return rc ? rc : closed;
}
