// The JDBC back end end to end: the real server-access module of the build
// (tarvosk.jar, run by the machine's java) against a PostgreSQL server of
// the test's own, reached through the alias "PG1" of server 20.
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "jdb_fixture.h"
#include "sqlgateway/jdbc/jdb_internal.h"
#include "runtime/io/message_socket.h"
#include "jdb_pg_fixture.h"
#include "sqlgateway/servers/srv_table.h"
#include "stderr_capture.h"
#include "interpreter/xs_session_value.h"

namespace {

// Follows one connection from the alias to the server and back, checking both ends: the gateway's
// own records of kind and flags, and the sessions PostgreSQL counts for the user. Transactions run
// through the CPI calls first and then through the SQL calls on the same connection, so each pair
// must leave it ready for the next begin.
TEST_F(PgTest, ConnectCommitRollbackAndDisconnectReachTheServer) {
  ASSERT_EQ(connectAlias("PG1", "shop", "alice", "secret1"), 0) << CPIStatusCode() << " " << CPIStatusMessage();
  EXPECT_EQ(SRVServerKind(SRV_JDBC), SRV_KIND_POSTGRES);
  EXPECT_EQ(SRVServerKind(20), SRV_KIND_POSTGRES);
  // The table is indexed by server number and gives the connection's index, here 0 because this is
  // the first connection.
  int k = SQLState().connection[20];
  ASSERT_EQ(k, 0);
  EXPECT_EQ(CPIConnectionAt(k).beginFlag, 0);
  EXPECT_EQ(CPIConnectionAt(k).commitFlag, 1);
  EXPECT_EQ(sessions("alice"), 1);
  ASSERT_EQ(CPIBegin(false), 0);
  EXPECT_EQ(CPICommit(false), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIBegin(false), 0);
  EXPECT_EQ(CPIRollback(), 0) << CPIStatusMessage();
  EXPECT_EQ(SQLBeginTransaction(0), 0);
  EXPECT_EQ(SQLCommit(0), 0);
  EXPECT_EQ(SQLRollback(), 0);
  // Read while the connection still exists, so that the process can be looked for after the
  // disconnect.
  pid_t pid = JDBJavaProcess(k);
  EXPECT_EQ(SQLDisconnectAlias("PG1"), 0);
  EXPECT_FALSE(alive(pid));
  // Polled rather than counted once, since the server may drop its session a little after the
  // client process has ended.
  EXPECT_TRUE(waitForSessions("alice", 0));
}

// 28P01 is PostgreSQL's own state for a wrong password, so it shows that the server's answer came
// through unchanged. The failed connect must also give back slot 0.
TEST_F(PgTest, AWrongPasswordGivesTheServersStateAndMessage) {
  connectAlias("PG1", "shop", "alice", "wrong");
  EXPECT_FALSE(CPIStatusSuccess());
  EXPECT_EQ(CPIStatusCode(), CPI_ERR_STATE);
  EXPECT_STREQ(CPIStatusState(), "28P01");
  EXPECT_NE(std::string(CPIStatusMessage()).find("alice"), std::string::npos) << CPIStatusMessage();
  EXPECT_FALSE(CPIConnectionAt(0).inUse);
}

// The alias and login are good in each case and just the product changes, so the failure comes
// from the driver lookup. The message has to name the driver class that was looked for.
TEST_F(PgTest, AProductWithoutItsDriverGetsTheModulesErrorReply) {
  const struct {
    const char *product, *named;
  } cases[] = {
      {"oracle", "oracle.jdbc.OracleDriver"},
      {"sqlserver", "com.microsoft.sqlserver.jdbc.SQLServerDriver"},
      {"mysql", "com.mysql.cj.jdbc.Driver"},
      {"ibmdb2", "com.ibm.db2.jcc.DB2Driver"},
      {"vak", "none known"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.product);
    connectAlias("PG1", "shop", "alice", "secret1", c.product);
    EXPECT_EQ(CPIStatusCode(), CPI_ERR_STATE);
    EXPECT_STREQ(CPIStatusState(), "08001");
    EXPECT_NE(std::string(CPIStatusMessage()).find(c.named), std::string::npos) << CPIStatusMessage();
    EXPECT_FALSE(CPIConnectionAt(0).inUse);
  }
}

TEST_F(PgTest, SessionValueOneTracesEachRequestOnTheModulesStandardError) {
  std::vector<std::string> lines;
  {
    // The module writes on the standard error it was started with.
    StderrCapture err(work.file("stderr.txt"));
    ASSERT_EQ(connectAlias("PG1", "shop", "alice", "secret1"), 0) << CPIStatusMessage();
    // Set after the connect, so the expected trace starts with the request that carries the value
    // itself. The begins leave no line of their own.
    XSSetSessionValue(1);
    ASSERT_EQ(CPIBegin(false), 0);
    EXPECT_EQ(CPICommit(false), 0) << CPIStatusMessage();
    ASSERT_EQ(CPIBegin(false), 0);
    EXPECT_EQ(CPIRollback(), 0) << CPIStatusMessage();
    // The disconnect waits for the module, whose lines are then all written.
    EXPECT_EQ(SQLDisconnectAlias("PG1"), 0);
    XSSetSessionValue(0);
    std::string text = err.text();
    EXPECT_EQ(text.find("secret1"), std::string::npos) << text;
    // Takes complete lines only, and keeps those that start with the 9 characters of the prefix,
    // so other output of the java process does not disturb the comparison.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      if (text.compare(at, 9, "tarvosk: ") == 0) lines.push_back(text.substr(at, end - at));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"tarvosk: 27 session value 1", "tarvosk: 14 commit connection 0",
                                             "tarvosk: 15 rollback connection 0", "tarvosk: 2 disconnect"}));
}

