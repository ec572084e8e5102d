// The agent started the real way: the stand-in daemon starts vakdbagent for
// a TCP client, the client is served, and the daemon takes the exit notice.
#include <signal.h>

#include <chrono>
#include <thread>

#include "agent_fixture.h"

namespace {

// Whether this machine's host name resolves to 127.0.0.1, where the daemon
// listens: the agent sends its exit notice to the host name.
bool hostNameIsLoopback() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return false;
  if (char *dot = std::strchr(name, '.')) *dot = 0;
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return false;
  bool loopback = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  ::freeaddrinfo(res);
  return loopback;
}

class AgentDaemonTest : public AgentTest {
 protected:
  ~AgentDaemonTest() override {
    if (daemon_.pid() > 0) {
      daemon_.signal(SIGTERM);
      daemon_.wait(5000);
    }
  }
  std::string daemonLog() const { return TempDir::read(root_.path() + "/daemon.log"); }
  bool waitForLog(const std::string &text, int timeoutMs = 10000) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (daemonLog().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool startDaemon() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = PickLoopbackPort();
      writeFile(db_ + "/zivaroro.cfg", "server command " + std::string(VAK_TEST_BIN_DIR) + "/vakdbagent\nPort number " +
                                           std::to_string(port_) + "\n");
      std::remove((root_.path() + "/daemon.log").c_str());
      ChildSpec spec;
      spec.program = std::string(VAK_TEST_BIN_DIR) + "/vakdaemon";
      spec.args = {"--log", root_.path() + "/daemon.log"};
      spec.env = {"VAK=" + home_, "PATH=/usr/bin:/bin"};
      spec.cwd = db_;
      spec.outputPath = outputPath();
      daemon_ = ChildProcess(spec);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        if (daemonLog().find("listening on") != std::string::npos) return true;
        if (daemon_.wait(0) != -1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return false;
  }

  ChildProcess daemon_;
  int port_ = 0;
};

TEST_F(AgentDaemonTest, ClientServedThroughTheDaemonWhichTakesTheExitNotice) {
  ASSERT_TRUE(startDaemon()) << daemonLog();
  auto c = ProtoClient::connectTcp(port_);
  ASSERT_NE(c, nullptr);
  ProtoWriter connect;
  connect.str("testdb", true).str("localhost", true).i32(1234);
  ASSERT_TRUE(c->sendRequest(1, connect.data()));  // the connect request gets no answer of its own
  std::vector<uint8_t> body;
  ASSERT_TRUE(c->readReply(&body));
  EXPECT_EQ(body, (std::vector<uint8_t>{0, 0, 0, 1}));
  ASSERT_TRUE(c->sendRequest(3, ProtoWriter().i16(2).data()));
  ASSERT_TRUE(c->readReply(&body));
  EXPECT_EQ(body, status(0, 0));
  ASSERT_TRUE(c->sendRequest(2));
  EXPECT_FALSE(c->readReply(&body, 5000));
  ASSERT_TRUE(waitForLog("started ")) << daemonLog();
  // The agent's process id as the daemon logged it, and its exit notice.
  std::string log = daemonLog();
  size_t at = log.find(" as process ");
  ASSERT_NE(at, std::string::npos) << log;
  std::string pid = std::to_string(std::stol(log.substr(at + 12)));
  if (hostNameIsLoopback()) {
    EXPECT_TRUE(waitForLog("exit notice from process " + pid + "\n")) << daemonLog();
  } else {
    std::cout << "[ NOTE ] exit notice not checked: this machine's host name is not 127.0.0.1\n";
  }
  EXPECT_NE(serverLog().find("Process ID=" + pid + " terminated."), std::string::npos) << serverLog();
}

}  // namespace
