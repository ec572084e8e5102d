// The keyword table: its rows, and the lookup's probe order on the
// abbreviations whose meaning that order decides.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "compiler/lexer/keywords.h"

namespace {

int lookup(const char *word, int32_t *value = nullptr) { return PRSKeywordLookup(word, int(std::strlen(word)), value); }

TEST(KeywordTable, RowsAreSortedUniqueAndWellFormed) {
  const KeywordEntry *t = PRSKeywordTable();
  int builtins = 0;
  std::set<std::string> names;
  for (int i = 0; i < KW_ROWS; ++i) {
    std::string name = t[i].name;
    names.insert(name);
    if (name[0] == '$') ++builtins;
    EXPECT_LE(name.size(), 18u) << name;
    EXPECT_GE(t[i].minimum, 1) << name;
    EXPECT_LE(t[i].minimum, name.size()) << name;
    for (char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$') << name;
    if (i > 0) {
      EXPECT_LT(std::strcmp(t[i - 1].name, t[i].name), 0) << t[i - 1].name << " before " << name;
    }
    // Every full name finds its own row.
    EXPECT_EQ(PRSKeywordRow(name.c_str(), int(name.size())), &t[i]) << name;
  }
  EXPECT_EQ(names.size(), size_t(KW_ROWS));
  EXPECT_EQ(builtins, 140);
  EXPECT_EQ(KW_ROWS - builtins, 243);
  EXPECT_STREQ(t[0].name, "$absolute");
  EXPECT_STREQ(t[KW_ROWS - 1].name, "xref");
}

struct Case {
  const char *word;
  int token;
  int32_t value;  // 0: no value delivered
};

TEST(KeywordLookup, AbbreviationsFollowTheProbeOrder) {
  const Case cases[] = {
      {"select", 301, 0},      // six letters of "selectivity"
      {"create", 266, 0},      // "create$$"
      {"break", 285, 0},       // "breakable"
      {"by", 262, 0},          // "bye"
      {"li", 321, 0},          // its own row
      {"list", 321, 0},
      {"wh", 322, 0},          // its own row
      {"whe", 257, 0},         // lands on "when" (minimum 4) and turns left
      {"wher", 322, 0},
      {"where", 322, 0},
      {"when", 368, 0},
      {"$objget", 420, 200},   // "$objgetevent", not "$objgetproperty"
      {"ADD", 286, 0},
      {"Add", 286, 0},
      {"add", 286, 0},
      {"count", 360, 101},
      {"$count", 423, 101},
      {"value", 364, 0},       // VALUES
      {"ca", 257, 0},          // below the minimum of "case"
      {"case", 368, 0},
      {"union", 327, 3},
      {"minus", 327, 5},
      {"centre", 387, 4},
      {"scroll", 406, 80},
      {"$fn", 588, 3},
      {"$null", 347, 0},
      {"null", 347, 0},
      {"sum", 423, 100},
      {"xref", 570, 0},
      {"$absolute", 420, 153},
      {"zzz", 257, 0},
      {"", 257, 0},
  };
  for (const Case &c : cases) {
    int32_t value = 0;
    EXPECT_EQ(lookup(c.word, &value), c.token) << c.word;
    EXPECT_EQ(value, c.value) << c.word;
  }
  // "$objget" is "$objgetevent": the lookup hands over the row.
  const KeywordEntry *row = PRSKeywordRow("$objget", 7);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "$objgetevent");
  int32_t value = 0;
  EXPECT_EQ(lookup("$OBJGET", &value), 420);
  EXPECT_EQ(value, 200);
}

TEST(KeywordLookup, LongWordsAndUnderscoresAreNeverKeywords) {
  EXPECT_EQ(lookup("selectivityselectivit"), 257);  // 21 characters
  EXPECT_EQ(lookup("selectivityselectivi"), 257);   // 20: looked up, no row
  EXPECT_EQ(lookup("sel_ect"), 257);
  EXPECT_EQ(lookup("_"), 257);
  EXPECT_EQ(lookup("fin_"), 257);
  EXPECT_EQ(lookup("find"), 333);
}

}  // namespace
