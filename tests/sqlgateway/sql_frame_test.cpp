// The gateway's frame driven from C++: CONNECT and DISCONNECT of aliases,
// the connection test, the server transactions around statements and the
// language's transaction statements, the stop, and the interpreter's hooks.
#include "cpi_fixture.h"
#include "compiler/compiler_hooks.h"
#include "dictionary/dictionary_hooks.h"
#include "interpreter/interpreter_hooks.h"

namespace {

// Runs connects, disconnects, transactions and the stop against a scripted back end, and checks
// each step in three places: SQLState, the interface's connection table and the log of back-end
// calls. script() prepares the outcome of an operation, and callsOf() lists the logged operations
// asked for as connection:operation, so "0:13 0:14" is a begin and then a commit on connection 0.
// The log keeps growing, so tests clear it just before the step they measure. An error can come
// back as the return value or only be raised, which is why many checks read both.
const char *const kTexts[] = {"db", "postgres", "user", "secret", "svc", "host"};
// Differs from kTexts in the second text alone, which decides the product kind recorded for the
// alias.
const char *const kSqlServer[] = {"db", "sqlserver", "user", "secret", "svc", "host"};

// PG1 and MSS name the same server, so only the alias number, 20 or 21, can tell their products
// apart. These numbers also index SQLState().connection and prefixRange.
class FrameTest : public CPITest {
 protected:
  void SetUp() override {
    writeAliases("20 tarvosk PG1\n21 tarvosk MSS\n22 rizuvav REMOTE\n");
    CPITest::SetUp();
  }
  // The hook tables outlive a test. Assigning fresh ones removes what SQLInstallHooks put there;
  // otherwise a later test that expects no gateway before the hooks would still reach one.
  void TearDown() override {
    XSHooks() = InterpreterHooks();
    DDHooks() = DictionaryHooks();
    CMPHooks() = CompilerHooks();
    CPITest::TearDown();
  }
};

}  // namespace

// Both alias errors return 0 and are only raised: 8227 for the nine-letter name, 7901 for a name
// the alias file lacks. A caller that looks at the return value alone takes them for success.
TEST_F(FrameTest, AliasChecksComeBeforeTheInterface) {
  clearOutcome();
  EXPECT_EQ(SQLConnectAlias("ABCDEFGHI", kTexts), 0);
  EXPECT_EQ(lastRaised(), 8227);
  EXPECT_EQ(argText(2), "");
  EXPECT_FALSE(CPIStarted());
  EXPECT_FALSE(SQLState().cpiStarted);
  clearOutcome();
  EXPECT_EQ(SQLConnectAlias("NOPE", kTexts), 0);
  EXPECT_EQ(lastRaised(), 7901);
  EXPECT_EQ(argText(1), "NOPE");
  EXPECT_FALSE(CPIStarted());
  clearOutcome();
  EXPECT_EQ(SQLDisconnectAlias("ABCDEFGHI   "), 0);
  EXPECT_EQ(lastRaised(), 8227);
  EXPECT_TRUE(backEndCalls().empty());
}

