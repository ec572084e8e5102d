// The set executor over server sets: statements compiled by the real
// compiler and run by the executor, their server statements prepared and
// run through the real call-level interface, whose back end is a small
// recording server here: it serves the rows of the table Cust (id int, the
// key; name char 10) on server 20 ("PG1", an alias of "tarvosk"), those
// whose id equals an int input when the statement has one, and answers the
// keyed fetch as scripted.
#include <cstring>
#include <string>
#include <vector>

#include "../sqlgateway/server_object.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "data_run_fixture.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/sets/set_table.h"
#include "runtime/os/break_flag.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/calllevel/cpi_operations.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_gateway.h"

namespace {

struct Row {
  int id;  // -1: null
  std::string name;
};

// The recording server: the table, the calls received, the rows of the
// open cursor, and a break asked for after that many fetched rows.
struct Server {
  std::vector<Row> table;
  std::vector<int> operations;
  std::vector<int> openInputs;  // the int input of each open (-1 none)
  std::vector<Row> cursor;
  size_t next = 0;
  int breakAfter = -1;
  int fetched = 0;
  // The keyed fetch: the key rows of each batch bound, the rows found for
  // the last one (-1 for a key without row) and the next to deliver.
  std::vector<std::vector<int>> batches;
  std::vector<int> keyed;
  size_t keyedNext = 0;
  // Every open reads the whole table, whatever it binds (a statement that
  // reads the rows of a set held on the server).
  bool wholeTable = false;
};
Server &server() {
  static Server s;
  return s;
}

bool isInt(int16_t type) { return (type & ~1) == 8; }

void putRow(int32_t d, const Row &r) {
  for (int i = 0; i < CPIGet16(d + CPI_D_OUTPUT_COUNT); ++i) {
    int32_t v = CPIVariableAt(d, i, true);
    int16_t type = CPIGet16(v + CPI_V_TYPE);
    int32_t data = CPIGet32(v + CPI_V_DATA), indicator = CPIGet32(v + CPI_V_INDICATOR);
    bool null = isInt(type) && r.id < 0;
    if (indicator) CPIPut16(indicator, null ? -1 : 0);
    if (null) continue;
    if (isInt(type)) {
      CPIPut16(data, int16_t(r.id));
    } else {
      int16_t n = CPIGet16(v + CPI_V_LENGTH);
      uint8_t *p = CPIAt(data, n + 1);
      std::memset(p, ' ', size_t(n));
      std::memcpy(p, r.name.data(), std::min(r.name.size(), size_t(n)));
      p[n] = 0;
    }
  }
}

void serve(const CPICall &c) {
  Server &s = server();
  s.operations.push_back(c.operation);
  int32_t d = c.descriptor;
  switch (c.operation) {
    case CPI_OP_OPEN: {
      int input = -1;
      if (CPIGet16(d + CPI_D_INPUT_COUNT) > 0 && !s.wholeTable) {
        int32_t v = CPIVariableAt(d, 0, false);
        if (isInt(CPIGet16(v + CPI_V_TYPE))) input = CPIGet16(CPIGet32(v + CPI_V_DATA));
      }
      s.openInputs.push_back(input);
      s.cursor.clear();
      for (const Row &r : s.table)
        if (input < 0 || r.id == input) s.cursor.push_back(r);
      s.next = 0;
      return;
    }
    case CPI_OP_FETCH:
      if (s.next >= s.cursor.size()) {
        CPISetStatusCode(CPI_NOT_FOUND);
        return;
      }
      putRow(d, s.cursor[s.next++]);
      CPISetStatusRows(1);
      if (++s.fetched == s.breakAfter) RTSetBreakFlag(1);
      return;
    case CPI_OP_FETCH_KEY: {
      if (CPIGet16(d + CPI_D_FETCH_FLAG) != 0) {
        int32_t keys = CPIGet32(d + CPI_D_KEYS);
        int32_t data = CPIGet32(keys + CPI_V_DATA), length = CPIGet16(keys + CPI_V_LENGTH);
        s.batches.emplace_back();
        s.keyed.clear();
        for (int j = 0; j < CPIGet16(d + CPI_D_SAVED_ROWS); ++j) {
          int key = CPIGet16(data + j * length);
          s.batches.back().push_back(key);
          int found = -1;
          for (size_t r = 0; r < s.table.size(); ++r)
            if (s.table[r].id == key) found = int(r);
          s.keyed.push_back(found);
        }
        s.keyedNext = 0;
        CPIPut16(d + CPI_D_FETCH_FLAG, 0);
      }
      if (s.keyedNext >= s.keyed.size() || s.keyed[s.keyedNext] < 0) {
        ++s.keyedNext;
        CPISetStatusCode(CPI_NOT_FOUND);
        return;
      }
      putRow(d, s.table[size_t(s.keyed[s.keyedNext++])]);
      return;
    }
    default:
      return;
  }
}

class ServerScan : public DataRunTest {
 protected:
  static constexpr int kServer = 20;
  TempDir cpi;
  ScopedEnv sqlcpi{"SQLCPI", cpi.path().c_str()};
  DictObject *cust = nullptr;
  uint8_t *status = nullptr;

