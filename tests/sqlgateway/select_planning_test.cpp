// Planning the server statements of statements compiled with the real
// compiler over sets on server 20 ("PG1" of "tarvosk"): one SELECT per
// retrieval step, runs of a named set's items, idle runs, batches and key
// matching, key conditions, and the dumps of the plans per server kind.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/nodes/dml_nodes.h"
#include "golden_file.h"
#include "server_set_fixture.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/select/sel_select.h"

namespace planning_tests {

class ServerPlanning : public ServerSetTest {
 protected:
  void SetUp() override {
    ServerSetTest::SetUp();
    SQLInstallPlanningHooks();
  }
  // The dump of the last statement, handles left out.
  static std::string lastDump() { return dumps().empty() ? "" : dumps().back(); }
};

}  // namespace planning_tests

using namespace planning_tests;


namespace planning_tests {

// The statements of the golden dumps: one step, a row limit, sorting on
// the server, an agent value as parameter, a conjunct the agent keeps,
// two steps on one server, a statement on local sets only, a grouping and
// a comparison with a sub-select.
const char *const kGoldenStatements[] = {
    "find cust where id > 1",
    "find 10 cust where id > 1",
    "find 10 cust where id > 1 and $modulus(id, 2) = 1",
    "select city, name from cust where id > 1 order by city, id descending",
    "find cust where name = t1 and city like \"B%\"",
    "select no, amount from ord where amount > 5 and odate > 20240101",
    "select name, no from cust, ord where custid = id and amount > v1",
    "find emp where age > 1",
    "select city, $count(id) from cust where id > 1 group by city",
    "select name from cust where id in (select custid from ord where amount > 5)",
};

std::string goldenPath(const std::string &kind) {
  return std::string(VAK_TEST_SOURCE_DIR) + "/tests/sqlgateway/golden/select/" + kind + ".txt";
}

}  // namespace planning_tests

// The plans as the tree dumper writes them, per server kind (the kind a
// connection would have reported; generic before any did).
TEST_F(ServerPlanning, DumpsPerServerKind) {
  for (const GoldenKind &k : kGoldenKinds) {
    SCOPED_TRACE(k.file);
    SQLTerminate();
    ASSERT_EQ(SQLInit(), 0);
    ASSERT_EQ(SRVLoadDialect(kServer), 0);
    if (k.product) SRVKindCode(kServer, k.product);
    std::string text;
    for (const char *statement : kGoldenStatements) {
      dumps().clear();
      ASSERT_EQ(compile(statement), PRS_PARSED) << statement << " " << reportedCodes()[0];
      text += std::string("> ") + statement + "\n" + lastDump();
    }
    ExpectGolden(goldenPath(k.file), text);
  }
}

namespace planning_tests {

// The statements of a chain: server, planned, batch and text of each.
struct Planned {
  int server;
  int32_t planned, batch;
  std::string text;
  bool operator==(const Planned &o) const {
    return server == o.server && planned == o.planned && batch == o.batch && text == o.text;
  }
};
std::ostream &operator<<(std::ostream &out, const Planned &p) {
  return out << "{" << p.server << ", " << p.planned << ", " << p.batch << ", \"" << p.text << "\"}";
}
std::vector<Planned> plannedChain(TreePoolHandle first) {
  std::vector<Planned> out;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && out.size() < 20;) {
    ServerStatement s;
    if (NDLoad(h, s) != 0) break;
    std::string text;
    if (s.text != TR_NULL_HANDLE) SQLReadChunks(s.text, s.textLength, &text);
    out.push_back({s.server, s.planned, s.batch, text});
    h = s.next;
  }
  return out;
}

}  // namespace planning_tests

namespace planning_tests {

// "?" repeated n times, separated by ", ".
std::string marks(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += i ? ", ?" : "?";
  return t;
}
// The key condition of two key columns for n rows.
std::string twoKeys(int n) {
  const std::string one = "(sales.customers.id = ? AND orders.no = ?)";
  std::string t = one;
  for (int i = 1; i < n; ++i) t = "(" + t + " OR " + one + ")";
  return t;
}
// The key columns' indicators of a statement.
std::vector<int32_t> keyIndicators(TreePoolHandle statement) {
  std::vector<int32_t> out;
  ServerStatement s;
  if (NDLoad(statement, s) != 0) return out;
  for (TreePoolHandle h = s.keys; h != TR_NULL_HANDLE && out.size() < 20;) {
    ServerColumn c;
    if (NDLoad(h, c) != 0) break;
    out.push_back(c.indicator);
    h = c.next;
  }
  return out;
}

}  // namespace planning_tests

