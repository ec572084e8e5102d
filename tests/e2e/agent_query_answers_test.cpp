// Answers of queries through the real vakdbagent on a database made by
// vakinit: outer joins written with the equalities *= and =*, and the
// aggregates over a field with decimals in a grouped SELECT, in the
// running aggregates of LIST and in COMPUTE. Dep (code char 3, dname
// char 8) holds A Sales, B Tech, C Empty; Wrk (wname char 8, wdept char 3)
// Ann A, Bob B, Cid A, Dan X; T (tdept char 3, amount numeric 9 with 2
// decimals) A 281.31, A 32.03, B 10.5, B 10.5; vc is a char variable.
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class QueryAnswersTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    writeDictionary([&](DictObject *root) {
      ASSERT_EQ(DWLoadCollatingTable(), 0);
      DictObject *dep = nullptr, *wrk = nullptr, *t = nullptr;
      ASSERT_EQ(DWEntitySet("Dep", root, {DWField("code", "char    ", 3), DWField("dname", "char    ", 8)}, 10, &dep),
                0);
      ASSERT_EQ(
          DWEntitySet("Wrk", root, {DWField("wname", "char    ", 8), DWField("wdept", "char    ", 3)}, 10, &wrk), 0);
      ASSERT_EQ(DWEntitySet("T", root,
                            {DWField("tdept", "char    ", 3), DWField("amount", "numeric ", 9, "no    ", 2)}, 10, &t),
                0);
      for (const auto &d : std::vector<std::pair<std::string, std::string>>{{"A", "Sales"}, {"B", "Tech"}, {"C", "Empty"}})
        ASSERT_EQ(DWAddRecord(dep, {{"code", d.first}, {"dname", d.second}}), 0);
      for (const auto &w : std::vector<std::pair<std::string, std::string>>{
               {"Ann", "A"}, {"Bob", "B"}, {"Cid", "A"}, {"Dan", "X"}})
        ASSERT_EQ(DWAddRecord(wrk, {{"wname", w.first}, {"wdept", w.second}}), 0);
      for (const auto &a : std::vector<std::pair<std::string, std::string>>{
               {"A", "281.31"}, {"A", "32.03"}, {"B", "10.5"}, {"B", "10.5"}})
        ASSERT_EQ(DWAddRecord(t, {{"tdept", a.first}, {"amount", a.second}}), 0);
      ASSERT_EQ(DWVariable("vc", "char    ", 20, root), 0);
    });
  }

  struct Case {
    std::string command;
    Lines lines;
    int rows;
  };
  // Each command of one session: its lines, status 0 and row count.
  void runCases(const std::vector<Case> &cases) {
    auto c = start();
    expectSessionStarted(*c);
    for (const Case &k : cases) {
      Outcome o = run(*c, k.command);
      EXPECT_EQ(o.lines, k.lines) << k.command << "\n" << serverLog();
      EXPECT_EQ(DataStatusOf(o), (DataStatus{0, 0, k.rows})) << k.command;
    }
    endSession(*c);
  }
};

// The preserved side (the left operand of *=, the right one of =*) keeps
// every record: one without partner comes once with the other side null,
// also under a further condition and under grouping; the plain equality
// still drops it.
TEST_F(QueryAnswersTest, OuterJoinsKeepThePreservedSide) {
  const Lines departments = {"Sales    Ann", "Sales    Cid", "Tech     Bob", "Empty"};
  const Lines workers = {"Ann      Sales", "Bob      Tech", "Cid      Sales", "Dan"};
  runCases({
      {"SELECT dname, wname FROM Dep, Wrk WHERE code *= wdept", withHeading("dname    wname", departments), 4},
      {"SELECT dname, wname FROM Dep, Wrk WHERE wdept =* code", withHeading("dname    wname", departments), 4},
      {"SELECT dname, wname FROM Wrk, Dep WHERE code *= wdept", withHeading("dname    wname", departments), 4},
      {"SELECT wname, dname FROM Dep, Wrk WHERE code =* wdept", withHeading("wname    dname", workers), 4},
      {"SELECT wname, dname FROM Wrk, Dep WHERE wdept *= code", withHeading("wname    dname", workers), 4},
      {"SELECT dname, wname FROM Wrk, Dep WHERE wdept *= code",
       withHeading("dname    wname", {"Sales    Ann", "Tech     Bob", "Sales    Cid", "         Dan"}), 4},
      {"SELECT dname, wname FROM Dep, Wrk WHERE code *= wdept AND dname <> \"Tech\"",
       withHeading("dname    wname", {"Sales    Ann", "Sales    Cid", "Empty"}), 3},
      {"SELECT dname, wname FROM Dep, Wrk WHERE code *= wdept ORDER BY dname",
       withHeading("dname    wname", {"Empty", "Sales    Ann", "Sales    Cid", "Tech     Bob"}), 4},
      {"SELECT dname, COUNT(wname) FROM Dep, Wrk WHERE code *= wdept GROUP BY dname",
       withHeading("dname", {"Empty" + std::string(20, ' ') + "0", "Sales" + std::string(20, ' ') + "2",
                             "Tech" + std::string(21, ' ') + "1"}),
       3},
      {"SELECT dname, wname FROM Dep, Wrk WHERE code = wdept",
       withHeading("dname    wname", {"Sales    Ann", "Sales    Cid", "Tech     Bob"}), 3},
  });
}

