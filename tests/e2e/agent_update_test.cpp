// ADD, INSERT, CHANGE, UPDATE and DELETE through the real vakdbagent: the
// status replies, $MemberCount, refused records (8007) and what FIND and
// LIST see afterwards.
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

using UpdateTest = DataAgentTest;

// Builds the lines expected from LIST with FORMAT name age: a blank line, the heading and another
// blank line, then the given rows. Ages are right-aligned under the heading, so the blanks inside
// a row count. The tests set these lines beside the status reply of the change before them, and
// most then compare the name keys once the session has ended.
std::vector<std::string> listed(std::vector<std::string> rows) {
  std::vector<std::string> lines = {"", "name            age", ""};
  lines.insert(lines.end(), rows.begin(), rows.end());
  return lines;
}

TEST_F(UpdateTest, AddStoresOneRecordAndARefusedOneLeavesNothing) {
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "ADD Emp LET name = \"Dan\" dept = \"B\" age = 33");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 1})) << serverLog();
  EXPECT_EQ(number(*c, "$MemberCount"), "1");
  // Ann is already stored and names are unique, so the whole record is refused although its other
  // values would do.
  o = run(*c, "ADD Emp LET name = \"Ann\" dept = \"C\" age = 50");
  EXPECT_EQ(o.code, 8007);
  EXPECT_EQ(number(*c, "$MemberCount"), "0");
  // Three records of the fixture and Dan: the refused Ann is not among them.
  EXPECT_EQ(statusOf(run(*c, "FIND Emp")), (Status{0, 0, 4}));
  o = run(*c, "INSERT INTO Emp (name, dept, age) VALUES (\"Eve\", \"C\", 22)");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 1}));
  // No age is given, so the field stays null and the listed row ends after the name.
  EXPECT_EQ(run(*c, "ADD Emp LET name = \"Fay\" dept = \"B\"").code, 0);
  EXPECT_EQ(run(*c, "LIST ALL Emp WHERE name = \"Fay\" FORMAT name age").lines, listed({"Fay"}));
  // A required field without a value: 5127, then 8007; nothing is added.
  o = run(*c, "ADD Emp LET name = NULL dept = \"C\"");
  EXPECT_EQ(o.code, 8007);
  EXPECT_EQ(statusOf(run(*c, "FIND Emp")), (Status{0, 0, 6}));
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT name age").lines,
            listed({"Ann              30", "Bob              41", "Cid              25", "Dan              33",
                    "Eve              22", "Fay"}));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  // Neither refused ADD left a key: there is no second Ann and no entry for the null name.
  EXPECT_EQ(nameKeys(), (std::vector<std::string>{"Ann", "Bob", "Cid", "Dan", "Eve", "Fay"}));
}

TEST_F(UpdateTest, ChangeRewritesOneMemberOrAllAndARefusedKeyLeavesTheRecord) {
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "CHANGE ALL Emp WHERE dept = \"A\" LET age = age + 1");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 2})) << serverLog();
  EXPECT_EQ(number(*c, "$MemberCount"), "2");
  EXPECT_EQ(run(*c, "LIST ALL Emp WHERE dept = \"A\" FORMAT name age").lines,
            listed({"Ann              31", "Cid              26"}));
  // Without ALL, CHANGE stops after the first member: Ann drops to 0 while Cid keeps 26. A stored
  // 0 is listed as a digit, unlike a null age.
  EXPECT_EQ(statusOf(run(*c, "CHANGE Emp WHERE dept = \"A\" LET age = 0")), (Status{0, 0, 1}));
  EXPECT_EQ(run(*c, "LIST ALL Emp WHERE dept = \"A\" FORMAT name age").lines,
            listed({"Ann               0", "Cid              26"}));
  // UPDATE takes every matching record without needing ALL, so the count is 2 where the CHANGE
  // above gave 1.
  EXPECT_EQ(statusOf(run(*c, "UPDATE Emp SET age = 99 WHERE dept = \"A\"")), (Status{0, 0, 2}));
  EXPECT_EQ(run(*c, "LIST ALL Emp WHERE dept = \"A\" FORMAT name age").lines,
            listed({"Ann              99", "Cid              99"}));
  o = run(*c, "CHANGE ALL Emp WHERE name = \"Bob\" LET name = \"Ann\"");
  EXPECT_EQ(o.code, 8007);
  EXPECT_EQ(number(*c, "$MemberCount"), "0");
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT name age").lines,
            listed({"Ann              99", "Bob              41", "Cid              99"}));
  // The unique index still finds each name once.
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE name = \"Bob\"")), (Status{0, 0, 1}));
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE name = \"Ann\"")), (Status{0, 0, 1}));
  endSession(*c);
  // The refused change took out the duplicate the tree had kept.
  EXPECT_EQ(nameKeys(), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
}

TEST_F(UpdateTest, DeleteRemovesOneMemberOrAllAndAKeptSetListsTheDeletedMembersAsGone) {
  auto c = start();
  expectSessionStarted(*c);
  // The order matters, as each command must find exactly one record: the first takes Ann and
  // leaves Cid in dept A, DELETE ALL then takes Cid, and the age test takes Bob (41). With DELETE
  // ALL first the count would be 2.
  for (const char *command : {"DELETE Emp WHERE dept = \"A\"", "DELETE ALL Emp WHERE dept = \"A\"",
                              "DELETE FROM Emp WHERE age > 28"}) {
    EXPECT_EQ(statusOf(run(*c, command)), (Status{0, 0, 1})) << command << serverLog();
    EXPECT_EQ(number(*c, "$MemberCount"), "1") << command;
  }
  EXPECT_EQ(statusOf(run(*c, "FIND Emp")), (Status{0, 0, 0}));
  // Commits the deletions. The end of a session rolls back open changes, which would bring the
  // three names back before the key check below.
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  EXPECT_EQ(nameKeys(), (std::vector<std::string>{}));
}

TEST_F(UpdateTest, TheMembersOfADeletionKeptAsASetReadAsGone) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(statusOf(run(*c, "DELETE ALL Emp WHERE dept = \"A\" -> D")), (Status{0, 0, 2}));
  Outcome o = run(*c, "LIST ALL D FORMAT name");
  // Three heading lines, then one blank row for each of the two deleted members. The rows still
  // arrive although the request ends with 8006.
  EXPECT_EQ(o.lines, (std::vector<std::string>{"", "name", "", "", ""}));
  EXPECT_EQ(o.code, 8006);
  endSession(*c);
}

}  // namespace
