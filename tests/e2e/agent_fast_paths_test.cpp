// The fast paths of set evaluation give the lines of the slow ones: a table
// of queries run by an agent with the fast paths and by one started with
// VAKSLOWPATHS set, their output lines and status replies compared. Emp
// holds 400 records (four departments, D without a Depts record, ages
// spread so that groups, ties and decimals matter); the table runs with the
// least sort memory there is, so that sorts and groupings go through work
// files, and again with the default one.
// Grp holds 120 records whose keys group in the ways that could tell
// hashed groups from sorted ones: an alpha field whose values differ only
// in letter case, a varchar with and without trailing blanks, numbers with
// decimals, and nulls among them; a longint with decimals and a date, with
// nulls, for comparisons with number constants.
// The programs Outer and Inner run conditions on both sides of a nested
// call, so that the statement region and the pool are used again between
// them; Again runs the same set statements in each turn of a loop (with a
// subquery in one), so that their runs are prepared again while the
// program's compiled statements stay where they are.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

class FastPathsAgentTest : public DataAgentTest {
 protected:
  void SetUp() override {
    deptTitles = true;
    empRows.clear();
    for (int i = 0; i < 400; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "E%03d", (i * 7) % 400);
      empRows.push_back({name, std::string(1, char('A' + i % 4)), std::to_string(20 + (i * 37) % 50)});
    }
    moreSets = [](DictObject *root) {
      DictObject *grp = nullptr;
      ASSERT_EQ(DWEntitySet("Grp", root,
                            {DWField("k", "alpha   ", 6), DWField("t", "varchar ", 8),
                             DWField("amt", "numeric ", 9, "no    ", 2), DWField("n", "int     "),
                             DWField("big", "longint ", 0, "no    ", 2), DWField("day", "date    ")},
                            10, &grp),
                0);
      const char *spellings[] = {"abc", "ABC", "Abc", "xyz", "XYZ", "mno"};
      const char *texts[] = {"ab", "ab  ", "cd", "cd "};
      for (int i = 0; i < 120; ++i) {
        std::map<std::string, std::string> values = {{"t", texts[i % 4]}, {"n", std::to_string(i % 9)}};
        if (i % 13 != 0) values["k"] = spellings[i % 6];
        if (i % 11 != 0) values["amt"] = std::to_string(i % 7) + (i % 2 ? ".25" : ".5");
        char text[16];
        std::snprintf(text, sizeof text, "%d.%02d", (i * 37) % 1000 / 100, (i * 37) % 100);
        if (i % 5 != 0) values["big"] = text;
        std::snprintf(text, sizeof text, "202401%02d", 1 + i % 28);
        if (i % 7 != 0) values["day"] = text;
        ASSERT_EQ(DWAddRecord(grp, values), 0);
      }
      ASSERT_EQ(DWVariable("v1", "longint ", 0, root), 0);
    };
    DataAgentTest::SetUp();
    ::mkdir((root_.path() + "/work").c_str(), 0770);
    sortBuffers(1);
    const std::string young = "LIST ALL Emp WHERE age < 22 OR name = \"E100\" FORMAT name age";
    documents({{"Inner", {"PROCEDURE Inner()", "LIST ALL Emp WHERE age > 66 AND NOT dept = \"A\" FORMAT name dept",
                          "ENDPROCEDURE"}},
               {"Outer", {"PROCEDURE Outer()", young, "Inner()", young, "ENDPROCEDURE"}},
               {"Again",
                {"PROCEDURE Again()", "LET v1 = 0", "WHILE v1 < 4", "LET v1 = v1 + 1", "FIND Emp WHERE age > 64 + v1 -> Old",
                 "LIST ALL Old ORDER BY name FORMAT name dept age", "OUTPUT $SetCount",
                 "SELECT name, age FROM Emp WHERE age > 64 + v1 AND dept IN (SELECT code FROM Depts WHERE title > \"S\") "
                 "ORDER BY name",
                 "SELECT dept, COUNT(*) FROM Emp WHERE age < 20 + v1 GROUP BY dept",
                 "FIND Depts DeptEmp Emp WHERE age = 40 + v1", "LIST ALL FORMAT code name", "ENDWHILE", "ENDPROCEDURE"}}});
  }

  // The sort memory of the agents started next, in buffers of 1000 bytes.
  void sortBuffers(int n) {
    writeFile(db_ + "/config.vak",
              "banner no\nwork path " + root_.path() + "/work\nsort buffers " + std::to_string(n) + "\n");
  }

  struct Result {
    DataStatus status;
    std::vector<std::string> lines;
  };
  // Every query in one session of an agent with the environment given.
  std::vector<Result> runAll(const std::vector<std::string> &env, const std::vector<std::string> &queries) {
    auto c = start(env);
    expectSessionStarted(*c);
    EXPECT_EQ(run(*c, "! create$$ " + rootName_ + ".DeptEmp Depts.code = Emp.dept").code, 0) << serverLog();
    std::vector<Result> out;
    for (const std::string &q : queries) {
      Outcome o = run(*c, q);
      out.push_back(Result{DataStatusOf(o), o.lines});
    }
    endSession(*c);
    return out;
  }
};

