// Dialect files and tables: loading per server number, the file format,
// refusals, reloading, the default dialect of server 1 and the entry
// lookup of the translation's current server.
#include <string>

#include "gateway_fixture.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "temp_dir.h"

namespace {

// Writes small dialect files into a temporary folder, loads them by server number and compares the
// resulting tables with expected values. A file starts with a line naming the server, then a
// header line of seven values, then mapping lines that each override one entry of a table
// prefilled with default classes. SQLInit has to run before a load, and a table belongs to one
// number, so two numbers of the same server share the file but not the entries. A refused load
// returns a code and leaves the earlier table in place. The lookup by kind goes through the
// current server of the translation state.
const char *kHeader = "TARVOSK|anything\nY|N|first text|second|1|T|0\n";

class DialectTest : public GatewayTest {
 protected:
  TempDir cpi;
  // Declared after cpi because its initializer uses the folder's path, and members are built in
  // declaration order.
  ScopedEnv sqlcpi{"SQLCPI", cpi.path().c_str()};

  void SetUp() override {
    GatewayTest::SetUp();
    // Gives each server a second number, 20 beside 16 for tarvosk and 21 beside 15 for rizuvav, so
    // that loads by alias can be tested.
    writeAliases("20 tarvosk ORA1\n21 rizuvav PEER\n");
    ASSERT_EQ(SQLInit(), 0);
  }
  void writeDialect(const std::string &text, const char *server = "tarvosk") {
    cpi.write(std::string(server) + ".sql", text);
  }
  // Loads the text as tarvosk.sql for server 16.
  int16_t load(const std::string &text, int number = 16) {
    writeDialect(text);
    // Clears what an earlier load reported, so a later argText check sees only this one.
    clearOutcome();
    return SRVLoadDialect(number);
  }
  // Needs a loaded table for the number, as SRVDialectOf gives null without one; at() throws for a
  // kind outside the table.
  static const DialectEntry &entry(int number, int kind) { return SRVDialectOf(number)->entries.at(size_t(kind)); }
};

// Expected default classes, written out from the ranges of the dialect.
int16_t expectedDefault(int k) {
  // Kinds in the gaps between the ranges fall through to -2, which marks no entry: 15 and 99 do,
  // while 14 gives 0 and 24 gives 2.
  if (k <= 14) return 0;
  if ((k >= 20 && k <= 24) || (k >= 40 && k <= 49) || (k >= 60 && k <= 62) || (k >= 70 && k <= 97)) return 2;
  if ((k >= 100 && k <= 104) || (k >= 121 && k <= 204)) return 1;
  if (k >= 210 && k <= 218) return 3;
  if (k >= 240 && k <= 271) return -1;
  return -2;
}

}  // namespace

TEST_F(DialectTest, LoadsPerServerNumberFromTheServersFile) {
  // In the file the bar is written as backslash and bar, which keeps it inside the field instead
  // of ending it.
  writeDialect(std::string(kHeader) + "124|1|Y|Y|UPPER(#1\\|x)\n");
  ASSERT_EQ(SRVLoadDialect(16), 0);
  ASSERT_EQ(SRVLoadDialect(20), 0) << "alias 20 of tarvosk reads tarvosk.sql";
  DialectTable *a = SRVDialectOf(16), *b = SRVDialectOf(20);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_STREQ(a->serverName, "tarvosk");
  EXPECT_STREQ(b->serverName, "tarvosk");
  EXPECT_EQ(entry(20, 124).text, "UPPER(#1|x)");
  a->entries[124].text = "changed";
  EXPECT_EQ(entry(20, 124).text, "UPPER(#1|x)") << "each number has its own table";
  EXPECT_EQ(SRVDialectOf(15), nullptr);
  EXPECT_EQ(SRVDialectOf(21), nullptr);
}

// Without SQLCPI the dialects come from the installation home, never from
// the current directory (the database folder, which clients write to).
TEST_F(DialectTest, WithoutSqlcpiTheHome) {
  ScopedEnv unset("SQLCPI", nullptr);
  TempDir home, here;
  ScopedEnv vak("VAK", home.path().c_str());
  ScopedChdir into(here.path());
  home.write("rizuvav.sql", "rizuvav\n1|1|||1|1|1\n20|2|Y|Y|#1 + #2\n");
  here.write("tarvosk.sql", kHeader);
  ASSERT_EQ(SRVLoadDialect(21), 0);
  EXPECT_EQ(entry(21, 20).text, "#1 + #2");
  clearOutcome();
  // The current directory does hold a tarvosk.sql, so the failure, with the home's path as
  // argument, shows that it is not consulted.
  EXPECT_EQ(SRVLoadDialect(16), 8213);
  EXPECT_EQ(argText(5), home.path() + "/tarvosk.sql");
}

