// The painter's field value routines (see mob_field_value.h).
#include "vakrun/mob_field_value.h"

#include <cstring>
#include <string>

namespace {

constexpr char kDigitPositions[] = "Z9*$.";
constexpr int kJustifyRight = 3, kJustifyCentre = 4;

bool numeric(const PainterField &f) { return (f.kind & MOB_KIND_MASK) == MOB_KIND_NUMERIC; }
bool date(const PainterField &f) { return (f.kind & MOB_KIND_MASK) == MOB_KIND_DATE; }
// The same rule as in MOBFillField and in the editor's choice of layout; the three must agree or a
// value changes its padding between loading and editing.
bool blankFilled(const PainterField &f) {
  const int j = f.justification & MOB_JUST_MASK;
  return numeric(f) || j == kJustifyRight || j == kJustifyCentre;
}
std::string textOf(const MOBText &t) { return t.bytes ? std::string(t.bytes, size_t(t.length)) : std::string(); }
void trimRight(std::string &s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}
void cut(std::string &s) {
  if (s.size() > size_t(MOB_TEXT_MAX)) s.resize(size_t(MOB_TEXT_MAX));
}
int16_t store(MOBText *t, const std::string &s) { return MOBSetText(t, s.data(), int(s.size())); }
// The decimal point counts as a position, but signs and commas do not: "-Z,ZZ9.99" has 7.
int digitPositions(const std::string &picture) {
  int n = 0;
  for (char c : picture)
    if (std::strchr(kDigitPositions, c)) ++n;
  return n;
}
bool leadSign(char c) { return c == '-' || c == '+' || c == '('; }
// The value cut to size and, where the field asks for it, blank-filled to it.
std::string laidOut(const PainterField &f, std::string value, int size) {
  if (size > MOB_TEXT_MAX) size = MOB_TEXT_MAX;
  if (int(value.size()) > size) value.resize(size_t(size));
  // An empty value stays empty and is not turned into a run of blanks.
  if (blankFilled(f) && !value.empty() && int(value.size()) < size) value.append(size_t(size) - value.size(), ' ');
  return value;
}

}  // namespace

int MOBFieldSize(const PainterField &f) { return f.width * f.height; }

// A null text or a length of 0 or less stores an empty value. Trailing blanks are dropped and no
// filling is done, even for fields that are otherwise blank-filled.
int16_t MOBCopyFieldValue(PainterField *f, const char *text, int length) {
  std::string s(text ? text : "", text && length > 0 ? size_t(length) : 0);
  cut(s);
  trimRight(s);
  return store(&f->texts[MOB_VALUE], s);
}

int16_t MOBWrapFieldValue(PainterField *f) {
  std::string value = textOf(f->texts[MOB_VALUE]);
  const size_t width = f->width > 0 ? size_t(f->width) : 0;
  // A width of 1 would leave no column for text, and a value shorter than the width does not reach
  // the last column.
  if (width < 2 || value.size() < width) return 0;
  // The last column of each row is kept blank: a character there moves on
  // to the next row (a value laid out before stays as it is).
  for (size_t last = width - 1; last < value.size() && last < size_t(MOB_TEXT_MAX); last += width)
    if (value[last] != ' ') value.insert(last, 1, ' ');
  cut(value);
  return store(&f->texts[MOB_VALUE], value);
}

// For 8 cells "-Z9.99" becomes "-ZZZ9.99": the sign stays in front and the first position is
// repeated. If no such position follows the sign, 'Z' is used.
int16_t MOBExpandNumericPicture(PainterField *f) {
  const int size = MOBFieldSize(*f);
  std::string picture = textOf(f->texts[MOB_PICTURE]);
  if (numeric(*f) && !picture.empty() && int(picture.size()) < size && size <= MOB_TEXT_MAX) {
    // The digit positions before the separator grow at their front.
    const size_t lead = leadSign(picture[0]) ? 1 : 0;
    const char grow = lead < picture.size() && std::strchr("Z9*$", picture[lead]) ? picture[lead] : 'Z';
    picture.insert(lead, size_t(size) - picture.size(), grow);
  }
  // Both texts are stored aside before either is swapped in, so a failure leaves picture and value
  // matching each other.
  MOBTexts fresh;
  if (int16_t rc = store(&fresh.texts[MOB_PICTURE], picture)) return rc;
  if (int16_t rc = store(&fresh.texts[MOB_VALUE], laidOut(*f, textOf(f->texts[MOB_VALUE]), size))) return rc;
  for (int i : {MOB_PICTURE, MOB_VALUE}) std::swap(f->texts[i], fresh.texts[i]);
  return 0;
}

