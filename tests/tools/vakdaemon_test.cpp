// End-to-end tests of the stand-in server daemon: it is started as a real
// process on a loopback port, with vakagentstub standing in for the agent,
// and driven through real TCP connections.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "proto_client.h"
#include "temp_dir.h"

namespace {

const std::string kBin = VAK_TEST_BIN_DIR;

// Whether this machine's host name resolves to a loopback address: the stub
// agent sends its exit notice there.
bool hostNameIsLoopback() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return false;
  std::string n = name;
  if (n.find('.') != std::string::npos) n.resize(n.find('.'));
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *res = nullptr;
  if (::getaddrinfo(n.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  in_addr a = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr;
  ::freeaddrinfo(res);
  return a.s_addr == htonl(INADDR_LOOPBACK);
}

class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kBin + "/vakdaemon")) << "build the vakdaemon target";
    ASSERT_TRUE(std::filesystem::exists(kBin + "/vakagentstub")) << "build the vakagentstub target";
    // The server command through a short path of the test's own, with a
    // switch that the daemon must not pass on.
    std::filesystem::create_symlink(kBin + "/vakagentstub", dir_.file("agent"));
  }

  std::string log() const { return TempDir::read(dir_.file("daemon.log")); }

  // Waits until the daemon's log holds the text.
  bool waitForLog(const std::string &text, int timeoutMs = 10000) const {
    return TempDir::waitForText(dir_.file("daemon.log"), text, timeoutMs);
  }

  // Starts the daemon on a free port; retries when another process took
  // the port in between.
  void startDaemon(const std::string &command = "", std::vector<std::string> args = {}) {
    std::string cmd = command.empty() ? dir_.file("agent") + " -x" : command;
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = PickLoopbackPort();
      dir_.write("zivaroro.cfg", "% test configuration\nserver command " + cmd + "\nPort number " +
                                     std::to_string(port_) + "\n");
      std::remove(dir_.file("daemon.log").c_str());
      ChildSpec spec;
      spec.program = kBin + "/vakdaemon";
      spec.args = args;
      spec.args.push_back("--log");
      spec.args.push_back(dir_.file("daemon.log"));
      spec.env = {"VAK=" + home_.path(), "PATH=/usr/bin:/bin", "HOME=" + home_.path(), "LANG=C",
                  "VAK_TEST_SECRET=do-not-pass"};
      spec.cwd = dir_.path();
      daemon_ = ChildProcess(spec);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        if (log().find("listening on") != std::string::npos) return;
        if (daemon_.wait(0) != -1) break;  // it could not listen: try another port
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    FAIL() << "the daemon did not start:\n" << log();
  }

  std::unique_ptr<ProtoClient> connectClient() {
    auto c = ProtoClient::connectTcp(port_);
    EXPECT_NE(c, nullptr);
    return c;
  }

  // Sends the connect request of a client and reads the session status.
  void openSession(ProtoClient &c) {
    ProtoWriter w;
    w.str("testdb", true).str("localhost", true).i32(int32_t(::getpid()));
    ASSERT_TRUE(c.sendRequest(1, w.data()));
    std::vector<uint8_t> body;
    ASSERT_TRUE(c.readReply(&body));
    ProtoReader r(body);
    EXPECT_EQ(r.i16(), 0);
    EXPECT_EQ(r.i16(), 1);
  }

  int32_t agentPid(ProtoClient &c) {
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.sendRequest(5) && c.readReply(&body));
    ProtoReader r(body);
    r.i16();
    r.i16();
    return r.i32();
  }

  TempDir home_, dir_;
  ChildProcess daemon_;
  int port_ = 0;
};

}  // namespace

TEST_F(DaemonTest, StartsTheServerCommandForAClient) {
  startDaemon();
  auto c = connectClient();
  ASSERT_NE(c, nullptr);
  openSession(*c);
  int32_t pid = agentPid(*c);
  EXPECT_GT(pid, 0);

  std::vector<uint8_t> body;
  ProtoWriter echo;
  echo.bytes("hello");
  ASSERT_TRUE(c->sendRequest(3, echo.data()) && c->readReply(&body));
  EXPECT_EQ(body, (std::vector<uint8_t>{0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}));

  // The agent's environment holds what it needs and nothing else.
  const struct {
    const char *name;
    int found;
    std::string value;
  } vars[] = {{"VAK", 1, home_.path()}, {"PATH", 1, "/usr/bin:/bin"}, {"LANG", 1, "C"}, {"VAK_TEST_SECRET", 0, ""}};
  for (const auto &v : vars) {
    ProtoWriter w;
    w.str(v.name);
    ASSERT_TRUE(c->sendRequest(4, w.data()) && c->readReply(&body)) << v.name;
    ProtoReader r(body);
    EXPECT_EQ(r.i16(), 0);
    EXPECT_EQ(r.i16(), 0);
    EXPECT_EQ(r.i16(), v.found) << v.name;
    EXPECT_EQ(r.str(), v.value) << v.name;
  }

  ASSERT_TRUE(c->sendRequest(2));
  EXPECT_TRUE(c->waitClosed());
  std::string p = std::to_string(pid);
  EXPECT_TRUE(waitForLog("process " + p + " ended with exit status 0")) << log();
  EXPECT_NE(log().find("started " + dir_.file("agent") + " as process " + p + " for 127.0.0.1:"), std::string::npos)
      << log();
  if (hostNameIsLoopback())
    EXPECT_TRUE(waitForLog("exit notice from process " + p + "\n")) << log();
  else
    std::cout << "[ NOTE ] exit notice not checked: this machine's host name is not 127.0.0.1\n";
}