// The first connect starts the interface on demand, so this test never calls start() itself.
TEST_F(FrameTest, ConnectStartsTheInterfaceAndRecordsTheConnection) {
  clearOutcome();
  EXPECT_EQ(SQLConnectAlias("PG1", kTexts), 0);
  EXPECT_EQ(lastRaised(), 0);
  ASSERT_TRUE(SQLState().cpiStarted);
  // 512 * 1024 bytes, the arena size the gateway asks for when it starts the interface itself.
  EXPECT_EQ(CPIArenaSize(), 524288);
  // The status pointer points into the arena, 12 bytes from its start, so it is valid only as long
  // as the arena is.
  EXPECT_EQ(SQLState().status, CPIArena() + 12);
  // Maps the alias number to the interface's connection index; -1 stands for unconnected. Here
  // alias 20 gets index 0, and alias 21 gets index 1 further down.
  EXPECT_EQ(SQLState().connection[20], 0);
  EXPECT_EQ(SQLState().prefixRange[20], 255);
  EXPECT_EQ(SQLState().front, 600);
  EXPECT_FALSE(SQLState().failed);
  EXPECT_STREQ(CPIConnectionAt(0).name, "PG1");
  EXPECT_STREQ(CPIConnectionAt(0).server, "tarvosk");
  EXPECT_EQ(SRVServerKind(20), SRV_KIND_POSTGRES) << "the alias's own number knows its product";
  EXPECT_EQ(SRVServerKind(16), SRV_KIND_POSTGRES);
  // The connect descriptor: six type-0 inputs of the texts' lengths.
  ASSERT_EQ(callsOf({CPI_OP_CONNECT}), "0:3");
  // The inputs keep the order of the texts, so index 3 is the password that is searched for below.
  const std::vector<BackEndCall::Input> &inputs = backEndCalls()[0].connectInputs;
  ASSERT_EQ(inputs.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(inputs[size_t(i)].type, 0);
    EXPECT_EQ(inputs[size_t(i)].length, int(std::strlen(kTexts[i])));
    EXPECT_EQ(inputs[size_t(i)].text, kTexts[i]);
  }
  // Nothing of the texts, the password among them, stays in the arena.
  int32_t d = backEndCalls()[0].descriptor;
  EXPECT_EQ(le16(d), 0);
  // Built with an explicit size because the arena holds zero bytes, which would end a plain C
  // string before the search reached the rest.
  std::string arena(reinterpret_cast<const char *>(CPIArena()), size_t(CPIArenaSize()));
  EXPECT_EQ(arena.find(kTexts[3]), std::string::npos);

  // The second connect of the server, also with trailing blanks.
  backEndCalls().clear();
  clearOutcome();
  // A repeated connect is raised as 8276 but returns 0. It must neither reach the back end nor
  // count the connection twice, so inUse stays 1.
  EXPECT_EQ(SQLConnectAlias("PG1  ", kTexts), 0);
  EXPECT_EQ(lastRaised(), 8276);
  EXPECT_EQ(argText(2), "tarvosk");
  EXPECT_TRUE(backEndCalls().empty());
  EXPECT_EQ(SQLState().connection[20], 0);
  EXPECT_EQ(CPIConnectionAt(0).inUse, 1);

  // Empty texts go as one blank.
  const char *const sparse[] = {"", "sqlserver", "", "", "", ""};
  // The lower-case name finds alias MSS, so the lookup ignores case.
  EXPECT_EQ(SQLConnectAlias("mss", sparse), 0);
  EXPECT_EQ(SQLState().connection[21], 1);
  EXPECT_EQ(SRVServerKind(21), SRV_KIND_SQLSERVER);
  ASSERT_EQ(backEndCalls().back().connectInputs.size(), 6u);
  EXPECT_EQ(backEndCalls().back().connectInputs[0].length, 0) << "cut to nothing by the connect";
  EXPECT_EQ(backEndCalls().back().connectInputs[0].text, "");
}

// Unlike an alias error, a failure reported by the back end is returned as well as raised. It
// leaves failed unset, and prefixRange at 254 where a successful connect gives 255.
TEST_F(FrameTest, AFailedConnectIsMappedAndLeavesTheServerUnconnected) {
  script(CPI_OP_CONNECT, 8252, "", "Error trying to connect to the SQL Database Server.");
  clearOutcome();
  EXPECT_EQ(SQLConnectAlias("PG1", kTexts), 8252);
  EXPECT_EQ(lastRaised(), 8252);
  EXPECT_EQ(SQLState().connection[20], -1);
  EXPECT_EQ(SQLState().prefixRange[20], 254);
  EXPECT_FALSE(SQLState().failed);
  EXPECT_EQ(SQLState().lastStatus.code, 8252);
  EXPECT_TRUE(SQLState().cpiStarted) << "the interface stays started";
  EXPECT_EQ(SQLIsConnected("PG1", 3), 0);
}