int16_t MOBFitPicture(PainterField *f) {
  const int size = MOBFieldSize(*f);
  std::string picture = textOf(f->texts[MOB_PICTURE]);
  if (int(picture.size()) > size) {
    // With fewer than two positions nothing useful would remain after shortening, so the picture
    // is dropped.
    if (digitPositions(picture) < 2 || size < 1) {
      picture.clear();
    } else {
      // A leading sign stays; the positions go from the front.
      const size_t lead = leadSign(picture[0]) && size > 1 ? 1 : 0;
      // For 5 cells "-ZZ9.99" becomes "-9.99": the sign plus the last 4 characters, so the
      // decimals survive.
      picture = picture.substr(0, lead) + picture.substr(picture.size() - (size_t(size) - lead));
    }
  }
  std::string value = textOf(f->texts[MOB_VALUE]);
  // Trailing blanks go first; otherwise the cut from the front would lose characters and keep the
  // filling.
  trimRight(value);
  // The rightmost characters are kept: the 4 positions of "-9.99" turn "12345" into "2345".
  // Without a picture the number of cells is the limit.
  const int keep = picture.empty() ? size : digitPositions(picture);
  if (keep >= 0 && int(value.size()) > keep) value = value.substr(value.size() - size_t(keep));
  MOBTexts fresh;
  if (int16_t rc = store(&fresh.texts[MOB_PICTURE], picture)) return rc;
  if (int16_t rc = store(&fresh.texts[MOB_VALUE], laidOut(*f, value, size))) return rc;
  for (int i : {MOB_PICTURE, MOB_VALUE}) std::swap(f->texts[i], fresh.texts[i]);
  return 0;
}

// The cursor must be in the form's frame, like the field's row and column. A field at column 10
// with the cursor at 14 becomes 5 wide; a cursor left of or above the field gives 1. Numeric and
// date fields keep their size.
int16_t MOBClipFieldValue(PainterField *f, int cursorRow, int cursorColumn) {
  if (numeric(*f) || date(*f)) return 0;
  const int width = cursorColumn - f->column + 1 > 0 ? cursorColumn - f->column + 1 : 1;
  const int height = cursorRow - f->row + 1 > 0 ? cursorRow - f->row + 1 : 1;
  const std::string value = textOf(f->texts[MOB_VALUE]);
  const size_t oldWidth = f->width > 0 ? size_t(f->width) : 1;
  std::string out;
  // Rows are cut out at the old width and joined at the new one: "ABCDEFGHIJ" at width 5, clipped
  // to 3 by 2, gives "ABCFGH". Rows before the last are padded so that the next starts at a
  // multiple of the new width.
  for (int r = 0; r < height && size_t(r) * oldWidth < value.size(); ++r) {
    std::string row = value.substr(size_t(r) * oldWidth, oldWidth);
    if (int(row.size()) > width) row.resize(size_t(width));
    if (r + 1 < height) row.append(size_t(width) - row.size(), ' ');
    out += row;
  }
  cut(out);
  trimRight(out);
  std::string picture = textOf(f->texts[MOB_PICTURE]);
  // A picture too short for the new cells is dropped; a longer one stays uncut.
  if (int(picture.size()) < width * height) picture.clear();
  MOBTexts fresh;
  if (int16_t rc = store(&fresh.texts[MOB_PICTURE], picture)) return rc;
  if (int16_t rc = store(&fresh.texts[MOB_VALUE], out)) return rc;
  for (int i : {MOB_PICTURE, MOB_VALUE}) std::swap(f->texts[i], fresh.texts[i]);
  // The size changes only after both texts are stored, since the rows above were cut by the old
  // width and a failure must leave the field whole.
  f->width = int16_t(width);
  f->height = int16_t(height);
  f->displayLength = int16_t(width * height);
  return 0;
}