// Items on servers A, A, local, A: two runs, chained; with one statement
// per item three. A run on one server reads its items in one SELECT, a
// batch of rows by their keys.
TEST_F(ServerPlanning, ItemsCutIntoRunsAreChained) {
  ASSERT_EQ(compile("select cust.name from cust, ord, emp, cust c2 where custid = cust.id"), PRS_PARSED)
      << reportedCodes()[0];
  ServerContextState &c = SQLAnalysis().contexts[0];
  ASSERT_EQ(c.itemCount, 4);
  ASSERT_EQ(c.itemServer[2], 1) << "emp is local";
  const std::string both = "SELECT sales.customers.name, orders.custid, sales.customers.id, orders.no "
                           "FROM sales.customers, orders WHERE " + twoKeys(20);
  const std::string alias = "SELECT id FROM sales.customers c2 WHERE id IN (" + marks(20) + ")";
  c.onePerItem = false;
  TreePoolHandle first = SQLNewServerStatement(kServer, -1);
  ASSERT_EQ(SQLPlanItems(0, first, false, 0, 4, false, TR_NULL_HANDLE), 0);
  EXPECT_EQ(plannedChain(first), (std::vector<Planned>{{kServer, 1000, 20, both}, {kServer, 1000, 20, alias}}));
  // The batch matches each key column with its output column.
  EXPECT_EQ(keyIndicators(first), (std::vector<int32_t>{2, 3}));

  first = SQLNewServerStatement(kServer, -1);
  ASSERT_EQ(SQLPlanItems(0, first, true, 0, 4, false, TR_NULL_HANDLE), 0);
  EXPECT_EQ(plannedChain(first),
            (std::vector<Planned>{
                {kServer, 1000, 20, "SELECT name, id FROM sales.customers WHERE id IN (" + marks(20) + ")"},
                {kServer, 1000, 20, "SELECT custid, no FROM orders WHERE no IN (" + marks(20) + ")"},
                {kServer, 1000, 20, alias}}));
}

// One row at a time (a statement led by LET, IF, WHILE, OUTPUT or ELSEIF):
// batch 1 and a key condition for one row; a run whose items the statement
// does not use gets its lists and no text.
TEST_F(ServerPlanning, BatchesAndIdleRuns) {
  ASSERT_EQ(compile("select cust.name from cust, ord, emp, cust c2 where custid = cust.id"), PRS_PARSED);
  CMPFlags().noArrayFetch = true;
  TreePoolHandle first = SQLNewServerStatement(kServer, -1);
  int16_t rc = SQLPlanItems(0, first, false, 0, 4, false, TR_NULL_HANDLE);
  CMPFlags().noArrayFetch = false;
  ASSERT_EQ(rc, 0);
  std::vector<Planned> got = plannedChain(first);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].batch, 1);
  EXPECT_EQ(got[0].text, "SELECT sales.customers.name, orders.custid, sales.customers.id, orders.no "
                         "FROM sales.customers, orders WHERE (sales.customers.id = ? AND orders.no = ?)");
  EXPECT_EQ(got[1].text, "SELECT id FROM sales.customers c2 WHERE id IN (?)");

  SQLAnalysis().registrations = SQLRecordList();
  first = SQLNewServerStatement(kServer, -1);
  ASSERT_EQ(SQLPlanItems(0, first, false, 0, 4, false, TR_NULL_HANDLE), 0);
  EXPECT_EQ(plannedChain(first), (std::vector<Planned>{{kServer, 1000, 1, ""}, {kServer, 1000, 1, ""}}));
  ServerStatement s;
  ASSERT_EQ(NDLoad(first, s), 0);
  EXPECT_NE(s.keys, TR_NULL_HANDLE) << "an idle run has its key columns";
  EXPECT_EQ(s.outputs, TR_NULL_HANDLE);
  EXPECT_EQ(s.text, TR_NULL_HANDLE);
}

