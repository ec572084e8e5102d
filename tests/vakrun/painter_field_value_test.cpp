// The painter's field value routines: the value entered, the blank at the
// end of each row, the numeric picture widened, the picture fitted to a
// narrower field, the value clipped at the cursor, and the field kept as
// it was when memory is short.
#include <gtest/gtest.h>

#include <string>

#include "runtime/memory/allocator.h"
#include "vakrun/mob_field_value.h"

namespace {

// Each test builds a painter field directly, with no session or database, calls one value routine
// on it and compares the texts left in the field. A FieldHolder owns the field for one scope, make
// sets its size, kind and texts, and expectLayouts runs a table of cases through a routine passed
// as a function pointer. The copy, clip and short-memory tests call their routines themselves, as
// they need other arguments or a failing allocation.
struct FieldHolder {
  PainterField *f = MOBNewField();
  ~FieldHolder() { MOBDeleteField(f); }
};

// The length ends the text, not a terminator; null bytes read as an empty string, so a dropped
// picture compares equal to "".
std::string text(const MOBText &t) { return t.bytes ? std::string(t.bytes, size_t(t.length)) : std::string(); }

// A field of a size, kind and justification with a picture and a value.
void make(PainterField *f, int width, int height, uint8_t kind, uint8_t justification, const std::string &picture,
          const std::string &value) {
  f->width = int16_t(width);
  f->height = int16_t(height);
  // The length is the field's number of cells: 4 x 3 gives 12.
  f->displayLength = int16_t(width * height);
  f->kind = kind;
  f->justification = justification;
  ASSERT_EQ(MOBSetText(&f->texts[MOB_PICTURE], picture.data(), int(picture.size())), 0);
  ASSERT_EQ(MOBSetText(&f->texts[MOB_VALUE], value.data(), int(value.size())), 0);
}

TEST(PainterFieldValue, CopyKeepsAtMost256AndDropsTrailingBlanks) {
  FieldHolder h;
  ASSERT_EQ(MOBCopyFieldValue(h.f, "abc   ", 6), 0);
  EXPECT_EQ(text(h.f->texts[MOB_VALUE]), "abc");
  // These are 257 characters, one over the limit: y is the 256th and stays, z is cut.
  const std::string longer = std::string(255, 'x') + "yz";
  ASSERT_EQ(MOBCopyFieldValue(h.f, longer.data(), int(longer.size())), 0);
  EXPECT_EQ(text(h.f->texts[MOB_VALUE]), std::string(255, 'x') + "y");
  ASSERT_EQ(MOBCopyFieldValue(h.f, "    ", 4), 0);
  EXPECT_EQ(h.f->texts[MOB_VALUE].length, 0);
}

struct LayoutCase {
  const char *name;
  int width, height;
  uint8_t kind, justification;
  const char *picture, *value;
  const char *picture2, *value2;
};

// Runs the routine over each case: the picture and value it leaves.
template <size_t N>
void expectLayouts(const LayoutCase (&cases)[N], int16_t (*routine)(PainterField *)) {
  for (const LayoutCase &c : cases) {
    // A new field per case, so no text carries over from the case before.
    FieldHolder h;
    make(h.f, c.width, c.height, c.kind, c.justification, c.picture, c.value);
    ASSERT_EQ(routine(h.f), 0) << c.name;
    EXPECT_EQ(text(h.f->texts[MOB_PICTURE]), c.picture2) << c.name;
    EXPECT_EQ(text(h.f->texts[MOB_VALUE]), c.value2) << c.name;
  }
}

TEST(PainterFieldValue, WrapPutsABlankAtTheEndOfEveryRow) {
  // A row of width w holds w - 1 characters and a blank: at width 3, "abcdef" becomes "ab ", "cd "
  // and "ef". A blank already in the last column is not doubled. The result may outgrow the cells,
  // as "abc d" does in 4 x 1.
  const LayoutCase cases[] = {
      {"shorter than the width: unchanged", 5, 2, MOB_KIND_ALPHA, 1, "", "abcd", "", "abcd"},
      {"two rows", 4, 2, MOB_KIND_ALPHA, 5, "", "abcdef", "", "abc def"},
      {"three rows", 3, 3, MOB_KIND_ALPHA, 2, "", "abcdef", "", "ab cd ef"},
      {"exactly the width", 4, 1, MOB_KIND_ALPHA, 1, "", "abcd", "", "abc d"},
      {"laid out before: unchanged", 4, 2, MOB_KIND_ALPHA, 1, "", "abc def", "", "abc def"},
      {"laid out before, a row more typed", 4, 3, MOB_KIND_ALPHA, 1, "", "abc defg", "", "abc def g"},
  };
  expectLayouts(cases, MOBWrapFieldValue);
  FieldHolder full;
  // A blank after each q would nearly double the 256 characters, so the result stops at
  // MOB_TEXT_MAX.
  make(full.f, 2, 200, MOB_KIND_ALPHA, 1, "", std::string(256, 'q'));
  ASSERT_EQ(MOBWrapFieldValue(full.f), 0);
  EXPECT_EQ(full.f->texts[MOB_VALUE].length, MOB_TEXT_MAX);
  EXPECT_EQ(text(full.f->texts[MOB_VALUE]).substr(0, 4), "q q ");
}

TEST(PainterFieldValue, ExpandWidensANumericPictureAndFillsTheValue) {
  // The first digit position after a sign or parenthesis is repeated until the picture is as long
  // as the field: "-9.9" gains two 9s for width 6. The value is filled or cut at its end, but an
  // empty one stays empty.
  const LayoutCase cases[] = {
      {"digits grow at the front", 6, 1, MOB_KIND_NUMERIC, 3, "Z9.99", "1.5", "ZZ9.99", "1.5   "},
      {"the sign stays first", 6, 1, MOB_KIND_NUMERIC, 3, "-9.9", "", "-999.9", ""},
      {"the parentheses stay", 7, 1, MOB_KIND_NUMERIC, 3, "(Z9)", "12", "(ZZZZ9)", "12     "},
      {"as long as the field", 4, 1, MOB_KIND_NUMERIC, 3, "Z9.9", "12345", "Z9.9", "1234"},
      {"not numeric: picture kept", 6, 1, MOB_KIND_ALPHA, 4, "XX", "ab", "XX", "ab    "},
      {"left-justified: not filled", 6, 1, MOB_KIND_ALPHA, 2, "", "ab", "", "ab"},
  };
  expectLayouts(cases, MOBExpandNumericPicture);
}

TEST(PainterFieldValue, FitDropsOrShortensThePicture) {
  // Both texts lose characters from the front here, so "123.45" in four cells keeps "3.45". A
  // picture that stays also limits the value: "98765" under "ZZ9" keeps three characters although
  // the field has six cells.
  const LayoutCase cases[] = {
      {"fewer than two digit positions: dropped", 3, 1, MOB_KIND_NUMERIC, 3, "XX9X", "abcd", "", "bcd"},
      {"shortened to the size", 4, 1, MOB_KIND_NUMERIC, 3, "ZZ9.99", "123.45", "9.99", "3.45"},
      {"sign kept in front", 4, 1, MOB_KIND_NUMERIC, 3, "-ZZ9.9", "7", "-9.9", "7   "},
      {"fits already", 6, 1, MOB_KIND_ALPHA, 2, "ZZ9", "98765", "ZZ9", "765"},
      {"no picture: the size", 3, 1, MOB_KIND_ALPHA, 2, "", "abcdef", "", "def"},
  };
  expectLayouts(cases, MOBFitPicture);
}

TEST(PainterFieldValue, ClipEndsTheFieldAtTheCursor) {
  FieldHolder h;
  make(h.f, 4, 3, MOB_KIND_ALPHA, 1, "XXXXXXXXXXXX", "abcdefghijkl");
  h.f->row = 2;
  h.f->column = 5;
  // The cursor's cell is included: columns 5 to 6 and rows 2 to 3. The value's rows are "abcd",
  // "efgh" and "ijkl", and the first two keep "ab" and "ef".
  ASSERT_EQ(MOBClipFieldValue(h.f, 3, 6), 0);  // two rows of two columns
  EXPECT_EQ(h.f->width, 2);
  EXPECT_EQ(h.f->height, 2);
  EXPECT_EQ(h.f->displayLength, 4);
  EXPECT_EQ(text(h.f->texts[MOB_VALUE]), "abef");
  EXPECT_EQ(text(h.f->texts[MOB_PICTURE]), "XXXXXXXXXXXX");  // not shorter than 4
  // A row cut short keeps its blanks only before the next row.
  make(h.f, 4, 2, MOB_KIND_ALPHA, 1, "XX", "ab  cd");
  // The row and column set above still hold, as make leaves them alone, so the field becomes 3 x
  // 2.
  ASSERT_EQ(MOBClipFieldValue(h.f, 3, 7), 0);
  EXPECT_EQ(text(h.f->texts[MOB_VALUE]), "ab cd");
  EXPECT_EQ(h.f->texts[MOB_PICTURE].length, 0);  // shorter than 6: dropped
  // Numeric and date fields are left alone.
  for (uint8_t kind : {MOB_KIND_NUMERIC, MOB_KIND_DATE}) {
    make(h.f, 4, 1, kind, 3, "", "1234");
    // For another kind this cursor would cut the field to one cell.
    ASSERT_EQ(MOBClipFieldValue(h.f, 2, 5), 0);
    EXPECT_EQ(h.f->width, 4);
    EXPECT_EQ(text(h.f->texts[MOB_VALUE]), "1234");
  }
}

TEST(PainterFieldValue, ShortMemoryLeavesTheFieldAsItWas) {
  FieldHolder h;
  make(h.f, 4, 1, MOB_KIND_NUMERIC, 3, "ZZ9.99", "123.45");
  MEMTestFailNext(1);
  // EXPECT rather than ASSERT, so that the reset on the next line is reached even if the code
  // differs.
  EXPECT_EQ(MOBFitPicture(h.f), EC_MOB_MEMORY_SHORT);
  MEMTestFailNext(0);
  EXPECT_EQ(text(h.f->texts[MOB_PICTURE]), "ZZ9.99");
  EXPECT_EQ(text(h.f->texts[MOB_VALUE]), "123.45");
}

}  // namespace
