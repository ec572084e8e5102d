// The server table: the built-ins, alias lookups, the alias file, the
// agent-server test and the kind codes.
#include <string>
#include <vector>

#include "gateway_fixture.h"

namespace {

// What one alias lookup returned and left in its output arguments, so that a test can check the
// return code and both outputs separately.
struct Found {
  int16_t rc;
  int number;
  std::string server;
};

// Both outputs start with marker values, "-" and 99, which shows what the lookup wrote. The cases
// below rely on this: a blank or unknown alias still sets the number to 1 but leaves the server
// name at "-".
Found find(const char *alias, int optional = 0) {
  char server[SRV_NAME_MAX + 1] = "-";
  uint8_t number = 99;
  int16_t rc = SRVFindAlias(optional, alias, server, &number);
  return {rc, number, server};
}

// An alias text as a dictionary field: the presence byte, then the text.
Found findOptional(uint8_t presence, const std::string &text) {
  // The pointer handed over is one past the start, so the presence byte lies directly before the
  // text. With optional set to 1 the lookup depends on that byte, so a plain string literal must
  // not be passed this way.
  std::string field = std::string(1, char(presence)) + text;
  return find(field.c_str() + 1, 1);
}

// One string per entry, "number server alias kind", in table order, so a comparison also checks
// the order of entries. Kind is -1 until SRVKindCode has stored one.
std::vector<std::string> tableRows() {
  std::vector<std::string> rows;
  for (int i = 0; i < SRVEntryCount(); ++i) {
    const ServerEntry *e = SRVEntryAt(i);
    rows.push_back(std::to_string(e->number) + " " + e->server + " " + e->alias + " " + std::to_string(e->kind));
  }
  return rows;
}

const std::vector<std::string> kBuiltins = {"1 vak vak -1", "15 rizuvav rizuvav -1", "16 tarvosk tarvosk -1"};

}  // namespace

TEST_F(GatewayTest, WithoutAliasFileOnlyTheBuiltins) {
  ASSERT_EQ(SRVLoadAliases(), 0);
  EXPECT_EQ(tableRows(), kBuiltins);
  struct Case {
    const char *alias;
    int16_t rc;
    int number;
    const char *server;
  } cases[] = {
      {"VAK", 0, 1, "vak"},
      {"Rizuvav", 0, 15, "rizuvav"},
      {"TARVOSK", 0, 16, "tarvosk"},
      {"tarvosk more", 0, 16, "tarvosk"},
      {"", 0, 1, "-"},
      {" tarvosk", 0, 1, "-"},  // the alias ends at the first blank: empty
      {"oracle", 7901, 1, "-"},
      {"ABCDEFGHI", 7901, 1, "-"},
  };
  // The alias is cut at its first blank and compared without case: "tarvosk more" finds 16, while
  // " tarvosk" is empty and gives the default 1 without an error.
  for (const Case &c : cases) {
    clearOutcome();
    Found f = find(c.alias);
    EXPECT_EQ(f.rc, c.rc) << c.alias;
    EXPECT_EQ(f.number, c.number) << c.alias;
    EXPECT_EQ(f.server, c.server) << c.alias;
    if (c.rc) {
      EXPECT_EQ(argText(1), c.alias) << "the alias is the argument";
    }
  }
  // Eighteen characters at most are looked at.
  clearOutcome();
  // The 26 letters are cut to 18 in the message argument, so it ends at R.
  EXPECT_EQ(find("ABCDEFGHIJKLMNOPQRSTUVWXYZ").rc, 7901);
  EXPECT_EQ(argText(1), "ABCDEFGHIJKLMNOPQR");
}

TEST_F(GatewayTest, OptionalAliasFromADictionaryField) {
  ASSERT_EQ(SRVLoadAliases(), 0);
  struct Case {
    uint8_t presence;
    const char *text;
    int16_t rc;
    int number;
  } cases[] = {
      {1, "tarvosk ", 0, 16},
      {2, "tarvosk ", 0, 1},     // no value: the default
      {0, "tarvosk ", 0, 1},
      {1, "nosuch  ", 0, 1},     // unknown but optional
      {1, "ABCDEFGHI", 7901, 1}, // too long even when optional
  };
  // Only presence 1 counts as a value. An unknown name then falls back to number 1 silently, but
  // nine characters raise 7901 even here.
  for (const Case &c : cases) {
    Found f = findOptional(c.presence, c.text);
    EXPECT_EQ(f.rc, c.rc) << c.text << " presence " << int(c.presence);
    EXPECT_EQ(f.number, c.number) << c.text << " presence " << int(c.presence);
  }
}

TEST_F(GatewayTest, AliasFileEntriesAndSkippedLines) {
  writeAliases(
      "% the installation's aliases\n"
      "\n"
      "   \n"
      "20 tarvosk ORA1 more words\n"
      "21 tarvosk\n"
      "22\n"
      "  30   RIZUVAV   peer   % a comment\r\n"
      "31 vak local%comment\n");
  ASSERT_EQ(SRVLoadAliases(), 0);
  // Lines with fewer than three words, such as "21 tarvosk" and "22", add no entry and no error.
  // Words after the third are ignored, and the server name takes the table's spelling while the
  // alias keeps its own.
  std::vector<std::string> want = kBuiltins;
  want.insert(want.end(), {"20 tarvosk ORA1 -1", "30 rizuvav peer -1", "31 vak local -1"});
  EXPECT_EQ(tableRows(), want);
  Found f = find("ora1");
  EXPECT_EQ(f.rc, 0);
  EXPECT_EQ(f.number, 20);
  EXPECT_EQ(f.server, "tarvosk");
  EXPECT_EQ(SRVAliasName(20), std::string("ORA1"));
  EXPECT_EQ(SRVServerName(30), std::string("rizuvav"));
  EXPECT_EQ(find("PEER").number, 30);
  EXPECT_EQ(find("21").rc, 7901);
}

