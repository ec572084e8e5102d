// Connections of the client library and its failures against scripted
// peers: the connect request, the JDBC socket, the default service, the
// server log lines, and the codes of failed sends, receives and replies.
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "cli_fixture.h"
#include "runtime/io/net_connect.h"

namespace {

using After = ScriptedPeer::After;

// Waits until the socket shows the peer's reset or close.
bool peerGone(int socket) {
  pollfd p{socket, POLLIN, 0};
  // Poll returns 0 when five seconds pass without an event, and that counts as not gone. A hangup
  // or an error is reported although only POLLIN is asked for, so a reset ends the wait too.
  return ::poll(&p, 1, 5000) > 0;
}

}  // namespace

TEST_F(CLITest, ConnectSendsTheDatabaseHostAndProcessAndReadsTheSessionStatus) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  std::string host = NETHostName();
  // The request starts with the two-byte opcode 1 and the length of the database name. Lengths
  // count the closing zero: testdb has 6 characters and goes as 7.
  Bytes want = Concat(MakeBytes({0, 1, 0, 7}), TextBytes(std::string("testdb") + '\0'));
  want = Concat(want, Concat(i16(int(host.size() + 1)), TextBytes(host + '\0')));
  want = Concat(want, i32(int32_t(::getpid())));
  std::vector<Bytes> r = peer.requests(1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], Framed(want));
  EXPECT_EQ(connection->statusCode, 0);
  EXPECT_EQ(connection->statusClass, 1);
  EXPECT_EQ(connection->statements, nullptr);
}

TEST_F(CLITest, ConnectAndDisconnectAreLoggedWithTheClientPrefix) {
  TempDir cwd;
  ScopedChdir cd(cwd.path());
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  CLIDisconnect(connection);
  connection = nullptr;
  char here[4096];
  // The path comes from getcwd because that call resolves symbolic links; cwd.path() may be
  // spelled differently, and the prefix has to match to the character.
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  std::string prefix = std::string("I  [Vak Client, ") + here + "] ";
  std::string log = serverLog();
  EXPECT_NE(log.find(prefix + "Connected successfully.\n"), std::string::npos) << log;
  EXPECT_NE(log.find(prefix + "Disconnected.\n"), std::string::npos) << log;
}

TEST_F(CLITest, AnEmptyServiceIsThePortNumberReadAtTheFirstConnect) {
  TempDir cwd;
  ScopedChdir cd(cwd.path());
  ScriptedPeer peer;
  // The file must exist before CLIConnect gets its empty service, and it is written under a
  // relative name, which is why the test moves into its own directory first.
  cwd.write("zivaroro.cfg", "Port number " + peer.service() + "\n");
  peer.greet();
  connection = CLIConnect("127.0.0.1", "db", "");
  ASSERT_NE(connection, nullptr) << serverLog();
  EXPECT_EQ(peer.requests(1).size(), 1u);
}

TEST_F(CLITest, HostJdbcTakesTheAcceptedSocketAndSendsNothingAndDisconnectLingers) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  CLISetAcceptedSocket(sv[0]);
  // "JDBC" is a host name like any other: it does not take the socket.
  EXPECT_EQ(CLIConnect("JDBC", "db", "1"), nullptr);
  EXPECT_EQ(CLIStatus(), CLI_CONNECT_FAILED);
  EXPECT_EQ(CLIAcceptedSocket(), sv[0]);
  connection = CLIConnect("jdbc", "db", "");
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->socket, sv[0]);
  // The socket has passed to the connection, and -1 says that none is waiting any more.
  EXPECT_EQ(CLIAcceptedSocket(), -1);
  pollfd p{sv[1], POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 100), 0) << "the jdbc connect sent something";
  // A second jdbc connect has no socket to take.
  EXPECT_EQ(CLIConnect("jdbc", "db", ""), nullptr);
  EXPECT_EQ(CLIStatusClass(), 0);
  // A second descriptor of the socket outlives the disconnect's close and
  // shows the lingering it turned on.
  int kept = ::dup(sv[0]);
  ASSERT_GE(kept, 0);
  CLIDisconnect(connection);
  connection = nullptr;
  linger l{};
  socklen_t len = sizeof l;
  ASSERT_EQ(::getsockopt(kept, SOL_SOCKET, SO_LINGER, &l, &len), 0);
  EXPECT_EQ(l.l_onoff, 1);
  EXPECT_EQ(l.l_linger, 1);
  ::close(kept);
  Bytes got(16);
  // The buffer is larger than the message, so extra bytes would show in the count. The six bytes
  // are a four-byte length that counts itself and the two-byte opcode 2.
  EXPECT_EQ(::read(sv[1], got.data(), got.size()), 6);
  got.resize(6);
  EXPECT_EQ(got, MakeBytes({0, 0, 0, 6, 0, 2}));
  ::close(sv[1]);
}

TEST_F(CLITest, NoListenerGives9260WithClass0) {
  int port;
  {
    // The inner block ends the probe before the connect, so the port is a real one on which
    // nothing listens any longer.
    LoopbackListener probe;
    port = probe.port();
  }
  EXPECT_EQ(CLIConnect("127.0.0.1", "db", std::to_string(port).c_str()), nullptr);
  EXPECT_EQ(CLILastCode(), CLI_CONNECT_FAILED);
  EXPECT_EQ(CLILastClass(), 0);
}

