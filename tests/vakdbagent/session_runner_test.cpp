// The session runner in this process: the session status is the first
// message, opcode 2 ends the session without a reply, and the compile work
// file is made only when "multiuser create" is yes. The database folder holds
// the root directory of the dictionary.
#include <gtest/gtest.h>

#include "vakdbagent/agent_startup.h"
#include "client_socket_fixture.h"
#include "vakdbagent/client_statements.h"
#include "runtime/start/options.h"
#include "vakdbagent/request_state.h"
#include "runtime/start/runtime_hooks.h"
#include "vakdbagent/session_runner.h"

namespace {

int workFileOpens = 0;
int16_t countWorkFileOpen(int) {
  ++workFileOpens;
  return 0;
}

class SessionRunnerTest : public ClientSocketTest {
 protected:
  SessionRunnerTest() : chdir_(db_.path()) {
    savedHook_ = RTHooks().cgOpenWorkFile;
    RTHooks().cgOpenWorkFile = countWorkFileOpen;
    workFileOpens = 0;
    VSVRequestState().finalStatusSent = 0;
    // The start-up values of another test's session (compiling enabled by
    // its "multiuser create yes") are not this one's.
    VSVStartup() = VSVStartupValues();
  }
  ~SessionRunnerTest() override {
    RTHooks().cgOpenWorkFile = savedHook_;
    CNFResetForTests();
  }
  int16_t run(const std::string &config) {
    db_.write("config.vak", "banner no\n");
    db_.write("config.db", config);
    // The dictionary's root directory, as the build's template generator wrote it.
    db_.write("vak0001", TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/init/vak0001"));
    CNFResetForTests();
    CNFReadConfigFile("config.vak", 1);
    CNFReadConfigFile("config.db", 1);
    const uint8_t key[14] = "ABCDEFGHIJKLM";
    return VSVRunSession("3", "/dev/tty", "servprof", key);
  }

  TempDir db_;
  ScopedChdir chdir_;
  int16_t (*savedHook_)(int) = nullptr;
};

TEST_F(SessionRunnerTest, SessionStatusFirstAndNoReplyAfterEndOfSession) {
  sendRequest(2);
  EXPECT_EQ(run("multiuser create no\n"), 0);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0, 0, 0, 1}));
  EXPECT_TRUE(nothingPending());
  EXPECT_EQ(VSVRequestState().finalStatusSent, 1);
  EXPECT_EQ(workFileOpens, 0);
}

TEST_F(SessionRunnerTest, MultiuserCreateMakesTheCompileWorkFile) {
  sendRequest(2);
  EXPECT_EQ(run("multiuser create Yes\n"), 0);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0, 0, 0, 1}));
  EXPECT_EQ(workFileOpens, 1);
}

TEST_F(SessionRunnerTest, ACommandGetsItsStatusReply) {
  ProtoWriter w;
  w.i32(1).i32(14).bytes("ENDTRANSACTION").i16(0);
  sendRequest(9, w.data());
  sendRequest(2);
  EXPECT_EQ(run("multiuser create no\n"), 0);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0, 0, 0, 1}));
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(nothingPending());
}

TEST_F(SessionRunnerTest, TheSessionsStatementsEndWithIt) {
  for (int32_t id : {1, 2}) {
    ProtoWriter w;
    w.i32(id).i32(7).bytes("print 1").i16(0);
    sendRequest(9, w.data());
  }
  sendRequest(2);
  EXPECT_EQ(run("multiuser create no\n"), 0);
  EXPECT_EQ(VSVStatementList(), nullptr);
}

TEST(ExitStatus, LowEightBitsButNeverZeroForAFailure) {
  struct Case {
    int16_t result;
    int status;
  } cases[] = {{0, 0}, {-1, 255}, {2, 2}, {9216, 1}, {8212, 20}, {256, 1}};
  for (const Case &c : cases) EXPECT_EQ(VSVExitStatus(c.result), c.status) << c.result;
}

}  // namespace
