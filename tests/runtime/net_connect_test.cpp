// NETConnect, NETHostName and NETSetLinger, against listeners of the test
// on loopback addresses.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "loopback_listener.h"
#include "runtime/io/net_connect.h"
#include "server_log_fixture.h"

namespace {
using Listener = LoopbackListener;
in_addr loopback() { return LoopbackAddress(); }
}  // namespace

using NetConnectTest = ServerLogTest;

TEST_F(NetConnectTest, DottedAddressNamesAndPorts) {
  // ASSERT ends the test when the listener could not be opened, since each connection below needs
  // its port.
  Listener l(loopback());
  ASSERT_GE(l.fd(), 0);
  std::string port = std::to_string(l.port());
  const char *hosts[] = {"127.0.0.1", "localhost"};
  for (const char *host : hosts) {
    int s = NETConnect(host, port.c_str());
    EXPECT_GE(s, 0) << host << "\n" << logText();
    // A successful NETConnect hands its descriptor to the caller, so it is closed here; -1 must
    // not reach close.
    if (s >= 0) ::close(s);
  }
  // An empty port is the "Port number" of the server configuration.
  TempDir cwd;
  // The configuration file has a relative name, so the directory is changed before
  // NETReadServerConfig runs.
  ScopedChdir cd(cwd.path());
  cwd.write("zivaroro.cfg", "Port number " + port + "\n");
  NETReadServerConfig();
  int s = NETConnect("127.0.0.1", "");
  EXPECT_GE(s, 0) << logText();
  if (s >= 0) ::close(s);
}

TEST_F(NetConnectTest, FailuresAreLogged) {
  // The first row fails on the service with a good host; the others fail on the host with a
  // numeric port. "127.0.0" must be refused although the classic inet_aton shorthand accepts it.
  const struct {
    const char *host, *port, *entry;
  } cases[] = {
      {"127.0.0.1", "no-such-service-vak", "E  [Vak] Server name no-such-service-vak not found."},
      {"127.0.0.256", "5001", "E  [Vak] Host Name 127.0.0.256 not found."},
      {"127.0.0", "5001", "E  [Vak] Host Name 127.0.0 not found."},
      {"1.2.3.4.5", "5001", "E  [Vak] Host Name 1.2.3.4.5 not found."},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NETConnect(c.host, c.port), -1) << c.entry;
    EXPECT_TRUE(logHas(c.entry)) << c.entry << "\n" << logText();
  }
  int port;
  {
    // The block ends the listener's life and keeps its number, so the port has no listener when
    // NETConnect tries it. Errno 111 is Linux's ECONNREFUSED.
    Listener probe(loopback());
    port = probe.port();
  }
  EXPECT_EQ(NETConnect("127.0.0.1", std::to_string(port).c_str()), -1);
  EXPECT_TRUE(logHas("E  [Vak] Connect failed. Errno=111 Msg=Connection refused")) << logText();
}

TEST(NetHost, HostNameAndLinger) {
  std::string name = NETHostName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 64u);
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  NETSetLinger(s);
  // Zeroed first, so the two ones expected below can only come from getsockopt.
  linger l{};
  socklen_t len = sizeof l;
  ASSERT_EQ(::getsockopt(s, SOL_SOCKET, SO_LINGER, &l, &len), 0);
  EXPECT_EQ(l.l_onoff, 1);
  EXPECT_EQ(l.l_linger, 1);
  ::close(s);
}
