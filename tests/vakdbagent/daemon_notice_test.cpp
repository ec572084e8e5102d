// The exit notice to the server daemon, against listeners of the test on
// loopback addresses.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "runtime/values/bytes.h"
#include "vakdbagent/daemon_notice.h"
#include "loopback_listener.h"
#include "runtime/io/net_connect.h"
#include "server_log_fixture.h"

namespace {

using Listener = LoopbackListener;

// The address this machine's host name resolves to, as NETConnect finds
// it; false when it does not resolve to a loopback address.
bool hostNameLoopback(in_addr *out, std::string *why) {
  std::string name = NETHostName();
  // Only the part before the first dot is looked up: "box.lan" is tried as "box".
  if (name.find('.') != std::string::npos) name.resize(name.find('.'));
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *res = nullptr;
  if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) {
    *why = "the host name '" + name + "' does not resolve";
    return false;
  }
  *out = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr;
  ::freeaddrinfo(res);
  if ((ntohl(out->s_addr) >> 24) != 127) {
    char buf[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, out, buf, sizeof buf);
    *why = "the host name '" + name + "' resolves to " + buf + ", not to a loopback address";
    return false;
  }
  return true;
}

std::string readN(int fd, size_t n) {
  std::string s(n, '\0');
  size_t have = 0;
  // One recv may bring only part of the bytes. A closed connection or an error ends the loop
  // early, and the caller sees that as a shorter string.
  while (have < n) {
    ssize_t got = ::recv(fd, s.data() + have, n - have, 0);
    if (got <= 0) break;
    have += size_t(got);
  }
  s.resize(have);
  return s;
}

class DaemonNoticeTest : public ServerLogTest {
 protected:
  void SetUp() override {
    std::string why;
    // A skip in SetUp keeps the test body from running, so no listener is opened on an address
    // that was not found.
    if (!hostNameLoopback(&hostAddress_, &why)) GTEST_SKIP() << "the exit notice goes to this machine's host name, and " << why;
  }
  // zivaroro.cfg in the current directory, with the port.
  void configure(int port) {
    cwd_.write("zivaroro.cfg", "Port number " + std::to_string(port) + "\n");
    NETReadServerConfig();
  }
  in_addr hostAddress_{};
  // Declared before cd_, which changes into this directory when it is constructed.
  TempDir cwd_;
  ScopedChdir cd_{cwd_.path()};
};

}  // namespace

TEST_F(DaemonNoticeTest, NoticeCarriesOpcode2AndThePidAndWaitsForTheReply) {
  // The listener comes before configure() because its port is known only once it exists.
  Listener daemon(hostAddress_);
  ASSERT_GE(daemon.fd(), 0);
  configure(daemon.port());
  std::string notice;
  // Atomic because it is read while the thread may still be running; notice is a plain string and
  // is looked at only after join.
  std::atomic<bool> replied{false};
  std::thread fake([&] {
    int c = ::accept(daemon.fd(), nullptr, nullptr);
    if (c < 0) return;
    notice = readN(c, 10);
    // The delay exposes an agent that does not wait: it would return while replied is still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    replied = true;
    const char reply[8] = {0, 0, 0, 8, 0, 0, 0, 0};
    ::send(c, reply, sizeof reply, MSG_NOSIGNAL);
    readN(c, 1);  // until the agent closes
    ::close(c);
  });
  VSVNotifyDaemon();
  EXPECT_TRUE(replied.load());  // it returned only after the reply
  fake.join();

  // Four bytes of length, 10, two of opcode, 2, and four of process id, all big-endian.
  uint8_t want[10] = {0, 0, 0, 10, 0, 2};
  BYTPut32BE(want + 6, uint32_t(::getpid()));
  EXPECT_EQ(notice, std::string(reinterpret_cast<char *>(want), 10));
  EXPECT_TRUE(VSVIsDaemonNotified());
  EXPECT_FALSE(logHas("I  [Vak] Server Process has terminated."));
}

TEST_F(DaemonNoticeTest, NoDaemonIsLogged) {
  int port;
  {
    // Borrows a free port and gives it up at the end of the block, so the connect is refused; 111
    // in the log is ECONNREFUSED on Linux.
    Listener probe(hostAddress_);
    ASSERT_GE(probe.fd(), 0);
    port = probe.port();
  }  // closed: nothing listens there now
  configure(port);
  VSVNotifyDaemon();
  // The flag is set after a failed connect too, so it does not tell whether the notice arrived.
  EXPECT_TRUE(VSVIsDaemonNotified());
  EXPECT_TRUE(logHas("I  [Vak] Server Process has terminated.")) << logText();
  EXPECT_NE(logText().find("E  [Vak] Connect failed. Errno=111"), std::string::npos) << logText();
}

TEST_F(DaemonNoticeTest, SilentDaemonDoesNotHoldTheAgent) {
  Listener daemon(hostAddress_);
  ASSERT_GE(daemon.fd(), 0);
  configure(daemon.port());
  std::thread fake([&] {
    int c = ::accept(daemon.fd(), nullptr, nullptr);
    if (c < 0) return;
    readN(c, 10);
    readN(c, 1);  // never answers; returns when the agent gives up and closes
    ::close(c);
  });
  auto start = std::chrono::steady_clock::now();
  VSVNotifyDaemon();
  auto took = std::chrono::steady_clock::now() - start;
  fake.join();
  // The reply timeout plus three seconds of slack for a slow machine.
  EXPECT_LT(took, std::chrono::seconds(kDaemonReplySeconds + 3));
  EXPECT_FALSE(logHas("I  [Vak] Server Process has terminated."));  // the notice was sent
}
