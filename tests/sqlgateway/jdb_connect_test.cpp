// The JDBC back end against the stand-in "java": the start of the module,
// the token handshake, the connect request, the failures of the connect,
// the transaction words and the disconnect.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

#include "sqlgateway/jdbc/jdb_datemap.h"
#include "jdb_fixture.h"
#include "sqlgateway/jdbc/jdb_internal.h"
#include "runtime/start/options.h"
#include "interpreter/xs_session_value.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kConnectHex =
    "0000002E0003FFFF000264620008706F737467726573000175000270770004353433320009"
    "3132372E302E302E31";

TEST_F(JDBTest, StartsTheModuleWithItsArgumentsTokenAndDescriptorsOnly) {
  CNFSetValue(OPT_JAVA_OPTIONS, "-Xmx16M -Xss1m");
  int k = connect("pg");
  ASSERT_EQ(k, 0) << CPIStatusCode() << " " << CPIStatusMessage();
  std::vector<std::string> args = recorded("arg");
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], "-Xmx16M -Xss1m");
  EXPECT_EQ(args[1], "-cp");
  EXPECT_EQ(args[2], jars.path() + "/tarvosk.jar");
  EXPECT_EQ(args[3], JDB_MAIN_CLASS);
  int port = std::atoi(args[4].c_str());
  EXPECT_GE(port, 22000);
  EXPECT_LE(port, 23000);
  EXPECT_EQ(recorded("fd"), (std::vector<std::string>{"0", "1", "2"}));
  std::vector<std::string> token = recorded("stdin");
  ASSERT_EQ(token.size(), 1u);
  ASSERT_EQ(token[0].size(), 32u);
  for (char c : token[0]) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)));
  for (std::string a : args) {
    // The temporary folder's random name may hold any two letters.
    if (a.rfind(jars.path(), 0) == 0) a.erase(0, jars.path().size());
    EXPECT_EQ(a.find(token[0]), std::string::npos);
    EXPECT_EQ(a.find("pw"), std::string::npos);
  }
  ASSERT_TRUE(TempDir::waitForText(recordPath, "msg "));
  EXPECT_EQ(recorded("msg")[0], kConnectHex);
  EXPECT_EQ(CPIConnectionAt(k).kind, SRV_KIND_POSTGRES);
  EXPECT_EQ(CPIConnectionAt(k).commitFlag, 1);
  EXPECT_EQ(CPIConnectionAt(k).beginFlag, 0);
}

TEST_F(JDBTest, JarFromTheHomeWithoutSqlcpiAndEachValueCutToItsFirstWord) {
  ScopedEnv noSqlcpi("SQLCPI", nullptr);
  ASSERT_EQ(connect("pg", {"  db x", "postgres", "u", "pw", "5432 ", "127.0.0.1"}), 0) << CPIStatusMessage();
  EXPECT_EQ(recorded("arg")[0], "-Xmx16M");
  EXPECT_EQ(recorded("arg")[2], home.path() + "/tarvosk.jar");
  ASSERT_TRUE(TempDir::waitForText(recordPath, "msg "));
  EXPECT_EQ(recorded("msg")[0], kConnectHex);
}

TEST_F(JDBTest, AnIntruderWithoutTheTokenGetsNothingAndTheModuleIsTaken) {
  ScopedEnv m("FAKE_JAVA_MODE", "intruder");
  ASSERT_EQ(connect("pg"), 0) << CPIStatusMessage();
  EXPECT_EQ(recorded("intruder"), (std::vector<std::string>{"0"}));
  ASSERT_TRUE(TempDir::waitForText(recordPath, "msg "));
  EXPECT_EQ(recorded("msg")[0], kConnectHex);
}

struct FailureCase {
  const char *mode;
  int32_t code;
  const char *state;
  std::string message;
};