// In mode 3 a server set is one run over the whole step without key
// condition, and the planning notes that a server set was planned.
TEST_F(ServerPlanning, AServerSetInMode3IsOneRun) {
  ASSERT_EQ(compile("select cust.name from cust, ord, emp, cust c2 where custid = cust.id"), PRS_PARSED);
  CMPSwitches().serverModeInterpret = 3;
  CMPFlags().serverSetPlannedMode3 = false;
  TreePoolHandle first = SQLNewServerStatement(kServer, -1);
  int16_t rc = SQLPlanItems(0, first, false, 0, 2, true, TR_NULL_HANDLE);
  CMPSwitches().serverModeInterpret = 2;
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(plannedChain(first),
            (std::vector<Planned>{{kServer, 1000, 1,
                                   "SELECT sales.customers.name, orders.custid, sales.customers.id, orders.no "
                                   "FROM sales.customers, orders"}}));
  EXPECT_TRUE(CMPFlags().serverSetPlannedMode3);
  CMPFlags().serverSetPlannedMode3 = false;
}

// Mode 3 resolves nothing while the statement uses only server sets and
// none was planned since; otherwise the statement's steps are planned.
TEST_F(ServerPlanning, Mode3LeavesStatementsOfServerSetsAlone) {
  CMPHooks().sqlResolveServerSets = nullptr;
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
  TreePoolHandle step = TR_NULL_HANDLE;
  FindNode find;
  SetEvalNode eval;
  ASSERT_EQ(NDLoad(statements().back(), find), 0);
  ASSERT_EQ(NDLoad(find.setEval, eval), 0);
  RetrievalStep s;
  ASSERT_EQ(NDLoad(eval.firstStep, s), 0);
  step = s.serverItem;
  ASSERT_NE(step, TR_NULL_HANDLE);
  auto planned = [&] {
    ServerStatement st;
    NDLoad(step, st);
    return st.planned;
  };
  CMPSwitches().serverModeInterpret = 3;
  CMPFlags().onlyServerSets = true;
  CMPFlags().serverSetUsed = true;
  CMPFlags().serverSetPlannedMode3 = false;
  TreePoolHandle result = 7;
  EXPECT_EQ(SQLResolveServerSets(TR_NULL_HANDLE, &result), 0);
  EXPECT_EQ(planned(), 0);
  EXPECT_EQ(result, 7) << "nothing is touched";
  CMPFlags().serverSetPlannedMode3 = true;
  EXPECT_EQ(SQLResolveServerSets(TR_NULL_HANDLE, &result), 0);
  EXPECT_EQ(planned(), 1000);
  EXPECT_EQ(result, step) << "the step's statement is the target";
  CMPSwitches().serverModeInterpret = 2;
  CMPResetFlags();
}

// A set of the context that no retrieval step reads stops the statement.
TEST_F(ServerPlanning, ASetWithoutStepGives8216) {
  CMPHooks().sqlResolveServerSets = nullptr;
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
  SetSpecContext *compiler = &GSSetSpecs().contexts[0];
  SetTableEntry e;
  ASSERT_TRUE(GSGetEntry(compiler, 0, e));
  e.named = e.resolved = ord;
  GSPutEntry(compiler, 1, e);
  SQLAnalysis().contexts[0].itemCount = 2;
  TreePoolHandle result = TR_NULL_HANDLE;
  EXPECT_EQ(SQLResolveServerSets(TR_NULL_HANDLE, &result), 8216);
}

// SELECT DISTINCT reaches the server with the one SELECT that reads every
// item of the context; a run of a context that also reads a local set reads
// its rows by key and leaves DISTINCT to the agent.
TEST_F(ServerPlanning, DistinctOnlyInTheSelectOfEveryItem) {
  struct Case {
    const char *statement;
    bool distinct;
  } cases[] = {
      {"select distinct city from cust where id > 1", true},
      {"select city from cust where id > 1", false},
      {"select distinct cust.city from cust, emp where cust.id > 1", false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.statement);
    dumps().clear();
    ASSERT_EQ(compile(k.statement), PRS_PARSED) << reportedCodes()[0];
    std::string dump = lastDump();
    EXPECT_NE(dump.find("SELECT "), std::string::npos) << dump;
    EXPECT_EQ(dump.find("SELECT DISTINCT ") != std::string::npos, k.distinct) << dump;
  }
}

