// ERASE inside an open transaction through the real vakdbagent on a
// database made by vakinit: the records the transaction added to the
// erased set go with its data file, whether or not the set is made again
// in the same transaction; its commit keeps the rest of its work and never
// brings the old records back. A fresh agent reads what was stored.
#include <string>
#include <vector>

#include "create_fixture.h"

namespace {

class EraseInTransactionTest : public CreateTest {
 protected:
  // Emp (ename), Prj (pname) and Old (oname), char 10 each, and Assign, a
  // relationship between Emp and Prj with a field of its own (hours int),
  // committed by a session of their own.
  void SetUp() override {
    CreateTest::SetUp();
    if (HasFatalFailure()) return;
    auto c = session();
    EXPECT_EQ(codes(*c, {entity("Emp"), field(1, "ename", "Emp", "char", 10), "CREATE ENTITYSET Emp IN VAK",
                         entity("Prj"), field(1, "pname", "Prj", "char", 10), "CREATE ENTITYSET Prj IN VAK",
                         entity("Old"), field(1, "oname", "Old", "char", 10), "CREATE ENTITYSET Old IN VAK",
                         "ADD rels LET UniqueRelDirName = \"" + key("Assign") + "\" RelText = \"Emp.ename = Prj.pname\"",
                         field(1, "hours", "Assign", "int", 0), "CREATE RELATIONSHIP Assign IN VAK",
                         "ENDTRANSACTION"}),
              std::vector<int>(13, 0))
        << serverLog();
    endSession(*c);
    ASSERT_EQ(find("Assign").kind, DD_KIND_RELATIONSHIP_FILE);
  }
  static std::string setCount(ProtoClient &c, const std::string &find) {
    EXPECT_EQ(run(c, find).code, 0) << find;
    Outcome o = run(c, "OUTPUT $SetCount");
    return o.lines.size() == 1 ? o.lines[0] : "";
  }
  static constexpr const char *kNone = "           0";
  static constexpr const char *kOne = "           1";
};

TEST_F(EraseInTransactionTest, ARelationshipErasedAndMadeAgainForgetsItsRecords) {
  auto c = session();
  EXPECT_EQ(statusOf(run(*c, "ADD Assign LET hours = 5")), (Status{0, 0, 1})) << serverLog();
  EXPECT_EQ(statusOf(run(*c, "ADD Emp LET ename = \"Ann\"")), (Status{0, 0, 1}));
  EXPECT_EQ(setCount(*c, "FIND Assign"), kOne);
  EXPECT_EQ(codes(*c, {"ERASE RELATIONSHIP Assign", "CREATE RELATIONSHIP Assign IN VAK"}), (std::vector<int>{0, 0}))
      << serverLog();
  EXPECT_EQ(setCount(*c, "FIND Assign"), kNone);
  // The new relationship takes records in the same transaction.
  EXPECT_EQ(statusOf(run(*c, "ADD Assign LET hours = 7")), (Status{0, 0, 1}));
  EXPECT_EQ(setCount(*c, "FIND Assign"), kOne);
  EXPECT_EQ(statusOf(run(*c, "ENDTRANSACTION")), (Status{0, 0, 0})) << serverLog();
  endSession(*c);

  auto d = start();
  expectSessionStarted(*d);
  EXPECT_EQ(run(*d, "LIST ALL Assign FORMAT hours").lines, (std::vector<std::string>{"", "   hours", "", "       7"}));
  EXPECT_EQ(setCount(*d, "FIND Emp"), kOne);
  endSession(*d);
}

TEST_F(EraseInTransactionTest, AnEntitySetErasedWithOrWithoutMakingItAgainLeavesTheRestToTheCommit) {
  auto c = session();
  for (const char *add : {"ADD Prj LET pname = \"old\"", "ADD Old LET oname = \"gone\"", "ADD Emp LET ename = \"Ann\""})
    EXPECT_EQ(statusOf(run(*c, add)), (Status{0, 0, 1})) << add << serverLog();
  EXPECT_EQ(codes(*c, {"ERASE ENTITYSET Prj", "CREATE ENTITYSET Prj IN VAK", "ERASE ENTITYSET Old"}),
            (std::vector<int>{0, 0, 0}))
      << serverLog();
  EXPECT_EQ(setCount(*c, "FIND Prj"), kNone);
  EXPECT_EQ(statusOf(run(*c, "ADD Prj LET pname = \"new\"")), (Status{0, 0, 1}));
  EXPECT_EQ(statusOf(run(*c, "ENDTRANSACTION")), (Status{0, 0, 0})) << serverLog();
  endSession(*c);

  auto d = start();
  expectSessionStarted(*d);
  EXPECT_EQ(run(*d, "LIST ALL Prj FORMAT pname").lines, (std::vector<std::string>{"", "pname", "", "new"}));
  EXPECT_EQ(run(*d, "LIST ALL Emp FORMAT ename").lines, (std::vector<std::string>{"", "ename", "", "Ann"}));
  EXPECT_NE(run(*d, "FIND Old").code, 0);
  endSession(*d);
}

}  // namespace
