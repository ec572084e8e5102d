// The dispatcher: back ends by connection, native codes by server kind, a
// deadlock rolled back on the other connections, unknown operations and the
// session value of JDBC connections.
#include "cpi_fixture.h"
#include "stderr_capture.h"

// Follows operations through the dispatcher to the scripted back ends. The connection selects the
// agent or the JDBC table, the back end leaves its native code in the status block, and the server
// kind in the statement's descriptor decides what that code becomes. A code mapped to a deadlock
// also sets off rollbacks on other connections. Tests script the outcome before the call and clear
// the recorded calls where they go by position, because connecting and preparing are recorded too.
TEST_F(CPITest, DeadlockRollsBackEveryOtherConnection) {
  start();
  ASSERT_EQ(connect("mss", "tarvosk", "sqlserver"), 0);
  ASSERT_EQ(connect("pg", "tarvosk", "postgres"), 1);
  ASSERT_EQ(connect("remote", "rizuvav", "rizuvav"), 2);
  ASSERT_EQ(CPIBegin(true), 0);
  // The kind matters: 1205 becomes the deadlock code -100101 only for a SQL Server statement.
  int32_t d = statement("UPDATE t SET a = 1", 0, SRV_KIND_SQLSERVER);
  ASSERT_EQ(CPIPrepare(0, d, 0), 0);
  script(CPI_OP_EXECUTE, 1205, "40001", "chosen as deadlock victim", 0);
  // From here call 0 is the execute itself, so calls 1 and 2 below are the two rollbacks.
  backEndCalls().clear();
  EXPECT_EQ(CPIExecute(d), -100101);
  EXPECT_EQ(callsOf({CPI_OP_ROLLBACK}), "1:15 2:15") << "the reporting connection is left to its caller";
  EXPECT_FALSE(backEndCalls()[1].agent);
  EXPECT_TRUE(backEndCalls()[2].agent);
  EXPECT_EQ(CPIStatusCode(), -100101);
  EXPECT_FALSE(CPIStatusSuccess());
  EXPECT_STREQ(CPIStatusMessage(), "chosen as deadlock victim") << "the deadlock's message is kept";
  EXPECT_TRUE(CPIDeadlockOccurred());
  // The transaction stays open after the rollbacks, so the caller still has to end it with a
  // commit or rollback.
  EXPECT_TRUE(CPITransactionActive());

  // Release stays allowed; the commit is refused and ends the transaction.
  EXPECT_EQ(CPIRelease(d), 0);
  backEndCalls().clear();
  EXPECT_EQ(CPICommit(true), -100050);
  EXPECT_TRUE(backEndCalls().empty());
  EXPECT_FALSE(CPITransactionActive());
  EXPECT_FALSE(CPIDeadlockOccurred());
}

TEST_F(CPITest, AFailedRollbackOfAnotherConnectionIsReported) {
  start();
  ASSERT_EQ(connect("ora", "tarvosk", "oracle"), 0);
  ASSERT_EQ(connect("pg", "tarvosk", "postgres"), 1);
  ASSERT_EQ(CPIBegin(true), 0);
  int32_t d = statement("DELETE FROM t", 0, SRV_KIND_ORACLE);
  ASSERT_EQ(CPIPrepare(0, d, 0), 0);
  script(CPI_OP_EXECUTE, 60, "", "deadlock detected", 0);
  script(CPI_OP_ROLLBACK, 3114, "", "not connected", 1);
  // The failed rollback's code and message replace the deadlock's, so the caller sees 3114 and not
  // -100101.
  EXPECT_EQ(CPIExecute(d), 3114);
  EXPECT_STREQ(CPIStatusMessage(), "not connected");
  EXPECT_FALSE(CPIDeadlockOccurred());
}

TEST_F(CPITest, NativeCodesAreMappedByTheStatementsServerKind) {
  start();
  // One connection serves all cases. It was opened as postgres, yet the Oracle and SQL Server rows
  // are mapped by their own rules, because the kind is read from the descriptor and not from the
  // connection.
  ASSERT_EQ(connect("j", "tarvosk"), 0);
  const struct {
    int16_t kind;
    int32_t code;
    // For PostgreSQL the state decides: -100057 with 23505 becomes -100102. The other kinds go by
    // the number, so 1 is a duplicate for Oracle and stays 1 for MySQL.
    const char *state;
    int32_t mapped;
  } cases[] = {
      {SRV_KIND_POSTGRES, -100057, "23505", -100102}, {SRV_KIND_POSTGRES, -100057, "40P01", -100101},
      {SRV_KIND_POSTGRES, -100057, "XXXXX", -100100}, {SRV_KIND_POSTGRES, -100057, "42P01", -100057},
      {SRV_KIND_POSTGRES, 2627, "", 2627},            {SRV_KIND_SQLSERVER, -100057, "23505", -100057},
      {SRV_KIND_SQLSERVER, -100057, "40P01", -100057}, {SRV_KIND_SQLSERVER, -100057, "XXXXX", -100057},
      {SRV_KIND_ORACLE, 1403, "", -100100},           {SRV_KIND_ORACLE, 1002, "", -100100},
      {SRV_KIND_ORACLE, 1, "", -100102},              {SRV_KIND_ORACLE, 60, "", -100101},
      {SRV_KIND_ORACLE, 2627, "", 2627},              {SRV_KIND_SQLSERVER, 2601, "", -100102},
      {SRV_KIND_SQLSERVER, 2627, "", -100102},        {SRV_KIND_SQLSERVER, -2, "", -100100},
      {SRV_KIND_SQLSERVER, 532, "", -100101},         {SRV_KIND_SQLSERVER, 10024, "", -100101},
      {SRV_KIND_SQLSERVER, 1205, "", -100101},        {SRV_KIND_SQLSERVER, 1403, "", 1403},
      {SRV_KIND_MYSQL, 1, "", 1},                     {SRV_KIND_JDBC, 1205, "", 1205},
  };
  for (const auto &c : cases) {
    // The first matching outcome wins, so an entry left from the case before would answer instead
    // of this one.
    backEndScript().clear();
    script(CPI_OP_EXECUTE, c.code, c.state);
    int32_t d = statement("UPDATE t SET a = 1", 0, c.kind);
    CPIResetStatus();
    EXPECT_EQ(CPIDispatch(0, CPI_OP_EXECUTE, d, 0), c.mapped) << c.kind << " " << c.code << " " << c.state;
    EXPECT_EQ(CPIStatusCode(), c.mapped);
    EXPECT_FALSE(CPIStatusSuccess());
    // Without a descriptor nothing is mapped.
    CPIResetStatus();
    EXPECT_EQ(CPIDispatch(0, CPI_OP_EXECUTE, 0, 0), c.code);
  }
}

