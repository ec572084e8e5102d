// Validation of field values: pattern rules, value rules, numeric texts,
// dates, the minimum length, the invalid mark and the failure texts (built
// in and from the language file).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/validation/field_validation.h"
#include "runtime/errors/language_file.h"
#include "runtime/values/collate.h"
#include "temp_dir.h"
#include "vak_home.h"

namespace {

const uint8_t *Bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

// rules is a literal (it must outlive the field).
ValidationField Field(uint8_t kind, const std::string &value, const char *rules = "") {
  ValidationField f;
  f.kind = kind;
  f.value = Bytes(value);
  f.valueLength = int(value.size());
  f.rules = reinterpret_cast<const uint8_t *>(rules);
  f.rulesLength = int(std::strlen(rules));
  f.rulesActive = f.rulesLength > 0;
  return f;
}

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
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " / " + c.value);
    std::string rules = c.rules, value = c.value;
    EXPECT_EQ(FMMatchPattern(Bytes(rules), int(rules.size()), Bytes(value), int(value.size()), c.partial), c.matches);
  }
}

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
  std::string bad = "1x", shortText = "ab", good = "B7", empty;
  ValidationField numeric = Field(MSK_KIND_NUMERIC, bad);
  numeric.minimumLength = 5;  // the numeric test comes first
  EXPECT_EQ(FMValidateFieldValue(numeric), FM_INVALID_DATA);
  EXPECT_TRUE(numeric.invalid);

  ValidationField text = Field(MSK_KIND_TEXT, shortText, "A9");
  text.minimumLength = 3;
  EXPECT_EQ(FMValidateFieldValue(text), FM_BELOW_MINIMUM);
  EXPECT_TRUE(text.invalid);

  ValidationField fine = Field(MSK_KIND_TEXT, good, "A9");
  fine.invalid = true;
  EXPECT_EQ(FMValidateFieldValue(fine), FM_VALID);
  EXPECT_FALSE(fine.invalid);

  ValidationField off = Field(MSK_KIND_TEXT, bad, "A9");
  off.rulesActive = false;
  EXPECT_EQ(FMValidateFieldValue(off), FM_VALID);

  // An empty field without minimum length keeps an invalid mark it has.
  ValidationField blank = Field(MSK_KIND_NUMERIC, empty);
  EXPECT_EQ(FMValidateFieldValue(blank), FM_VALID);
  blank.invalid = true;
  EXPECT_EQ(FMValidateFieldValue(blank), FM_INVALID_DATA);
  EXPECT_TRUE(blank.invalid);
}

TEST_F(FieldValidation, FailureTextsBuiltInAndFromTheLanguageFile) {
  EXPECT_EQ(FMValidationText(0), nullptr);
  EXPECT_STREQ(FMValidationText(1), "*** Error *** Data fails validation requirements.");
  EXPECT_STREQ(FMValidationText(2), "*** Error *** Data length less than minimum required.");
  EXPECT_STREQ(FMValidationText(3), "*** Error *** Missing value for required field.");
  EXPECT_STREQ(FMValidationText(7), "*** Error *** Data fails validation requirements.");

  std::string image(reinterpret_cast<const char *>(LNGImage()), LNG_IMAGE_SIZE);
  const char *texts[] = {"Falsche Eingabe.", "Zu kurz.", "Pflichtfeld ohne Wert."};
  for (int i = 0; i < 3; ++i) {
    std::string field = texts[i];
    field.resize(80, '\0');
    image.replace(size_t(LNG_OFF_VALIDATION + 80 * i), 80, field);
  }
  std::string version("5.1.00");
  version.resize(10, '\0');
  image.replace(LNG_OFF_VERSION, 10, version);
  std::string path = langDir.write("language.vak", image);
  ScopedEnv env("VAKLANG", path.c_str());
  LNGLoadFile();
  EXPECT_STREQ(FMValidationText(1), "Falsche Eingabe.");
  EXPECT_STREQ(FMValidationText(2), "Zu kurz.");
  EXPECT_STREQ(FMValidationText(3), "Pflichtfeld ohne Wert.");
}

TEST_F(FieldValidation, CollatingTableDecidesLettersAndEqualCharacters) {
  // A table in which "@" has case forms (a letter) and "x" weighs as "y".
  std::string table(768, '\0');
  for (int c = 0; c < 256; ++c) {
    table[size_t(c)] = char(c);
    table[size_t(256 + c)] = char(std::tolower(c));
    table[size_t(512 + c)] = char(std::toupper(c));
  }
  table['x'] = 'y';
  table[256 + '@'] = '`';
  ASSERT_EQ(VALLoadCollatingTable(Bytes(table), table.size()), 0);
  std::string a = "A", at = "@", y = "y", x = "x";
  EXPECT_TRUE(FMMatchPattern(Bytes(a), 1, Bytes(at), 1, false));
  EXPECT_TRUE(FMMatchPattern(Bytes(y), 1, Bytes(x), 1, false));
  VALClearCollatingTable();
  EXPECT_FALSE(FMMatchPattern(Bytes(a), 1, Bytes(at), 1, false));
  EXPECT_FALSE(FMMatchPattern(Bytes(y), 1, Bytes(x), 1, false));
}

}  // namespace