TEST_F(FastPathsAgentTest, EveryQueryGivesTheLinesOfTheSlowPaths) {
  const std::vector<std::string> queries = {
      // Grouping over a sort, with and without a group condition.
      "SELECT dept, COUNT(*), SUM(age) FROM Emp GROUP BY dept",
      "SELECT dept, COUNT(*), MAX(age), MIN(name) FROM Emp GROUP BY dept HAVING COUNT(*) > 99",
      "SELECT dept, AVG(age) FROM Emp WHERE age > 30 GROUP BY dept HAVING SUM(age) > 4000",
      // Many groups, through work files; ordered by an aggregate.
      "SELECT name, COUNT(*), SUM(age) FROM Emp GROUP BY name",
      "SELECT age, COUNT(*) FROM Emp GROUP BY age ORDER BY 2 DESCENDING",
      "SELECT dept, age, COUNT(*) FROM Emp GROUP BY dept, age",
      // Groups of two keys that the output does not show.
      "SELECT COUNT(*), SUM(age) FROM Emp GROUP BY dept, age",
      "SELECT COUNT(*), MAX(n) FROM Grp GROUP BY t, n",
      // One group; groups whose keys differ only in letter case (shown, and
      // not shown), null keys, text keys with trailing blanks, keys with
      // decimals, descending over a key.
      "SELECT dept, COUNT(*), SUM(age), MAX(age) FROM Emp WHERE dept = \"B\" GROUP BY dept",
      "SELECT k, COUNT(*), SUM(n) FROM Grp GROUP BY k",
      "SELECT COUNT(*), SUM(n), MAX(n), MIN(n), AVG(n) FROM Grp GROUP BY k",
      "SELECT COUNT(*), SUM(n) FROM Grp GROUP BY k HAVING MAX(n) > 7 AND COUNT(*) > 5",
      "SELECT t, COUNT(*), SUM(n) FROM Grp GROUP BY t",
      "SELECT COUNT(*), AVG(n) FROM Grp GROUP BY t HAVING COUNT(*) > 10",
      "SELECT amt, COUNT(*), MIN(n) FROM Grp GROUP BY amt",
      "SELECT amt, SUM(amt), COUNT(amt) FROM Grp GROUP BY amt",
      "SELECT amt, COUNT(*) FROM Grp GROUP BY amt ORDER BY 1 DESCENDING",
      "SELECT k, t, COUNT(*) FROM Grp WHERE n > 2 GROUP BY k, t ORDER BY 3 DESCENDING, 1",
      // The group condition reads a field that is not in the output.
      "SELECT dept, SUM(age) FROM Emp GROUP BY dept HAVING MIN(name) < \"E002\"",
      // DISTINCT.
      "SELECT DISTINCT dept FROM Emp",
      "SELECT COUNT(DISTINCT age) FROM Emp",
      "SELECT dept, COUNT(DISTINCT age) FROM Emp GROUP BY dept",
      // Sorts on several keys, descending ones among them.
      "LIST ALL Emp ORDER BY dept DESCENDING, age, name FORMAT name dept age",
      "LIST ALL Emp ORDER BY age DESCENDING, name DESCENDING FORMAT name age",
      "LIST ALL Emp WHERE age < 25 ORDER BY name FORMAT dept",
      // With the least sort memory more runs than one merge of many takes:
      // merges of merges.
      "SELECT name, title, age FROM Emp, Depts ORDER BY title DESCENDING, name, age",
      "LIST ALL Emp ORDER BY name DESCENDING FORMAT name dept age name dept age",
      // A join, grouped and sorted.
      "SELECT title, COUNT(*), SUM(age) FROM Emp, Depts WHERE dept = code GROUP BY title",
      "SELECT name, title FROM Emp, Depts WHERE dept = code AND age > 60 ORDER BY title DESCENDING, name",
      "FIND Depts DeptEmp Emp WHERE age >= 68",
      // Comparisons of fields with constants of other types and decimals.
      "FIND Emp WHERE age >= 45.5",
      "FIND Emp WHERE age > 44.999",
      "FIND Emp WHERE age = 45.0 OR age < 21",
      "LIST ALL Emp WHERE age * 1.5 > 100.25 ORDER BY name FORMAT name age",
      // The number constant on either side, against int and longint fields
      // with and without decimals and nulls, a numeric text and a date (which
      // the general comparison takes), and against an aggregate.
      "FIND Grp WHERE 4 < n",
      "FIND Grp WHERE n <= 4.5 AND 2.5 <> n",
      "FIND Grp WHERE big > 3.5 OR big = 1.11",
      "FIND Grp WHERE big >= 2.255 AND NOT 7.4 < big",
      "LIST ALL Grp WHERE big < 5 ORDER BY big, n FORMAT big n",
      "FIND Grp WHERE amt > 3.25 OR amt = 0.5",
      "FIND Grp WHERE day >= 20240115 AND 20240120.5 > day",
      "SELECT n, COUNT(*) FROM Grp GROUP BY n HAVING SUM(big) > 20.5",
      // Conditions of AND, OR and NOT over comparisons of each type, with
      // constants and with fields.
      "FIND Emp WHERE age > 30 AND age < 40 AND dept <> \"B\"",
      "FIND Emp WHERE NOT (age >= 30) OR dept = \"C\"",
      "LIST ALL Emp WHERE NOT (dept = \"A\" OR dept = \"B\") AND NOT age <= 66 FORMAT name dept age",
      "LIST ALL Emp WHERE name >= \"E200\" AND name < \"E210\" OR age = 69 FORMAT name age",
      "FIND Emp WHERE name > dept AND age >= age AND NOT age < age",
      "FIND Emp WHERE age = 45",
      "FIND Emp WHERE age <> 45 AND age <= 45.0",
      "FIND Depts WHERE title >= \"sales\" AND title < \"TECH\"",
      "FIND Depts WHERE NOT title = \"Empty\" OR code = \"C\"",
      // A join whose condition compares an alpha field with a char one.
      "FIND Depts DeptEmp Emp WHERE title > dept AND (age < 22 OR NOT title <> \"Tech\")",
      "SELECT name, title FROM Emp, Depts WHERE dept = code AND (age < 21 OR NOT title <> \"Tech\" AND age > 68) "
      "ORDER BY name",
      // A program's conditions around a nested call, then the same
      // conditions in statements of their own around that call.
      "Outer()",
      "LIST ALL Emp WHERE age < 22 OR name = \"E100\" FORMAT name age",
      "Inner()",
      "LIST ALL Emp WHERE age < 22 OR name = \"E100\" FORMAT name age",
      "FIND Emp WHERE age > 66 AND NOT dept = \"A\"",
      // The same statements prepared again in each turn of a loop; a
      // subquery run inside the outer run's condition.
      "Again()",
      "Again()",
      "SELECT name, age FROM Emp WHERE age > ALL (SELECT age FROM Emp WHERE dept = \"B\" AND age < 66) ORDER BY name",
      "FIND Emp WHERE dept = \"B\" AND age > 66 -> Old",
      "LIST ALL Old ORDER BY name FORMAT name dept",
      "SELECT name, title FROM Emp, Depts WHERE dept = code AND dept IN (SELECT code FROM Depts WHERE title < \"T\") "
      "AND age > 67 ORDER BY name",
  };
  // The least sort memory sends most groupings back to the sort; the
  // default lets their groups be hashed.
  for (int buffers : {1, 64}) {
    sortBuffers(buffers);
    std::vector<Result> fast = runAll(environment(home_.c_str()), queries);
    std::vector<Result> slow = runAll(environment(home_.c_str(), {"VAKSLOWPATHS=1"}), queries);
    ASSERT_EQ(fast.size(), queries.size());
    ASSERT_EQ(slow.size(), queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
      EXPECT_EQ(fast[i].status.code, 0) << queries[i] << serverLog();
      EXPECT_GT(fast[i].lines.size() + size_t(fast[i].status.rows > 0 ? 1 : 0), 0u) << queries[i];
      EXPECT_EQ(fast[i].status, slow[i].status) << buffers << " " << queries[i];
      EXPECT_EQ(fast[i].lines, slow[i].lines) << buffers << " " << queries[i];
    }
  }
}

}  // namespace