// A grouped retrieval whose one SELECT reads every item and whose condition
// is the server's is grouped by the server: it selects the grouped columns
// (an aggregate by its expression), GROUP BY the keys, and its output
// columns are the grouped ones, never null. A condition the agent keeps,
// or a second item read by key, leaves the grouping to the agent.
TEST_F(ServerPlanning, AGroupedRetrievalIsGroupedByTheServer) {
  struct Case {
    const char *statement;
    std::string text;  // empty: the server does not group
    int outputs;
  } cases[] = {
      {"select city, $count(id) from cust where id > 1 group by city",
       "SELECT sales.customers.city, COUNT(sales.customers.id) FROM sales.customers WHERE id > 1 GROUP BY "
       "sales.customers.city",
       2},
      {"select city, $max(id) from cust group by city having $count(id) > 2",
       "SELECT sales.customers.city, MAX(sales.customers.id) FROM sales.customers GROUP BY sales.customers.city "
       "HAVING COUNT(sales.customers.id) > 2",
       2},
      // Aggregates without GROUP BY: one group.
      {"select $count(id), $min(name) from cust where id > 1",
       "SELECT COUNT(sales.customers.id), MIN(sales.customers.name) FROM sales.customers WHERE id > 1", 2},
      {"select city, $count(id) from cust where id > 1 and $modulus(id, 2) = 1 group by city", "", 0},
      {"select city, $count(no) from cust, ord where custid = id group by city", "", 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.statement);
    dumps().clear();
    ASSERT_EQ(compile(k.statement), PRS_PARSED) << reportedCodes()[0];
    std::string dump = lastDump();
    if (k.text.empty()) {
      EXPECT_EQ(dump.find(" GROUP BY "), std::string::npos) << dump;
      continue;
    }
    EXPECT_NE(dump.find("text: \"" + k.text + "\""), std::string::npos) << dump;
    std::regex output("output: column [^\n]*nullable=0");
    auto n = std::distance(std::sregex_iterator(dump.begin(), dump.end(), output), std::sregex_iterator());
    EXPECT_EQ(n, k.outputs) << dump;
    EXPECT_EQ(dump.find("nullable=1"), std::string::npos) << dump;
  }
}

// A pending CHANGE whose rows lie on a server gets one server statement over
// every item, read one row at a time; its node names the statement.
TEST_F(ServerPlanning, APendingChangeGetsItsServerStatement) {
  CMPHooks().sqlResolveServerSets = nullptr;
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
  ChangeNode change;
  TreePoolHandle node = NDNew(change);
  ASSERT_NE(node, TR_NULL_HANDLE);
  ServerContextState &c = SQLAnalysis().contexts[0];
  c.pendingChange = node;
  TreePoolHandle result = TR_NULL_HANDLE;
  ASSERT_EQ(SQLResolveServerSets(TR_NULL_HANDLE, &result), 0);
  EXPECT_EQ(c.pendingChange, TR_NULL_HANDLE) << "the CHANGE is taken from the context";
  ASSERT_EQ(NDLoad(node, change), 0);
  ASSERT_NE(change.serverStatement, TR_NULL_HANDLE);
  EXPECT_EQ(plannedChain(change.serverStatement),
            (std::vector<Planned>{{kServer, 1000, 1, "SELECT id FROM sales.customers WHERE id IN (?)"}}));
}
// A stored set of server sets names its rows by their keys: its step reads
// them in batches by key, not the members' whole tables. The step is a
// server set when the set's descriptor marks its server.
TEST_F(ServerPlanning, AStoredSetIsReadByTheKeysOfItsRows) {
  DictObject *cs = storedSet("cs", {cust, ord});
  ASSERT_NE(cs, nullptr);
  for (int server : {0, kServer}) {
    SCOPED_TRACE(server);
    int16_t code = 0;
    DescriptorSlot *slot = DIRReadDescriptor(cs, 0, &code);
    ASSERT_NE(slot, nullptr);
    slot->record[GS_SET_SERVER] = uint8_t(server);
    ASSERT_EQ(DIRWriteObject(cs, slot), 0);
    ASSERT_EQ(compile("find cs where custid = id"), PRS_PARSED) << reportedCodes()[0];
    FindNode find;
    SetEvalNode eval;
    RetrievalStep step;
    ASSERT_EQ(NDLoad(statements().back(), find), 0);
    ASSERT_EQ(NDLoad(find.setEval, eval), 0);
    ASSERT_EQ(NDLoad(eval.firstStep, step), 0);
    ASSERT_EQ(step.code, XS_SET_SCAN_STEP);
    EXPECT_EQ(plannedChain(step.serverItem),
              (std::vector<Planned>{{kServer, 1000, 20,
                                     "SELECT orders.custid, sales.customers.id, orders.no FROM sales.customers, "
                                     "orders WHERE " + twoKeys(20)}}));
    ServerStatement st;
    ASSERT_EQ(NDLoad(step.serverItem, st), 0);
    EXPECT_EQ(st.serverSet, server ? 1 : 0);
  }
}

