// The agent-to-agent back end against a real second agent: a database made
// by vakinit, the stand-in daemon starting vakdbagent with request tracing,
// an alias of "rizuvav" in this process's home, and the gateway's entries
// and the call-level interface driving the remote session.
#include <unistd.h>

#include <csignal>
#include <memory>

#include "sqlgateway/agent/agt_backend.h"
#include "sqlgateway/client/cli_library.h"
#include "sqlgateway/client/cli_status.h"
#include "sqlgateway/calllevel/cpi_operations.h"
#include "daemon_fixture.h"
#include "runtime/errors/errors.h"
#include "loopback_listener.h"
#include "runtime/start/options.h"
#include "sqlgateway/sql_gateway.h"
#include "vakinit_fixture.h"

namespace {

constexpr int kAliasNumber = 20;

class AgentBackEndTest : public VakinitTest {
 protected:
  AgentBackEndTest() {
    work_ = root_.path() + "/work";
    ::mkdir(work_.c_str(), 0770);
    writeFile(work_ + "/config.vak", "database path " + db_ + "\nbanner no\nserver request tracing yes\n");
  }
  ~AgentBackEndTest() override { SQLTerminate(); }

  // The remote database, its daemon, and this process set up as a client
  // with the alias REMOTE; false when something could not be started.
  void startRemote() {
    InitRun init = runDefault();
    ASSERT_EQ(init.status, 0) << init.out << init.err;
    // The user the back end logs in as, with its password.
    addUserRecord(hashFormBytes("u", 6, 6, "p"));
    ASSERT_TRUE(daemon_.start(work_, home_, root_.path() + "/daemon.log", outputPath())) << daemon_.log();
    writeFile(home_ + "/vakalias.vak", std::to_string(kAliasNumber) + " rizuvav REMOTE\n");
    vak_ = std::make_unique<ScopedEnv>("VAK", home_.c_str());
    cd_ = std::make_unique<ScopedChdir>(work_);
    CNFResetForTests();
    CNFReadConfigFile((work_ + "/config.vak").c_str(), 1);
    ERRInit("/dev/tty");
    CLIResetProcessState();
    ASSERT_EQ(SQLInit(), 0);
  }
  int16_t connectRemote(const char *service = "") {
    const char *texts[SQL_CONNECT_TEXTS] = {"testdb", "rizuvav", "u", "p", service, "127.0.0.1"};
    return SQLConnectAlias("REMOTE", texts);
  }
  int connection() const { return SQLState().connection[kAliasNumber]; }
  std::string serverLog() const { return TempDir::read(home_ + "/vaksvlog.vak"); }
  bool agentEnded() {
    if (!daemon_.waitForLog(" as process ")) return false;
    return daemon_.waitForLog("process " + std::to_string(daemon_.agentPid()) + " ended with exit status");
  }

  std::string work_;
  StandInDaemon daemon_;
  std::unique_ptr<ScopedEnv> vak_;
  std::unique_ptr<ScopedChdir> cd_;
};

// The positions of the texts in the log, each after the one before (npos
// when one is missing).
size_t inOrder(const std::string &log, std::initializer_list<std::string> texts) {
  size_t at = 0;
  for (const std::string &t : texts) {
    at = log.find(t, at);
    if (at == std::string::npos) return at;
    at += t.size();
  }
  return at;
}

}  // namespace

// The back end logs in on the remote agent with a LOGIN statement.
#define CONNECT_REMOTE()                                                                  \
  do {                                                                                    \
    ASSERT_EQ(connectRemote(), 0) << serverLog() << daemon_.log();                        \
  } while (0)

TEST_F(AgentBackEndTest, StatementsAndTransactionsReachTheRemoteAgent) {
  startRemote();
  CONNECT_REMOTE();
  int k = connection();
  ASSERT_GE(k, 0);
  ASSERT_EQ(SQLBeginWork(), 0);

  int32_t one = 1;
  int32_t e = CPIBeginDescriptor(0, "list x where a = ?", nullptr);
  CPIAddVariable(CPI_INPUT, 10, 4, &one, 0);
  CPIEndDescriptor();
  // The remote database has no set x: the remote agent's own answer, the
  // syntax error at the word, comes back.
  constexpr int32_t kUnknownWord = 4008;
  EXPECT_EQ(CPIExecImmediate(k, e), kUnknownWord) << CPIStatusMessage();
  int32_t d = CPIBeginDescriptor(0, "change x set b = ? where a = ?", nullptr);
  CPIAddVariable(CPI_INPUT, 10, 4, &one, 0);
  CPIAddVariable(CPI_INPUT, 10, 4, &one, 0);
  CPIEndDescriptor();
  ASSERT_EQ(CPIPrepare(k, d, 0), 0) << CPIStatusMessage();
  EXPECT_EQ(CPIExecute(d), kUnknownWord) << CPIStatusMessage();
  EXPECT_EQ(CPIRelease(d), 0);
  EXPECT_EQ(SQLEndWork(), 0);
  ASSERT_EQ(SQLBeginWork(), 0);
  EXPECT_EQ(SQLRollback(), 0);
  EXPECT_EQ(SQLDisconnectAlias("REMOTE"), 0);
  EXPECT_TRUE(agentEnded()) << daemon_.log();

  std::string log = serverLog();
  EXPECT_NE(inOrder(log, {"login ****", "transaction", "list x where a = !1", "change x set b = !1 where a = !2",
                          "endtransaction", "quittransaction"}),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("'p'"), std::string::npos) << "the password is never logged";
}

TEST_F(AgentBackEndTest, TheRemoteSessionEndsAtTheGatewaysEnd) {
  startRemote();
  CONNECT_REMOTE();
  SQLTerminate();
  EXPECT_TRUE(agentEnded()) << daemon_.log();
}

TEST_F(AgentBackEndTest, AKilledRemoteAgentGivesTheLibrarysCode) {
  startRemote();
  CONNECT_REMOTE();
  ASSERT_TRUE(daemon_.waitForLog(" as process ")) << daemon_.log();
  long pid = daemon_.agentPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
  ASSERT_TRUE(daemon_.waitForLog("process " + std::to_string(pid) + " ended")) << daemon_.log();
  int32_t code = CPIBegin(true);
  EXPECT_EQ(code, CPIStatusCode());
  EXPECT_TRUE(code == CLI_WRITE_FAILED || code == CLI_READ_FAILED) << code;
  const char *text = CLILibraryText(int(code));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(CPIStatusMessage(), text);
  EXPECT_EQ(CPIDisconnectAll(), 0) << "a dead remote agent is disconnected";
}

TEST_F(AgentBackEndTest, NoDaemonListeningGivesTheConnectCode) {
  startRemote();
  LoopbackListener closed;
  std::string port = std::to_string(closed.port());
  closed.close();
  EXPECT_EQ(connectRemote(port.c_str()), AGT_CONNECT_FAILED);
  EXPECT_EQ(SQLState().lastStatus.code, AGT_CONNECT_FAILED);
  EXPECT_EQ(std::string(CPIStatusMessage()), AGT_CONNECT_FAILED_TEXT);
}