// Starts with a disconnect while nothing is connected: 8275 is raised and 0 returned.
TEST_F(FrameTest, DisconnectAndTheConnectionTest) {
  clearOutcome();
  EXPECT_EQ(SQLDisconnectAlias("MSS"), 0);
  EXPECT_EQ(lastRaised(), 8275);
  EXPECT_EQ(argText(2), "tarvosk");
  ASSERT_EQ(SQLConnectAlias("PG1", kTexts), 0);
  ASSERT_EQ(SQLConnectAlias("REMOTE", kTexts), 0);
  EXPECT_EQ(CPIConnectionAt(1).agent, 1);
  EXPECT_EQ(SQLIsConnected("pg1", 3), 1);
  EXPECT_EQ(SQLIsConnected("PG1xyz", 3), 1) << "the length counts";
  EXPECT_EQ(SQLIsConnected("MSS", 3), 0);
  EXPECT_EQ(SQLIsConnected("UNKNOWN", 7), 0);
  EXPECT_EQ(SQLIsConnected("", 0), 0);

  // A refused disconnect keeps the connection.
  ASSERT_EQ(SQLBeginTransaction(1), 0);
  clearOutcome();
  // The open transaction is what refuses the disconnect. The entry must stay valid, since the
  // commit below still needs the connection.
  EXPECT_EQ(SQLDisconnectAlias("PG1"), 8316);
  EXPECT_EQ(SQLState().connection[20], 0);
  EXPECT_EQ(SQLIsConnected("PG1", 3), 1);
  ASSERT_EQ(SQLCommit(1), 0);

  backEndCalls().clear();
  EXPECT_EQ(SQLDisconnectAlias("PG1"), 0);
  EXPECT_EQ(callsOf({CPI_OP_DISCONNECT}), "0:4");
  EXPECT_EQ(SQLState().connection[20], -1);
  EXPECT_EQ(SQLIsConnected("PG1", 3), 0);
  // REMOTE still holds index 1, so getting 0 again shows that the freed slot is reused.
  EXPECT_EQ(SQLConnectAlias("PG1", kTexts), 0) << "connected again";
  EXPECT_EQ(SQLState().connection[20], 0);
}

TEST_F(FrameTest, TransactionStatementsOnTheServers) {
  // Without the interface there is nothing to do.
  EXPECT_EQ(SQLBeginTransaction(1), 0);
  EXPECT_EQ(SQLCommit(1), 0);
  EXPECT_EQ(SQLRollback(), 0);
  EXPECT_FALSE(CPIStarted());

  ASSERT_EQ(SQLConnectAlias("PG1", kTexts), 0);
  EXPECT_EQ(SQLCommit(1), 0) << "commit outside a transaction";
  backEndCalls().clear();
  ASSERT_EQ(SQLBeginTransaction(1), 0);
  // Set by hand. With the flag on, the second begin finds an explicit transaction open and commits
  // it before starting the next, which gives the order 13, 14, 13.
  SQLState().explicitTransaction = true;
  ASSERT_EQ(SQLBeginTransaction(1), 0);
  EXPECT_EQ(callsOf({CPI_OP_BEGIN, CPI_OP_COMMIT}), "0:13 0:14 0:13") << "the open one is committed first";
  EXPECT_TRUE(CPITransactionActive());
  ASSERT_EQ(SQLRollback(), 0);
  EXPECT_FALSE(SQLState().explicitTransaction);
  EXPECT_FALSE(CPITransactionActive());
  EXPECT_EQ(SQLRollback(), 0) << "rollback outside a transaction";
}

