// Display masks of form fields: the empty numeric display, normal and
// calculator entry, the credit sign, date entry and its range checks, the
// century of a two-digit year in each program, text placeholders, value to
// display and back, and the language file's mask letters and month names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/masks/control_mask.h"
#include "language_image.h"
#include "forms/masks/display_masks.h"
#include "open_display_fixture.h"
#include "runtime/memory/allocator.h"
#include "windows/editbox/window_editbox.h"
#include "windows/messages/window_queue.h"
#include "windows/tree/window_tree.h"
#include "forms/windows/window_table.h"
#include "runtime/errors/language_file.h"
#include "runtime/start/options.h"
#include "temp_dir.h"
#include "vak_home.h"

namespace {

// A field of one kind under a picture, with its own buffers.
struct TestField {
  // The field f keeps raw pointers into these three vectors, so they must not be resized after
  // construction, and a copied TestField would still work on the buffers of its source.
  std::vector<uint8_t> picture, value, display;
  MaskField f;
  // The picture is written in the built-in letters and localised here, so a test that wants other
  // mask letters has to load its language file before it builds the field.
  TestField(uint8_t kind, const std::string &pic, int maxLength = 0) {
    picture.assign(pic.begin(), pic.end());
    MSKLocalisePicture(picture.data(), int(picture.size()));
    // Value and display get 40 bytes more than the picture; setValue and setDisplay copy without a
    // bounds check and rely on this room.
    int size = int(picture.size()) + 40;
    value.assign(size_t(size), ' ');
    display.assign(size_t(size), ' ');
    f.kind = kind;
    f.picture = picture.data();
    f.pictureLength = int(picture.size());
    f.value = value.data();
    f.display = display.data();
    // A maxLength of 0 stands for the length of the picture.
    f.maxLength = maxLength > 0 ? maxLength : int(picture.size());
    f.visibleLength = int(picture.size());
  }
  // Reads the whole width of the picture rather than displayLength, which can be shorter: an empty
  // ZZZ,ZZ9.99 has a displayLength of 4 while ten characters are compared.
  std::string shown() const { return std::string(display.begin(), display.begin() + f.pictureLength); }
  std::string valueText() const { return std::string(value.begin(), value.begin() + f.valueLength); }
  void setValue(const std::string &v) {
    std::memcpy(value.data(), v.data(), v.size());
    f.valueLength = int(v.size());
  }
  // Goes after MSKPrepareField in the tests, because preparing a field can write a display of its
  // own, such as 0.00 for a numeric one.
  void setDisplay(const std::string &d) {
    std::memcpy(display.data(), d.data(), d.size());
    f.displayLength = int(d.size());
  }
  // Types each character through the field's numeric entry; the results.
  std::string type(const std::string &keys) {
    // Collects one digit per key, 0 for a key that was taken and 1 for one that was refused, so
    // "10" means that the first of two keys was refused.
    std::string results;
    for (char c : keys) {
      // The choice and the width come from f.numeric, which the constructor does not fill;
      // MSKPrepareField has to run before the first key. Only calculator entry is handed the
      // cursor, as its digits can go before or after the point.
      int rc = f.numeric.calculator ? MSKEnterCalculatorChar(f, uint8_t(c), f.display, f.numeric.width, &f.cursor)
                                    : MSKEnterNumericChar(f, uint8_t(c), f.display, f.numeric.width);
      results += char('0' + rc);
    }
    return results;
  }
};

// Language tables, options and the current program are global state, so they are reset before and
// after each test; otherwise a loaded language file or a century option would leak into the next
// one.
class DisplayMasks : public ::testing::Test {
 protected:
  TempDir langDir;
  void SetUp() override {
    LNGResetBuiltIn();
    CNFResetForTests();
    // Agent is the starting program; tests whose result depends on the program switch it
    // themselves.
    WMSetProgram(WMProgram::Agent);
  }
  void TearDown() override {
    LNGResetBuiltIn();
    CNFResetForTests();
    WMSetProgram(WMProgram::Agent);
  }
  // Loads a language file made from the built-in image with edit applied.
  template <typename Edit>
  void loadLanguage(Edit edit) {
    LoadEditedLanguage(langDir, edit);
  }
  void loadMaskCharacters(const char *chars) {
    // The replacement has to be exactly 13 characters long. A shorter or longer one would change
    // the size of the image and shift everything stored behind the mask letters.
    loadLanguage([&](std::string &image) { image.replace(LNG_OFF_MASK, 13, chars); });
    ASSERT_STREQ(LNGMaskCharacters(), chars);
  }
};

TEST_F(DisplayMasks, EmptyNumericDisplayShowsBlanksAndZeros) {
  TestField t(MSK_KIND_NUMERIC, "ZZZ,ZZ9.99");
  MSKPrepareField(t.f);
  EXPECT_EQ(t.shown(), "      0.00");
  EXPECT_EQ(t.f.displayLength, 4);
  // Six digit places before the point and two after it make 8; the comma and the point do not
  // count.
  EXPECT_EQ(t.f.numeric.maxDigits, 8);
}

// Normal entry pushes digits in from the right, so 1, 2, 3 gives 0.01, 0.12, 1.23. Calculator
// entry builds the whole part until a point is typed, so the same keys give 1.00, 12.00, 123.00.
TEST_F(DisplayMasks, NormalAndCalculatorEntryOfTheSameDigits) {
  struct Case {
    bool calculator;
    std::vector<std::string> after;  // the display after each of 1, 2, 3, 4
  } cases[] = {
      {false, {"      0.01", "      0.12", "      1.23", "     12.34"}},
      {true, {"      1.00", "     12.00", "    123.00", "  1,234.00"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.calculator ? "calculator" : "normal");
    TestField t(MSK_KIND_NUMERIC, "ZZZ,ZZ9.99");
    t.f.calculator = c.calculator;
    MSKPrepareField(t.f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(t.type(std::string(1, char('1' + i))), "0");
      EXPECT_EQ(t.shown(), c.after[size_t(i)]);
    }
    EXPECT_FALSE(t.f.empty);
  }
}

TEST_F(DisplayMasks, NormalEntryGrowsGroupsAndRefusesBeyondTheMaximum) {
  TestField t(MSK_KIND_NUMERIC, "ZZZ,ZZ9.99");
  MSKPrepareField(t.f);
  // Ten keys are accepted although the picture holds eight digits: the two leading zeros are taken
  // without using up a place, and 12345678 then fills the picture.
  EXPECT_EQ(t.type("0012345678"), "0000000000");
  EXPECT_EQ(t.shown(), "123,456.78");
  EXPECT_EQ(t.type("9"), "1");
  // The point is refused in normal entry, where its place is fixed by the picture.
  EXPECT_EQ(t.type("."), "1");
  EXPECT_EQ(t.shown(), "123,456.78");
  // Deleting drops the last digit and moves the others one place right, so 123,456.78 becomes
  // 12,345.67; a group comma goes once no digit stands before it.
  EXPECT_EQ(MSKDeleteNumericDigit(t.f), 0);
  EXPECT_EQ(t.shown(), " 12,345.67");
  EXPECT_EQ(MSKDeleteNumericDigit(t.f), 0);
  EXPECT_EQ(t.shown(), "  1,234.56");
  EXPECT_EQ(MSKDeleteNumericDigit(t.f), 0);
  EXPECT_EQ(t.shown(), "    123.45");
}

TEST_F(DisplayMasks, CalculatorDecimalsAfterThePoint) {
  TestField t(MSK_KIND_NUMERIC, "ZZZ,ZZ9.99");
  t.f.calculator = true;
  MSKPrepareField(t.f);
  EXPECT_EQ(t.type("12.5"), "0000");
  EXPECT_EQ(t.shown(), "     12.50");
  // The second point is refused, but the 9 after it still lands in the free second decimal,
  // turning 12.50 into 12.59.
  EXPECT_EQ(t.type(".9"), "10");
  EXPECT_EQ(t.shown(), "     12.59");
  EXPECT_EQ(t.type("1"), "1");  // both decimals taken
  // In calculator entry a deleted decimal falls back to 0 and the other digits stay where they
  // are, unlike the shift of normal entry.
  EXPECT_EQ(MSKDeleteCalculatorDigit(t.f), 0);
  EXPECT_EQ(t.shown(), "     12.50");
}

TEST_F(DisplayMasks, CreditSignShowsCrAndPlusPutsTheFillBack) {
  TestField t(MSK_KIND_NUMERIC, "ZZ9.99CR");
  // The fill character shows in the two places of the unused credit sign; the leading digit places
  // stay blank.
  t.f.fill = '_';
  MSKPrepareField(t.f);
  EXPECT_EQ(t.shown(), "  0.00__");
  EXPECT_EQ(t.type("5-"), "00");
  EXPECT_EQ(t.shown(), "  0.05CR");
  // The amount is already negative, so a second minus is refused and changes nothing.
  EXPECT_EQ(t.type("-"), "1");
  EXPECT_EQ(t.type("+"), "0");
  EXPECT_EQ(t.shown(), "  0.05__");
}

TEST_F(DisplayMasks, MinusStandsInFrontOfTheDigits) {
  TestField t(MSK_KIND_NUMERIC, "ZZZ9.99");
  MSKPrepareField(t.f);
  // The minus is accepted before any digit and then stays directly in front of the number, in a
  // place that would otherwise be blank.
  EXPECT_EQ(t.type("-12"), "000");
  EXPECT_EQ(t.shown(), "  -0.12");
  EXPECT_EQ(t.type("+"), "0");
  EXPECT_EQ(t.shown(), "   0.12");
}

// The range check comes with the second digit of a part. For "0132" the month 01 passes, day 32 is
// refused at index 3, and the position returns to 3, where the day starts in MM/DD/YYYY; a bad
// month returns to 0.
TEST_F(DisplayMasks, OutOfRangeMonthOrDayGoesBackToTheStartOfItsPart) {
  struct Case {
    const char *digits;
    int refusedAt;  // index of the refused digit
    int backTo;
  } cases[] = {{"13", 1, 0}, {"0132", 3, 3}, {"00", 1, 0}, {"1200", 3, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.digits);
    TestField t(MSK_KIND_DATE, "MM/DD/YYYY");
    MSKPrepareField(t.f);
    // Entry moves this copy of the cursor, not the field's own, so the position can be checked by
    // itself.
    int position = t.f.cursor;
    for (int i = 0; c.digits[i]; ++i) {
      int rc = MSKEnterDateDigit(t.f, uint8_t(c.digits[i]), t.f.display, &position);
      EXPECT_EQ(rc, i == c.refusedAt ? 1 : 0);
    }
    EXPECT_EQ(position, c.backTo);
  }
  TestField t(MSK_KIND_DATE, "MM/DD/YYYY");
  MSKPrepareField(t.f);
  int position = t.f.cursor;
  for (char c : std::string("12312026")) EXPECT_EQ(MSKEnterDateDigit(t.f, uint8_t(c), t.f.display, &position), 0);
  EXPECT_EQ(t.shown(), "12/31/2026");
}

// With century 19 and threshold 50, Agent puts years below the threshold in the next century: 49
// becomes 2049 and 50 becomes 1950. Interactive leaves the threshold out and gives 1949.
TEST_F(DisplayMasks, TwoDigitYearCenturyByProgram) {
  CNFSetValue(OPT_DEFAULT_CENTURY, "19");
  CNFSetValue(OPT_CENTURY_THRESHOLD, "50");
  struct Case {
    WMProgram program;
    const char *display;
    const char *value;
  } cases[] = {{WMProgram::Agent, "01/02/49", "20490102"},
               {WMProgram::Agent, "01/02/50", "19500102"},
               {WMProgram::Interactive, "01/02/49", "19490102"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.display);
    WMSetProgram(c.program);
    TestField t(MSK_KIND_DATE, "MM/DD/YY");
    MSKPrepareField(t.f);
    t.setDisplay(c.display);
    MSKDisplayToValue(t.f);
    EXPECT_EQ(t.valueText(), c.value);
    EXPECT_FALSE(t.f.invalid);
  }
}

TEST_F(DisplayMasks, DateWithAMissingDigitIsInvalid) {
  TestField t(MSK_KIND_DATE, "MM/DD/YYYY");
  MSKPrepareField(t.f);
  // The day still shows its mask letters. The result is an empty value with the invalid flag set,
  // not a partly filled date.
  t.setDisplay("01/DD/2020");
  MSKDisplayToValue(t.f);
  EXPECT_TRUE(t.f.invalid);
  EXPECT_EQ(t.f.valueLength, 0);
}

TEST_F(DisplayMasks, DateValueToDisplayAndBack) {
  TestField t(MSK_KIND_DATE, "DD.MM.YYYY");
  t.f.framed = true;
  // Date values are stored as year, month, day whatever the picture's order, so 20260317 is
  // rearranged to 17.03.2026 and back.
  t.setValue("20260317");
  MSKValueToDisplay(t.f);
  EXPECT_EQ(t.shown(), "17.03.2026");
  // No MSKPrepareField call comes before this; MSKValueToDisplay sets the state bit itself.
  EXPECT_TRUE(t.f.state & MSK_STATE_PICTURE_BUILT);
  MSKDisplayToValue(t.f);
  EXPECT_EQ(t.valueText(), "20260317");
}

TEST_F(DisplayMasks, PlaceholderOnlyStorageKeepsTheTypedCharacters) {
  struct Case {
    const char *value, *shown;
  } cases[] = {{"5551234567", "(555) 123-4567"}, {"5551", "(555) 1\?\?-\?\?\?\?"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // The question marks are escaped because two of them followed by a closing parenthesis or a
    // hyphen form a trigraph, which a compiler that honours trigraphs would replace.
    TestField t(MSK_KIND_TEXT, "(\?\?\?) \?\?\?-\?\?\?\?");
    t.f.placeholderOnly = true;
    t.f.framed = true;
    t.setValue(c.value);
    MSKValueToDisplay(t.f);
    EXPECT_EQ(t.shown(), c.shown);
    // Literals are left out on the way back, and so are unfilled placeholders: "5551" returns as
    // four characters, not padded to ten.
    MSKDisplayToValue(t.f);
    EXPECT_EQ(t.valueText(), c.value);
  }
}

TEST_F(DisplayMasks, TextEntryStepsToTheNextPlaceholder) {
  TestField t(MSK_KIND_TEXT, "\?\?-\?");
  MSKPrepareField(t.f);
  int position = t.f.cursor;
  EXPECT_EQ(MSKEnterTextChar(t.f, 'a', t.f.display, &position), 0);
  EXPECT_EQ(position, 1);
  // The b fills place 1, and the position then jumps over the hyphen at place 2 to the placeholder
  // at 3.
  EXPECT_EQ(MSKEnterTextChar(t.f, 'b', t.f.display, &position), 0);
  EXPECT_EQ(position, 3);
  // The result 1 does not mean refusal here: the c is stored, as the shown text proves below, and
  // the position moves past the end.
  EXPECT_EQ(MSKEnterTextChar(t.f, 'c', t.f.display, &position), 1);  // no placeholder follows
  EXPECT_EQ(position, 4);
  EXPECT_EQ(t.shown(), "ab-c");
  t.f.autoskip = true;
  // The last placeholder is typed over again; with autoskip on, filling it gives 0 instead of 1.
  position = 3;
  EXPECT_EQ(MSKEnterTextChar(t.f, 'd', t.f.display, &position), 0);
  EXPECT_EQ(position, 4);
}

// Missing decimals are filled with zeros, leading zeros are dropped and the sign moves next to the
// first digit, so "001234.5" shows as 1,234.50 and "-12.00" keeps its minus beside the 12.
TEST_F(DisplayMasks, NumericValueToDisplayInEachProgram) {
  struct Case {
    WMProgram program;
    bool calculator;
    const char *value;
    const char *shown;
  } cases[] = {{WMProgram::Agent, false, "1234.5", "  1,234.50"},
               {WMProgram::Agent, false, "12", "     12.00"},
               {WMProgram::Agent, false, "-12.00", "    -12.00"},
               {WMProgram::Interactive, false, "1234.5", "  1,234.50"},
               {WMProgram::Interactive, true, "001234.5", "  1,234.50"},
               {WMProgram::Interactive, false, "7", "      7.00"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    WMSetProgram(c.program);
    TestField t(MSK_KIND_NUMERIC, "ZZZ,ZZ9.99");
    t.f.calculator = c.calculator;
    t.f.framed = true;
    t.setValue(c.value);
    EXPECT_EQ(MSKValueToDisplay(t.f), 0);
    EXPECT_EQ(t.shown(), c.shown);
  }
}

TEST_F(DisplayMasks, NumericDisplayToValue) {
  TestField t(MSK_KIND_NUMERIC, "ZZZ,ZZ9.99");
  MSKPrepareField(t.f);
  t.type("123456");
  MSKDisplayToValue(t.f);
  // The value keeps the decimal point but loses the group comma of 1,234.56.
  EXPECT_EQ(t.valueText(), "1234.56");
  TestField credit(MSK_KIND_NUMERIC, "ZZ9.99CR");
  MSKPrepareField(credit.f);
  credit.type("125-");
  MSKDisplayToValue(credit.f);
  // The trailing CR of the display becomes a leading minus in the value.
  EXPECT_EQ(credit.valueText(), "-1.25");
}

TEST_F(DisplayMasks, PicturesTakeTheLanguageFilesMaskLetters) {
  // Day, month and year letters T, M, J; separator "." and point ",".
  loadMaskCharacters("MTJ.,<>$?mtj$");
  TestField date(MSK_KIND_DATE, "DD/MM/YYYY");
  EXPECT_EQ(std::string(date.picture.begin(), date.picture.end()), "TT/MM/JJJJ");
  MSKPrepareField(date.f);
  int position = date.f.cursor;
  for (char c : std::string("31122026")) MSKEnterDateDigit(date.f, uint8_t(c), date.f.display, &position);
  EXPECT_EQ(date.shown(), "31/12/2026");
  TestField number(MSK_KIND_NUMERIC, "ZZZ,ZZ9.99");
  // Group separator and decimal point trade places under the loaded letters, while the slashes of
  // the date picture above are literals and stay.
  EXPECT_EQ(std::string(number.picture.begin(), number.picture.end()), "ZZZ.ZZ9,99");
  number.f.calculator = true;
  MSKPrepareField(number.f);
  number.type("1234");
  EXPECT_EQ(number.shown(), "  1.234,00");
}

TEST_F(DisplayMasks, MonthAbbreviationsComeFromTheMonthNames) {
  // The abbreviations are built first, so the check does not depend on what an earlier test left
  // behind.
  MSKMonthAbbrevs();
  EXPECT_STREQ(MSKMonthAbbrevText(), "JanFebMarAprMayJunJulAugSepOctNovDec");
  const char *names[] = {"Januar", "Februar", "Maerz", "April", "Mai", "Juni",
                         "Juli", "August", "September", "Oktober", "November", "Dezember"};
  loadLanguage([&](std::string &image) {
    for (int m = 1; m <= 12; ++m) {
      // Month records are 16 bytes apart and counted from 1, so March lies 48 bytes after
      // LNG_OFF_MONTHS.
      size_t at = size_t(LNG_OFF_MONTHS + 16 * m);
      std::string name = names[m - 1];
      std::string field = name;
      // Padding the name with zeros to 12 bytes keeps the image the same size and wipes the rest
      // of a longer built-in name.
      field.resize(12, '\0');
      image.replace(at, 12, field);
      // The length of the name follows its 12 bytes; the byte after it is cleared, and the last
      // two bytes of the record are left alone.
      image[at + 12] = char(name.size());
      image[at + 13] = 0;
    }
  });
  int length = 0, days = 0;
  const char *march = LNGMonthName(3, &length, &days);
  ASSERT_EQ(std::string(march, size_t(length)), "Maerz");
  // The text is built on request, so it has to be built again after the language file changes. It
  // takes the first three letters of each name: Maerz gives Mae.
  MSKMonthAbbrevs();
  EXPECT_STREQ(MSKMonthAbbrevText(), "JanFebMaeAprMaiJunJulAugSepOktNovDez");
}

}  // namespace

namespace {

// Numbers go to the right, framed or not, and their length shrinks to the characters shown, 4 for
// "12.5". Text keeps its full length of 8, and in a framed window it is not moved at all. Code 4
// centres: "ab" gets three blanks on each side.
TEST(FieldJustify, ByKindAndJustificationCode) {
  struct Case {
    uint8_t kind, justification;
    bool framed;
    const char *text, *result;
    int length;
  } cases[] = {
      {MSK_KIND_NUMERIC, 1, false, "12.5    ", "    12.5", 4},
      {MSK_KIND_NUMERIC, 1, true, "  -7    ", "      -7", 2},
      {MSK_KIND_TEXT, FM_JUSTIFY_NONE, false, "  ab    ", "  ab    ", 8},
      {MSK_KIND_TEXT, FM_JUSTIFY_LEFT, false, "  ab    ", "ab      ", 8},
      {MSK_KIND_TEXT, FM_JUSTIFY_RIGHT, false, "  ab    ", "      ab", 8},
      {MSK_KIND_TEXT, 4, false, "ab      ", "   ab   ", 8},
      {MSK_KIND_TEXT, FM_JUSTIFY_RIGHT, true, "  ab    ", "  ab    ", 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    MaskField f;
    f.kind = c.kind;
    f.justification = c.justification;
    f.framed = c.framed;
    std::string text = c.text;
    // Goes in as the full buffer length and is rewritten by the call.
    int length = int(text.size());
    FMJustifyText(f, reinterpret_cast<uint8_t *>(text.data()), &length);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(length, c.length);
  }
}

TEST(FieldJustify, WordWrappedFieldIsReflowedIntoItsLines) {
  MaskField f;
  f.kind = MSK_KIND_TEXT;
  f.justification = FM_JUSTIFY_WRAP;
  // Ten columns by three rows give 30, equal to maxLength; re-flowing depends on that match.
  f.width = 10;
  f.height = 3;
  f.maxLength = 30;
  std::string text = "hello world";
  text.resize(30, '#');  // beyond the length: blank-filled first
  int length = 11;
  FMJustifyText(f, reinterpret_cast<uint8_t *>(text.data()), &length);
  EXPECT_EQ(text, "hello     world               ");
  // "hello" is padded to the full line of 10 and "world" adds 5, which makes 15.
  EXPECT_EQ(length, 15);
  length = 15;
  // Text that is already wrapped gives 2, as "hello" and "world" take one line each.
  EXPECT_EQ(FMReflowText(f, reinterpret_cast<uint8_t *>(text.data()), &length), 2);
  // A field whose maximum length is not its size is not re-flowed.
  f.maxLength = 40;
  std::string other = "hello world";
  other.resize(30, ' ');
  length = 30;
  FMJustifyText(f, reinterpret_cast<uint8_t *>(other.data()), &length);
  EXPECT_EQ(other.substr(0, 11), "hello world");
}

}  // namespace

// Taking a field's display back into its value.

class FieldMasks : public OpenDisplayTest {};

TEST_F(FieldMasks, TheDisplayGoesBackIntoTheValueByHowItWasBuilt) {
  makeForm({TestFormField{.width = 10, .kind = MSK_KIND_NUMERIC, .picture = "ZZZ,ZZ9.99"},
            TestFormField{.row = 2, .width = 10, .kind = MSK_KIND_DATE, .picture = "MM/DD/YYYY"},
            TestFormField{.row = 3, .width = 14, .length = 10, .picture = "(\?\?\?) \?\?\?-\?\?\?\?",
                          .flags2 = FM_DEF_PLACEHOLDER_ONLY},
            TestFormField{.row = 4, .width = 8}});
  setValue(0, "1234.5");
  setValue(1, "20261218");
  setValue(2, "5551234567");
  // The trailing blank is lost on the way back, but the two leading ones belong to the value.
  setValue(3, "  plain ");
  struct Case {
    int field;
    std::string display, value;
  } cases[] = {{0, "  1,234.50", "1234.50"},
               {1, "12/18/2026", "20261218"},
               {2, "(555) 123-4567", "5551234567"},
               {3, "  plain", "  plain"}};
  for (const Case &c : cases) {
    FieldInstance &f = field(c.field);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(f.displayText), c.display.size()), c.display);
    char out[64];
    // The returned count gives the length of the text in out; the check builds its string from
    // that count and does not look for a terminator.
    const int n = MSKTakeDisplay(f, out, int(sizeof out));
    EXPECT_EQ(std::string(out, size_t(n)), c.value) << c.display;
    EXPECT_FALSE(FMHasInput(&f, FM_INPUT_EMPTY));
  }
  // An empty display takes an empty value.
  setValue(3, "");
  char out[16];
  EXPECT_EQ(MSKTakeDisplay(field(3), out, int(sizeof out)), 0);
  EXPECT_TRUE(FMHasInput(&field(3), FM_INPUT_EMPTY));
}

// Control masks on an edit control of the window system.

class ControlMasks : public OpenDisplayTest {
 protected:
  void SetUp() override {
    OpenDisplayTest::SetUp();
    MSKInstallCaretHooks();
  }
  void TearDown() override {
    // The control is a child of the display's window, so it goes before the base class tears that
    // down. IsWindow covers a control that is already gone.
    if (control_ && IsWindow(control_)) DestroyWindow(control_);
    OpenDisplayTest::TearDown();
  }
  // An edit control bound to field n, its mask begun and attached.
  WND *bind(int n) {
    control_ = make(CLS_EDITBOX, 0, 5, 1, 20, WMWindowAt(window_)->platform, WS_VISIBLE);
    // The item links the control to its field and must outlive the control, which is why it is a
    // member. There is one item and one control_, so a test binds one control at a time.
    item_.field = &field(n);
    control_->formItem = &item_;
    // The mask is begun before it is attached, so the control receives the display that already
    // holds the mask.
    EXPECT_EQ(MSKBeginControlMask(field(n)), 0);
    MSKAttachControlMask(field(n), control_);
    return control_;
  }
  std::string controlText() const {
    char text[64] = {};
    SendMessage(control_, WM_GETTEXT, reinterpret_cast<long>(text), long(sizeof text));
    return text;
  }
  // The low 16 bits hold the start of the selection, which serves as the caret position; the end
  // in the upper bits is cut off.
  int caret() const { return int(SendMessage(control_, EM_GETSEL, 0, 0) & 0xffff); }
  void key(long k) { SendMessage(control_, WM_KEYDOWN, k, 0); }
  void type(const std::string &s) {
    // Characters travel as key-down messages just like Home or Backspace. The cast keeps
    // characters above 127 from turning negative.
    for (char c : s) key(uint8_t(c));
  }
  WND *control_ = nullptr;
  DialogItem item_{};
};

TEST_F(ControlMasks, TheCaretStaysOnThePlaceholders) {
  makeForm({TestFormField{.width = 14, .length = 10, .picture = "(\?\?\?) \?\?\?-\?\?\?\?", .flags2 = FM_DEF_PLACEHOLDER_ONLY}});
  bind(0);
  EXPECT_EQ(controlText(), "(\?\?\?) \?\?\?-\?\?\?\?");
  // Place 0 is the opening parenthesis, so the first placeholder is at 1.
  EXPECT_EQ(caret(), 1);
  type("555");
  EXPECT_EQ(controlText(), "(555) \?\?\?-\?\?\?\?");
  EXPECT_EQ(caret(), 6) << "over the literals to the next placeholder";
  // Left stops at the first placeholder, and End and Right stop at 6, the first unfilled place
  // after the three typed digits.
  struct Move {
    long key;
    int caret;
  } moves[] = {{KEY_HOME, 1}, {KEY_LEFT, 1}, {KEY_RIGHT, 2}, {KEY_RIGHT, 3}, {KEY_END, 6}, {KEY_RIGHT, 6}};
  for (const Move &m : moves) {
    key(m.key);
    EXPECT_EQ(caret(), m.caret) << m.key;
  }
  // A click beyond the filled part lands after it; one inside on the
  // nearest placeholder.
  SendMessage(control_, EM_SETSEL, 0, long(13u << 16 | 12u));
  EXPECT_EQ(caret(), 6);
  SendMessage(control_, EM_SETSEL, 0, long(1u << 16 | 0u));
  EXPECT_EQ(caret(), 1);
  // Backspace erases the last filled character; Delete is refused.
  key(KEY_END);
  // From place 6 the erase goes back over the blank and the parenthesis to the digit at place 3.
  key(KEY_BACKSPACE);
  EXPECT_EQ(controlText(), "(55\?) \?\?\?-\?\?\?\?");
  EXPECT_EQ(caret(), 3);
  key(KEY_DELETE);
  EXPECT_EQ(controlText(), "(55\?) \?\?\?-\?\?\?\?");
  // Eight digits fill place 3 and the seven placeholders behind it, passing over the literals
  // between them.
  type("51234567");
  EXPECT_EQ(controlText(), "(555) 123-4567");
  // Leaving keeps only the ten characters typed.
  MSKHookLeave(&field(0), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field(0).value), 10), "5551234567");
  // Leaving ends the mask for the field, while the control still shows the text with its literals.
  EXPECT_FALSE(FMMaskState(field(0)) & MSK_STATE_MASK_BUILT);
  EXPECT_EQ(controlText(), "(555) 123-4567");
}