  void SetUp() override {
    savedCompiler_ = CMPHooks();
    savedInterpreter_ = XSHooks();
    DataRunTest::SetUp();
    if (HasFatalFailure()) return;
    server() = Server();
    home.write(SRV_ALIAS_FILE, "20 tarvosk PG1\n");
    cpi.write("tarvosk.sql", TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/tarvosk.sql"));
    ASSERT_EQ(SQLInit(), 0);
    SQLInstallHooks();
    SQLInstallPlanningHooks();
    ASSERT_EQ(SRVLoadDialect(kServer), 0);
    ASSERT_EQ(DWEntitySet("Cust", root(), {DWField("id", "int     ", 0, "pkey  "), DWField("name", "char    ", 10)},
                          50, &cust),
              0);
    SQLTestOnServer(cust, kServer, "", "customers");
    ASSERT_EQ(CPIInit(CPI_SQL_ARENA_SIZE, &status), 0);
    for (int op = 0; op < CPI_OP_TABLE; ++op) CPIJdbcBackEnd().op[op] = serve;
    int32_t d = CPIBeginDescriptor(0, nullptr, nullptr);
    for (const char *t : {"db", "postgres", "user", "pw", "svc", "host"})
      CPIAddVariable(CPI_INPUT, 0, int32_t(std::strlen(t)), t, 0);
    CPIEndDescriptor();
    int index = CPIConnect("PG1", "tarvosk", d);
    ASSERT_GE(index, 0);
    SQLGatewayState &g = SQLState();
    g.cpiStarted = true;
    g.status = status;
    g.front = SQL_ARENA_FRONT;
    g.connection[kServer] = int16_t(index);
    server().table = {{1, "ann"}, {2, "bob"}};
    server().operations.clear();
  }
  void TearDown() override {
    RTSetBreakFlag(0);
    if (CPIStarted()) CPIDisconnectAll();
    SQLTerminate();
    CPIJdbcBackEnd() = CPIBackEnd();
    DataRunTest::TearDown();
    CMPHooks() = savedCompiler_;
    XSHooks() = savedInterpreter_;
  }
  static int count(int operation) {
    int n = 0;
    for (int op : server().operations) n += op == operation ? 1 : 0;
    return n;
  }

 private:
  CompilerHooks savedCompiler_;
  InterpreterHooks savedInterpreter_;
};

const std::vector<std::string> kHeading = {"", "      id name", ""};

std::vector<std::string> listing(std::vector<std::string> rows) {
  std::vector<std::string> out = kHeading;
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

}  // namespace

// A fetch past the last row ends the scan with 8250 and no message; the
// cursor is closed and the statement released at the end of the run.
TEST_F(ServerScan, TheLastRowEndsTheScanSilently) {
  EXPECT_EQ(statement("find cust"), 0);
  EXPECT_EQ(memberCount(), 2);
  EXPECT_EQ(lastRaised(), 0);
  EXPECT_EQ(count(CPI_OP_PREPARE), 1);
  EXPECT_EQ(count(CPI_OP_OPEN), 1);
  EXPECT_EQ(count(CPI_OP_FETCH), 3);
  EXPECT_EQ(count(CPI_OP_RELEASE), 1);
  EXPECT_EQ(statement("list all cust"), 0);
  EXPECT_EQ(lines(), listing({"       1 ann", "       2 bob"}));
}


// A statement that is not active (here: its text taken away after the
// compile) sends nothing and makes the scan deliver one null item.
TEST_F(ServerScan, AStatementThatIsNotActiveDeliversANullItem) {
  CMPHooks().executeStatement = [](TreePoolHandle h) {
    FindNode find;
    SetEvalNode eval;
    RetrievalStep step;
    ServerStatement s;
    if (NDLoad(h, find) == 0 && NDLoad(find.setEval, eval) == 0 && NDLoad(eval.firstStep, step) == 0 &&
        NDLoad(step.serverItem, s) == 0) {
      s.text = TR_NULL_HANDLE;
      NDStore(step.serverItem, s);
    }
    TreePoolHandle out = TR_NULL_HANDLE;
    XSExec(h, &out);
    return int16_t(0);
  };
  EXPECT_EQ(statement("find cust"), 0);
  EXPECT_EQ(memberCount(), 1);
  EXPECT_EQ(count(CPI_OP_PREPARE) + count(CPI_OP_OPEN) + count(CPI_OP_FETCH), 0);
}

// An input field without value (8270) ends the scan without opening its
// cursor and without a message.
TEST_F(ServerScan, AnInputWithoutValueEndsTheScan) {
  XSHooks().serverRows.bindInputs = [](uint16_t) { return int16_t(8270); };
  EXPECT_EQ(statement("find cust"), 0);
  EXPECT_EQ(memberCount(), 0);
  EXPECT_EQ(lastRaised(), 0);
  EXPECT_EQ(count(CPI_OP_OPEN), 0);
}

// The break flag ends the node and the set: no row is fetched after it.
TEST_F(ServerScan, TheBreakFlagEndsTheSet) {
  server().breakAfter = 1;
  statement("find cust");
  EXPECT_EQ(memberCount(), 1);
  EXPECT_EQ(count(CPI_OP_FETCH), 1);
}

// An outer join whose inner item is on the server: a combination without
// a row delivers the server item null.
TEST_F(ServerScan, TheOuterJoinExtendsWithNullItems) {
  add({{"name", "al"}, {"deptcode", "d1"}, {"age", "1"}});
  add({{"name", "bo"}, {"deptcode", "d2"}});
  add({{"name", "cy"}, {"deptcode", "d3"}, {"age", "5"}});
  EXPECT_EQ(statement("select emp.name, age, cust.name from emp, cust where emp.age *= cust.id"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "name            age name", "", "al                1 ann", "bo",
                                               "cy                5"}));
  // The inner scan's cursor is opened again for every outer record.
  EXPECT_EQ(count(CPI_OP_OPEN), 3);
  EXPECT_EQ(count(CPI_OP_PREPARE), 1);
}

// A named set of server rows is read again by the keys of its members: in
// batches of the block factor bound into one keyed fetch, or one by one;
// a member whose row is gone reads as null with warning 8006 (the keyed
// fetch of a missing row gives 2005 and 8252 first).
TEST_F(ServerScan, ANamedSetIsReadAgainByItsKeys) {
  server().table = {{1, "ann"}, {2, "bob"}, {3, "cid"}};
  ASSERT_EQ(statement("find cust -> s"), 0);
  EXPECT_EQ(memberCount(), 3);
  server().table.erase(server().table.begin() + 1);
  server().operations.clear();
  struct Case {
    int16_t factor;
    std::vector<int> keyed;  // the keyed fetches
    int opens;
  } cases[] = {{20, {1, 2, 3}, 0}, {2, {1, 2, 3}, 0}, {1, {}, 3}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.factor);
    CMPSwitches().blockFactor = k.factor;
    server().batches.clear();
    server().operations.clear();
    clearOutcome();
    statement("list all s");
    EXPECT_EQ(lines(), listing({"       1 ann", "", "       3 cid"}));
    EXPECT_EQ(lastRaised(), 8006);
    std::vector<int> keys;
    for (const std::vector<int> &b : server().batches) keys.insert(keys.end(), b.begin(), b.end());
    EXPECT_EQ(keys, k.keyed);
    EXPECT_EQ(count(CPI_OP_OPEN), k.opens);
  }
  CMPSwitches().blockFactor = 20;
}