TEST_F(FrameTest, AFailingStatementInAnExplicitTransactionRollsItAllBack) {
  ASSERT_EQ(SQLConnectAlias("MSS", kSqlServer), 0);
  ASSERT_EQ(SQLConnectAlias("PG1", kTexts), 0);
  EXPECT_EQ(CPIConnectionAt(0).commitFlag, 0) << "a sqlserver connection gets no commit of its own";
  ASSERT_EQ(SQLBeginTransaction(1), 0);
  SQLState().explicitTransaction = true;
  backEndCalls().clear();
  // Joins the explicit transaction: statementTransaction is set, but nothing is sent to the back
  // end.
  ASSERT_EQ(SQLBeginWork(), 0);
  EXPECT_TRUE(backEndCalls().empty()) << "the explicit transaction is the statement's";
  EXPECT_TRUE(SQLState().statementTransaction);

  int32_t d = statement("UPDATE t SET a = 1", 0, SRV_KIND_SQLSERVER);
  ASSERT_EQ(CPIPrepare(0, d, 0), 0);
  script(CPI_OP_EXECUTE, 547, "23000", "constraint violated");
  CPIExecute(d);
  int16_t error = 0;
  clearOutcome();
  // Turns the scripted server code 547 into 8252 and sets failed, the mark SQLEndWork finds below.
  SQLMapStatus(SQL_MAP_GENERAL, &error, SRV_KIND_SQLSERVER);
  EXPECT_EQ(error, 8252);
  EXPECT_TRUE(SQLState().failed);
  backEndCalls().clear();
  // Returns 0 although it rolls back, as the error was already reported by SQLMapStatus. Only
  // connection 0 failed, yet connection 1 is rolled back too, so the servers stay in step.
  EXPECT_EQ(SQLEndWork(), 0);
  EXPECT_EQ(callsOf({CPI_OP_ROLLBACK}), "0:15 1:15") << "every connection of the explicit transaction";
  EXPECT_FALSE(SQLState().explicitTransaction);
  EXPECT_FALSE(SQLState().failed);
  EXPECT_FALSE(SQLState().statementTransaction);
  EXPECT_FALSE(CPITransactionActive());
}

TEST_F(FrameTest, StatementTransactionsCommitOrReport) {
  ASSERT_EQ(SQLConnectAlias("PG1", kTexts), 0);
  backEndCalls().clear();
  ASSERT_EQ(SQLBeginWork(), 0);
  EXPECT_TRUE(CPITransactionActive());
  // Moves the front as if the statement had used arena space. The end of work must bring it back
  // to 600, the value it has after a connect, whether the commit succeeds or fails.
  SQLState().front = 4000;
  ASSERT_EQ(SQLEndWork(), 0);
  EXPECT_EQ(callsOf({CPI_OP_BEGIN, CPI_OP_COMMIT}), "0:14") << "postgres: no begin, a commit";
  EXPECT_EQ(SQLState().front, 600);

  // A failing commit is raised and returned. The interface has ended its
  // transaction all the same, so the statement's state is cleared and the
  // next statement begins its own.
  ASSERT_EQ(SQLBeginWork(), 0);
  // The interface code -100006 comes back from SQLEndWork as 8275.
  script(CPI_OP_COMMIT, -100006);
  clearOutcome();
  SQLState().front = 4000;
  EXPECT_EQ(SQLEndWork(), 8275);
  EXPECT_EQ(lastRaised(), 8275);
  EXPECT_FALSE(SQLState().statementTransaction);
  EXPECT_FALSE(SQLState().failed);
  EXPECT_EQ(SQLState().front, 600);
  backEndScript().clear();

  // A deadlock is pending for the statement's end; the next begin clears it.
  ASSERT_EQ(SQLBeginWork(), 0);
  int32_t d = statement("UPDATE t SET a = 1", 0, SRV_KIND_POSTGRES);
  ASSERT_EQ(CPIPrepare(0, d, 0), 0);
  // The state decides here: 40P01 makes -100057 a deadlock, 2010, while the same code with state
  // 42P01 maps to 8357 in the status table tests.
  script(CPI_OP_EXECUTE, -100057, "40P01", "deadlock detected");
  CPIExecute(d);
  int16_t error = 0;
  SQLMapStatus(SQL_MAP_GENERAL, &error, SRV_KIND_POSTGRES);
  EXPECT_EQ(error, 2010);
  EXPECT_EQ(SQLState().pendingDeadlock, 2010);
  EXPECT_EQ(SQLRollback(), 0);
  ASSERT_EQ(SQLBeginWork(), 0);
  EXPECT_EQ(SQLState().pendingDeadlock, 0);
}