TEST_F(ControlMasks, ADateMaskTakesItsDigitsOnTheDateLetters) {
  makeForm({TestFormField{.width = 10, .kind = MSK_KIND_DATE, .picture = "MM/DD/YYYY"},
            TestFormField{.row = 2, .width = 10, .kind = MSK_KIND_DATE, .picture = "MM/DD/YYYY"}});
  setValue(0, "20261218");
  setValue(1, "");
  bind(1);
  EXPECT_EQ(controlText(), "MM/DD/YYYY");
  EXPECT_EQ(caret(), 0);
  type("12");
  EXPECT_EQ(controlText(), "12/DD/YYYY");
  EXPECT_EQ(caret(), 3);
  key(KEY_BACKSPACE);
  EXPECT_EQ(controlText(), "12/DD/YYYY") << "a date refuses the erase key";
  MSKHookLeave(&field(1), nullptr);
  // The value is in year, month, day order, so the typed month 12 sits after four missing year
  // digits. Leaving a control keeps such a partial date, where MSKDisplayToValue empties it.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field(1).value), 8), "____12__") << "missing digits are _";
  // A full date's digits replace the letters of the mask.
  DestroyWindow(control_);
  // The first control had to be destroyed before this, because bind overwrites control_ and
  // TearDown would no longer reach it.
  bind(0);
  EXPECT_EQ(controlText(), "12/18/2026");
  // The index of the last filled place, counted from 0 in a mask of ten characters.
  EXPECT_EQ(field(0).show.maskFilled, 9);
}