TEST_F(DialectTest, UnknownServersAndMissingFile) {
  writeDialect(kHeader);
  // Server 1 is refused too, although SQLInit gives it a default dialect: 7901 is about the
  // number, 8213 about the file.
  for (int number : {1, 0, 99, 255, -3}) {
    clearOutcome();
    EXPECT_EQ(SRVLoadDialect(number), 7901) << number;
  }
  EXPECT_EQ(SRVLoadDialect(15), 8213) << "no rizuvav.sql";
  EXPECT_EQ(argText(5), cpi.path() + "/rizuvav.sql");
  EXPECT_EQ(SRVDialectOf(15), nullptr);
}

TEST_F(DialectTest, FirstFieldNamesTheServer) {
  // The field has to begin with the server's name, in either case, and may go on after it.
  // "tarvoskX" passes, while "tarvos" is too short and "xtarvosk" starts wrongly.
  struct Case {
    const char *first;
    int16_t rc;
  } cases[] = {{"tarvosk", 0}, {"TARVOSK", 0}, {"tarvoskX", 0}, {"Tarvosk server", 0},
               {"rizuvav", 8215}, {"tarvos", 8215}, {"", 8215}, {"xtarvosk", 8215}};
  for (const Case &c : cases)
    EXPECT_EQ(load(std::string(c.first) + "|x\n1|0|a|b|1|0|1\n"), c.rc) << c.first;
}

TEST_F(DialectTest, HeaderKeepsItsSevenValues) {
  ASSERT_EQ(load(kHeader), 0);
  const DialectHeader &h = SRVDialectOf(16)->header;
  // The two texts sit between the flags: Y and N come first, then the texts, then 1, T and 0,
  // which read as 1, 1 and 0.
  EXPECT_EQ(h.flag1, 1);
  EXPECT_EQ(h.flag2, 0);
  EXPECT_EQ(h.text1, "first text");
  EXPECT_EQ(h.text2, "second");
  EXPECT_EQ(h.flag3, 1);
  EXPECT_EQ(h.flag4, 1);
  EXPECT_EQ(h.flag5, 0);
  EXPECT_EQ(load("tarvosk\n0|0|" + std::string(64, 'h') + "||N|N|N\n"), 0) << "64 characters fit";
  EXPECT_EQ(SRVDialectOf(16)->header.text1.size(), 64u);
}

