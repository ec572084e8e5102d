// ORDER BY of LIST and FIND through the real vakdbagent: key order,
// descending keys, equal keys in arrival order, null keys, a set much
// larger than the sort memory (work files made and removed in the work
// path), two agents sorting at once, and the order of a collating table.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>

#include "data_fixture.h"

namespace {

using Lines = std::vector<std::string>;

Lines names(std::initializer_list<const char *> list) {
  Lines lines = {"", "name", ""};
  for (const char *n : list) lines.push_back(n);
  return lines;
}

class SortAgentTest : public DataAgentTest {
 protected:
  // The work path of the agents, with "sort buffers" as given.
  void configure(int sortBuffers) {
    work_ = root_.path() + "/work";
    ::mkdir(work_.c_str(), 0770);
    writeFile(db_ + "/config.vak", "banner no\nwork path " + work_ + "\nsort buffers " + std::to_string(sortBuffers) + "\n");
  }
  // The sort work files left in the work path.
  std::vector<std::string> sortFilesLeft() const {
    std::vector<std::string> left;
    if (DIR *d = ::opendir(work_.c_str())) {
      while (dirent *e = ::readdir(d))
        if (std::string(e->d_name).rfind("vakst", 0) == 0 && std::string(e->d_name).rfind("vakstats", 0) != 0)
          left.push_back(e->d_name);
      ::closedir(d);
    }
    return left;
  }
  // Big (k char 84, n int): 150 records added with n from 150 down to 1,
  // k the number n in three digits.
  void addBig() {
    writeDictionary([&](DictObject *root) {
      DictObject *big = nullptr;
      ASSERT_EQ(DWEntitySet("Big", root, {DWField("k", "char    ", 84), DWField("n", "int     ")}, 150, &big), 0);
      for (int n = 150; n >= 1; --n) {
        char k[8];
        std::snprintf(k, sizeof k, "%03d", n);
        ASSERT_EQ(DWAddRecord(big, {{"k", k}, {"n", std::to_string(n)}}), 0);
      }
    });
  }
  std::string work_;
};

TEST_F(SortAgentTest, OrderByGivesKeyOrderDescendingKeysAndArrivalOrderForEqualKeys) {
  configure(64);
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "LIST ALL Emp ORDER BY name FORMAT name age");
  EXPECT_EQ(o.lines, (Lines{"", "name            age", "", "Ann              30", "Bob              41",
                            "Cid              25"}))
      << serverLog();
  EXPECT_EQ(o.code, 0);
  struct Case {
    const char *command;
    Lines lines;
  } cases[] = {
      {"LIST ALL Emp ORDER BY age FORMAT name", names({"Cid", "Ann", "Bob"})},
      {"LIST ALL Emp ORDER BY age DESCENDING FORMAT name", names({"Bob", "Ann", "Cid"})},
      {"LIST ALL Emp ORDER BY dept DESCENDING, name FORMAT name", names({"Bob", "Ann", "Cid"})},
      {"LIST ALL Emp ORDER BY dept FORMAT name", names({"Ann", "Cid", "Bob"})},
      {"LIST ALL Emp WHERE dept = \"A\" ORDER BY name DESCENDING FORMAT name", names({"Cid", "Ann"})},
      {"LIST 2 Emp ORDER BY name DESCENDING FORMAT name", names({"Cid", "Bob"})},
  };
  for (const Case &k : cases) EXPECT_EQ(run(*c, k.command).lines, k.lines) << k.command;
  o = run(*c, "FIND Emp WHERE dept = \"A\" ORDER BY name");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 2})) << serverLog();
  EXPECT_EQ(run(*c, "LIST ALL FORMAT name").lines, names({"Ann", "Cid"}));
  o = run(*c, "FIND 2 Emp ORDER BY name -> S2");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 2}));
  EXPECT_EQ(run(*c, "LIST ALL S2 FORMAT name").lines, names({"Ann", "Bob"}));
  // A null key sorts after every value, in either direction.
  ASSERT_EQ(run(*c, "ADD Emp LET name = \"Dan\" dept = \"A\"").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "LIST ALL Emp ORDER BY age FORMAT name").lines, names({"Cid", "Ann", "Bob", "Dan"}));
  EXPECT_EQ(run(*c, "LIST ALL Emp ORDER BY age DESCENDING FORMAT name").lines, names({"Bob", "Ann", "Cid", "Dan"}));
  endSession(*c);
  EXPECT_EQ(output().find("XSORDERBY"), std::string::npos) << output();
  EXPECT_TRUE(sortFilesLeft().empty());
}