TEST_F(GatewayTest, LongAliasLineIsReadAsTwoLines) {
  std::string first = "20 tarvosk ORA1";
  // Padding to exactly SRV_ALIAS_LINE_MAX without a line break makes the second entry start where
  // the next read begins. Were it read as one line, "21 tarvosk ORA2" would be extra words and be
  // dropped.
  first.resize(SRV_ALIAS_LINE_MAX, ' ');
  writeAliases(first + "21 tarvosk ORA2\n");
  ASSERT_EQ(SRVLoadAliases(), 0);
  EXPECT_EQ(find("ORA1").number, 20);
  EXPECT_EQ(find("ORA2").number, 21);
}

TEST_F(GatewayTest, VakHomeWithOuterBlanks) {
  // The alias file lies under the path without blanks, so it is found only if the loader trims the
  // variable's value.
  ScopedEnv blanks("VAK", ("  " + home.path() + "  ").c_str());
  writeAliases("20 tarvosk ORA1\n");
  ASSERT_EQ(SRVLoadAliases(), 0);
  EXPECT_EQ(find("ORA1").number, 20);
}

TEST_F(GatewayTest, BadAliasLinesStopTheReading) {
  struct Case {
    const char *line;
    const char *token;
  } cases[] = {
      {"1 vak X", "1"},                    // number taken
      {"20 tarvosk Y", "20"},              // number taken by the line before
      {"23 oracle X", "oracle"},           // not a server of the table
      {"23 ORA1 X", "ORA1"},               // an alias is no server
      {"23 tarvoskXX X", "tarvoskXX"},     // server token of 9 characters
      {"24 tarvosk rizuvav", "rizuvav"},   // alias of a built-in
      {"24 tarvosk ora1", "ora1"},         // alias taken (without case)
      {"25 tarvosk ABCDEFGHI", "ABCDEFGHI"},
      {"0 tarvosk X", "0"},
      {"255 tarvosk X", "255"},
      {"x tarvosk X", "x"},
  };
  for (const Case &c : cases) {
    // Each bad line stands between two good ones: 20 must be kept and 26 must never be reached.
    writeAliases(std::string("20 tarvosk ORA1\n") + c.line + "\n26 tarvosk LATER\n");
    clearOutcome();
    EXPECT_EQ(SRVLoadAliases(), 8229) << c.line;
    EXPECT_EQ(lastRaised(), 8229) << c.line;
    EXPECT_EQ(argText(1), c.token) << c.line;
    std::vector<std::string> want = kBuiltins;
    want.push_back("20 tarvosk ORA1 -1");
    EXPECT_EQ(tableRows(), want) << c.line << ": the entries before stay, none after";
  }
}

TEST_F(GatewayTest, AgentServerTest) {
  writeAliases("20 rizuvav PEER\n21 tarvosk ORA1\n");
  ASSERT_EQ(SRVLoadAliases(), 0);
  struct Case {
    int number;
    int result;
    int raised;
  } cases[] = {{15, 1, 0}, {20, 1, 0}, {1, 0, 0}, {16, 0, 0}, {21, 0, 0}, {99, 0, 7901}, {0, 0, 7901}, {300, 0, 7901}};
  // A known server that is no agent and an unknown number both return 0; only the raised 7901
  // tells them apart.
  for (const Case &c : cases) {
    clearOutcome();
    EXPECT_EQ(SRVIsAgentServer(c.number), c.result) << c.number;
    EXPECT_EQ(lastRaised(), c.raised) << c.number;
  }
  EXPECT_EQ(SRVFindServer(1), 0);
  // The result is an index into the table: the built-ins take 0 to 2, number 20 takes 3 and number
  // 21 takes 4.
  EXPECT_EQ(SRVFindServer(21), 4);
  EXPECT_EQ(SRVFindServer(99), -1);
  EXPECT_EQ(SRVAliasName(99), nullptr);
  EXPECT_EQ(SRVServerName(99), nullptr);
}

TEST_F(GatewayTest, KindCodesFromReportedProductNames) {
  writeAliases("20 tarvosk ORA1\n");
  ASSERT_EQ(SRVLoadAliases(), 0);
  struct Case {
    const char *name;
    int16_t kind;
  } cases[] = {{"vak", 1},    {"POSTGRES", 2}, {"SqlServer", 3}, {"oracle", 4},  {"mysql", 5},
               {"IBMDB2", 7}, {"rizuvav", 15}, {"tarvosk", 16},  {"vakserv", -1}, {"db9", -1}, {"", -1}};
  for (const Case &c : cases) {
    // Sets the kind back to 2 before each name. Without this, "vakserv" would find the 16 left by
    // "tarvosk" and the check for an unchanged kind would fail.
    ASSERT_EQ(SRVKindCode(20, "POSTGRES"), 2);
    EXPECT_EQ(SRVKindCode(20, c.name), c.kind) << c.name;
    // An unlisted name leaves the kind stored before.
    EXPECT_EQ(SRVServerKind(20), c.kind == -1 ? 2 : c.kind) << c.name;
  }
  EXPECT_EQ(SRVServerKind(16), -1) << "other entries keep their kind";
  // A listed product name does not help when the server number has no entry.
  EXPECT_EQ(SRVKindCode(99, "postgres"), -1);
  EXPECT_EQ(SRVServerKind(99), -1);
}