TEST_F(ControlMasks, NoMemoryForTheWidenedMaskGives3506) {
  makeForm({TestFormField{.width = 14, .length = 20, .picture = "(\?\?\?) \?\?\?-\?\?\?\?"}});
  setValue(0, "abc");
  const std::string before(reinterpret_cast<char *>(field(0).displayText), 14);
  // Set directly before the call under test so that the failure hits its allocation and not one
  // made while the form is set up.
  MEMTestFailNext(1);
  EXPECT_EQ(MSKBeginControlMask(field(0)), EC_FORMS_NO_MEMORY);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field(0).displayText), 14), before);
  // The second attempt succeeds, which shows that the failed one left the field usable.
  EXPECT_EQ(MSKBeginControlMask(field(0)), 0);
  EXPECT_EQ(field(0).displayLength, 20) << "widened to the maximum length";
  // Six placeholders are added behind the 14 of the picture to reach 20. This field does not store
  // placeholders only, so "abc" lies over the opening parenthesis as well.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field(0).displayText), 20), "abc\?) \?\?\?-\?\?\?\?\?\?\?\?\?\?");
}

// Getting no mask is not an error: the call still gives 0, leaves the display length alone and
// marks the absence with a maskFirst of -1.
TEST_F(ControlMasks, AFieldThatIsProtectedOrHasNoMaskGetsNone) {
  makeForm({TestFormField{.width = 8, .picture = "\?\?-\?\?", .flags1 = FM_DEF_PROTECTED}, TestFormField{.row = 2, .width = 8}});
  setValue(0, "ab");
  for (int n : {0, 1}) {
    const int16_t length = field(n).displayLength;
    EXPECT_EQ(MSKBeginControlMask(field(n)), 0);
    EXPECT_EQ(field(n).displayLength, length);
    EXPECT_EQ(field(n).show.maskFirst, -1);
  }
}