TEST_F(CLITest, ARefusedConnectReturnsNoConnectionAndClosesTheSocket) {
  // A full reply holds a two-byte code and a two-byte class. Two bytes alone are therefore a bad
  // message, while a close without a byte is a failed read.
  const struct {
    const char *name;
    Bytes reply;
    int code;
  } cases[] = {
      {"agent code", Framed(pair(9263, 1)), 9263},
      {"short reply", Framed(MakeBytes({0, 0})), CLI_MESSAGE_FAILED},
      {"closed", {}, CLI_READ_FAILED},
  };
  for (const auto &c : cases) {
    ScriptedPeer peer;
    peer.replyRaw(c.reply, After::Close);
    EXPECT_EQ(CLIConnect("127.0.0.1", "db", peer.service().c_str()), nullptr) << c.name;
    EXPECT_EQ(CLILastCode(), c.code) << c.name;
    // The first reply carries class 1, yet 0 is expected: the class of a refused connect is not
    // taken from the peer.
    EXPECT_EQ(CLILastClass(), 0) << c.name;
  }
  ScriptedPeer silent;
  silent.reply(pair(9263, 1));
  EXPECT_EQ(CLIConnect("127.0.0.1", "db", silent.service().c_str()), nullptr);
  EXPECT_TRUE(silent.ended()) << "the socket of the refused connect stays open";
}

TEST_F(CLITest, FailuresOfSendsReceivesAndReplies) {
  // The last case has a good status, code 0 and class 1, but lacks the four-byte row count that an
  // execute reply carries behind it.
  const struct {
    const char *name;
    Bytes reply;
    After after;
    int code, cls;
  } cases[] = {
      {"closed before the reply", {}, After::Close, CLI_READ_FAILED, 1},
      {"reply shorter than its fields", Framed(MakeBytes({0, 0, 0})), After::Stay, CLI_MESSAGE_FAILED, 0},
      {"status without rows", Framed(pair(0, 1)), After::Stay, CLI_MESSAGE_FAILED, 0},
  };
  for (const auto &c : cases) {
    ScriptedPeer peer;
    ASSERT_NE(connect(peer), nullptr) << c.name;
    peer.replyRaw(c.reply, c.after);
    CLIStatement *s = CLINewStatement(connection, "x", nullptr, 0);
    EXPECT_EQ(CLIExecuteText(s), c.code) << c.name;
    EXPECT_EQ(connection->statusCode, c.code) << c.name;
    // A failed receive leaves the 1 that the connect set, while a malformed reply turns it to 0.
    // CLIStatusClass, which takes no connection, gives 0 either way.
    EXPECT_EQ(connection->statusClass, c.cls) << c.name;
    EXPECT_EQ(CLIStatus(), c.code) << c.name;
    EXPECT_EQ(CLIStatusClass(), 0) << c.name;
    EXPECT_EQ(CLIRowCount(s), 0) << c.name;
    CLIDisconnect(connection);
    connection = nullptr;
  }
}

TEST_F(CLITest, ASendToAClosedPeerGives9261) {
  ScriptedPeer peer;
  peer.replyRaw(Framed(MakeBytes({0, 0, 0, 1})), After::Reset);
  connection = CLIConnect("127.0.0.1", "db", peer.service().c_str());
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(peer.ended());
  // Both waits are needed. Until the reset has reached this socket, a send could still succeed
  // into the local buffer, and the failure would then come from the receive with another code.
  ASSERT_TRUE(peerGone(connection->socket));
  EXPECT_EQ(CLICommit(connection), CLI_WRITE_FAILED);
  EXPECT_EQ(connection->statusClass, 1);  // left as it was
  EXPECT_EQ(CLIStatus(), CLI_WRITE_FAILED);
  EXPECT_EQ(CLIStatusClass(), 0);
}

TEST_F(CLITest, RepliesThatWouldRunPastTheBuffersAreRefused) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // Three rows for two asked; a varchar value of 6 bytes for a slot of 5;
  // a compile reference of 513 bytes.
  peer.reply(Concat(Concat(pair(0, 1), i32(3)), Bytes(3 * 4, 0)));
  peer.reply(Concat(Concat(pair(0, 1), i32(1)), MakeBytes({0, 6, 'a', 'b', 'c', 'd', 'e', 'f'})));
  peer.reply(Concat(Concat(pair(0, 1), i32(513)), Bytes(513, 'r')));
  // The refused reply holds 12 zero bytes for these 8. The ones would turn to zero if rows were
  // unpacked before the count is checked.
  int32_t two[2] = {1, 1};
  CLIStatement *ints = CLINewStatement(connection, "i", nullptr, 0);
  ASSERT_EQ(CLINewHostVariable(ints, nullptr, two, CLI_OUTPUT, HOST_INT32, 4, -1), 0);
  EXPECT_EQ(CLIExecute(ints, 2), CLI_MESSAGE_FAILED);
  EXPECT_EQ(connection->statusClass, 0);
  EXPECT_EQ(two[0], 1);
  EXPECT_EQ(CLIRowCount(ints), 0);

  // Two length bytes and five characters fill indexes 0 to 6, and index 7 is a guard. The six-byte
  // value of the reply would need 2 + 6 = 8 bytes and overwrite it.
  uint8_t slot[7 + 1];
  std::memset(slot, '#', sizeof slot);
  CLIStatement *var = CLINewStatement(connection, "v", nullptr, 0);
  ASSERT_EQ(CLINewHostVariable(var, nullptr, slot, CLI_OUTPUT, HOST_VARCHAR, 5, -1), 0);
  EXPECT_EQ(CLIExecute(var, 1), CLI_MESSAGE_FAILED);
  EXPECT_EQ(slot[7], '#');

  CLIStatement *comp = CLINewStatement(connection, "c", nullptr, 0);
  // Neither start value is a result of a successful compile, so finding both unchanged shows that
  // a refused reply does not touch the caller's outputs.
  const uint8_t *ref = nullptr;
  int16_t length = -1;
  EXPECT_EQ(CLICompile(comp, &ref, &length), CLI_MESSAGE_FAILED);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(length, -1);
}
