// ADD and CHANGE whose values do not fit or do not compute, through the
// real vakdbagent on a database made by vakinit: with strict conversion
// (the default) the record is refused whole and the error that was raised
// is the statement's report; the transaction goes on and its commit holds
// only what succeeded, unique indexes included. A fresh agent reads what
// was stored.
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

class RefusedValuesTest : public DocumentAgentTest {
 protected:
  // Stock: name char 10 NONULLS with a unique index, qty int, day date,
  // code int with a unique index; one record (Bolt, 5, 20240101, 1).
  void SetUp() override {
    DocumentAgentTest::SetUp();
    writeDictionary([&](DictObject *root) {
      ASSERT_EQ(DWLoadCollatingTable(), 0);
      FieldSpec name = DWField("name", "char    ", 10, "unique");
      name.nullMode = "yes";
      DictObject *stock = nullptr;
      ASSERT_EQ(DWEntitySet("Stock", root,
                            {name, DWField("qty", "int     "), DWField("day", "date    "),
                             DWField("code", "int     ", 0, "unique")},
                            10, &stock),
                0);
      ASSERT_EQ(DWAddRecord(stock, {{"name", "Bolt"}, {"qty", "5"}, {"day", "20240101"}, {"code", "1"}}), 0);
    });
  }
  static DataStatus statusOf(const Outcome &o) { return DataStatusOf(o); }
  static std::vector<std::string> listed(const std::vector<std::string> &rows) {
    std::vector<std::string> lines = {"", "name            qty      day     code", ""};
    lines.insert(lines.end(), rows.begin(), rows.end());
    return lines;
  }
  static constexpr const char *kList = "LIST ALL Stock FORMAT name qty day code";
  static constexpr const char *kBolt = "Bolt              5 20240101        1";
};

TEST_F(RefusedValuesTest, AValueThatDoesNotFitStoresNoRecordAndTheTransactionGoesOn) {
  auto c = start();
  expectSessionStarted(*c);
  const std::string tenThousand(10000, 'x');
  struct Case {
    std::string command;
    int code;
    std::string message;
  } cases[] = {
      {"ADD Stock LET name = \"Big\" qty = 40000 code = 2", 5506, "Numeric overflow: the value does not fit its target."},
      {"ADD Stock LET name = \"Iso\" day = \"2024-03-15\" code = 3", 5502, "The text \"2024-03-15\" is not a number."},
      {"ADD Stock LET name = \"Junk\" day = \"garbage\" code = 4", 5502, "The text \"garbage\" is not a number."},
      // An overflowed key would be 0: the unique index never gets it.
      {"ADD Stock LET name = \"Key\" code = 40000", 5506, "Numeric overflow: the value does not fit its target."},
      {"ADD Stock LET name = \"Key2\" code = 70000", 5506, "Numeric overflow: the value does not fit its target."},
      // A number wider than the text field.
      {"ADD Stock LET name = 12345678901 code = 5", 5507,
       "The number does not fit its text field; the field is filled with \"*\"."},
      {"ADD Stock LET name = \"Div\" qty = 1 / 0 code = 6", 5505, "Division by zero."},
      {"CHANGE Stock WHERE name = \"Bolt\" LET qty = qty / 0", 5505, "Division by zero."},
      {"CHANGE Stock WHERE name = \"Bolt\" LET code = 99999", 5506,
       "Numeric overflow: the value does not fit its target."},
      {"CHANGE Stock WHERE name = \"Bolt\" LET day = \"garbage\" qty = 9", 5502, "The text \"garbage\" is not a number."},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, k.command);
    EXPECT_EQ(statusOf(o), (DataStatus{k.code, 0, 0})) << k.command << serverLog();
    EXPECT_EQ(o.lines, std::vector<std::string>{}) << k.command;
    EXPECT_EQ(lastErrorText(*c), k.message) << k.command;
    EXPECT_EQ(run(*c, "OUTPUT $MemberCount").lines, std::vector<std::string>{"           0"}) << k.command;
    EXPECT_EQ(run(*c, kList).lines, listed({kBolt})) << k.command;
  }
  // The indexes hold the old keys only.
  EXPECT_EQ(statusOf(run(*c, "FIND Stock WHERE code = 0")), (DataStatus{0, 0, 0}));
  EXPECT_EQ(statusOf(run(*c, "FIND Stock WHERE code = 1")), (DataStatus{0, 0, 1}));
  // A text longer than its char field is stored cut, without an error.
  EXPECT_EQ(statusOf(run(*c, "ADD Stock LET name = \"" + tenThousand + "\" code = 7")), (DataStatus{0, 0, 1}));
  // The transaction is still open and takes what succeeds.
  EXPECT_EQ(statusOf(run(*c, "ADD Stock LET name = \"Nut\" qty = 7 day = 20240315 code = 0")), (DataStatus{0, 0, 1}))
      << serverLog();
  EXPECT_EQ(statusOf(run(*c, "CHANGE Stock WHERE name = \"Bolt\" LET qty = qty + 1")), (DataStatus{0, 0, 1}));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);

  auto d = start();
  expectSessionStarted(*d);
  EXPECT_EQ(run(*d, kList).lines,
            listed({"Bolt              6 20240101        1", "xxxxxxxxxx                          7",
                    "Nut               7 20240315        0"}));
  EXPECT_EQ(statusOf(run(*d, "FIND Stock WHERE code = 0")), (DataStatus{0, 0, 1}));
  EXPECT_EQ(statusOf(run(*d, "FIND Stock WHERE name = \"xxxxxxxxxx\"")), (DataStatus{0, 0, 1}));
  endSession(*d);
}

}  // namespace