TEST_F(JDBTest, FailedConnectsGiveTheirStatusAndLeaveNoChild) {
  const FailureCase cases[] = {
      {"greet3", 3, "", "greeting refused"},
      {"rows2", JDB_ERR_ROW_COUNT, "", ""},
      {"error", CPI_ERR_STATE, "23505", std::string(230, 'x')},
      {"exit", JDB_ERR_NO_JAVA, "", JDB_CONNECT_MESSAGE},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.mode);
    std::remove(recordPath.c_str());
    ScopedEnv m("FAKE_JAVA_MODE", c.mode);
    auto began = Clock::now();
    EXPECT_EQ(connect("pg"), -1);
    EXPECT_EQ(CPIStatusCode(), c.code);
    EXPECT_FALSE(CPIStatusSuccess());
    EXPECT_STREQ(CPIStatusState(), c.state);
    EXPECT_EQ(CPIStatusMessage(), c.message);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(20));
    std::vector<std::string> pid = recorded("pid");
    ASSERT_EQ(pid.size(), 1u);
    EXPECT_FALSE(alive(std::atoi(pid[0].c_str())));
    EXPECT_FALSE(CPIConnectionAt(0).inUse);
    EXPECT_EQ(CLIAcceptedSocket(), -1);
  }
}

TEST_F(JDBTest, AJavaThatCannotBeRunGives100030AtOnce) {
  ScopedEnv noJava("PATH", jars.path().c_str());
  auto began = Clock::now();
  EXPECT_EQ(connect("pg"), -1);
  EXPECT_EQ(CPIStatusCode(), JDB_ERR_NO_JAVA);
  EXPECT_STREQ(CPIStatusMessage(), JDB_CONNECT_MESSAGE);
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(20));
  EXPECT_EQ(JDBJavaProcess(0), -1);
}

TEST_F(JDBTest, AFaultyDateMapFailsTheConnect) {
  ScopedChdir cd(work.path());
  work.write(JDB_DATE_MAP_FILE, "19000101;1900-01-01\n20000101\n");
  EXPECT_EQ(connect("pg"), -1);
  EXPECT_EQ(CPIStatusCode(), JDB_ERR_DATE_MAP);
  EXPECT_STREQ(CPIStatusMessage(), JDB_DATE_MAP_MESSAGE);
  ASSERT_EQ(recorded("pid").size(), 1u);
  EXPECT_FALSE(alive(std::atoi(recorded("pid")[0].c_str())));
  EXPECT_FALSE(CPIConnectionAt(0).inUse);
}

TEST_F(JDBTest, ADescriptorWithoutSixInputsStartsNothing) {
  EXPECT_EQ(connect("pg", {"db", "postgres", "u", "pw", "5432"}), -1);
  EXPECT_EQ(CPIStatusCode(), JDB_ERR_CONNECT_STRINGS);
  EXPECT_EQ(recorded("pid").size(), 0u);
}

TEST_F(JDBTest, NoPortOrProcessGivesTheJarPath) {
  // Every socket is refused once the descriptors run out.
  rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  int32_t d = connectDescriptor({"db", "postgres", "u", "pw", "5432", "127.0.0.1"});
  std::vector<int> held;
  rlimit low = old;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  for (int fd; (fd = ::dup(2)) >= 0;) held.push_back(fd);
  int k = CPIConnect("pg", CPI_JDBC_SERVER, d);
  for (int fd : held) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(k, -1);
  EXPECT_EQ(CPIStatusCode(), CPI_ERR_JAVA_START);
  EXPECT_EQ(CPIStatusMessage(), jars.path() + "/tarvosk.jar");
}

TEST_F(JDBTest, TransactionWordsAndDisconnectReachTheModule) {
  ASSERT_EQ(connect("pg"), 0) << CPIStatusMessage();
  pid_t pid = JDBJavaProcess(0);
  ASSERT_GT(pid, 0);
  XSSetSessionValue(1);
  EXPECT_EQ(CPIBegin(false), 0);
  EXPECT_EQ(CPICommit(false), 0);
  EXPECT_EQ(CPIBegin(false), 0);
  EXPECT_EQ(CPIRollback(), 0);
  EXPECT_EQ(CPIDisconnect(0), 0);
  XSSetSessionValue(0);
  EXPECT_EQ(JDBJavaProcess(0), -1);
  EXPECT_FALSE(alive(pid));
  std::vector<std::string> msgs = recorded("msg");
  ASSERT_GE(msgs.size(), 2u);
  msgs.erase(msgs.begin());
  // begin is not sent to a connection with begin flag 0.
  EXPECT_EQ(msgs, (std::vector<std::string>{"00000008001B0001", "00000008000E0000", "00000008000F0000",
                                            "000000060002"}));
}