TEST_F(SortAgentTest, ASetLargerThanTheSortMemoryIsMergedOnWorkFilesThatGoAfterwards) {
  addBig();
  configure(1);
  auto c = start();
  expectSessionStarted(*c);
  Lines expected = {"", "       n", ""};
  for (int i = 1; i <= 150; ++i) expected.push_back(right(std::to_string(i), 8));
  Outcome o = run(*c, "LIST ALL Big ORDER BY k FORMAT n");
  EXPECT_EQ(o.lines, expected) << serverLog();
  EXPECT_TRUE(sortFilesLeft().empty());
  // Ordering on n gives the same order; a second sort in the session
  // works on work files of its own.
  o = run(*c, "LIST ALL Big ORDER BY n FORMAT n");
  EXPECT_EQ(o.lines, expected);
  EXPECT_TRUE(sortFilesLeft().empty());
  endSession(*c);
}

// ORDER set BY sorts a named set in place: its members come back in key
// order, the default set too, and a set larger than the sort memory
// leaves no work file.
TEST_F(SortAgentTest, OrderStatementSortsANamedSetInPlace) {
  addBig();
  configure(1);
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_EQ(statusOf(run(*c, "FIND Emp -> S")), (Status{0, 0, 3})) << serverLog();
  Outcome o = run(*c, "ORDER S BY name DESCENDING");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(run(*c, "LIST ALL S FORMAT name").lines, names({"Cid", "Bob", "Ann"}));
  EXPECT_EQ(run(*c, "ORDER S BY dept, age").code, 0);
  EXPECT_EQ(run(*c, "LIST ALL S FORMAT name").lines, names({"Cid", "Ann", "Bob"}));

  ASSERT_EQ(statusOf(run(*c, "FIND Emp WHERE dept = \"A\"")), (Status{0, 0, 2}));
  EXPECT_EQ(run(*c, "ORDER BY age").code, 0);
  EXPECT_EQ(run(*c, "LIST ALL FORMAT name").lines, names({"Cid", "Ann"}));

  ASSERT_EQ(statusOf(run(*c, "FIND Big -> B")), (Status{0, 0, 150}));
  EXPECT_EQ(run(*c, "ORDER B BY k").code, 0) << serverLog();
  Lines expected = {"", "       n", ""};
  for (int n = 1; n <= 150; ++n) expected.push_back(right(std::to_string(n), 8));
  EXPECT_EQ(run(*c, "LIST ALL B FORMAT n").lines, expected);
  EXPECT_TRUE(sortFilesLeft().empty());
  endSession(*c);
}

TEST_F(SortAgentTest, TwoAgentsSortingAtOnceOnOneWorkPathNeverMeet) {
  addBig();
  configure(1);
  auto a = start();
  auto b = start();
  expectSessionStarted(*a);
  expectSessionStarted(*b);
  Lines up = {"", "       n", ""}, down = {"", "       n", ""};
  for (int i = 1; i <= 150; ++i) {
    up.push_back(right(std::to_string(i), 8));
    down.push_back(right(std::to_string(151 - i), 8));
  }
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(send(*a, "LIST ALL Big ORDER BY k FORMAT n"));
    ASSERT_TRUE(send(*b, "LIST ALL Big ORDER BY k DESCENDING FORMAT n"));
    Outcome x, y;
    std::thread tx([&] { x = outcome(*a); });
    std::thread ty([&] { y = outcome(*b); });
    tx.join();
    ty.join();
    EXPECT_EQ(x.lines, up) << round;
    EXPECT_EQ(y.lines, down) << round;
  }
  endSession(*a);
  endSession(*b);
  EXPECT_TRUE(sortFilesLeft().empty());
}

// 'B' sorts before every other letter in this database.
class CollatedSortTest : public SortAgentTest {
 protected:
  void SetUp() override {
    writeFile(home_ + "/collate.vak", "B \\01\n");
    SortAgentTest::SetUp();
  }
};

TEST_F(CollatedSortTest, SortAndIndexFollowTheCollatingTable) {
  configure(64);
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "LIST ALL Emp ORDER BY name FORMAT name").lines, names({"Bob", "Ann", "Cid"})) << serverLog();
  Outcome o = run(*c, "FIND Emp WHERE name > \"Ann\"");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 1}));
  EXPECT_EQ(run(*c, "LIST ALL FORMAT name").lines, names({"Cid"}));
  endSession(*c);
}

}  // namespace

namespace {

using LookupAgentTest = SortAgentTest;

// The index is left (8013, a warning) and the comparison is made on each
// record of the scan, where the text of a name is no number: the last
// message is the comparison's.
TEST_F(LookupAgentTest, AKeyOfAnotherKindThanTheIndexLeavesTheIndexAndTheSetIsScanned) {
  configure(64);
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "FIND Emp WHERE name = 5");
  EXPECT_EQ(statusOf(o).rows, 0) << serverLog();
  EXPECT_EQ(o.code, 5502);
  EXPECT_EQ(lastErrorText(*c), "The text \"Cid\" is not a number.");
  // Through the index again with a text key.
  o = run(*c, "FIND Emp WHERE name >= \"Bob\"");
  EXPECT_EQ(statusOf(o), (Status{0, 0, 2}));
  EXPECT_EQ(run(*c, "LIST ALL FORMAT name").lines, names({"Bob", "Cid"}));
  endSession(*c);
}

}  // namespace