TEST_F(CPITest, UnknownOperationsOnAnAgentConnectionOnlyWriteALine) {
  start();
  ASSERT_EQ(connect("remote", "rizuvav", "rizuvav"), 0);
  ASSERT_EQ(connect("j", "tarvosk"), 1);
  // Describe is refused outside a transaction and would then never reach the dispatcher.
  ASSERT_EQ(CPIBegin(true), 0);
  int32_t d = statement("p1");
  backEndCalls().clear();
  TempDir dir;
  std::string err;
  {
    StderrCapture capture(dir.file("stderr"));
    CPIResetStatus();
    EXPECT_EQ(CPIDescribe(0, d), 0);
    EXPECT_EQ(CPIStatusCode(), 0);
    EXPECT_TRUE(CPIStatusSuccess());
    // These codes are accepted on an agent connection without a line; 23 and 99 below do write
    // one.
    for (int op : {16, 20, 21, 22, 24, 25}) EXPECT_EQ(CPIDispatch(0, op, d, 0), 0) << op;
    EXPECT_EQ(CPIDispatch(0, 23, d, 0), 0);
    EXPECT_EQ(CPIDispatch(0, 99, d, 0), 0);
    EXPECT_EQ(CPIDispatch(1, 19, 0, 0), 0) << "nothing on a JDBC connection";
    // The same code 20 that is silent on the agent connection writes a line on a JDBC one.
    EXPECT_EQ(CPIDispatch(1, 20, 0, 0), 0);
    // Read while the capture is still in place; it ends with this block.
    err = capture.text();
  }
  EXPECT_EQ(err, "Unknown CPI function type 26.\nUnknown CPI function type 23.\nUnknown CPI function type 99.\n"
                 "Unknown CPI function type 20.\n");
  EXPECT_TRUE(backEndCalls().empty());
  EXPECT_EQ(CPIDescribe(1, d), 0);
  EXPECT_EQ(callsOf({CPI_OP_DESCRIBE}), "1:26") << "describe goes to a JDBC connection";
}

TEST_F(CPITest, AChangedSessionValueGoesOnceBeforeTheNextJdbcOperation) {
  start();
  ASSERT_EQ(connect("j1", "tarvosk"), 0);
  // Changed after j1 connected, so the value is still waiting when the later connects and the
  // disconnect go through.
  XSSetSessionValue(7);
  ASSERT_EQ(connect("j2", "tarvosk"), 1);
  ASSERT_EQ(connect("gone", "tarvosk"), 2);
  ASSERT_EQ(CPIDisconnect(2), 0);
  EXPECT_EQ(callsOf({CPI_OP_SESSION_VALUE}), "") << "not with connect and disconnect";
  // Takes slot 2 again, as an agent connection.
  ASSERT_EQ(connect("remote", "rizuvav", "rizuvav"), 2);
  backEndCalls().clear();
  ASSERT_EQ(CPIBegin(true), 0);
  // The value goes out once, ahead of the begin on connection 0, and is not repeated for
  // connection 1.
  EXPECT_EQ(callsOf({CPI_OP_SESSION_VALUE, CPI_OP_BEGIN}), "0:27 0:13 1:13 2:13");
  EXPECT_EQ(backEndCalls()[0].sessionValue, 7);
  EXPECT_FALSE(backEndCalls()[0].agent);
  backEndCalls().clear();
  XSSetSessionValue(9);
  ASSERT_EQ(CPICommit(true), 0);
  EXPECT_EQ(callsOf({CPI_OP_SESSION_VALUE, CPI_OP_COMMIT}), "0:27 0:14 1:14 2:14");
  EXPECT_EQ(backEndCalls()[0].sessionValue, 9);
}

TEST_F(CPITest, AnOperationWithoutItsBackEndFails) {
  start();
  // Only this entry is emptied. SetUp fills both tables again, so the change does not reach the
  // next test.
  CPIJdbcBackEnd().op[CPI_OP_CONNECT] = nullptr;
  EXPECT_EQ(connect("j", "tarvosk"), -1);
  EXPECT_EQ(CPIStatusCode(), -100006);
  // The slot taken for the attempt is given back.
  EXPECT_EQ(CPIHighestConnection(), -1);
  CPIAgentBackEnd() = CPIBackEnd();
  EXPECT_EQ(connect("r", "rizuvav"), -1);
  EXPECT_EQ(CPIStatusCode(), -100006);
}
