// Relationship joins through the real vakdbagent: the condition of the
// relationship DeptEmp (kind 6) stored by the generated "! create$$"
// command, then FIND and LIST over Depts DeptEmp Emp with the join modes,
// and the refusals.
#include <string>

#include "data_fixture.h"

namespace {

class RelationshipTest : public DataAgentTest {
 protected:
  RelationshipTest() { deptTitles = true; }
  std::string define() { return "! create$$ " + rootName_ + ".DeptEmp Depts.code = Emp.dept"; }
};

TEST_F(RelationshipTest, FindJoinsTheSetsThroughTheRelationship) {
  auto c = start();
  expectSessionStarted(*c);
  // Before its condition and roles are stored the relationship has none.
  EXPECT_EQ(statusOf(run(*c, "FIND Depts DeptEmp Emp")).code, 7042) << serverLog();
  EXPECT_EQ(statusOf(run(*c, define())).code, 0) << serverLog();
  struct Case {
    const char *text;
    int16_t code;
    int32_t rows;
  } cases[] = {
      {"FIND Depts DeptEmp Emp", 0, 3},
      {"FIND Emp DeptEmp Depts", 0, 3},
      {"FIND Depts(COMPLETE) DeptEmp Emp", 0, 4},
      {"FIND Depts(UNRELATED) DeptEmp Emp", 0, 1},
      {"FIND Depts DeptEmp Emp WHERE title = \"Sales\"", 0, 2},
      {"FIND Depts DeptEmp Emp WHERE title = \"Sales\" AND age > 26", 0, 1},
      {"FIND Emp WHERE name = \"Bob\"", 0, 1},
      {"FIND Depts Emp WHERE code = dept", 7003, 0},
      {"SELECT name FROM Depts, Emp WHERE code = dept", 0, 3},
      {"FIND Depts DeptEmp(USING Emp AS Depts) Emp", 7020, 0},
      {"FIND Depts DeptEmp Emp Emp", 7001, 0},
      {"FIND Depts DeptEmp", 7002, 0},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, k.text);
    EXPECT_EQ(statusOf(o).code, k.code) << k.text << serverLog();
    EXPECT_EQ(statusOf(o).rows, k.rows) << k.text;
    if (k.code == 0 && k.text[0] == 'F') {
      EXPECT_EQ(number(*c, "$SetCount"), std::to_string(k.rows)) << k.text;
    }
  }
  endSession(*c);
}

TEST_F(RelationshipTest, ChangeThroughTheRelationship) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(statusOf(run(*c, define())).code, 0) << serverLog();
  EXPECT_EQ(statusOf(run(*c, "CHANGE ALL Emp DeptEmp Depts WHERE title = \"Sales\" LET age = 33")),
            (Status{0, 0, 2}))
      << serverLog();
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE age = 33")).rows, 2);
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT name age").lines,
            (std::vector<std::string>{"", "name            age", "", "Ann              33", "Bob              41",
                                      "Cid              33"}));
  endSession(*c);
}

TEST_F(RelationshipTest, ListShowsTheDepartmentWithoutPartnerUnderComplete) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(statusOf(run(*c, define())).code, 0) << serverLog();
  Outcome o = run(*c, "LIST ALL Depts(COMPLETE) DeptEmp Emp FORMAT title name");
  EXPECT_EQ(o.lines, (std::vector<std::string>{"", "title      name", "", "Sales      Ann", "Sales      Cid",
                                                "Tech       Bob", "Empty"}))
      << serverLog();
  o = run(*c, "LIST ALL Depts(UNRELATED) DeptEmp Emp FORMAT title");
  EXPECT_EQ(o.lines, (std::vector<std::string>{"", "title", "", "Empty"}));
  endSession(*c);
}

}  // namespace