TEST_F(DialectTest, MappingLines) {
  struct Case {
    // A mapping line reads kind, class, exact, translatable, text; fields after the fifth are
    // ignored. A later line for the same kind replaces the whole entry, so "first" does not
    // survive a second line that has no usable text.
    const char *lines;
    int kind;
    int cls;
    // Only a lone Y, T or 1 counts as true. Lowercase y, "YES", "TT" and an empty field all give
    // 0.
    int exact;
    int translatable;
    // Follows the translatable flag and not the text: "44|2|Y|N|=" drops its "=", while "0|0|Y|Y|"
    // has a text that is empty.
    bool hasText;
    // A backslash keeps the character after it and vanishes when it ends the line; a carriage
    // return is dropped even in mid-text, so "a\rb" becomes "ab".
    const char *text;
  } cases[] = {
      {"44|2|Y|N|=", 44, 2, 1, 0, false, ""},
      {"124|1|Y|Y|UPPER(#1\\|x)", 124, 1, 1, 1, true, "UPPER(#1|x)"},
      {"124|1|Y|Y|first\n124|3|N|Y|second", 124, 3, 0, 1, true, "second"},
      {"124|1|Y|Y|first\n124|1|Y|N|second", 124, 1, 1, 0, false, ""},
      {"50|2|T|1|x", 50, 2, 1, 1, true, "x"},
      {"50|2|y|n|x", 50, 2, 0, 0, false, ""},
      {"50|2|YES|TT|x", 50, 2, 0, 0, false, ""},
      {"50|2|0|F|x", 50, 2, 0, 0, false, ""},
      {"50|2||1|x", 50, 2, 0, 1, true, "x"},
      {"60|-1|Y|Y|a\\\\b", 60, -1, 1, 1, true, "a\\b"},
      {"61|2|Y|Y|ab\r", 61, 2, 1, 1, true, "ab"},
      {"62|2|Y|Y|a\rb|ignored", 62, 2, 1, 1, true, "ab"},
      {"# a comment\n63|2|Y|Y|t\n# another\n64|2|Y|Y|u", 63, 2, 1, 1, true, "t"},
      {"# a comment\n63|2|Y|Y|t\n# another\n64|2|Y|Y|u", 64, 2, 1, 1, true, "u"},
      {"0|0|Y|Y|", 0, 0, 1, 1, true, ""},
      {"271|-1|N|Y|COALESCE(#*)", 271, -1, 0, 1, true, "COALESCE(#*)"},
      {"15|1|Y|Y|x", 15, 1, 1, 1, true, "x"},
      {"70|2|Y|Y|tail\\", 70, 2, 1, 1, true, "tail"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(load(std::string(kHeader) + c.lines + "\n"), 0) << c.lines;
    const DialectEntry &e = entry(16, c.kind);
    EXPECT_EQ(e.code, c.kind) << c.lines;
    EXPECT_EQ(e.cls, c.cls) << c.lines;
    EXPECT_EQ(e.exact, c.exact) << c.lines;
    EXPECT_EQ(e.translatable, c.translatable) << c.lines;
    EXPECT_EQ(e.hasText, c.hasText) << c.lines;
    EXPECT_EQ(e.text, c.text) << c.lines;
  }
}

TEST_F(DialectTest, EmptyOrOverlongLineEndsTheMappings) {
  // Extra fields keep every field within 511 characters.
  std::string at1024 = "41|2|Y|Y|b|" + std::string(400, 'x') + "|" + std::string(400, 'x') + "|";
  // The parts above make 813 characters, so this adds 211 more to the last field and reaches the
  // longest line still read. One more character ends the mappings, yet the load still returns 0.
  at1024.resize(1024, 'x');
  std::string at1025 = at1024 + "x";
  struct Case {
    std::string body;
    bool has41, has42;
  } cases[] = {
      {"40|2|Y|Y|a\n41|2|Y|Y|b\n42|2|Y|Y|c\n", true, true},
      {"40|2|Y|Y|a\n\n41|2|Y|Y|b\n42|2|Y|Y|c\n", false, false},
      {"40|2|Y|Y|a\n41|2|Y|Y|b\n\n42|2|Y|Y|c\n", true, false},
      {"40|2|Y|Y|a\n" + at1025 + "\n42|2|Y|Y|c\n", false, false},
      {"40|2|Y|Y|a\n" + at1024 + "\n42|2|Y|Y|c", true, true},
  };
  // The last case has no newline after its final line, which is read all the same.
  for (const Case &c : cases) {
    ASSERT_EQ(load(kHeader + c.body), 0) << c.body.substr(0, 40);
    EXPECT_TRUE(entry(16, 40).hasText);
    EXPECT_EQ(entry(16, 41).hasText, c.has41) << c.body.substr(0, 40);
    EXPECT_EQ(entry(16, 42).hasText, c.has42) << c.body.substr(0, 40);
  }
}

TEST_F(DialectTest, UnreadableFilesGive8213AndKeepTheEarlierTable) {
  // Loads a good table first, so every refusal below can be seen to leave entry 124 untouched.
  ASSERT_EQ(load(std::string(kHeader) + "124|1|Y|Y|kept\n"), 0);
  struct Case {
    const char *what;
    // The field limit counts characters after unescaping: 600 backslashes give 300, and 212 more
    // make 512, one too many. An overlong first line is refused outright, unlike an overlong
    // mapping line.
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"only comments", "# nothing\n"},
      {"no header line", "tarvosk\n"},
      {"header of six fields", "tarvosk\n1|0|a|b|1|0\n"},
      {"header text of 65", "tarvosk\n1|0|" + std::string(65, 'a') + "|b|1|0|1\n"},
      {"second header text of 65", "tarvosk\n1|0|a|" + std::string(65, 'b') + "|1|0|1\n"},
      {"field of 512", std::string(kHeader) + "40|2|Y|Y|" + std::string(512, 'z') + "\n"},
      {"escaped field of 512", std::string(kHeader) + "40|2|Y|Y|" + std::string(600, '\\') + std::string(212, 'y') + "\n"},
      {"kind 272", std::string(kHeader) + "272|2|Y|Y|x\n"},
      {"kind -1", std::string(kHeader) + "-1|2|Y|Y|x\n"},
      {"kind not a number", std::string(kHeader) + "4x|2|Y|Y|x\n"},
      {"class not a number", std::string(kHeader) + "40|two|Y|Y|x\n"},
      {"four fields", std::string(kHeader) + "40|2|Y|Y\n"},
      {"overlong first line", std::string(1025, 't') + "\n1|0|a|b|1|0|1\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(load(c.text), 8213) << c.what;
    EXPECT_EQ(argText(5), cpi.path() + "/tarvosk.sql") << c.what;
    EXPECT_EQ(entry(16, 124).text, "kept") << c.what;
  }
  // 511 characters are a field.
  EXPECT_EQ(load(std::string(kHeader) + "40|2|Y|Y|" + std::string(511, 'z') + "\n"), 0);
}

TEST_F(DialectTest, SecondLoadRebuildsFromTheDefaults) {
  ASSERT_EQ(load(std::string(kHeader) + "124|3|Y|Y|UPPER(#1)\n15|1|Y|Y|x\n"), 0);
  // This file names only kind 44, so 124 must return to class 1 without text and 15 to -2;
  // anything left from the first load would show here.
  ASSERT_EQ(load("tarvosk\n0|0|||0|0|0\n44|2|N|Y|=\n"), 0);
  const DialectEntry &e = entry(16, 124);
  EXPECT_EQ(e.cls, 1);
  EXPECT_FALSE(e.hasText);
  EXPECT_EQ(e.exact, 0);
  EXPECT_EQ(entry(16, 15).cls, -2);
  EXPECT_EQ(entry(16, 44).text, "=");
  EXPECT_EQ(SRVDialectOf(16)->header.flag1, 0);
  EXPECT_EQ(SRVDialectOf(16)->header.text1, "");
}

TEST_F(DialectTest, EntryLookupOfTheCurrentServer) {
  // Kind 44 is class 2 by default; the file sets it to -2, which hides the entry from the lookup
  // even though it has a text.
  ASSERT_EQ(load(std::string(kHeader) + "124|1|Y|Y|UPPER(#1)\n44|-2|Y|Y|=\n"), 0);
  SQLTranslation().currentServer = 16;
  ASSERT_NE(SQLDialectEntry(124), nullptr);
  EXPECT_EQ(SQLDialectEntry(124)->text, "UPPER(#1)");
  EXPECT_EQ(SQLDialectEntry(44), nullptr) << "class -2 is no entry";
  EXPECT_EQ(SQLDialectEntry(15), nullptr);
  // Kind 20 is not in the file but has a default class, so the lookup finds it, only without a
  // text.
  ASSERT_NE(SQLDialectEntry(20), nullptr);
  EXPECT_FALSE(SQLDialectEntry(20)->hasText);
  EXPECT_EQ(SQLDialectEntry(272), nullptr);
  EXPECT_EQ(SQLDialectEntry(-1), nullptr);
  SQLTranslation().currentServer = 1;
  ASSERT_NE(SQLDialectEntry(124), nullptr);
  EXPECT_FALSE(SQLDialectEntry(124)->hasText) << "the local server's default entry";
  // 20 is an alias of the server loaded as 16, but tables are kept per number, so the lookup finds
  // nothing.
  SQLTranslation().currentServer = 20;
  EXPECT_EQ(SQLDialectEntry(124), nullptr) << "no dialect loaded for 20";
}

// Uses the base fixture because DialectTest has already run SQLInit in its SetUp. The state has
// 255 places indexed by server number, and only number 1 starts with a dialect.
TEST_F(GatewayTest, InitBuildsTheTablesAndTheDefaultDialect) {
  ASSERT_EQ(SQLInit(), 0);
  SQLGatewayState &s = SQLState();
  ASSERT_EQ(s.connection.size(), 255u);
  ASSERT_EQ(s.prefixRange.size(), 255u);
  ASSERT_EQ(s.procedureArea.size(), 255u);
  ASSERT_EQ(s.dialect.size(), 255u);
  for (size_t n = 0; n < 255; ++n) {
    EXPECT_EQ(s.connection[n], -1) << n;
    EXPECT_EQ(s.prefixRange[n], 254) << n;
    EXPECT_EQ(s.procedureArea[n], -1) << n;
    EXPECT_EQ(s.dialect[n] != nullptr, n == 1) << n;
  }
  EXPECT_FALSE(s.cpiStarted);
  const DialectTable *t = SRVDialectOf(1);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->entries.size(), 272u);
  EXPECT_EQ(t->entryCount, 272);
  for (int k = 0; k < 272; ++k) {
    const DialectEntry &e = t->entries[size_t(k)];
    EXPECT_EQ(e.code, k);
    EXPECT_EQ(e.cls, expectedDefault(k)) << k;
    EXPECT_FALSE(e.hasText || e.exact || e.translatable) << k;
  }
  // Literal values at the edges of the ranges, such as 14 and 15 or 239 and 240, check the
  // defaults without relying on expectedDefault.
  struct Point {
    int kind, cls;
  } points[] = {{14, 0}, {15, -2}, {24, 2}, {99, -2}, {104, 1}, {120, -2}, {204, 1}, {218, 3}, {239, -2}, {240, -1}, {271, -1}};
  for (const Point &p : points) EXPECT_EQ(t->entries[size_t(p.kind)].cls, p.cls) << p.kind;
  const DialectHeader &h = t->header;
  EXPECT_EQ(std::vector<int>({h.flag1, h.flag2, h.flag3, h.flag4, h.flag5}), std::vector<int>({1, 0, 1, 0, 1}));
  EXPECT_EQ(h.text1, "");
  EXPECT_EQ(h.text2, "");
}
