// Edit masks: the analysis of numeric masks, numbers, texts and dates under
// their masks with the built-in and a language file's mask characters, and
// the form run time's field formatting with its plain copy, its sign letters
// and its memory shortage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/memory/allocator.h"
#include "interpreter/builtins/edit_masks.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/language_file.h"
#include "language_image.h"
#include "temp_dir.h"
#include "vak_home.h"

namespace {

// Numeric masks go through two steps, MSKCompileNumeric and then MSKMaskNumber with the result;
// character and date masks are applied directly. The mask characters are shared state that a test
// may replace, so they are set back to the built-in ones before and after each test.
class EditMasks : public VakHomeTest {
 protected:
  void SetUp() override {
    copyBuildMessages();
    configure();
    startErrors();
    clearOutcome();
    LNGResetBuiltIn();
  }
  void TearDown() override { LNGResetBuiltIn(); }

  // The language file's mask characters replaced by chars.
  void loadMaskCharacters(const char *chars) {
    // Exactly 13 characters are replaced, so chars must have that length too; a shorter or longer
    // text would shift the rest of the image.
    LoadEditedLanguage(langDir, [&](std::string &image) { image.replace(LNG_OFF_MASK, 13, chars); });
    ASSERT_STREQ(LNGMaskCharacters(), chars);
  }

  // value under the numeric mask.
  static std::string number(double v, const char *maskText) {
    // The analysis writes into the mask and keeps pointers to it in info, so it needs a writable
    // copy that lives until the number is formatted.
    std::vector<uint8_t> mask(maskText, maskText + std::strlen(maskText));
    NumericMaskInfo info;
    MSKCompileNumeric(&info, mask.data(), int(mask.size()));
    uint8_t bytes[8];
    BYTPutDoubleLE(bytes, v);
    ValueDescriptor value{VAL_DOUBLE, VAL_STATE_VALUE, -1, 8, bytes};
    // The result is as long as the mask; a '#' left in it betrays a position that was never
    // written.
    std::string out(mask.size(), '#');
    MSKMaskNumber(&value, mask.data(), int(mask.size()), &info, reinterpret_cast<uint8_t *>(out.data()));
    return out;
  }

