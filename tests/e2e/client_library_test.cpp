// The client library against a real agent: a database made by vakinit, the
// stand-in daemon starting vakdbagent for the library's connect, and the
// requests the agent's request loop serves today, up to the end of the
// session, which the agent logs and the daemon reaps.
#include <unistd.h>

#include "sqlgateway/client/cli_library.h"
#include "sqlgateway/client/cli_status.h"
#include "daemon_fixture.h"
#include "runtime/io/server_log.h"
#include "vakinit_fixture.h"

namespace {

class ClientLibraryTest : public VakinitTest {
 protected:
  ClientLibraryTest() {
    work_ = root_.path() + "/work";
    ::mkdir(work_.c_str(), 0770);
    writeFile(work_ + "/config.vak", "database path " + db_ + "\nbanner no\n");
  }
  std::string work_;
  StandInDaemon daemon_;
};

TEST_F(ClientLibraryTest, ASessionWithARealAgentThroughTheDaemon) {
  InitRun init = runDefault();
  ASSERT_EQ(init.status, 0) << init.out << init.err;
  ASSERT_TRUE(daemon_.start(work_, home_, root_.path() + "/daemon.log", outputPath())) << daemon_.log();

  // The library runs in this process with the same home (its log lines go
  // to the agent's server log) and the daemon's folder as current
  // directory: an empty service is the "Port number" of its zivaroro.cfg.
  ScopedEnv vak("VAK", home_.c_str());
  ScopedChdir cd(work_);
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  CLIResetProcessState();

  CLIConnection *c = CLIConnect("127.0.0.1", "testdb", "");
  ASSERT_NE(c, nullptr) << TempDir::read(home_ + "/vaksvlog.vak") << daemon_.log();
  EXPECT_EQ(c->statusCode, 0);
  EXPECT_EQ(c->statusClass, 1);  // the session status of the new agent

  EXPECT_EQ(CLIBeginTransaction(c, 1), 0);
  EXPECT_EQ(CLICommit(c), 0);
  EXPECT_EQ(CLIBeginTransaction(c, 2), 0);
  EXPECT_EQ(CLIRollback(c), 0);

  int16_t value = 3;
  CLIStatement *s = CLINewStatement(c, "ENDTRANSACTION", nullptr, 0);
  ASSERT_EQ(CLINewHostVariable(s, nullptr, &value, CLI_INPUT, HOST_INT16, 0, -1), 0);
  EXPECT_EQ(CLIExecuteText(s), 0);  // opcode 9
  EXPECT_EQ(CLIStatementState(s), CLI_STATE_OPEN);
  EXPECT_EQ(CLIExecuteText(s), 0);  // opcode 16
  EXPECT_EQ(CLICloseStatement(s), 0);
  EXPECT_EQ(CLICloseCompileArea(c), 0);

  // The agent's text of its last error, asked for a code of its own: a
  // single blank, as there has been no error.
  CLISetStatus(c, 2010, 0);
  char text[64];
  ASSERT_EQ(CLIErrorText(c, text, sizeof text), text);
  EXPECT_STREQ(text, " ");
  EXPECT_EQ(c->statusCode, 2010);

  ASSERT_TRUE(daemon_.waitForLog(" as process ")) << daemon_.log();
  long pid = daemon_.agentPid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(CLIDisconnect(c), 0);
  EXPECT_TRUE(daemon_.waitForLog("process " + std::to_string(pid) + " ended with exit status 0")) << daemon_.log();

  std::string log = TempDir::read(home_ + "/vaksvlog.vak");
  std::string prefix = std::string("I  [Vak Client, ") + here + "] ";
  EXPECT_NE(log.find(prefix + "Connected successfully.\n"), std::string::npos) << log;
  EXPECT_NE(log.find(prefix + "Disconnected.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Process ID=" + std::to_string(pid) + " terminated."), std::string::npos) << log;
  NETSetLogPrefix("[Vak] ");
}

}  // namespace
