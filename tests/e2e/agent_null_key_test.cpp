// Records whose uniquely indexed name is null, added through the real
// vakdbagent after SET REQUIREDCHECK OFF: every record of Emp is listed,
// found and counted whatever its null fields, two nulls never collide in
// the unique index, and a lookup of a name by value still finds its record.
// Emp (Ann, Bob, Cid) is the data fixture's.
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

class NullKeyTest : public DataAgentTest {
 protected:
  // Adds two records whose name is null. An ADD that leaves the NONULLS
  // name out altogether is refused when it is compiled (7012), whatever the
  // required check.
  void addNameless(ProtoClient &c) {
    ASSERT_EQ(run(c, "SET REQUIREDCHECK OFF").code, 0);
    ASSERT_EQ(run(c, "ADD Emp LET dept = \"W\" age = 70").code, 7012);
    ASSERT_EQ(run(c, "ADD Emp LET name = NULL dept = \"X\" age = 50").code, 0) << serverLog();
    ASSERT_EQ(run(c, "ADD Emp LET name = NULL dept = \"Y\" age = 60").code, 0) << serverLog();
  }
  // The lines of a LIST in output format 32 without headings.
  std::vector<std::string> lines(ProtoClient &c, const std::string &command) {
    Outcome o = run(c, command);
    EXPECT_EQ(o.code, 0) << command << "\n" << serverLog();
    return o.lines;
  }
};

TEST_F(NullKeyTest, EveryRecordIsListedFoundAndCounted) {
  auto c = start();
  expectSessionStarted(*c);
  addNameless(*c);
  ASSERT_EQ(run(*c, "SET HEADINGS OFF").code, 0);
  ASSERT_EQ(run(*c, "SET OUTPUT FORMAT 32").code, 0);
  // A null text is shown as the empty text.
  const std::vector<std::string> all = {"\"Ann\",\"A\",30", "\"Bob\",\"B\",41", "\"Cid\",\"A\",25",
                                        "\"\",\"X\",50", "\"\",\"Y\",60"};
  // Without a count LIST lists one member.
  EXPECT_EQ(lines(*c, "LIST Emp"), std::vector<std::string>{all[0]});
  EXPECT_EQ(lines(*c, "LIST 9 Emp"), all);
  EXPECT_EQ(lines(*c, "LIST ALL Emp"), all);
  EXPECT_EQ(lines(*c, "LIST ALL Emp WHERE age > 40 FORMAT dept"),
            (std::vector<std::string>{"\"B\"", "\"X\"", "\"Y\""}));
  struct Count {
    std::string find;
    int rows;
  };
  for (const Count &k : std::vector<Count>{{"FIND Emp", 5},
                                           {"FIND ALL Emp", 5},
                                           {"FIND Emp WHERE age > 40", 3},
                                           {"FIND Emp WHERE name IS NULL", 2},
                                           {"FIND Emp WHERE name = \"Ann\"", 1},
                                           {"FIND Emp WHERE name = \"Bob\" OR dept = \"Y\"", 2}}) {
    Outcome o = run(*c, k.find + " -> S");
    EXPECT_EQ(statusOf(o), (Status{0, 0, k.rows})) << k.find << "\n" << serverLog();
    EXPECT_EQ(number(*c, "$SetCount"), std::to_string(k.rows)) << k.find;
  }
  EXPECT_EQ(lines(*c, "LIST ALL Emp WHERE name = \"Ann\" FORMAT age"), (std::vector<std::string>{"30"}));
  // Ordered by name, the nulls come last.
  EXPECT_EQ(lines(*c, "LIST ALL Emp ORDER BY name FORMAT name dept"),
            (std::vector<std::string>{"\"Ann\",\"A\"", "\"Bob\",\"B\"", "\"Cid\",\"A\"", "\"\",\"X\"", "\"\",\"Y\""}));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  // Null names are not indexed; the tree is sound.
  EXPECT_EQ(nameKeys(), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
}

// A name given later to a nameless record is found by value, and a name
// already taken is still refused.
TEST_F(NullKeyTest, NamesGivenLaterAreIndexedAndStillUnique) {
  auto c = start();
  expectSessionStarted(*c);
  addNameless(*c);
  EXPECT_EQ(run(*c, "CHANGE ALL Emp WHERE dept = \"X\" LET name = \"Xen\"").code, 0) << serverLog();
  EXPECT_NE(run(*c, "CHANGE ALL Emp WHERE dept = \"Y\" LET name = \"Ann\"").code, 0);
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE name = \"Xen\"")), (Status{0, 0, 1}));
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE name IS NULL")), (Status{0, 0, 1}));
  EXPECT_EQ(statusOf(run(*c, "FIND Emp")), (Status{0, 0, 5}));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
}

}  // namespace