TEST_F(DaemonTest, EachClientGetsItsOwnAgent) {
  startDaemon();
  auto a = connectClient();
  auto b = connectClient();
  ASSERT_TRUE(a && b);
  openSession(*a);
  openSession(*b);
  int32_t pa = agentPid(*a), pb = agentPid(*b);
  EXPECT_GT(pa, 0);
  EXPECT_GT(pb, 0);
  EXPECT_NE(pa, pb);
}

TEST_F(DaemonTest, ClientThatWaitsToBeSpokenToIsHandedOverAllTheSame) {
  startDaemon();
  auto c = connectClient();
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> body;
  ASSERT_TRUE(c->readReply(&body));  // the session status, without a request first
  EXPECT_EQ(body, (std::vector<uint8_t>{0, 0, 0, 1}));
}

TEST_F(DaemonTest, AnswersAnExitNotice) {
  startDaemon();
  auto c = connectClient();
  ASSERT_NE(c, nullptr);
  ProtoWriter notice;
  notice.i32(4242);
  ASSERT_TRUE(c->sendRequest(2, notice.data()));
  std::vector<uint8_t> body;
  ASSERT_TRUE(c->readReply(&body));
  EXPECT_EQ(body, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(c->waitClosed());
  EXPECT_TRUE(waitForLog("exit notice from process 4242 (not started here)")) << log();
  EXPECT_EQ(log().find(" as process "), std::string::npos) << log();  // no agent was started
}

TEST_F(DaemonTest, CommandThatCannotRunClosesTheConnection) {
  startDaemon(dir_.file("no-such-agent"));
  auto c = connectClient();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->sendRequest(1, ProtoWriter().str("db", true).str("h", true).i32(1).data()));
  EXPECT_TRUE(c->waitClosed());
  EXPECT_TRUE(waitForLog("ended with exit status 127")) << log();
}

TEST_F(DaemonTest, StopsCleanlyOnSigtermAndSigint) {
  for (int sig : {SIGTERM, SIGINT}) {
    startDaemon();
    ASSERT_TRUE(daemon_.signal(sig));
    int st = daemon_.wait(5000);
    ASSERT_NE(st, -1) << "still running after signal " << sig;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_NE(log().find("stopping"), std::string::npos) << log();
    EXPECT_EQ(ProtoClient::connectTcp(port_, 200), nullptr);
  }
}

// Connects to another loopback address than 127.0.0.1: a listener on
// 127.0.0.1 alone does not take it, one on every interface does.
static bool reachableOn127_0_0_2(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  ::inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
  bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

TEST_F(DaemonTest, ListensOnLoopbackUnlessAskedForAllInterfaces) {
  startDaemon();
  EXPECT_NE(log().find("listening on 127.0.0.1:" + std::to_string(port_)), std::string::npos) << log();
  EXPECT_FALSE(reachableOn127_0_0_2(port_));
  daemon_.kill();

  startDaemon("", {"--all-interfaces"});
  EXPECT_NE(log().find("listening on 0.0.0.0:" + std::to_string(port_)), std::string::npos) << log();
  if (!reachableOn127_0_0_2(port_)) GTEST_SKIP() << "127.0.0.2 is not usable on this machine";
}

// Runs vakdaemon with one switch that ends it at once: its wait status and
// what it printed.
static int RunDaemonSwitch(const std::string &flag, std::string *out) {
  TempDir dir;
  ChildSpec spec;
  spec.program = kBin + "/vakdaemon";
  spec.args = {flag};
  spec.outputPath = dir.file("out");
  ChildProcess p(spec);
  int st = p.wait(5000);
  *out = TempDir::read(dir.file("out"));
  return st;
}

TEST(DaemonSwitches, UnknownSwitchIsRefused) {
  ASSERT_TRUE(std::filesystem::exists(kBin + "/vakdaemon"));
  std::string out;
  int st = RunDaemonSwitch("--bogus", &out);
  ASSERT_NE(st, -1);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2);
  EXPECT_NE(out.find("usage: vakdaemon"), std::string::npos);
}

TEST(DaemonSwitches, HelpNamesTheExitStatusesAndTheFilesItWrites) {
  std::string out;
  int st = RunDaemonSwitch("--help", &out);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_NE(out.find("Files it writes: its log (--log FILE, appended; else standard error), which\n"
                     "also takes the standard output and error of every agent it starts."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Exit status: 0 stopped by a signal or --help, 1 the log file cannot be\n"
                     "opened or the port cannot be listened on, 2 an unknown argument.\n"),
            std::string::npos)
      << out;
}

// Without a zivaroro.cfg in its folder or in $VAK the daemon says on
// standard error what it uses, also when its log goes to a file.
TEST(DaemonSwitches, WithoutAServerConfigurationItSaysWhatItUses) {
  TempDir dir, home;
  ChildSpec spec;
  spec.program = kBin + "/vakdaemon";
  spec.args = {"--log", dir.file("daemon.log")};
  spec.env = {"VAK=" + home.path(), "PATH=/usr/bin:/bin"};
  spec.cwd = dir.path();
  spec.outputPath = dir.file("out");
  ChildProcess p(spec);
  EXPECT_TRUE(TempDir::waitForText(
      dir.file("out"),
      "vakdaemon: no zivaroro.cfg in the current directory or in $VAK; port 5001, server command vakdbagent\n"))
      << TempDir::read(dir.file("out"));
  p.signal(SIGTERM);
  EXPECT_NE(p.wait(10000), -1);
}