TEST_F(JDBTest, BeginIsSentWhenAsked) {
  ASSERT_EQ(connect("pg"), 0) << CPIStatusMessage();
  JDBBegin(0);
  JDBSendSessionValue(0, 1);
  EXPECT_EQ(CPIStatusCode(), 0);
  EXPECT_EQ(CPIDisconnect(0), 0);
  std::vector<std::string> msgs = recorded("msg");
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[1], "00000008000D0000");
  EXPECT_EQ(msgs[2], "00000008001B0001");
}

TEST_F(JDBTest, ARefusedCommitIsNotReportedAsDone) {
  ScopedEnv refuse("FAKE_JAVA_COMMIT_CODE", "5");
  ASSERT_EQ(connect("pg"), 0) << CPIStatusMessage();
  ASSERT_EQ(CPIBegin(false), 0);
  EXPECT_NE(CPICommit(false), 0);
  EXPECT_FALSE(CPIStatusSuccess());
  EXPECT_STREQ(CPIStatusState(), "40001");
  EXPECT_STREQ(CPIStatusMessage(), "commit refused");
}

TEST_F(JDBTest, ARequestThatCannotBeSentGives100006And9261) {
  ASSERT_EQ(connect("pg"), 0) << CPIStatusMessage();
  pid_t pid = JDBJavaProcess(0);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The first write after the peer's end may still be taken by the kernel.
  for (int i = 0; i < 5 && CPIStatusSuccess(); ++i) JDBRollback(0);
  EXPECT_EQ(CPIStatusCode(), CPI_ERR_NOT_OPEN);
  EXPECT_EQ(JDB().connection[0]->statusCode, CLI_WRITE_FAILED);
}

TEST_F(JDBTest, DisconnectWaitsForItsOwnProcess) {
  ASSERT_EQ(connect("one"), 0) << CPIStatusMessage();
  ASSERT_EQ(connect("two"), 1) << CPIStatusMessage();
  pid_t first = JDBJavaProcess(0), second = JDBJavaProcess(1);
  EXPECT_EQ(CPIDisconnect(0), 0);
  EXPECT_FALSE(alive(first));
  EXPECT_TRUE(alive(second));
  EXPECT_EQ(CPIDisconnect(1), 0);
  EXPECT_FALSE(alive(second));
}

// The 30- and 65-second limits, at full length.
TEST_F(JDBTest, NoConnectionWithinThirtySecondsGives100030) {
  EXPECT_EQ(JDBWaits{}.acceptSeconds, 30);
  JDBTestWaits().acceptSeconds = 2;
  ScopedEnv m("FAKE_JAVA_MODE", "silent");
  auto began = Clock::now();
  EXPECT_EQ(connect("pg"), -1);
  EXPECT_GE(Clock::now() - began, std::chrono::seconds(2));
  EXPECT_EQ(CPIStatusCode(), JDB_ERR_NO_JAVA);
  EXPECT_STREQ(CPIStatusMessage(), JDB_CONNECT_MESSAGE);
  EXPECT_FALSE(alive(std::atoi(recorded("pid")[0].c_str())));
}

TEST_F(JDBTest, NoConnectReplyGives9262AfterSixtySixSeconds) {
  EXPECT_EQ(JDBWaits{}.replySeconds, 65);
  JDBTestWaits().replySeconds = 2;
  ScopedEnv m("FAKE_JAVA_MODE", "noreply");
  auto began = Clock::now();
  EXPECT_EQ(connect("pg"), -1);
  // One second's pause before the reply is read, then the wait.
  EXPECT_GE(Clock::now() - began, std::chrono::seconds(3));
  EXPECT_EQ(CPIStatusCode(), CLI_READ_FAILED);
  EXPECT_STREQ(CPIStatusMessage(), JDB_NO_REPLY_MESSAGE);
  EXPECT_FALSE(alive(std::atoi(recorded("pid")[0].c_str())));
}

}  // namespace
