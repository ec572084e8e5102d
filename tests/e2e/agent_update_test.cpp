// ADD, INSERT, CHANGE, UPDATE and DELETE through the real vakdbagent: the
// status replies, $MemberCount, refused records (8007) and what FIND and
// LIST see afterwards.
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

using UpdateTest = DataAgentTest;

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
  o = run(*c, "ADD Emp LET name = \"Ann\" dept = \"C\" age = 50");
  EXPECT_EQ(o.code, 8007);
  EXPECT_EQ(number(*c, "$MemberCount"), "0");
  EXPECT_EQ(statusOf(run(*c, "FIND Emp")), (Status{0, 0, 4}));
  o = run(*c, "INSERT INTO Emp (name, dept, age) VALUES (\"Eve\", \"C\", 22)");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 1}));
  EXPECT_EQ(run(*c, "ADD Emp LET name = \"Fay\" dept = \"B\"").code, 0);
  EXPECT_EQ(run(*c, "LIST ALL Emp WHERE name = \"Fay\" FORMAT name age").lines, listed({"Fay"}));
  // A required field without a value: 5127, then 8007; nothing is added.
  o = run(*c, "ADD Emp LET name = NULL dept = \"C\"");
  EXPECT_EQ(o.code, 8007);
  EXPECT_EQ(statusOf(run(*c, "FIND Emp")), (Status{0, 0, 6}));
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT name age").lines,
            listed({"Ann              30", "Bob              41", "Cid              25", "Dan              33",
                    "Eve              22", "Fay"}));
  endSession(*c);
}

}  // namespace
