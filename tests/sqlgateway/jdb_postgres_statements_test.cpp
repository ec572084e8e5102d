// Statements of the JDBC back end end to end: descriptors of the builder
// through the call-level interface and the gateway's statement work, the
// real module and a PostgreSQL server of the test's own.
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/values/bytes.h"
#include "sqlgateway/jdbc/jdb_datemap.h"
#include "sqlgateway/jdbc/jdb_internal.h"
#include "jdb_pg_fixture.h"
#include "sqlgateway/sql_gateway.h"

namespace {

// Gives a value the byte order the descriptors' data uses, so that it can pass through V as plain
// bytes: le32(21) is 15 00 00 00 in hexadecimal.
std::string le32(int32_t v) {
  std::string s(4, '\0');
  BYTPut32LE(reinterpret_cast<uint8_t *>(s.data()), uint32_t(v));
  return s;
}
// The two-byte form serves smallint values and also the length word in front of a varying text:
// le16(3) is 03 00.
std::string le16(int16_t v) {
  std::string s(2, '\0');
  BYTPut16LE(reinterpret_cast<uint8_t *>(s.data()), uint16_t(v));
  return s;
}

// Every test starts with table t empty, owned by alice, and her connection to server 20 open.
// Statements under test run on that connection, while pg.query looks at the database from outside
// it. Comparing the two shows what has been committed.
class PgStatementTest : public PgTest {
 protected:
  // Index of the connection of server 20, as the CPI calls take it. It is -1 until SetUp has
  // connected, and must be read again after a reconnect.
  int k = -1;

