// Validation of field values: pattern rules, value rules, numeric texts,
// dates, the minimum length, the invalid mark and the failure texts (built
// in and from the language file).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/attributes/attribute_change.h"
#include "forms/display/field_checks.h"
#include "forms/display/field_search.h"
#include "forms/validation/field_validation.h"
#include "language_image.h"
#include "open_display_fixture.h"
#include "runtime/errors/language_file.h"
#include "runtime/values/collate.h"
#include "temp_dir.h"
#include "vak_home.h"

namespace {

// The pointer borrows the string's storage, so it holds only while that string lives and stays
// unchanged.
const uint8_t *Bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

// rules is a literal (it must outlive the field).
ValidationField Field(uint8_t kind, const std::string &value, const char *rules = "") {
  // value is borrowed too: f.value points into the caller's string. That is why the tests keep the
  // text in a named local for as long as the field is used.
  ValidationField f;
  f.kind = kind;
  f.value = Bytes(value);
  f.valueLength = int(value.size());
  f.rules = reinterpret_cast<const uint8_t *>(rules);
  f.rulesLength = int(std::strlen(rules));
  // Rules count as active when there is any rule text; a test that wants a rule present but
  // switched off clears the flag afterwards.
  f.rulesActive = f.rulesLength > 0;
  return f;
}

// Loads a language file whose three validation texts are German.
void LoadValidationTexts(const TempDir &dir) {
  // Text i occupies the 80 bytes from LNG_OFF_VALIDATION + 80 * i, so the third starts 160 bytes
  // into the block. The order must follow the failure codes 1, 2 and 3, because the tests look the
  // texts up by code.
  LoadEditedLanguage(dir, [](std::string &image) {
    const char *texts[] = {"Falsche Eingabe.", "Zu kurz.", "Pflichtfeld ohne Wert."};
    for (int i = 0; i < 3; ++i) {
      std::string field = texts[i];
      // Padding to the full 80 bytes keeps the image the same size; a shorter replacement would
      // shift everything behind it. The zero bytes also end the text and overwrite what a longer
      // text left there.
      field.resize(80, '\0');
      image.replace(size_t(LNG_OFF_VALIDATION + 80 * i), 80, field);
    }
  });
}

// Language texts and the collating table are global state that outlives a test. Both are reset
// before and after each test, so that neither a loaded file nor a changed table can influence the
// next one, whatever order they run in.
class FieldValidation : public ::testing::Test {
 protected:
  TempDir langDir;
  void SetUp() override {
    LNGResetBuiltIn();
    VALClearCollatingTable();
  }
  void TearDown() override {
    LNGResetBuiltIn();
    VALClearCollatingTable();
  }
};

// The value is compared with each alternative between the bars, and one match is enough: "42"
// fails "A9" at its first character but fits "99". An empty alternative, as in "99|", accepts the
// empty value. A backslash makes the next pattern character literal, so "\A9" takes "A1" but not
// "B1".
TEST_F(FieldValidation, PatternRules) {
  struct Case {
    const char *rules, *value;
    bool partial, matches;
  } cases[] = {
      {"A9", "B7", false, true},        {"A9", "7B", false, false},      {"A9|99", "42", false, true},
      {"A9", "B", false, false},        {"A9", "B", true, true},         {"A9", "B7X", true, false},
      {"A9", "B7   ", false, true},     {"X?Z9", "1% 4", false, true},     {"[a-c]x", "bx", false, true},
      {"[a-c]x", "dx", false, false},   {"(:xyz:)9", "y4", false, true}, {"\\A9", "A1", false, true},
      {"\\A9", "B1", false, false},     {"99|", "", false, true},        {"AA|9", "5", false, true},
  };
  // A partial match forgives a value that ends too early, not one that is too long: "B" passes
  // "A9" when partial, while "B7X" still fails. Trailing blanks are not counted as extra
  // characters, so "B7   " passes even as a full match.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " / " + c.value);
    std::string rules = c.rules, value = c.value;
    EXPECT_EQ(FMMatchPattern(Bytes(rules), int(rules.size()), Bytes(value), int(value.size()), c.partial), c.matches);
  }
}