// SUM, MIN, MAX and AVG over a field with two decimals show two decimals,
// grouped or not, as running values of LIST and through COMPUTE; a
// DISTINCT sees 10.5 once, and a count stays a whole number.
TEST_F(QueryAnswersTest, AggregatesKeepTheScaleOfTheirField) {
  auto cells = [](const Lines &values) {
    std::string line;
    for (const std::string &v : values) line += right(v, 18);
    return line;
  };
  runCases({
      {"SELECT tdept, SUM(amount), MIN(amount), MAX(amount), AVG(amount) FROM T GROUP BY tdept",
       withHeading("tdept", {"A    " + cells({"313.34", "32.03", "281.31", "156.67"}),
                             "B    " + cells({"21.00", "10.50", "10.50", "10.50"})}),
       2},
      {"SELECT SUM(amount), MIN(amount), MAX(amount), COUNT(DISTINCT amount), COUNT(amount) FROM T",
       withHeading("", {cells({"334.34", "10.50", "281.31", "3", "4"}).substr(1)}), 1},
      {"LIST ALL T FORMAT tdept $total(amount) $min(amount) $max(amount)",
       withHeading("tdept", {"A    " + cells({"281.31", "281.31", "281.31"}), "A    " + cells({"313.34", "32.03", "281.31"}),
                             "B    " + cells({"323.84", "10.50", "281.31"}), "B    " + cells({"334.34", "10.50", "281.31"})}),
       4},
  });
}

// What COMPUTE leaves in a variable is the aggregate with the field's
// decimals.
TEST_F(QueryAnswersTest, ComputeKeepsTheScaleOfItsAggregates) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    const char *aggregate, *value;
  } cases[] = {{"$total", "334.34"}, {"$min", "10.50"}, {"$max", "281.31"}, {"$average", "83.59"}};
  for (const Case &k : cases) {
    std::string command = std::string("COMPUTE ALL T COMPUTE (LET vc = ") + k.aggregate + "(amount))";
    Outcome o = run(*c, command);
    EXPECT_EQ(o.code, 0) << command << serverLog();
    EXPECT_EQ(o.lines, Lines{}) << command;
    EXPECT_EQ(run(*c, "OUTPUT vc").lines, Lines{right(k.value, 20)}) << command;
  }
  endSession(*c);
}

// The headings of a grouped SELECT are those of the same columns in a plain
// one.
TEST_F(QueryAnswersTest, GroupedColumnsKeepTheirHeadings) {
  auto c = start();
  expectSessionStarted(*c);
  for (const char *columns : {"tdept, amount", "amount, tdept", "tdept, SUM(amount), amount"}) {
    std::string plain = std::string("SELECT ") + columns + " FROM T";
    std::string grouped = plain + " GROUP BY tdept";
    if (std::string(columns).find("SUM") != std::string::npos) plain = std::string("LIST ALL T FORMAT tdept $total(amount) amount");
    Outcome a = run(*c, plain), b = run(*c, grouped);
    ASSERT_GE(a.lines.size(), 3u) << plain;
    ASSERT_GE(b.lines.size(), 3u) << grouped;
    EXPECT_EQ(b.lines[1], a.lines[1]) << grouped;
  }
  endSession(*c);
}

}  // namespace
