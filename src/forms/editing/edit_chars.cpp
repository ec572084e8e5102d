// Typed characters: which ones a field's kind allows, the case mapping of
// text and title fields, and the buffer primitive behind every insertion
// and deletion (through the masks' entry routines when the field has a
// picture).
//
// A numeric display stands right-aligned in its cells: the text ends at
// the entry position (the field's last cell), so an insertion shifts it
// left and a deletion right. Other texts start at the field's first cell.
#include <algorithm>
#include <cstring>

#include "forms/editing/edit_fields.h"
#include "forms/editing/field_editing.h"
#include "forms/fields/field_table.h"
#include "runtime/values/collate.h"

namespace {

constexpr int kFirstCharacter = 1, kLastCharacter = 255;
constexpr uint8_t kCaseBits = 0xf0, kCaseAsTyped = 0x10;

int masked(FieldInstance &f, int position, int count, uint8_t c, uint8_t *result, int *moved, bool *handled) {
  MaskField &m = FMEditMask(f);
  *handled = true;
  int rc = 0;
  int at = position;
  switch (m.kind) {
    case MSK_KIND_NUMERIC:
      *result = FM_INSERT_STAY;
      if (count < 0) {
        rc = m.numeric.calculator ? MSKDeleteCalculatorDigit(m) : MSKDeleteNumericDigit(m);
      } else if (m.numeric.calculator) {
        rc = MSKEnterCalculatorChar(m, c, m.display, m.numeric.width, &at);
        if (m.numeric.pointTyped) *result = FM_INSERT_ADVANCE;
      } else {
        rc = MSKEnterNumericChar(m, c, m.display, m.numeric.width);
      }
      break;
    case MSK_KIND_DATE:
      // Only digits typed on the picture's cells reach the date.
      if (count < 0 || position >= m.pictureLength) return 1;
      MSKEnterDateDigit(m, c, m.display, &at);
      *result = FM_INSERT_ADVANCE;
      break;
    default:
      if (count < 0 || position >= m.pictureLength) {
        *handled = false;
        return 0;
      }
      rc = MSKEnterTextChar(m, c, m.display, &at);
      if (rc && at == position) return 1;  // no placeholder and no room after the picture
      *result = rc ? FM_INSERT_STAY : FM_INSERT_ADVANCE;
      rc = 0;
      m.displayLength = std::max({m.displayLength, m.pictureLength, *result == FM_INSERT_STAY ? at : 0});
      break;
  }
  *moved = at - position;
  FMSyncMask(f, m);
  return rc;
}

int numeric(FieldInstance &f, int position, int count, uint8_t c, int *moved) {
  uint8_t *d = f.displayText;
  const int length = f.displayLength;
  const int first = position - length + 1;  // the text's first cell
  if (first < 0 || position >= FMDisplayRoom(f)) return 1;  // the text does not end here
  if (count < 0) {
    const int k = std::min(-count, length);
    std::memmove(d + first + k, d + first, size_t(length - k));
    std::memset(d + first, ' ', size_t(k));
    f.displayLength = int16_t(length - k);
    *moved = k;
    return 0;
  }
  if (length + count > f.maxLength || first - count < 0) return 1;
  std::memmove(d + first - count, d + first, size_t(length));
  std::memset(d + position - count + 1, c, size_t(count));
  f.displayLength = int16_t(length + count);
  *moved = count;
  return 0;
}

int text(FieldInstance &f, int position, int count, uint8_t c, uint8_t *result, int *moved) {
  uint8_t *d = f.displayText;
  const int length = f.displayLength;
  if (count < 0) {
    const int k = std::min(-count, length - position);
    *result = FM_INSERT_STAY;
    if (k <= 0) return 0;
    std::memmove(d + position, d + position + k, size_t(length - position - k));
    std::memset(d + length - k, ' ', size_t(k));
    f.displayLength = int16_t(length - k);
    *moved = k;
    return 0;
  }
  const bool insert = FMLive()->insertMode == FM_MODE_INSERT;
  const int grown = insert ? std::max(length, position) + count : std::max(length, position + count);
  if (grown > f.maxLength) return 1;
  if (position > length) std::memset(d + length, ' ', size_t(position - length));
  if (insert && position < length) std::memmove(d + position + count, d + position, size_t(length - position));
  std::memset(d + position, c, size_t(count));
  f.displayLength = int16_t(grown);
  *result = FM_INSERT_ADVANCE;
  *moved = count;
  return 0;
}

}  // namespace

FieldEditState &FMEditState() { return FMLive()->edit; }

bool FMAcceptsChar(const FieldInstance &f, int code) {
  if (code < kFirstCharacter || code > kLastCharacter) return false;
  const bool digit = MSKIsDigit(uint8_t(code));
  switch (FMFieldKind(*f.definition)) {
    case MSK_KIND_NUMERIC: return digit || code == MSKChar(MSK_POINT) || code == '-' || code == '+';
    case MSK_KIND_DATE: return digit;
    case MSK_KIND_TITLE: return !digit;
    default: return true;
  }
}

uint8_t FMTypedCase(const FieldInstance &f, uint8_t c) {
  if (!FMIsTextKind(f)) return c;
  const uint8_t code = f.definition->record[CFR_KIND] & kCaseBits;
  if (code == kCaseAsTyped) return c;
  const bool upper = code == FM_CASE_UPPER;
  if (const uint8_t *table = VALCollatingTable()) {
    const CollatingTable *t = reinterpret_cast<const CollatingTable *>(table);
    return upper ? t->upper[c] : t->lower[c];
  }
  if (upper && c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 'A');
  if (!upper && c >= 'A' && c <= 'Z') return uint8_t(c - 'A' + 'a');
  return c;
}

int FMInsertChar(FieldInstance &f, int position, int count, uint8_t c, uint8_t *result, int *moved) {
  *moved = 0;
  *result = FM_INSERT_STAY;
  if (!f.displayText || position < 0) return 1;
  if (FMHasPicture(f)) {
    bool handled = false;
    const int rc = masked(f, position, count, c, result, moved, &handled);
    if (handled) return rc;
  }
  if (FMIsNumeric(f)) return numeric(f, position, count, c, moved);
  return text(f, position, count, c, result, moved);
}
