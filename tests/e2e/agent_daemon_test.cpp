// The agent started the real way: the stand-in daemon starts vakdbagent for
// a TCP client, the client is served, and the daemon takes the exit notice.
#include <signal.h>

#include <chrono>
#include <thread>

#include "agent_fixture.h"
#include "daemon_fixture.h"

namespace {

class AgentDaemonTest : public AgentTest {
 protected:
  std::string daemonLog() const { return daemon_.log(); }
  bool waitForLog(const std::string &text, int timeoutMs = 10000) const { return daemon_.waitForLog(text, timeoutMs); }
  bool startDaemon() {
    bool started = daemon_.start(db_, home_, root_.path() + "/daemon.log", outputPath());
    port_ = daemon_.port();
    return started;
  }

  StandInDaemon daemon_;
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
  if (HostNameIsLoopback()) {
    EXPECT_TRUE(waitForLog("exit notice from process " + pid + "\n")) << daemonLog();
  } else {
    std::cout << "[ NOTE ] exit notice not checked: this machine's host name is not 127.0.0.1\n";
  }
  EXPECT_NE(serverLog().find("Process ID=" + pid + " terminated."), std::string::npos) << serverLog();
}

}  // namespace