// A batch whose key rows cannot be bound ends the scan with 1100.
TEST_F(ServerScan, AFailedBatchBindingGives1100) {
  ASSERT_EQ(statement("find cust -> s"), 0);
  XSHooks().serverRows.bindKeyRows = [](uint16_t, const uint8_t *, int, const int16_t *, int, int, int) { return 0; };
  clearOutcome();
  statement("list all s");
  EXPECT_EQ(lastRaised(), 1100);
  EXPECT_EQ(lines(), kHeading);
}

// A named set held on a server is read row by row through its scan
// node's statement, not by the keys of members: one cursor, rows
// delivered when the agent's condition holds; no layout check.
TEST_F(ServerScan, ANamedSetHeldOnTheServerIsReadRowByRow) {
  ASSERT_EQ(statement("find cust -> s"), 0);
  int16_t rc = 0;
  SetEntry *e = XSSetFindName("s", &rc);
  ASSERT_NE(e, nullptr);
  e->storagePlace = XS_STORE_SERVER;
  e->firstBlock = -1;
  e->signatureB = 0;
  server().table = {{1, "ann"}, {2, "bob"}, {4, "dan"}};
  server().wholeTable = true;
  const struct {
    const char *statement;
    std::vector<std::string> rows;
  } cases[] = {
      {"list all s", {"       1 ann", "       2 bob", "       4 dan"}},
      {"list all s where $modulus(id, 2) = 0", {"       2 bob", "       4 dan"}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.statement);
    server().operations.clear();
    clearOutcome();
    EXPECT_EQ(statement(k.statement), 0);
    EXPECT_EQ(lines(), listing(k.rows));
    EXPECT_EQ(lastRaised(), 0);
    EXPECT_EQ(count(CPI_OP_OPEN), 1);
    EXPECT_EQ(count(CPI_OP_FETCH_KEY), 0);
  }
}
