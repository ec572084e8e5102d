// Language faults found by driving the real vakdbagent as a user would, on
// the data fixture's database (Emp with Ann, Bob and Cid): the error levels
// a statement reads after a failed one, COMPUTE in a LIST, named sets that
// keep their members, whole XML values, text blocks of one-word lines,
// objects named by a plain word and messages that name the culprit.
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

class LanguageFaultsTest : public DataAgentTest {
 protected:
  void SetUp() override {
    DataAgentTest::SetUp();
    enter([] { ASSERT_EQ(DWVariable("v1", "int     ", 0, DIRRootObject()), 0); });
  }
  struct Step {
    std::string command;
    Status status;
    std::vector<std::string> lines;
  };
  // Runs the steps in a session of their own and checks each status and
  // output.
  void runSession(const std::vector<Step> &steps) {
    auto c = start();
    expectSessionStarted(*c);
    for (const Step &k : steps) {
      Outcome o = run(*c, k.command);
      EXPECT_EQ(statusOf(o), k.status) << k.command << "\n" << serverLog();
      EXPECT_EQ(o.lines, k.lines) << k.command;
    }
    endSession(*c);
  }
};

// A failed statement's severity (3 for 5505) is what the next statement
// reads in $ErrLevel and $LastErrLevel; a successful statement then resets
// $ErrLevel and leaves $LastErrLevel.
TEST_F(LanguageFaultsTest, ErrorLevelsFollowTheLastFailure) {
  const std::string levels = "OUTPUT $ErrCode, $ErrLevel, $LastErrLevel";
  documents({{"PL", {"OUTPUT (1 / 0)", levels, levels}}});
  runSession({
      {"PL", {0, 0, 0}, {right("0", 17), right("5505", 12) + "        3        3", right("0", 12) + "        0        3"}},
  });
}

// A LET whose value does not convert into the variable (an overflow of the
// 16-bit int, a text that is no number) answers its error and leaves the
// variable as it was; the next LET stores again.
TEST_F(LanguageFaultsTest, AFailedLetLeavesTheVariableAsItWas) {
  runSession({
      {"LET v1 = 7", {0, 0, 0}, {}},
      {"LET v1 = 40000", {5506, 0, 0}, {}},
      {"OUTPUT v1", {0, 0, 0}, {right("7", 8)}},
      {"LET v1 = v1 * 10000", {5506, 0, 0}, {}},
      {"LET v1 = \"garbage\"", {5502, 0, 0}, {}},
      {"OUTPUT v1", {0, 0, 0}, {right("7", 8)}},
      {"LET v1 = 8", {0, 0, 0}, {}},
      {"OUTPUT v1", {0, 0, 0}, {right("8", 8)}},
  });
}

// The COMPUTE items of a LIST run for each member before its line.
TEST_F(LanguageFaultsTest, ListRunsItsComputeItemsForEachMember) {
  runSession({
      {"LET v1 = 0", {0, 0, 0}, {}},
      {"LIST ALL Emp ORDER BY name COMPUTE (LET v1 = v1 + 1) FORMAT name v1",
       {0, 0, 3},
       {"", "name             v1", "", "Ann               1", "Bob               2", "Cid               3"}},
      {"OUTPUT v1", {0, 0, 3}, {right("3", 8)}},
  });
}

// Under XML output a value is written whole, however wide the argument it
// was made from.
TEST_F(LanguageFaultsTest, XmlValuesAreWhole) {
  runSession({
      {"SET OUTPUT FORMAT XMLSIMPLE", {0, 0, 0}, {}},
      {"OUTPUT $escapexml('x<y>&\"z')", {0, 0, 0}, {"x&lt;y&gt;&amp;&quot;z"}},
      {"OUTPUT $concat(\"[\", $escapexml(\"a&b\"), \"]\")", {0, 0, 0}, {"[a&amp;b]"}},
  });
}

// In generate mode every line of a text block is written out, a line of one
// word like a line of several.
TEST_F(LanguageFaultsTest, TextBlocksKeepOneWordLines) {
  documents({{"PG", {"OUTPUT \"before\"", "<<", "single", "12", "  indented", "two words", "last$", ">>",
                     "OUTPUT \"after\""}}});
  runSession({
      {"GENERATE PG", {0, 0, 0}, {"before", "single", "12", "  indented", "two words", "lastafter"}},
      {"PG", {0, 0, 0}, {"before", "after"}},
  });
}

// A dictionary command that names a field or variable by a plain word
// reaches its own check of the object.
TEST_F(LanguageFaultsTest, ObjectsNamedByAPlainWord) {
  runSession({
      {"PERMISSION v1 OWNER READ", {7025, 0, 0}, {}},
      {"CREATE FIELD v1 pay2 IN VAK", {7883, 0, 0}, {}},
      {"PERMISSION age OWNER READ UPDATE", {0, 0, 0}, {}},
      {"PERMISSION Emp.age OWNER READ UPDATE", {0, 0, 0}, {}},
  });
  for (const char *message :
       {"PERMISSION takes a directory, a field, an entity set or a relationship with records of its own, not v1.",
        "Fields can be created only in entity sets, relationships with records of their own and documents, not in "
        "v1."})
    EXPECT_NE(serverLog().find(std::string("] ") + message + "\n"), std::string::npos) << serverLog();
}

