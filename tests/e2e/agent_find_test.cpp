// FIND, LOCATE and the position statements through the real vakdbagent:
// the status reply's row count, $SetCount, $Located, the messages on the
// agent's standard output, named sets and their current member.
#include <string>

#include "data_fixture.h"

namespace {

using FindTest = DataAgentTest;

TEST_F(FindTest, FindKeepsTheMembersCountsThemAndReportsOnStandardOutput) {
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "FIND Emp WHERE dept = \"A\"");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 2})) << serverLog();
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(number(*c, "$SetCount"), "2");
  o = run(*c, "FIND Emp WHERE age > 100");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 0}));
  EXPECT_EQ(number(*c, "$SetCount"), "0");
  o = run(*c, "FIND 2 Emp");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 2}));
  EXPECT_EQ(number(*c, "$SetCount"), "2");
  endSession(*c);
  EXPECT_EQ(output(), "2 selected.\n0 selected.\n2 selected.\n");
}

// The planner reads Emp through the index of name (the key test joins the
// step's condition until the index reader comes): the same members as a
// scan. Sets of a FIND are joined only through relationships; an SQL-style
// statement links them through its join predicate.
TEST_F(FindTest, PlannedAccessKeepsTheResults) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    const char *text;
    int16_t code;
    int32_t rows;
  } cases[] = {
      {"FIND Emp WHERE name = \"Bob\"", 0, 1},
      {"FIND Emp WHERE \"Bob\" = name AND age > 40", 0, 1},
      {"FIND Emp WHERE name > \"Ann\"", 0, 2},
      {"FIND Emp WHERE age > 30", 0, 1},
      {"FIND Depts Emp WHERE code = dept", 7003, 0},
      {"SELECT name FROM Depts, Emp WHERE code = dept", 0, 3},
      {"SELECT name FROM Depts, Emp WHERE code = dept AND name = \"Cid\"", 0, 1},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, k.text);
    EXPECT_EQ(statusOf(o).code, k.code) << k.text << serverLog();
    EXPECT_EQ(statusOf(o).rows, k.rows) << k.text;
  }
  endSession(*c);
}

TEST_F(FindTest, ListWritesHeadingsAndOneLinePerMemberInTheOrderOfAdding) {
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "LIST ALL Emp FORMAT name age");
  EXPECT_EQ(o.lines, (std::vector<std::string>{"", "name            age", "", "Ann              30", "Bob              41",
                                                "Cid              25"}))
      << serverLog();
  EXPECT_EQ(o.code, 0);
  o = run(*c, "LIST ALL Emp");
  EXPECT_EQ(o.lines, (std::vector<std::string>{"", "name       dept      age", "", "Ann        A          30",
                                                "Bob        B          41", "Cid        A          25"}));
  struct Case {
    const char *command;
    std::vector<std::string> names;
  } cases[] = {
      {"LIST Emp FORMAT name", {"Ann"}},
      {"LIST -1 Emp FORMAT name", {"Ann"}},
      {"LIST 2 Emp FORMAT name", {"Ann", "Bob"}},
  };
  for (const Case &k : cases) {
    std::vector<std::string> lines = {"", "name", ""};
    lines.insert(lines.end(), k.names.begin(), k.names.end());
    EXPECT_EQ(run(*c, k.command).lines, lines) << k.command;
  }
  // A named set of the found members lists them.
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE dept = \"A\" -> SA")), (Status{0, 0, 2}));
  EXPECT_EQ(run(*c, "LIST ALL SA FORMAT name").lines, (std::vector<std::string>{"", "name", "", "Ann", "Cid"}));
  endSession(*c);
}

TEST_F(FindTest, LocateMovesTheCurrentMemberAndThePositionStatementsMoveItWithinTheSet) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(statusOf(run(*c, "FIND Emp -> S3")), (Status{0, 0, 3}));
  EXPECT_EQ(run(*c, "LOCATE ALL S3 WHERE dept = \"A\"").code, 0) << serverLog();
  EXPECT_EQ(number(*c, "$Located"), "2");
  EXPECT_EQ(number(*c, "$currentmember(S3)"), "3");
  struct Case {
    const char *command;
    const char *position;
  } moves[] = {{"TOP S3", "1"}, {"NEXT 5 S3", "3"}, {"PREVIOUS 10 S3", "1"}, {"BOTTOM S3", "3"}};
  for (const Case &k : moves) {
    EXPECT_EQ(run(*c, k.command).code, 0) << k.command;
    EXPECT_EQ(number(*c, "$currentmember(S3)"), k.position) << k.command;
  }
  EXPECT_EQ(number(*c, "$lastmember(S3)"), "3");
  // No match: nothing located, the position stays.
  EXPECT_EQ(run(*c, "TOP S3").code, 0);
  EXPECT_EQ(run(*c, "LOCATE S3 WHERE age > 100").code, 0);
  EXPECT_EQ(number(*c, "$Located"), "0");
  EXPECT_EQ(number(*c, "$currentmember(S3)"), "1");
  endSession(*c);
  EXPECT_EQ(output(), "3 selected.\n2 located.\n0 located.\n");
}

}  // namespace