// Both ends of a range belong to it: "1-10|20" takes 1, 10 and 20 but neither 0 nor 15. In "-5-5"
// the first minus is a sign and the second separates the bounds, giving -5 to 5. Bounds are
// compared as numbers, not dates: 20060229 passes because it lies between 20060101 and 20061231,
// although that day does not exist.
TEST_F(FieldValidation, ValueRules) {
  struct Case {
    const char *rules, *value;
    bool matches;
  } cases[] = {
      {"1-10|20", "5", true},    {"1-10|20", "10", true},  {"1-10|20", "20", true}, {"1-10|20", "15", false},
      {"1-10|20", "1", true},    {"1-10|20", "0", false},  {"-5-5", "-5", true},    {"-5-5", "0", true},
      {"-5-5", "5", true},       {"-5-5", "6", false},     {"-5-5", "-6", false},   {"1.5-2.5", " 2.25 ", true},
      {"|", "0", false},         {"20060101-20061231", "20060229", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " / " + c.value);
    std::string rules = c.rules, value = c.value;
    EXPECT_EQ(FMMatchValueRule(Bytes(rules), int(rules.size()), Bytes(value), int(value.size())), c.matches);
  }
}

// A number may have one leading sign, one decimal point and blanks around it, but no blank inside.
// At least one digit is needed, so an empty text, blanks alone and a lone "-" are refused.
TEST_F(FieldValidation, NumericTexts) {
  struct Case {
    const char *text;
    bool number;
  } cases[] = {{"12-", false}, {"1.2.3", false}, {"  -12.5  ", true}, {"+7", true},  {".5", true},
               {"", false},    {"  ", false},    {"-", false},         {"1 2", false}, {"--1", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string t = c.text;
    EXPECT_EQ(FMIsNumericText(Bytes(t), int(t.size())), c.number);
  }
}

// Code 0 is valid, 1 is failed data. The cases cover the century rule: 1900 is divisible by 100
// but not by 400 and has no February 29, while 2000 has one. An underscore where a digit belongs
// and a month 13 fail as well.
TEST_F(FieldValidation, DatesAndTheLeapDay) {
  struct Case {
    const char *value;
    int16_t code;
  } cases[] = {{"20230229", 1}, {"20240229", 0}, {"19000229", 1}, {"20000229", 0},
               {"2024_229", 1}, {"20241301", 1}, {"20241231", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    std::string v = c.value;
    EXPECT_EQ(FMValidateValue(Field(MSK_KIND_DATE, v)), c.code);
  }
}

TEST_F(FieldValidation, ChecksRunInOrderAndLeaveTheFieldInvalid) {
  // These strings must outlive the fields below, which only point into them.
  std::string bad = "1x", shortText = "ab", good = "B7", empty;
  ValidationField numeric = Field(MSK_KIND_NUMERIC, bad);
  numeric.minimumLength = 5;  // the numeric test comes first
  EXPECT_EQ(FMValidateFieldValue(numeric), FM_INVALID_DATA);
  EXPECT_TRUE(numeric.invalid);

  // "ab" breaks both rules: it is shorter than 3, and its "b" is no digit for the "9". The code
  // returned shows that the length is tested before the pattern.
  ValidationField text = Field(MSK_KIND_TEXT, shortText, "A9");
  text.minimumLength = 3;
  EXPECT_EQ(FMValidateFieldValue(text), FM_BELOW_MINIMUM);
  EXPECT_TRUE(text.invalid);

  // The mark set by hand stands for an earlier failure; a successful check has to clear it.
  ValidationField fine = Field(MSK_KIND_TEXT, good, "A9");
  fine.invalid = true;
  EXPECT_EQ(FMValidateFieldValue(fine), FM_VALID);
  EXPECT_FALSE(fine.invalid);

  // "1x" does not fit "A9", so the valid result shows that the flag, not the presence of rule
  // text, decides whether the pattern is applied.
  ValidationField off = Field(MSK_KIND_TEXT, bad, "A9");
  off.rulesActive = false;
  EXPECT_EQ(FMValidateFieldValue(off), FM_VALID);

  // An empty field without minimum length keeps an invalid mark it has.
  ValidationField blank = Field(MSK_KIND_NUMERIC, empty);
  // An empty value passes here even for a numeric field, although FMIsNumericText refuses an empty
  // text. The second call fails only because of the mark set in between.
  EXPECT_EQ(FMValidateFieldValue(blank), FM_VALID);
  blank.invalid = true;
  EXPECT_EQ(FMValidateFieldValue(blank), FM_INVALID_DATA);
  EXPECT_TRUE(blank.invalid);
}

TEST_F(FieldValidation, FailureTextsBuiltInAndFromTheLanguageFile) {
  // Code 0 has no text and gives null, so a caller must not print the result unchecked. An unknown
  // code such as 7 falls back to the text of code 1.
  EXPECT_EQ(FMValidationText(0), nullptr);
  EXPECT_STREQ(FMValidationText(1), "*** Error *** Data fails validation requirements.");
  EXPECT_STREQ(FMValidationText(2), "*** Error *** Data length less than minimum required.");
  EXPECT_STREQ(FMValidationText(3), "*** Error *** Missing value for required field.");
  EXPECT_STREQ(FMValidationText(7), "*** Error *** Data fails validation requirements.");

  LoadValidationTexts(langDir);
  EXPECT_STREQ(FMValidationText(1), "Falsche Eingabe.");
  EXPECT_STREQ(FMValidationText(2), "Zu kurz.");
  EXPECT_STREQ(FMValidationText(3), "Pflichtfeld ohne Wert.");
}

TEST_F(FieldValidation, CollatingTableDecidesLettersAndEqualCharacters) {
  // A table in which "@" has case forms (a letter) and "x" weighs as "y".
  std::string table(768, '\0');
  // The table has three parts of 256 bytes: the weights first, then the lower-case forms from 256
  // and the upper-case forms from 512. It starts out neutral, each character weighing as itself,
  // so the two edits below are the only deviations.
  for (int c = 0; c < 256; ++c) {
    table[size_t(c)] = char(c);
    table[size_t(256 + c)] = char(std::tolower(c));
    table[size_t(512 + c)] = char(std::toupper(c));
  }
  table['x'] = 'y';
  table[256 + '@'] = '`';
  // A failed load would leave the default comparison in force and make the following results
  // meaningless, hence the assertion that stops the test.
  ASSERT_EQ(VALLoadCollatingTable(Bytes(table), table.size()), 0);
  std::string a = "A", at = "@", y = "y", x = "x";
  EXPECT_TRUE(FMMatchPattern(Bytes(a), 1, Bytes(at), 1, false));
  EXPECT_TRUE(FMMatchPattern(Bytes(y), 1, Bytes(x), 1, false));
  // The same two matches are repeated without the table; both turning false shows that the table
  // alone made them succeed.
  VALClearCollatingTable();
  EXPECT_FALSE(FMMatchPattern(Bytes(a), 1, Bytes(at), 1, false));
  EXPECT_FALSE(FMMatchPattern(Bytes(y), 1, Bytes(x), 1, false));
}

}  // namespace

// The checks over an open display: the field left, the required fields and
// the failure texts shown.

class OpenFieldChecks : public OpenDisplayTest {
 protected:
  // The base class goes first because the window property below needs its window.
  void SetUp() override {
    OpenDisplayTest::SetUp();
    LNGResetBuiltIn();
    WMSetWindowProperty(window_, 1, 1);  // messages on
  }
  void TearDown() override {
    LNGResetBuiltIn();
    OpenDisplayTest::TearDown();
  }
  // What the user typed into a field's display: no longer in step.
  static void type(FieldInstance &f, const std::string &text) {
    // The whole room is blanked first so that no characters of a longer earlier text remain behind
    // the new one. The text must fit the room, since the copy is not bounded.
    std::memset(f.displayText, ' ', f.show.room.size());
    std::memcpy(f.displayText, text.data(), text.size());
    f.displayLength = int16_t(text.size());
    // Clearing this option makes the check take the display text into the value; otherwise it
    // could judge the old value.
    FMSetOption(&f, FM_OPTION_IN_STEP, false);
  }
  TempDir langDir;
};

TEST_F(OpenFieldChecks, AFailedFieldStaysInvalidAndTheCursorGoesBackIntoIt) {
  makeForm({TestFormField{.row = 2, .column = 5, .width = 6, .rules = "A9"},
            TestFormField{.row = 3, .column = 5, .width = 6},
            TestFormField{.row = 4, .column = 5, .width = 8, .kind = MSK_KIND_NUMERIC},
            TestFormField{.row = 5, .column = 5, .width = 8, .kind = MSK_KIND_DATE},
            TestFormField{.row = 6, .column = 5, .width = 8}});
  field(1).attributes.minimumLength = 3;
  struct Case {
    int field;
    std::string typed;
    int16_t code;
  } cases[] = {
      {0, "7B", FM_INVALID_DATA}, {0, "B7", FM_VALID},         {1, "ab", FM_BELOW_MINIMUM},
      {1, "abc", FM_VALID},       {2, "12-", FM_INVALID_DATA}, {2, "1.2.3", FM_INVALID_DATA},
      {2, " -12.5 ", FM_VALID},   {3, "20230229", FM_INVALID_DATA}, {3, "20240229", FM_VALID},
  };
  // The cursor state is shared by all fields of the live display, so each case sets it anew. Row
  // 20 and a false freshEntry match no expected failure result, so a stale state cannot pass for a
  // moved cursor.
  FieldEditState &d = FMLive()->edit;
  for (const Case &c : cases) {
    FieldInstance &f = field(c.field);
    type(f, c.typed);
    d.cursorRow = 20;
    d.cursorColumn = 1;
    d.freshEntry = false;
    EXPECT_EQ(FMValidateField(&f, FM_CHECK_SHOW), c.code) << c.typed;
    EXPECT_EQ(FMHasInput(&f, FM_INPUT_INVALID), c.code != FM_VALID) << c.typed;
    if (c.code != FM_VALID) {
      // Numeric fields on their last cell, others on their first.
      EXPECT_EQ(d.cursorRow, f.row) << c.typed;
      // The numeric field starts at column 5 and is 8 wide, so its last cell is 5 + 8 - 1 = 12.
      EXPECT_EQ(d.cursorColumn, c.field == 2 ? 12 : 5) << c.typed;
      EXPECT_TRUE(d.freshEntry);
    }
  }
  // The value took the typed text back.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field(1).value), 3), "abc");
  // Mode 3 leaves the cursor where it is; a protected field is not checked.
  type(field(0), "77");
  d.cursorRow = 20;
  EXPECT_EQ(FMValidateField(&field(0), 3), FM_INVALID_DATA);
  EXPECT_EQ(d.cursorRow, 20);
  FMSetOwnLevel(&field(4), FM_LEVEL_PROTECTED);
  type(field(4), "");
  field(4).attributes.minimumLength = 5;
  EXPECT_EQ(FMValidateField(&field(4), FM_CHECK_SHOW), FM_VALID);
  // An invalid field left unchanged and empty stays invalid.
  FieldInstance &again = field(1);
  type(again, "");
  // With the minimum back at 0 the length can no longer cause a failure, so the result below comes
  // from the mark set by hand.
  again.attributes.minimumLength = 0;
  FMSetInput(&again, FM_INPUT_INVALID, true);
  EXPECT_EQ(FMValidateField(&again, FM_CHECK_SHOW), FM_INVALID_DATA);
  EXPECT_TRUE(FMHasInput(&again, FM_INPUT_INVALID));
}

// Partial match is the field's attribute: an attribute change switches it.
TEST_F(OpenFieldChecks, PartialMatchFollowsTheFieldsAttribute) {
  makeForm({TestFormField{.row = 2, .column = 5, .width = 6, .rules = "A9"}});
  FieldInstance &f = field(0);
  // "B" satisfies the "A" and ends before the "9": a failure as a full match, but enough for a
  // partial one.
  type(f, "B");
  EXPECT_EQ(FMValidateField(&f, 3), FM_INVALID_DATA);
  AttributeChange on;
  on.set = FM_ATTR_PARTIAL;
  FMSetAttributes(on, &f, 0);
  // The text is typed again so that the second check starts from the same input and only the
  // attribute differs.
  type(f, "B");
  EXPECT_EQ(FMValidateField(&f, 3), FM_VALID) << "the value may stop before the end of its alternative";
}

TEST_F(OpenFieldChecks, AnEmptyRequiredFieldIsShownOnTheLastRowWithoutMessageField) {
  makeForm({TestFormField{.row = 1, .column = 1, .width = 6},
            TestFormField{.row = 2, .column = 1, .width = 6, .flags1 = FM_DEF_REQUIRED},
            TestFormField{.row = 3, .column = 1, .width = 6, .flags1 = FM_DEF_REQUIRED}});
  // Field 0 is not required and field 2 is filled, which leaves field 1 as the one required field
  // without a value.
  setValue(0, "x");
  setValue(2, "there");
  FieldInstance *f = FMCheckRequiredFields(FM_CHECK_SHOW);
  EXPECT_EQ(f, &field(1));
  // The rows are counted from 0 here, so 23 is row 24, the last one.
  EXPECT_EQ(windowRows().at(23), "*** Error *** Missing value for required field.");
  EXPECT_TRUE(FMShown().messageLine);
  EXPECT_EQ(FMShown().messageShown, FMInstanceIndex(&field(1)));
  // Filled, nothing is found; with messages off nothing is written.
  setValue(1, "y");
  EXPECT_EQ(FMCheckRequiredFields(FM_CHECK_SHOW), nullptr);
  // The earlier message is wiped first; otherwise the empty window expected below could not show
  // that nothing was written. Turning messages off suppresses the text only, and the search still
  // returns the field.
  WMClearWindow(window_, 1, 0);
  setValue(1, "");
  WMSetWindowProperty(window_, 1, 0);
  EXPECT_EQ(FMCheckRequiredFields(FM_CHECK_SHOW), &field(1));
  EXPECT_TRUE(windowRows().empty());
}

TEST_F(OpenFieldChecks, TheRequiredSearchModesKeepTheFirstOrTheLast) {
  makeForm({TestFormField{.row = 1, .column = 1, .width = 6, .flags1 = FM_DEF_REQUIRED},
            TestFormField{.row = 2, .column = 1, .width = 6},
            TestFormField{.row = 3, .column = 1, .width = 6, .flags1 = FM_DEF_REQUIRED}});
  EXPECT_EQ(FMCheckRequiredFields(FM_CHECK_FIRST), &field(0));
  EXPECT_EQ(FMCheckRequiredFields(FM_CHECK_LAST), &field(2));
  EXPECT_FALSE(FMShown().modified);
  // A field edited since its load marks the display modified; mode 6 then
  // ends with none.
  type(field(1), "new");
  // Fields 0 and 2 are still required and empty, so in this mode a null result does not mean that
  // the required fields are filled.
  EXPECT_EQ(FMCheckRequiredFields(FM_CHECK_MODIFIED), nullptr);
  EXPECT_TRUE(FMShown().modified);
  EXPECT_TRUE(FMShown().unsetValue) << "field 0 was never loaded";
}

TEST_F(OpenFieldChecks, WithAMessageFieldTheTextBecomesItsValue) {
  makeForm({TestFormField{.row = 1, .column = 1, .width = 6, .flags1 = FM_DEF_REQUIRED, .help = "Your name"},
            TestFormField{.row = 2, .column = 1, .width = 6},
            TestFormField{.row = 20, .column = 1, .width = 30, .flags3 = FM_DEF_MESSAGE_FIELD}});
  // The message field is 30 wide, so the text is cut after "valid". It lies on row 20, index 19,
  // and the message line stays unused.
  FMValidationMessage(&field(0), FM_INVALID_DATA, 0);
  EXPECT_EQ(windowRows().at(19), "*** Error *** Data fails valid") << "cut to the message field's length";
  EXPECT_EQ(windowRows().size(), 20u) << "the last row stays empty";
  EXPECT_FALSE(FMShown().messageLine);
  // The help text of another field; the language file's texts replace the
  // built-in ones.
  FMShowFieldMessage(&field(1));
  EXPECT_LT(windowRows().size(), 20u) << "no help text: the message field's own default (none)";
  FMShowFieldMessage(&field(0));
  EXPECT_EQ(windowRows().at(19), "Your name");
  // The file is loaded while the display is open; the next message already uses its text, so texts
  // are looked up when shown.
  LoadValidationTexts(langDir);
  FMValidationMessage(&field(0), FM_MISSING_REQUIRED, 0);
  EXPECT_EQ(windowRows().at(19), "Pflichtfeld ohne Wert.");
}

TEST_F(OpenFieldChecks, AttachedCodeWaitsForKeysOfItsClass) {
  makeForm({TestFormField{.row = 1, .column = 1, .width = 6}});
  // The test switches on attached code directly in the form's cache entry. A wait then needs both
  // the matching key class and a key that is not plain.
  UICacheEntry &e = buffer_->slots[0];
  uint32_t id = 0;
  EXPECT_FALSE(FMAttachedCodeWaiting(&id, &field(0), 2, 3)) << "no attached code";
  e.codeAttached = 1;
  e.codeFollowUp = 1;
  EXPECT_FALSE(FMAttachedCodeWaiting(&id, &field(0), 1, 3)) << "another key class";
  EXPECT_FALSE(FMAttachedCodeWaiting(&id, &field(0), 2, 1)) << "a plain key";
  EXPECT_TRUE(FMAttachedCodeWaiting(&id, &field(0), 2, 3));
  EXPECT_EQ(id, e.object);
  // The id is cleared so that the value from the previous call cannot hide a write: without a
  // field the answer is still true, but no id is stored.
  id = 0;
  EXPECT_TRUE(FMAttachedCodeWaiting(&id, nullptr, 2, 3)) << "code waits, not the field's form";
  EXPECT_EQ(id, 0u);
}