// A comparison with a sub-select over sets of the same server is written
// into the SELECT: the sub-select's own condition qualified, its agent
// values bound in the order of their marks. A sub-select over a local set,
// or with a condition the agent keeps, leaves the comparison to the agent.
TEST_F(ServerPlanning, ASubSelectComparisonOnTheServer) {
  struct Case {
    const char *statement;
    std::string text;
    int inputs;
    bool agentKeepsIt;
  } cases[] = {
      {"select name from cust where id in (select custid from ord where amount > 5)",
       "SELECT id FROM sales.customers WHERE id = ANY (SELECT custid FROM orders WHERE orders.amount > 5)", 0, false},
      {"select name from cust where id in (select custid from ord where amount > v1) and id > v1",
       "SELECT id FROM sales.customers WHERE (id = ANY (SELECT custid FROM orders WHERE orders.amount > ?) AND id > ?)",
       2, false},
      {"select name from cust where id in (select id from emp)", "SELECT id FROM sales.customers", 0, true},
      // A sub-select whose condition the agent partly keeps would give
      // the server too many rows.
      {"select name from cust where id in (select custid from ord where amount > 5 and $modulus(no, 2) = 1)",
       "SELECT id FROM sales.customers", 0, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.statement);
    dumps().clear();
    // What an earlier statement's plan of the context left is not taken.
    SQLSelectInput(1).distinct = true;
    ASSERT_EQ(compile(k.statement), PRS_PARSED) << reportedCodes()[0];
    SQLSelectInput(1) = SQLSelectInputs();
    std::string dump = lastDump();
    EXPECT_NE(dump.find("text: \"" + k.text + "\""), std::string::npos) << dump;
    std::regex input("\n *input: ");
    auto n = std::distance(std::sregex_iterator(dump.begin(), dump.end(), input), std::sregex_iterator());
    EXPECT_EQ(n, k.inputs) << dump;
    EXPECT_EQ(dump.find("predicate: subquery") != std::string::npos, k.agentKeepsIt) << dump;
  }
}

// A row limit given by a variable is a parameter: on SQL Server "TOP (?) "
// with class 5, bound from the statement's limit node and not from the
// input list; on mysql " LIMIT ? " with class 6, the last input.
TEST_F(ServerPlanning, AVariableRowLimitIsBoundByItsForm) {
  struct Case {
    const char *product;
    std::string text;
    std::string head;  // class and limit of the statement line
    int inputs;
  } cases[] = {
      {"sqlserver", "SELECT TOP (?) id, name FROM sales.customers WHERE (id > 1 AND name = ?)",
       "class=5 target=1 server-set=0 limit=@ ", 1},
      {"mysql", "SELECT id, name FROM sales.customers WHERE (id > 1 AND name = ?) LIMIT ? ",
       "class=6 target=1 server-set=0 limit=none ", 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.product);
    SRVKindCode(kServer, k.product);
    dumps().clear();
    ASSERT_EQ(compile("find v1 cust where id > 1 and name = t1"), PRS_PARSED) << reportedCodes()[0];
    std::string dump = lastDump();
    EXPECT_NE(dump.find("text: \"" + k.text + "\""), std::string::npos) << dump;
    EXPECT_NE(dump.find(k.head), std::string::npos) << dump;
    std::regex input("\n *input: [^\n]*");
    std::vector<std::string> found;
    for (auto i = std::sregex_iterator(dump.begin(), dump.end(), input); i != std::sregex_iterator(); ++i)
      found.push_back(i->str());
    ASSERT_EQ(int(found.size()), k.inputs) << dump;
    // The text of t1 comes first; the limit (v1, an int) is last or absent.
    EXPECT_NE(found[0].find("type=1 length=10"), std::string::npos) << dump;
    if (k.inputs == 2) {
      EXPECT_NE(found[1].find("type=5 length=4"), std::string::npos) << dump;
    }
  }
}