  TempDir langDir;
};

TEST_F(EditMasks, NumericMaskAnalysis) {
  struct Case {
    const char *mask;
    // positions counts the digit places and the commas plus one for a sign, but not the decimal
    // point: "ZZ,ZZ9.99" has 7 + 1 = 8, and "ZZ9CR" has 3 + 1 = 4, although CR is two characters
    // of suffix.
    int prefix, suffix, decimals, positions;
    char floating, fixed, fill;
    // Set for "ZZZ", which has no 9 to force a digit; a zero then leaves the field blank.
    int blankWhenZero;
  };
  const Case cases[] = {
      {"ZZ9", 0, 0, 0, 3, 0, 0, ' ', 0},           {"ZZZ", 0, 0, 0, 3, 0, 0, ' ', 1},
      {"***9", 0, 0, 0, 4, 0, 0, '*', 0},          {"ZZ,ZZ9.99", 0, 0, 2, 8, 0, 0, ' ', 0},
      {"ZZ9-", 0, 1, 0, 4, 0, 0, ' ', 0},          {"(ZZ9)", 1, 1, 0, 4, 0, 0, ' ', 0},
      {"---9", 0, 0, 0, 4, '-', 0, 0, 0},          {"ZZ9CR", 0, 2, 0, 4, 0, 0, ' ', 0},
      {"$ZZ9", 1, 0, 0, 3, 0, 0, ' ', 0},          {"-$ZZ9", 2, 0, 0, 4, 0, 0, ' ', 0},
      {"+$$$9.99", 0, 0, 2, 7, '$', '+', 0, 0},    {"zz9.", 0, 0, 0, 3, 0, 0, ' ', 0},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> mask(c.mask, c.mask + std::strlen(c.mask));
    NumericMaskInfo info;
    MSKCompileNumeric(&info, mask.data(), int(mask.size()));
    EXPECT_EQ(info.prefixCount, c.prefix) << c.mask;
    EXPECT_EQ(info.suffixCount, c.suffix) << c.mask;
    EXPECT_EQ(info.decimals, c.decimals) << c.mask;
    EXPECT_EQ(info.positions, c.positions) << c.mask;
    EXPECT_EQ(info.floatingSymbol, uint8_t(c.floating)) << c.mask;
    EXPECT_EQ(info.fixedSymbol, uint8_t(c.fixed)) << c.mask;
    EXPECT_EQ(info.fillCharacter, uint8_t(c.fill)) << c.mask;
    EXPECT_EQ(info.blankWhenZero, c.blankWhenZero) << c.mask;
  }
  std::vector<uint8_t> lower{'z', 'z', '9'};
  NumericMaskInfo info;
  MSKCompileNumeric(&info, lower.data(), 3);
  EXPECT_EQ(std::string(lower.begin(), lower.end()), "ZZ9");
  // Both pointers lead into the caller's own mask: the first Z at 0, the 9 at 2.
  EXPECT_EQ(info.firstFill, lower.data());
  EXPECT_EQ(info.firstForced, lower.data() + 2);
}

TEST_F(EditMasks, NumbersUnderNumericMasks) {
  struct Case {
    double value;
    // A comma with no digit before it turns blank, as in 5 under "ZZ,ZZ9.99". Parentheses and CR
    // show only for negative numbers and leave blanks otherwise, while a leading + becomes - for
    // them. Digits beyond the mask's decimals are rounded: 3.456 under "Z9.9" gives 3.5.
    const char *mask, *out;
  };
  const Case cases[] = {
      {5, "ZZ9", "  5"},           {5, "999", "005"},           {0, "ZZZ", "   "},
      {42, "***9", "**42"},        {-5, "ZZ9-", "  5-"},        {5, "ZZ9-", "  5 "},
      {-5, "(ZZ9)", "(  5)"},      {5, "(ZZ9)", "   5 "},       {-42, "---9", " -42"},
      {1234.5, "ZZ,ZZ9.99", " 1,234.50"}, {5, "ZZ,ZZ9.99", "     5.00"}, {0.5, "ZZ9.99", "  0.50"},
      {-1234, "--,--9", "-1,234"}, {7, "$$$9.99", "  $7.00"},  {-7, "ZZ9CR", "  7CR"},
      {7, "ZZ9CR", "  7  "},       {7, "+ZZ9", "+  7"},         {-7, "+ZZ9", "-  7"},
      {1234, "99/99", "12/34"},          {3.456, "Z9.9", " 3.5"},
  };
  for (const Case &c : cases) {
    clearOutcome();
    EXPECT_EQ(number(c.value, c.mask), c.out) << c.value << " under " << c.mask;
    EXPECT_EQ(lastRaised(), 0) << c.value << " under " << c.mask;
  }
}

TEST_F(EditMasks, NumberTooLongFillsTheFieldWithStars) {
  // Five digits do not fit three places; the number is not cut, since "345" would pass for a real
  // value.
  EXPECT_EQ(number(12345, "ZZ9"), "***");
  EXPECT_EQ(lastRaised(), 5507);
}

TEST_F(EditMasks, LanguageMaskCharacters) {
  loadMaskCharacters("MDY.,<>E?mdy$");
  // The mask is still written with the built-in comma, point and $; only the output takes the
  // language's characters.
  EXPECT_EQ(number(1234.5, "ZZ,ZZ9.99"), " 1.234,50");
  EXPECT_EQ(number(7, "$ZZ9"), "E  7");
}

TEST_F(EditMasks, CharacterMask) {
  struct Case {
    // A ? takes the next character of the text and gives nothing once the text is used up, while
    // literals are still written. So "12345" ends in "45-", with the dash moved up and blanks to
    // the mask's length. A backslash makes the next character a literal. In the source some ? are
    // escaped, because two of them before ) or - would form a trigraph.
    const char *text, *mask, *out;
  };
  const Case cases[] = {
      {"1234567890", "(\?\?\?) \?\?\?-\?\?\?\?", "(123) 456-7890"},
      {"12345", "(\?\?\?) \?\?\?-\?\?\?\?", "(123) 45-     "},
      {"ab", "\\?\?-?", "?a-b "},
      {"", "??x", "x  "},
  };
  for (const Case &c : cases) {
    std::string text(c.text);
    ValueDescriptor value{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(text.size()),
                          reinterpret_cast<uint8_t *>(text.data())};
    int n = int(std::strlen(c.mask));
    std::string out(size_t(n), '#');
    MSKApplyCharMask(&value, reinterpret_cast<const uint8_t *>(c.mask), n, reinterpret_cast<uint8_t *>(out.data()));
    EXPECT_EQ(out, c.out) << c.mask;
  }
  // A counted text gives its own length.
  uint8_t counted[8] = {2, 0, 'x', 'y', 'z', 'z', 'z', 'z'};
  ValueDescriptor value{VAL_VARCHAR, VAL_STATE_VALUE, 0, 6, counted};
  std::string out(5, '#');
  MSKApplyCharMask(&value, reinterpret_cast<const uint8_t *>("?-?-?"), 5, reinterpret_cast<uint8_t *>(out.data()));
  EXPECT_EQ(out, "x-y- ");
}

TEST_F(EditMasks, DateMask) {
  struct Case {
    // Only dd, mm, yy and yyyy stand for parts of the date. A single d or m stays as it is, so
    // "yyy" gives "21" and a plain y, and "\dd" gives two literal letters and a blank of padding.
    const char *mask, *out;
  };
  const Case cases[] = {{"dd.mm.yyyy", "09.03.2021"}, {"\\dd", "dd "},       {"MM/DD/YY", "03/09/21"},
                        {"yyyymmdd", "20210309"},     {"d-m-yyy", "d-m-21y"}};
  uint8_t bytes[8];
  // A date is held as the number yyyymmdd in a double.
  BYTPutDoubleLE(bytes, 20210309);
  ValueDescriptor date{VAL_DATE, VAL_STATE_VALUE, 0, 8, bytes};
  for (const Case &c : cases) {
    int n = int(std::strlen(c.mask));
    std::string out(size_t(n), '#');
    MSKApplyDateMask(&date, reinterpret_cast<const uint8_t *>(c.mask), n, reinterpret_cast<uint8_t *>(out.data()));
    EXPECT_EQ(out, c.out) << c.mask;
  }
}

// The field text under the mask with MSKFormatNumeric.
std::string formatField(const char *text, int significant, const char *mask, int *count, int16_t *rc) {
  int n = int(std::strlen(text));
  // The output has the length of the text, not of the mask, and that length is also passed as the
  // room.
  std::string out(size_t(n), '#');
  *rc = MSKFormatNumeric(reinterpret_cast<const uint8_t *>(text), significant,
                         reinterpret_cast<const uint8_t *>(mask), int(std::strlen(mask)),
                         reinterpret_cast<uint8_t *>(out.data()), count, n);
  return out;
}

TEST_F(EditMasks, FormFieldFormatting) {
  struct Case {
    const char *text;
    // The number of characters in the text after its leading blanks, sign and point included: 3
    // for "  -42".
    int significant;
    const char *mask, *out;
    // The same count for the result. "-42" under "ZZ9CR" becomes "42CR", which is 4; for 42 the
    // two blanks in place of CR count as well.
    int count;
  };
  const Case cases[] = {
      {" 1234.5", 6, "ZZZ9.9", " 1234.5", 6},  // mask length differs: plain copy
      {"  -42", 3, "ZZ9CR", " 42CR", 4},
      {"   42", 2, "ZZ9CR", " 42  ", 4},
      {"   -42", 3, "ZZZZZ9", "   -42", 3},
      {"  1234", 4, "ZZ,ZZ9", " 1,234", 5},
  };
  for (const Case &c : cases) {
    int count = -1;
    int16_t rc = -1;
    EXPECT_EQ(formatField(c.text, c.significant, c.mask, &count, &rc), c.out) << c.text << " under " << c.mask;
    EXPECT_EQ(count, c.count) << c.text << " under " << c.mask;
    EXPECT_EQ(rc, 0);
  }
  loadMaskCharacters("MDY.,<>$?mdy$");
  int count = -1;
  int16_t rc = -1;
  // Mask and text differ in length, so the text is copied, but its comma and point are still
  // exchanged for the language's characters.
  EXPECT_EQ(formatField("1,234.5", 7, "Z9", &count, &rc), "1.234,5");
  EXPECT_EQ(count, 7);
}

TEST_F(EditMasks, FormFieldFormattingShortOfMemory) {
  MEMSetRuntimeReady(1);
  MEMSetRecoveryMode(1);
  // Makes an allocation of the formatting fail.
  MEMTestFailNext(1);
  int count = -1;
  int16_t rc = 0;
  // Text and mask are both six characters long, so the length rule does not cause the plain copy
  // here; the shortage does.
  std::string out = formatField("  12.5", 4, "ZZ9.99", &count, &rc);
  // The switches outlast the test, so they are put back before the checks.
  MEMTestFailNext(0);
  MEMSetRecoveryMode(0);
  MEMSetRuntimeReady(0);
  EXPECT_EQ(rc, 3506);
  EXPECT_EQ(out, "  12.5");
  // The count falls back to the number of significant characters passed in.
  EXPECT_EQ(count, 4);
}

}  // namespace