// An unknown word where a set must stand is reported with the word; with
// no set named at all the current set is meant, and there is none yet.
TEST_F(LanguageFaultsTest, AnUnknownSetNameIsNamed) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    std::string command;
    int code;
    std::string message;
  } cases[] = {
      {"FIND Nosuch", 4008, "Nosuch is not a keyword, a name or an object that can stand here."},
      {"LIST Nosuch", 4008, "Nosuch is not a keyword, a name or an object that can stand here."},
      {"SELECT * FROM Nosuch", 4008, "Nosuch is not a keyword, a name or an object that can stand here."},
      {"NEXT Nosuch", 4008, "Nosuch is not a keyword, a name or an object that can stand here."},
      {"FIND Emp WHERE age > 1 -> Found", 0, ""},
      {"LIST Nosuch WHERE age > 1", 4008, "Nosuch is not a keyword, a name or an object that can stand here."},
      {"LIST WHERE age > 40", 0, ""},
  };
  for (const Case &k : cases) {
    size_t logged = serverLog().size();
    EXPECT_EQ(run(*c, k.command).code, k.code) << k.command << serverLog();
    if (!k.message.empty()) {
      EXPECT_NE(serverLog().find("] " + k.message + "\n", logged), std::string::npos) << k.command << serverLog();
    }
  }
  endSession(*c);
}

// A new object whose name is a field of another set: the message names the
// name, the directory and the set.
TEST_F(LanguageFaultsTest, ANameUnderAnotherOwnerNamesBoth) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "CREATE ENTITYSET age IN VAK").code, 7890);
  endSession(*c);
  EXPECT_NE(serverLog().find("] The name age is used in the directory VAK by a member of Emp.\n"), std::string::npos)
      << serverLog();
}

// A misspelt name is taken as text; SET BAREWORDS ON reports it with 4409,
// in a client command and in a program run by name, for a condition, a
// sort key and an output column; SET BAREWORDS OFF silences it again. The
// warning is raised while the statement compiles, before it runs: the
// statement's own status is its run's.
TEST_F(LanguageFaultsTest, MisspeltNamesCanBeSeen) {
  documents({{"PB", {"FIND Emp WHERE nmae = \"Ann\""}}});
  auto c = start();
  expectSessionStarted(*c);
  const std::string taken = " WE [Vak Agent, ] The word nmae is taken as text.\n";
  struct Case {
    std::string command;
    Status status;
    bool reported;
  } cases[] = {
      {"FIND Emp WHERE nmae = \"Ann\"", {0, 0, 0}, false},
      {"SET BAREWORDS ON", {0, 0, 0}, false},
      {"FIND Emp WHERE nmae = \"Ann\"", {0, 0, 0}, true},
      {"PB", {0, 0, 0}, true},
      {"LIST ALL Emp ORDER BY nmae FORMAT name", {0, 0, 3}, true},
      {"LIST Emp FORMAT nmae", {0, 0, 1}, true},
      {"FIND Emp WHERE name = \"Ann\"", {0, 0, 1}, false},
      {"SET BAREWORDS OFF", {0, 0, 0}, false},
      {"FIND Emp WHERE nmae = \"Ann\"", {0, 0, 0}, false},
      {"PB", {0, 0, 0}, false},
  };
  for (const Case &k : cases) {
    size_t logged = serverLog().size();
    EXPECT_EQ(statusOf(run(*c, k.command)), k.status) << k.command << serverLog();
    EXPECT_EQ(serverLog().find(taken, logged) != std::string::npos, k.reported) << k.command << serverLog();
  }
  endSession(*c);
}

// The example of SET BAREWORDS in docs/language.md: its statements, run in
// order, give the warning it shows in the server log.
TEST_F(LanguageFaultsTest, TheLanguagePageExampleOfBareWordsRuns) {
  std::string page = TempDir::read(std::string(VAK_TEST_SOURCE_DIR) + "/docs/language.md");
  size_t from = page.find("\n## Misspelt names\n");
  ASSERT_NE(from, std::string::npos);
  size_t to = page.find("\n## ", from + 1);
  std::vector<std::string> commands;
  std::string logged;
  for (size_t at = from; at < to;) {
    size_t end = page.find('\n', at);
    std::string line = page.substr(at, end - at);
    if (line.rfind("    > ", 0) == 0) commands.push_back(line.substr(6));
    if (line.rfind("    (server log) ", 0) == 0) logged = line.substr(17);
    at = end + 1;
  }
  ASSERT_EQ(commands, (std::vector<std::string>{"SET BAREWORDS ON", "FIND Emp WHERE nmae = \"Ann\""}));
  ASSERT_FALSE(logged.empty());
  auto c = start();
  expectSessionStarted(*c);
  for (const std::string &k : commands) EXPECT_EQ(run(*c, k).code, 0) << k;
  endSession(*c);
  EXPECT_NE(serverLog().find(" WE [Vak Agent, ] " + logged + "\n"), std::string::npos) << serverLog();
}

// Without a current set a statement that names none says so.
TEST_F(LanguageFaultsTest, NoCurrentSetStaysItsOwnError) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "LIST WHERE age > 40").code, 7503);
  EXPECT_EQ(run(*c, "NEXT").code, 7503);
  endSession(*c);
}

}  // namespace