TEST_F(PgTest, AnUnknownOpcodeGetsAnErrorReplyAndTheSessionGoesOn) {
  ASSERT_EQ(connectAlias("PG1", "shop", "alice", "secret1"), 0) << CPIStatusMessage();
  int socket = JDB().connection[0]->socket;
  MessageBuffer m;
  ASSERT_TRUE(MsgPutInt16(m, 99));
  // Written straight to the socket, past the calls that know the opcodes. The reply must be read
  // here too, or the commit below would take it for its own.
  ASSERT_GT(MsgSend(socket, m), 0);
  CPIResetStatus();
  int16_t code = 0, flag = 0;
  EXPECT_EQ(JDBReceiveStatus(&code, &flag, socket, nullptr), -1);
  EXPECT_EQ(code, 1);
  EXPECT_STREQ(CPIStatusState(), "HY000");
  ASSERT_EQ(CPIBegin(false), 0);
  EXPECT_EQ(CPICommit(false), 0) << CPIStatusMessage();
  EXPECT_EQ(SQLDisconnectAlias("PG1"), 0);
}

TEST_F(PgTest, DisconnectWaitsForTheFirstOfTwoModules) {
  ASSERT_EQ(connectAlias("PG1", "shop", "alice", "secret1"), 0) << CPIStatusMessage();
  ASSERT_EQ(connectAlias("PG2", "depot", "bob", "secret2"), 0) << CPIStatusMessage();
  pid_t first = JDBJavaProcess(0), second = JDBJavaProcess(1);
  // Each connection has a java process of its own, so ending the first must leave the second
  // process and bob's session running.
  EXPECT_EQ(SQLDisconnectAlias("PG1"), 0);
  EXPECT_FALSE(alive(first));
  EXPECT_TRUE(alive(second));
  EXPECT_TRUE(waitForSessions("alice", 0));
  EXPECT_EQ(sessions("bob"), 1);
  EXPECT_EQ(SQLDisconnectAlias("PG2"), 0);
  EXPECT_FALSE(alive(second));
}

}  // namespace
