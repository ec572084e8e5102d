// Grouping with aggregates, DISTINCT, the set operations of FIND, KEEP and
// subqueries through the real vakdbagent, over Emp (Ann A 30, Bob B 41,
// Cid A 25) and Depts (A Sales, B Tech, C Empty).
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "data_fixture.h"

namespace {

using Lines = std::vector<std::string>;

std::string blanks(int n) { return std::string(size_t(n), ' '); }

class GroupingAgentTest : public DataAgentTest {
 protected:
  void SetUp() override {
    deptTitles = true;
    DataAgentTest::SetUp();
  }
  // The work path of the agents, with "sort buffers" as given.
  void configure(int sortBuffers) {
    work_ = root_.path() + "/work";
    ::mkdir(work_.c_str(), 0770);
    writeFile(db_ + "/config.vak",
              "banner no\nwork path " + work_ + "\nsort buffers " + std::to_string(sortBuffers) + "\n");
  }
  int sortFilesLeft() const {
    int left = 0;
    if (DIR *d = ::opendir(work_.c_str())) {
      while (dirent *e = ::readdir(d))
        if (std::string(e->d_name).rfind("vakst", 0) == 0 && std::string(e->d_name).rfind("vakstats", 0) != 0) ++left;
      ::closedir(d);
    }
    return left;
  }
  // Big (n int): 300 records with n from 1 to 300.
  void addBig() {
    writeDictionary([&](DictObject *root) {
      DictObject *big = nullptr;
      ASSERT_EQ(DWEntitySet("Big", root, {DWField("n", "int     ")}, 300, &big), 0);
      for (int n = 1; n <= 300; ++n) ASSERT_EQ(DWAddRecord(big, {{"n", std::to_string(n)}}), 0);
    });
  }
  std::string work_;
};

TEST_F(GroupingAgentTest, GroupByWithCountsSumsHavingAndOrder) {
  auto c = start();
  expectSessionStarted(*c);
  const std::string a2 = "A" + blanks(20) + "2", b1 = "B" + blanks(20) + "1";
  struct Case {
    const char *command;
    Lines lines;
  } cases[] = {
      {"SELECT dept, COUNT(*) FROM Emp GROUP BY dept", withHeading("dept", {a2, b1})},
      {"SELECT dept, COUNT(*) FROM Emp GROUP BY dept HAVING COUNT(*) > 1", withHeading("dept", {a2})},
      {"SELECT dept, COUNT(*) FROM Emp GROUP BY dept ORDER BY 2", withHeading("dept", {b1, a2})},
      {"SELECT dept, SUM(age), MAX(age) FROM Emp GROUP BY dept",
       withHeading("dept", {"A" + blanks(19) + "55" + blanks(16) + "30", "B" + blanks(19) + "41" + blanks(16) + "41"})},
      {"SELECT COUNT(DISTINCT dept) FROM Emp", withHeading("", {blanks(16) + "2"})},
      // An aggregate over an empty set still answers one row.
      {"SELECT COUNT(*) FROM Emp WHERE age > 100", withHeading("", {blanks(16) + "0"})},
      {"SELECT COUNT(*) FROM Emp HAVING COUNT(*) > 5", withHeading("", {})},
      {"SELECT DISTINCT dept FROM Emp", withHeading("dept", {"A", "B"})},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, k.command);
    EXPECT_EQ(o.lines, k.lines) << k.command << "\n" << serverLog();
    EXPECT_EQ(o.code, 0) << k.command;
  }
  endSession(*c);
}

TEST_F(GroupingAgentTest, UnionIntersectAndMinusOfNamedSets) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(run(*c, "FIND Emp WHERE dept = \"A\" -> SA").code, 0) << serverLog();
  ASSERT_EQ(run(*c, "FIND Emp WHERE age > 28 -> SB").code, 0);
  Outcome o = run(*c, "FIND SA UNION SB -> U");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(number(*c, "$SetCount"), "3");
  EXPECT_EQ(run(*c, "LIST ALL U FORMAT name").lines, withHeading("name", {"Ann", "Cid", "Bob"})) << serverLog();
  struct Case {
    const char *find, *list;
    Lines names;
  } cases[] = {
      {"FIND SA INTERSECT SB -> I", "LIST ALL I FORMAT name", {"Ann"}},
      {"FIND SA MINUS SB -> M", "LIST ALL M FORMAT name", {"Cid"}},
      {"FIND SB MINUS SA -> M2", "LIST ALL M2 FORMAT name", {"Bob"}},
      // The result is scanned like its sources.
      {"FIND SA UNION SB -> U", "LIST ALL U WHERE age > 26 FORMAT name", {"Ann", "Bob"}},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(run(*c, k.find).code, 0) << k.find << serverLog();
    EXPECT_EQ(run(*c, k.list).lines, withHeading("name", k.names)) << k.find;
  }
  endSession(*c);
}