  void SetUp() override {
    PgTest::SetUp();
    // A failed ASSERT in the base class only leaves the base's SetUp, so without this check the
    // set-up would go on with no server or user.
    if (HasFatalFailure()) return;
    ASSERT_EQ(pg.query("CREATE TABLE t (i integer PRIMARY KEY, s smallint, v varchar(20), c char(5), "
                       "d double precision, dt date); ALTER TABLE t OWNER TO alice;",
                       "shop"),
              "")
        << pg.error();
    ASSERT_EQ(connectAlias("PG1", "shop", "alice", "secret1"), 0) << CPIStatusCode() << " " << CPIStatusMessage();
    k = SQLState().connection[20];
  }
  int rows(const std::string &where = "true") {
    // The leading "0" lets an empty answer parse as 0 instead of making stoi throw; "2\n" becomes
    // "02\n" and gives 2.
    return std::stoi("0" + pg.query("SELECT count(*) FROM t WHERE " + where, "shop"));
  }
  // An INSERT of (i, v) with its inputs.
  int32_t insert(int32_t i, const std::string &v) {
    // Type 5 carries its length word before the text: "one" is passed as 03 00 and three letters,
    // and buildDescriptor fills the rest with zero bytes.
    return buildDescriptor("INSERT INTO t (i, v) VALUES (?, ?)",
                           {{CPI_INPUT, 10, 4, le32(i)}, {CPI_INPUT, 5, 20, le16(int16_t(v.size())) + v}});
  }
  // Runs a statement as the run side does (the descriptor names the
  // server's kind): the mapped error.
  int16_t runImmediate(int32_t d) {
    CPIPut16(d + CPI_D_KIND, SRV_KIND_POSTGRES);
    // Drops what an earlier statement raised, so that lastRaised() and argText() afterwards speak
    // of this one alone.
    clearOutcome();
    CPIExecImmediate(k, d);
    int16_t error = 0;
    SQLMapStatus(SQL_MAP_GENERAL, &error, SRV_KIND_POSTGRES);
    return error;
  }
};

TEST_F(PgStatementTest, SelectReads120RowsOfEveryColumnTypeWithNulls) {
  // The nulls fall at different steps, 7 for s, 5 for c and 9 for dt, so rows mix null and set
  // columns: row 35 has s and c null but a date.
  ASSERT_EQ(pg.query("INSERT INTO t SELECT g, CASE WHEN g % 7 = 0 THEN NULL ELSE g - 60 END, 'v' || g, "
                     "CASE WHEN g % 5 = 0 THEN NULL ELSE 'c' || g END, g / 4.0, "
                     "CASE WHEN g % 9 = 0 THEN NULL ELSE date '2024-01-01' + g END FROM generate_series(1, 120) g",
                     "shop"),
            "")
      << pg.error();
  ASSERT_EQ(SQLBeginWork(), 0);
  // The outputs stand in the order of the select list, and this position is the index given to
  // dataOf and indicatorOf below.
  int32_t q = buildDescriptor("SELECT i, s, v, c, d, dt FROM t ORDER BY i",
                              {{CPI_OUTPUT, 11, 4, ""},
                               {CPI_OUTPUT, 9, 2, ""},
                               {CPI_OUTPUT, 5, 20, ""},
                               {CPI_OUTPUT, 1, 5, ""},
                               {CPI_OUTPUT, 15, 8, ""},
                               {CPI_OUTPUT, 17, 10, ""}});
  ASSERT_EQ(CPIPrepare(k, q, 0), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIOpen(q), 0) << CPIStatusMessage();
  for (int g = 1; g <= 120; ++g) {
    SCOPED_TRACE(g);
    ASSERT_EQ(CPIFetch(q), 0) << CPIStatusMessage();
    EXPECT_EQ(CPIGet32(dataOf(q, 0, true)), g);
    EXPECT_EQ(indicatorOf(q, 1, true), g % 7 == 0 ? -1 : 0);
    if (g % 7) {
      EXPECT_EQ(CPIGet16(dataOf(q, 1, true)), g - 60);
    }
    std::string v = "v" + std::to_string(g);
    // The data begins with the two-byte length, hence the + 2. The text is expected blank-filled
    // to the full 20: "v7" and 18 blanks.
    EXPECT_EQ(bytesAt(dataOf(q, 2, true) + 2, 20), v + std::string(20 - v.size(), ' '));
    EXPECT_EQ(indicatorOf(q, 3, true), g % 5 == 0 ? -1 : 0);
    if (g % 5) {
      std::string c = "c" + std::to_string(g);
      EXPECT_EQ(bytesAt(dataOf(q, 3, true), 5), c + std::string(5 - c.size(), ' '));
    }
    double d = 0;
    std::memcpy(&d, CPIAt(dataOf(q, 4, true), 8), 8);
    // Quarters are exact in binary floating point (row 7 gives 1.75), so comparing for equality is
    // sound.
    EXPECT_EQ(d, g / 4.0);
    EXPECT_EQ(indicatorOf(q, 5, true), g % 9 == 0 ? -1 : 0);
  }
  // Still the data of row 120, the last one fetched. Its date is set because 120 is not a multiple
  // of 9; this must be read before the next fetch.
  EXPECT_EQ(bytesAt(dataOf(q, 5, true), 10), "2024-04-30");  // 2024-01-01 + 120 days
  EXPECT_EQ(CPIFetch(q), CPI_NOT_FOUND);
  EXPECT_EQ(CPIRelease(q), 0) << CPIStatusMessage();
  EXPECT_EQ(SQLEndWork(), 0);
}

TEST_F(PgStatementTest, InsertsAndUpdatesCountTheirRowsAndOnlyCommittedWorkIsSeen) {
  ASSERT_EQ(SQLBeginWork(), 0);
  int32_t add = insert(1, "one");
  ASSERT_EQ(CPIPrepare(k, add, 0), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIExecute(add), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIStatusRows(), 1);
  int32_t second = insert(2, "two");
  EXPECT_EQ(CPIExecImmediate(k, second), 0) << CPIStatusMessage();
  // Both rows inserted above satisfy i <= 2, which gives the row count of 2 and, after the commit,
  // the two rows with s = 9.
  int32_t change = buildDescriptor("UPDATE t SET s = ? WHERE i <= ?", {{CPI_INPUT, 8, 2, le16(9)}, {CPI_INPUT, 10, 4, le32(2)}});
  EXPECT_EQ(CPIExecImmediate(k, change), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIStatusRows(), 2);
  EXPECT_EQ(rows(), 0);  // not committed yet
  EXPECT_EQ(CPIRelease(add), 0);
  EXPECT_EQ(SQLEndWork(), 0);
  EXPECT_EQ(rows("s = 9"), 2);
  // A failed statement's work is rolled back by the end of the work.
  ASSERT_EQ(SQLBeginWork(), 0);
  EXPECT_EQ(runImmediate(insert(3, "three")), 0);
  // The text breaks off after the parenthesis, so the server answers with 42601, its state for a
  // syntax error. Row 3 was accepted before it in the same work and must vanish with it, leaving
  // the two rows committed earlier.
  runImmediate(buildDescriptor("INSERT INTO t VALUES (", {}));
  EXPECT_EQ(lastRaised(), 8252);
  EXPECT_EQ(argText(2), "postgres");
  EXPECT_EQ(CPIStatusCode(), CPI_ERR_STATE);
  EXPECT_STREQ(CPIStatusState(), "42601");
  EXPECT_NE(std::string(CPIStatusMessage()).find("syntax"), std::string::npos) << CPIStatusMessage();
  SQLEndWork();
  EXPECT_EQ(rows(), 2);
}

TEST_F(PgStatementTest, ADuplicateKeyAndARefusedCommitAreReported) {
  ASSERT_EQ(SQLBeginWork(), 0);
  EXPECT_EQ(runImmediate(insert(1, "one")), 0);
  EXPECT_EQ(runImmediate(insert(1, "again")), 2501);
  EXPECT_EQ(CPIStatusCode(), CPI_DUPLICATE);
  EXPECT_EQ(lastRaised(), 8252);
  // The refused row alone is undone: the transaction goes on, and its
  // commit keeps the other rows.
  EXPECT_EQ(runImmediate(insert(2, "two")), 0);
  // The duplicate has left 8252 behind; it is cleared so that the 0 expected below proves the
  // commit itself raised nothing.
  clearOutcome();
  EXPECT_EQ(SQLEndWork(), 0);
  EXPECT_EQ(lastRaised(), 0);
  EXPECT_EQ(rows(), 2);
  // A deferred unique constraint broken at the commit.
  ASSERT_EQ(pg.query("CREATE TABLE u (a integer UNIQUE DEFERRABLE INITIALLY DEFERRED); ALTER TABLE u OWNER TO alice;",
                     "shop"),
            "");
  ASSERT_EQ(SQLBeginWork(), 0);
  // The constraint is initially deferred, so the server accepts two equal values here and checks
  // them only at the commit. That is why the statement gives 0 and the error 23505 comes from
  // SQLEndWork.
  EXPECT_EQ(runImmediate(buildDescriptor("INSERT INTO u VALUES (1), (1)", {})), 0);
  clearOutcome();
  SQLEndWork();
  EXPECT_EQ(lastRaised(), 8357);
  EXPECT_STREQ(CPIStatusState(), "23505");
  EXPECT_EQ(pg.query("SELECT count(*) FROM u", "shop"), "0\n");
  // The refused commit has ended the transaction: the next statement's
  // work begins one of its own and is committed.
  EXPECT_FALSE(SQLState().statementTransaction);
  EXPECT_FALSE(SQLState().failed);
  ASSERT_EQ(SQLBeginWork(), 0);
  EXPECT_EQ(runImmediate(buildDescriptor("INSERT INTO u VALUES (2)", {})), 0);
  EXPECT_EQ(SQLEndWork(), 0);
  EXPECT_EQ(pg.query("SELECT count(*) FROM u", "shop"), "1\n");
}

TEST_F(PgStatementTest, ADeadlockAgainstAnotherSessionRollsTheOtherConnectionsBack) {
  ASSERT_EQ(pg.query("INSERT INTO t (i, v) VALUES (1, 'a'), (2, 'b')", "shop"), "");
  ASSERT_EQ(pg.query("CREATE TABLE w (a integer); ALTER TABLE w OWNER TO bob;", "depot"), "");
  ASSERT_EQ(connectAlias("PG2", "depot", "bob", "secret2"), 0) << CPIStatusMessage();
  int other = SQLState().connection[21];
  ASSERT_EQ(SQLBeginWork(), 0);
  // This row is on the second connection, which has no part in the deadlock. It is there to show
  // that the other connection's work is undone too.
  EXPECT_EQ(CPIExecImmediate(other, buildDescriptor("INSERT INTO w VALUES (1)", {})), 0) << CPIStatusMessage();
  EXPECT_EQ(runImmediate(buildDescriptor("UPDATE t SET v = 'j' WHERE i = 1", {})), 0) << CPIStatusMessage();
  // The other session holds row 2 and waits for row 1, with the longer
  // deadlock_timeout: this connection's server process finds the deadlock.
  ChildProcess holder = pg.startQuery("BEGIN; SET LOCAL deadlock_timeout = '30s'; UPDATE t SET v = 'p' WHERE i = 2; "
                                      "UPDATE t SET v = 'p' WHERE i = 1; COMMIT;",
                                      "shop");
  bool waiting = false;
  // Waits up to 30 seconds (300 times 100 ms) until the holder is blocked on row 1. If the update
  // of row 2 below came before the holder had locked that row, there would be no cycle and no
  // deadlock.
  for (int i = 0; i < 300 && !waiting; ++i) {
    waiting = pg.query("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'") == "1\n";
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(waiting);
  // Closes the cycle: this transaction holds row 1 and asks for row 2, the holder has row 2 and
  // waits for row 1.
  EXPECT_EQ(runImmediate(buildDescriptor("UPDATE t SET v = 'j' WHERE i = 2", {})), 2010);
  EXPECT_EQ(CPIStatusCode(), CPI_DEADLOCK);
  EXPECT_STREQ(CPIStatusState(), "40P01");
  EXPECT_EQ(SQLState().pendingDeadlock, 2010);
  SQLEndWork();
  int ended = holder.wait(60000);
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended;
  EXPECT_EQ(pg.query("SELECT count(*) FROM w", "depot"), "0\n");
  // Both rows carry the holder's 'p': its transaction went through once this one gave way, and
  // neither 'j' was kept.
  EXPECT_EQ(pg.query("SELECT v FROM t ORDER BY i", "shop"), "p\np\n");
}

TEST_F(PgStatementTest, ANullDateMapsToTheServersDateAndBack) {
  // The date map is read from the current directory, so the test moves to the folder it writes the
  // file in. SetUp connected before that file existed, hence the new connection below.
  ScopedChdir cd(work.path());
  work.write(JDB_DATE_MAP_FILE, "; 1900-01-01\n");
  ASSERT_EQ(SQLDisconnectAlias("PG1"), 0);
  ASSERT_EQ(connectAlias("PG1", "shop", "alice", "secret1"), 0) << CPIStatusMessage();
  k = SQLState().connection[20];
  ASSERT_EQ(SQLBeginWork(), 0);
  // The -1 is the variable's indicator and marks it null. The empty left side of the map line
  // stands for the null date, so 1900-01-01 is stored in place of a null.
  int32_t add = buildDescriptor("INSERT INTO t (i, dt) VALUES (1, ?)", {{CPI_INPUT, 17, 10, "0000-00-00", -1}});
  EXPECT_EQ(runImmediate(add), 0) << CPIStatusMessage();
  EXPECT_EQ(SQLEndWork(), 0);
  EXPECT_EQ(pg.query("SELECT dt FROM t", "shop"), "1900-01-01\n");
  ASSERT_EQ(SQLBeginWork(), 0);
  int32_t q = buildDescriptor("SELECT dt FROM t WHERE i = 1", {{CPI_OUTPUT, 17, 10, ""}});
  EXPECT_EQ(runImmediate(q), 0) << CPIStatusMessage();
  EXPECT_EQ(indicatorOf(q, 0, true), -1);
  EXPECT_EQ(SQLEndWork(), 0);
}

TEST_F(PgStatementTest, AKeyedFetchReadsTheRowsOfItsKeyGroup) {
  ASSERT_EQ(pg.query("INSERT INTO t (i, v) VALUES (1, 'a'), (3, 'c')", "shop"), "");
  ASSERT_EQ(SQLBeginWork(), 0);
  int32_t q = buildDescriptor("SELECT v FROM t WHERE i = ?", {{CPI_ARRAY_KEY, 10, 4, le32(0), 3}, {CPI_OUTPUT, 5, 20, ""}});
  // The three keys 1, 2 and 3 are laid out four bytes apart beyond the used part of the arena, and
  // the key variable's data offset is then pointed at them instead of its own single value.
  int32_t keys = CPIUsedOffset() + 64;
  for (int j = 0; j < 3; ++j) CPIPut32(keys + 4 * j, j + 1);
  CPIPut32(CPIVariableAt(q, 0, false) + CPI_V_DATA, keys);
  CPIPut16(q + CPI_D_SAVED_ROWS, 3);
  CPIPut16(q + CPI_D_FETCH_FLAG, 1);
  ASSERT_EQ(CPIPrepare(k, q, 0), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIFetchKey(q), 0) << CPIStatusMessage();
  EXPECT_EQ(bytesAt(dataOf(q, 0, true) + 2, 1), "a");
  // Each call moves on to the next key. Key 2 has no row, and this not-found answer does not end
  // the group: the following call reads key 3.
  EXPECT_EQ(CPIFetchKey(q), CPI_NOT_FOUND);
  ASSERT_EQ(CPIFetchKey(q), 0) << CPIStatusMessage();
  EXPECT_EQ(bytesAt(dataOf(q, 0, true) + 2, 1), "c");
  EXPECT_EQ(SQLEndWork(), 0);
}

TEST_F(PgStatementTest, FunctionsAreDescribedAndCalledWithTheirOutputs) {
  ASSERT_EQ(pg.query("CREATE FUNCTION twice(a integer, OUT b integer) AS 'SELECT 2 * a' LANGUAGE sql; "
                     "ALTER FUNCTION twice OWNER TO alice;",
                     "shop"),
            "")
      << pg.error();
  ASSERT_EQ(SQLBeginWork(), 0);
  // The procedure name is a little-endian length word, 5, followed by the letters with no
  // terminating zero.
  uint8_t name[7] = {5, 0, 't', 'w', 'i', 'c', 'e'};
  int32_t about = buildDescriptor("", {}, name);
  ASSERT_EQ(CPIDescribe(k, about), 0) << CPIStatusMessage();
  // The driver's columns: the input a, the output b (and the result).
  EXPECT_EQ(CPIGet16(about + CPI_D_INPUT_COUNT), 1);
  int16_t outputs = CPIGet16(about + CPI_D_OUTPUT_COUNT);
  EXPECT_GE(outputs, 1);
  int inputs = 0;
  // Counts the entries with direction 1 among the two-byte directions of one input and all
  // outputs, without relying on their order or on whether the driver lists the result as a further
  // output.
  for (int i = 0; i < 1 + outputs; ++i) inputs += CPIGet16(about + CPI_D_DIRECTIONS + 2 * i) == 1;
  EXPECT_EQ(inputs, 1);
  int32_t call = buildDescriptor("{CALL twice(?, ?)}", {{CPI_INPUT, 10, 4, le32(21)}, {CPI_OUTPUT, 11, 4, ""}});
  ASSERT_EQ(CPIExecImmediate(k, call), 0) << CPIStatusMessage();
  // Outputs are numbered apart from inputs, so b is output 0 although it is the second parameter;
  // twice 21 is 42.
  EXPECT_EQ(CPIGet32(dataOf(call, 0, true)), 42);
  EXPECT_EQ(SQLEndWork(), 0);
}

TEST_F(PgStatementTest, TheServerRefusesTheProcedureTextAndNoResultIsMade) {
  ASSERT_EQ(CPIOpenProcedureArea(k, buildDescriptor("", {{CPI_INPUT, 0, 8, "VAK00123"}})), 0);
  int32_t d = buildDescriptor("UPDATE t SET v = ? WHERE i = ?", {{CPI_INPUT, 0, 10, "x"}, {CPI_INPUT, 10, 4, le32(1)}});
  EXPECT_EQ(CPICreateProcedure(k, d), CPI_ERR_STATE);
  EXPECT_STREQ(CPIStatusState(), "42601");
  // The refusal leaves the procedure length at 0, while the counter already stands at 1: the
  // attempt has used up a number even though no procedure came of it.
  EXPECT_EQ(CPIGet16(d + CPI_D_PROC_LENGTH), 0);
  EXPECT_EQ(JDB().procedureCounter, 1);
  EXPECT_EQ(CPICloseProcedureArea(k), 0);
}

}  // namespace
