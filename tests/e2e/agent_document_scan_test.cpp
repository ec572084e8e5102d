// Documents as sets through the real vakdbagent: LIST and FIND over the
// lines of a file, ADD and CHANGE loading records from delimited lines
// (refused lines numbered, the good ones before and after them added), a
// missing file, a line longer than the document line length, and the
// console, which the agent never reads. Emp (Ann, Bob, Cid) is the data
// fixture's; the Documents, without fields, name files of the database
// folder written by each test.
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

class DocumentScanTest : public DataAgentTest {
 protected:
  // Writes each file and enters a Document over it ("" as the file: the
  // console).
  void documentsOf(const std::vector<std::pair<std::string, std::vector<std::string>>> &files) {
    for (const auto &f : files) {
      if (f.first == "Kbd") continue;
      std::string text;
      for (const std::string &line : f.second) text += line + "\n";
      writeFile(db_ + "/" + f.first + ".txt", text);
    }
    writeDictionary([&](DictObject *root) {
      for (const auto &f : files) {
        std::string path = f.first == "Kbd" ? "$console" : "\"" + f.first + ".txt";
        ASSERT_EQ(DWDocument(f.first.c_str(), path.c_str(), root), 0) << f.first;
      }
    });
  }

  static std::vector<std::string> listed(std::vector<std::string> rows) {
    std::vector<std::string> lines = {"", "name            age", ""};
    lines.insert(lines.end(), rows.begin(), rows.end());
    return lines;
  }
};

TEST_F(DocumentScanTest, TheLinesOfADocumentAreItsMembers) {
  documentsOf({{"Notes", {"first", "", "third"}}});
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "LIST ALL Notes");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, (std::vector<std::string>{"", "", "", "first", "", "third"}));
  EXPECT_EQ(run(*c, "FIND Notes -> N").code, 0);
  EXPECT_EQ(number(*c, "$SetCount"), "3");
  endSession(*c);
}

TEST_F(DocumentScanTest, AddLoadsEveryGoodLineAndRefusesTheBadOnesOneByOne) {
  documentsOf({{"NewEmp", {"Dan B 33", "Eve C", "Gus A x7", "Ann C 50", "   ", "Hal A 29"}}});
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "ADD Emp FROM NewEmp");
  EXPECT_EQ(o.code, 8007) << serverLog();
  EXPECT_EQ(number(*c, "$MemberCount"), "3");
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT name age").lines,
            listed({"Ann              30", "Bob              41", "Cid              25", "Dan              33", "Eve",
                    "Hal              29"}));
  // Eve's missing age is null.
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE age IS NULL")), (Status{0, 0, 1}));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  EXPECT_EQ(nameKeys(), (std::vector<std::string>{"Ann", "Bob", "Cid", "Dan", "Eve", "Hal"}));
}

TEST_F(DocumentScanTest, QuoteAwareLinesKeepTheirDelimiterInsideQuotes) {
  documentsOf({{"CsvEmp", {"\"Ida\",\"B\",27", "\"Jo, Jr\",\"C\",31", "\"Kim\",\"A\","}}});
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "SET IN FORMAT 32").code, 0);
  EXPECT_EQ(run(*c, "ADD Emp FROM CsvEmp").code, 0) << serverLog();
  EXPECT_EQ(number(*c, "$MemberCount"), "3");
  EXPECT_EQ(run(*c, "LIST ALL Emp WHERE name = \"Jo, Jr\" FORMAT name age").lines,
            listed({"Jo, Jr           31"}));
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE name = \"Kim\" AND age IS NULL")), (Status{0, 0, 1}));
  endSession(*c);
}

TEST_F(DocumentScanTest, ChangeFromADocumentLeavesTheFieldsOfAShortLine) {
  documentsOf({{"Ages", {"31", "", "26"}}});
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "CHANGE ALL Emp FROM Ages PROMPT age");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT name age").lines,
            listed({"Ann              31", "Bob              41", "Cid              26"}));
  endSession(*c);
}

TEST_F(DocumentScanTest, AMissingFileIsNamedAndNothingIsAdded) {
  documentsOf({{"Notes", {"x"}}});
  writeDictionary([&](DictObject *root) { ASSERT_EQ(DWDocument("Gone", "\"gone.txt", root), 0); });
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "ADD Emp FROM Gone").code, 1015) << serverLog();
  EXPECT_NE(lastErrorText(*c).find("./gone.txt"), std::string::npos) << lastErrorText(*c);
  EXPECT_EQ(statusOf(run(*c, "FIND Emp")), (Status{0, 0, 3}));
  endSession(*c);
}

TEST_F(DocumentScanTest, ALineLongerThanTheLineLengthIsOneMember) {
  documentsOf({{"Long", {"one", std::string(300, 'x'), "three"}}});
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "FIND Long -> L").code, 8015) << serverLog();
  EXPECT_EQ(number(*c, "$SetCount"), "3");
  endSession(*c);
}

TEST_F(DocumentScanTest, TheConsoleIsAtItsEndAndDescriptorZeroIsNeverRead) {
  documentsOf({{"Kbd", {}}});
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "ADD Emp FROM Kbd").code, 0) << serverLog();
  EXPECT_EQ(number(*c, "$MemberCount"), "0");
  Outcome o = run(*c, "ADD Emp FROM Kbd PROMPT name dept age");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.lines, (std::vector<std::string>{"name       dept      age", ":"}));
  // The next request is answered normally: nothing was taken from it.
  EXPECT_EQ(number(*c, "1"), "1");
  EXPECT_EQ(statusOf(run(*c, "FIND Emp")), (Status{0, 0, 3}));
  endSession(*c);
}

// ADD from a set of the database: one record per member, up to the
// record limit.
TEST_F(DocumentScanTest, AddFromASetOfTheDatabaseAddsOneRecordPerMember) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(statusOf(run(*c, "ADD Depts FROM Emp LET code = dept")), (Status{0, 0, 3})) << serverLog();
  EXPECT_EQ(number(*c, "$MemberCount"), "3");
  EXPECT_EQ(statusOf(run(*c, "ADD 1 Depts FROM Emp LET code = \"Z\"")), (Status{0, 0, 1}));
  EXPECT_EQ(statusOf(run(*c, "FIND Depts")), (Status{0, 0, 7}));
  EXPECT_EQ(statusOf(run(*c, "FIND Depts WHERE code = \"A\"")), (Status{0, 0, 3}));
  endSession(*c);
}

}  // namespace