// Sets larger than the sort memory: both sorts of a set operation merge on
// work files, which are gone afterwards.
TEST_F(GroupingAgentTest, LargeSetOperationsLeaveNoWorkFiles) {
  addBig();
  configure(1);
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(run(*c, "FIND Big -> B1").code, 0) << serverLog();
  ASSERT_EQ(run(*c, "FIND Big WHERE n > 100 -> B2").code, 0);
  struct Case {
    const char *find;
    const char *count;
    const char *first;
  } cases[] = {
      {"FIND B1 MINUS B2 -> R", "100", "1"},
      {"FIND B2 UNION B1 -> R", "300", "101"},
      {"FIND B1 INTERSECT B2 -> R", "200", "101"},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(run(*c, k.find).code, 0) << k.find << serverLog();
    EXPECT_EQ(number(*c, "$SetCount"), k.count) << k.find;
    Outcome o = run(*c, "LIST 1 R FORMAT n");
    EXPECT_EQ(o.lines.size(), 4u) << k.find;
    if (o.lines.size() == 4) {
      EXPECT_EQ(trimmed(o.lines[3]), k.first) << k.find;
    }
    EXPECT_EQ(sortFilesLeft(), 0) << k.find;
  }
  // Grouping over the large set sorts on files too.
  Outcome o = run(*c, "SELECT COUNT(*), SUM(n) FROM Big");
  EXPECT_EQ(o.lines, withHeading("", {blanks(14) + "300" + blanks(13) + "45150"})) << serverLog();
  EXPECT_EQ(sortFilesLeft(), 0);
  endSession(*c);
}

// The join of Emp and Depts is written through the relationship DeptEmp
// (FIND over two sets needs one) or as a SELECT over both.
TEST_F(GroupingAgentTest, KeepDeliversEachKeptRecordOnce) {
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(run(*c, "! create$$ " + rootName_ + ".DeptEmp Depts.code = Emp.dept").code, 0) << serverLog();
  for (const char *keep : {"FIND Emp DeptEmp Depts KEEP Depts -> KD",
                           "SELECT code FROM Emp, Depts WHERE dept = code KEEP Depts -> KD"}) {
    Outcome o = run(*c, keep);
    EXPECT_EQ(o.code, 0) << keep << serverLog();
    EXPECT_EQ(number(*c, "$SetCount"), "2") << keep;
    EXPECT_EQ(run(*c, "LIST ALL KD FORMAT code").lines, withHeading("code", {"A", "B"})) << keep;
    EXPECT_EQ(run(*c, "LIST ALL KD WHERE code > \"A\" FORMAT code").lines, withHeading("code", {"B"})) << keep;
  }
  // Over an ordering the kept records come in its order.
  EXPECT_EQ(run(*c, "FIND Emp DeptEmp Depts ORDER BY code DESCENDING KEEP Depts -> KO").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "LIST ALL KO FORMAT code").lines, withHeading("code", {"B", "A"}));
  endSession(*c);
}

TEST_F(GroupingAgentTest, SubqueriesWithInAllAnyAndExists) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    const char *where;
    Lines names;
  } cases[] = {
      {"dept IN (SELECT code FROM Depts WHERE title = \"Sales\")", {"Ann", "Cid"}},
      {"age > ALL (SELECT age FROM Emp WHERE dept = \"A\")", {"Bob"}},
      {"dept = (SELECT code FROM Depts WHERE title = \"Tech\")", {"Bob"}},
      {"age > ALL (SELECT age FROM Emp WHERE age > 100)", {"Ann", "Bob", "Cid"}},
      {"dept = (SELECT code FROM Depts WHERE title = \"None\")", {}},
      {"EXISTS (SELECT code FROM Depts WHERE title = \"Empty\")", {"Ann", "Bob", "Cid"}},
      {"age < ANY (SELECT age FROM Emp WHERE dept = \"A\")", {"Cid"}},
  };
  for (const Case &k : cases) {
    std::string command = std::string("SELECT name FROM Emp WHERE ") + k.where;
    Outcome o = run(*c, command);
    EXPECT_EQ(o.lines, withHeading("name", k.names)) << command << "\n" << serverLog();
    EXPECT_EQ(o.code, 0) << command;
  }
  endSession(*c);
}

}  // namespace