// Connections are closed from the highest index down, 1 before 0, and only then is the arena gone.
TEST_F(FrameTest, TerminateDisconnectsEverythingAndFreesTheTables) {
  ASSERT_EQ(SQLConnectAlias("PG1", kTexts), 0);
  ASSERT_EQ(SQLConnectAlias("REMOTE", kTexts), 0);
  backEndCalls().clear();
  SQLTerminate();
  EXPECT_EQ(callsOf({CPI_OP_DISCONNECT}), "1:4 0:4");
  EXPECT_FALSE(CPIStarted());
  EXPECT_EQ(CPIArena(), nullptr);
  EXPECT_FALSE(SQLState().cpiStarted);
  EXPECT_TRUE(SQLState().connection.empty());
  EXPECT_EQ(SRVEntryCount(), 0);
  // The connection table is empty by now, so the answer has to come without reading an entry 20.
  EXPECT_EQ(SQLIsConnected("PG1", 3), 0);
}

TEST_F(FrameTest, TheInterpreterReachesTheGatewayThroughItsHooks) {
  ASSERT_EQ(SQLConnectAlias("PG1", kTexts), 0);
  const char *message = nullptr;
  int length = -1;
  // Until the hooks are installed, the interpreter's calls give neutral answers: 0, an empty
  // message rather than a null pointer, and a begin that succeeds without opening a transaction.
  EXPECT_EQ(XSSqlIsConnected("PG1", 3), 0) << "no gateway before the hooks";
  EXPECT_EQ(XSSqlLastStatus(&message, &length), 0);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(XSSqlBeginTransaction(1), 0);
  EXPECT_FALSE(CPITransactionActive());

  SQLInstallHooks();
  EXPECT_EQ(XSSqlIsConnected("PG1", 3), 1);
  EXPECT_EQ(XSSqlBeginTransaction(1), 0);
  EXPECT_TRUE(CPITransactionActive());
  EXPECT_EQ(XSSqlCommit(1), 0);
  EXPECT_FALSE(CPITransactionActive());
  EXPECT_EQ(XSSqlRollback(), 0);
  SQLState().pendingDeadlock = 2010;
  EXPECT_EQ(XSSqlPendingDeadlock(), 2010);
  XSSqlClearPendingDeadlock();
  EXPECT_EQ(SQLState().pendingDeadlock, 0);
  // The begin returns the mapped 8252, while the last status keeps the server's own 3. The line
  // end becomes a blank, so the length is 7 + 1 + 4 = 12.
  script(CPI_OP_BEGIN, 3, "", "refused\nhere");
  EXPECT_EQ(XSSqlBeginTransaction(1), 8252);
  EXPECT_EQ(XSSqlLastStatus(&message, &length), 3);
  EXPECT_STREQ(message, "refused here");
  EXPECT_EQ(length, 12);
  backEndScript().clear();
  // Resets the mark so that SQLEndWork runs without a failed statement behind it.
  SQLState().failed = false;
  EXPECT_EQ(XSSqlEndWork(), 0);
}

TEST_F(FrameTest, AnInterfaceThatCannotStartGives8266WithItsCode) {
  start(4096);  // started by another hand: the gateway's start is refused
  clearOutcome();
  EXPECT_EQ(SQLConnectAlias("PG1", kTexts), 0);
  EXPECT_EQ(lastRaised(), 8266);
  EXPECT_EQ(argText(2), "tarvosk");
  const ErrorArgBuffer &b = ERRArgBuffer();
  ErrArgRef args[ERR_MAX_ARGS];
  int last = 0;
  ERRParseArgs(args, &last, b.entries, b.used);
  int32_t code = 0;
  // Looks for the integer argument with code 1 and copies it bytewise, which needs no alignment.
  // If it is absent, code stays 0 and the check below fails.
  for (int i = 0; i < last; ++i)
    if (args[i].code == 1 && args[i].type == ERR_ARG_INT32) std::memcpy(&code, args[i].value, 4);
  EXPECT_EQ(code, -100001);
  EXPECT_FALSE(SQLState().cpiStarted);
  // The alias table was built before the interface refused to start, so entry 20 exists and reads
  // unconnected.
  EXPECT_EQ(SQLState().connection[20], -1);
  EXPECT_TRUE(backEndCalls().empty());
}
