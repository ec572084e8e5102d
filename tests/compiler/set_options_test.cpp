// The SET option table that the compiler and the executor both read: its
// words find their rows, numbers without a row name no option, and each
// family of options has its kind and range.
#include <gtest/gtest.h>
#include <strings.h>

#include "compiler/nodes/set_options.h"

namespace {

// Each word goes to an option number and that number to a table row, whose own word is then
// compared without regard to case. A number that leads to a neighbouring row therefore fails even
// though both lookups succeed.
TEST(SetOptionTable, WordsFindTheirRowsWhateverTheCase) {
  for (const char *word : {"echo", "NullText", "LOCKTIMEOUT", "barewords", "keytimeout"}) {
    int16_t option = CMPOptionWord(word);
    ASSERT_NE(option, 0) << word;
    const SetOptionSpec *o = CMPSetOptionSpec(option);
    // The next check reads through this pointer, so a missing row has to end the test here.
    ASSERT_NE(o, nullptr) << word;
    EXPECT_EQ(strcasecmp(o->word, word), 0) << word;
  }
  EXPECT_EQ(CMPOptionWord("write"), SETOPT_WRITE_WORD);
  EXPECT_EQ(CMPOptionWord("headings"), 0);  // a keyword of the language
  EXPECT_EQ(CMPOptionWord("nosuchword"), 0);
  // A null word is valid input and gives 0, the same answer as an unknown word.
  EXPECT_EQ(CMPOptionWord(nullptr), 0);
}

TEST(SetOptionTable, NumbersWithoutARowNameNoOption) {
  // Besides a negative number, zero and the largest 16-bit value, the list holds two named output
  // options: having a constant does not imply having a row.
  for (int n : {-1, 0, 1, 6, 29, 35, int(SETOPT_OUTPUT_DOCUMENT), int(SETOPT_OUTPUT_APPEND), 121, 127, 137, 32767})
    EXPECT_EQ(CMPSetOptionSpec(n), nullptr) << n;
}

TEST(SetOptionTable, EachFamilyHasItsKindAndRange) {
  struct Case {
    int option;
    SetOptionKind kind;
    int low, high;
  };
  const Case cases[] = {
      {SETOPT_ECHO, SETKIND_SWITCH, 0, 0},          {SETOPT_LOCAL_ECHO_STATEMENTS, SETKIND_SWITCH, 0, 0},
      {SETOPT_DELIMITER, SETKIND_TEXT, 0, 0},       {SETOPT_SAVE, SETKIND_NONE, 0, 0},
      {SETOPT_COLUMN, SETKIND_NUMBER, 0, 32767},    {SETOPT_PAGESIZE, SETKIND_NUMBER, 1, 32767},
      {SETOPT_DOCUMENT_FORMAT, SETKIND_NUMBER, 0, 2}, {SETOPT_LOCK_TIMEOUT, SETKIND_NUMBER, -1, 32000},
      {SETOPT_OUTPUT_FORMAT, SETKIND_NUMBER, 31, 32}, {SETOPT_STOP_ERRORS, SETKIND_SESSION, 0, 0},
      {SETOPT_SERVER_MODE, SETKIND_SERVER_MODE, 1, 3}, {SETOPT_BLOCKFACTOR, SETKIND_BLOCK_FACTOR, 1, 100},
      {SETOPT_XML_HEADER, SETKIND_VALUE_WORD, 0, 0}, {SETOPT_JAVATRACE, SETKIND_ON_OFF, 0, 0},
  };
  for (const Case &c : cases) {
    const SetOptionSpec *o = CMPSetOptionSpec(c.option);
    ASSERT_NE(o, nullptr) << c.option;
    EXPECT_EQ(o->number, c.option);
    EXPECT_EQ(o->kind, c.kind) << c.option;
    // The range is compared for these three kinds alone; the zeros given for the other kinds are
    // fillers that nothing checks.
    if (c.kind == SETKIND_NUMBER || c.kind == SETKIND_SERVER_MODE || c.kind == SETKIND_BLOCK_FACTOR) {
      EXPECT_EQ(o->low, c.low) << c.option;
      EXPECT_EQ(o->high, c.high) << c.option;
    }
  }
}

}  // namespace
