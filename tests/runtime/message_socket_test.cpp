// Sending and receiving whole messages over real sockets: the length field,
// "JOB " lines, connect lines, partial reads, closes, failures and their
// server-log texts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"
#include "server_log_fixture.h"

namespace {

// Both ends of a connected stream. The agent end goes to the functions under test, while the
// client end sends and reads raw bytes, so the tests see exactly what is on the wire.
class SocketPair {
 public:
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd_), 0); }
  ~SocketPair() {
    closeAgent();
    closeClient();
  }
  int agent() const { return fd_[0]; }
  int client() const { return fd_[1]; }
  void closeAgent() {
    if (fd_[0] >= 0) ::close(fd_[0]);
    // The -1 marks the end as closed. A test may close it early, and the destructor will not close
    // the number again after the system has given it to another descriptor.
    fd_[0] = -1;
  }
  void closeClient() {
    if (fd_[1] >= 0) ::close(fd_[1]);
    fd_[1] = -1;
  }
  void send(const std::string &bytes) const {
    ASSERT_EQ(::send(fd_[1], bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  std::string read(size_t n) const {
    std::string s(n, '\0');
    size_t have = 0;
    // One recv on a stream may return fewer bytes than asked for, hence the loop. A close or an
    // error gives a short string, which then fails the caller's comparison.
    while (have < n) {
      ssize_t got = ::recv(fd_[1], s.data() + have, n - have, 0);
      if (got <= 0) break;
      have += size_t(got);
    }
    s.resize(have);
    return s;
  }

 private:
  int fd_[2] = {-1, -1};
};

// Takes ints so that values such as 0xFF need no cast, and appends byte by byte so that zeros stay
// in the string.
std::string wire(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += char(c);
  return s;
}

// Takes length bytes from the start of the block, so the result includes the length field and any
// zeros.
std::string received(const MessageBuffer &m) {
  return std::string(reinterpret_cast<const char *>(m.base), size_t(m.length));
}

}  // namespace

using MessageSocketTest = ServerLogTest;

TEST_F(MessageSocketTest, SendStoresTheTotalLength) {
  SocketPair sp;
  MessageBuffer m;
  ASSERT_TRUE(MsgPutInt16(m, 258) && MsgPutInt32(m, 1) && MsgPutInt32(m, -1));  // 10 bytes of fields
  // The length counts its own four bytes: 4 + 2 + 4 + 4 = 14.
  EXPECT_EQ(MsgSend(sp.agent(), m), 14);
  EXPECT_EQ(sp.read(14), wire({0, 0, 0, 14, 0x01, 0x02, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));

  // Nothing has been put, so there is no block yet; the send still delivers a bare length field.
  MessageBuffer empty;
  EXPECT_EQ(MsgSend(sp.agent(), empty), 4);
  EXPECT_EQ(sp.read(4), wire({0, 0, 0, 4}));
}

TEST_F(MessageSocketTest, ReceiveOneMessageAndLeaveTheNext) {
  SocketPair sp;
  // Both messages go out in one send and may wait in the socket together. Reading past the tenth
  // byte would lose the start of the second.
  sp.send(wire({0, 0, 0, 10, 0, 7, 0, 0, 0, 42}) + wire({0, 0, 0, 6, 0, 2}));
  MessageBuffer m;
  ASSERT_EQ(MsgRecv(sp.agent(), m), 10);
  EXPECT_EQ(m.length, 10);
  EXPECT_EQ(m.position, 4);
  int16_t op;
  int32_t v;
  ASSERT_TRUE(MsgGetInt16(m, &op) && MsgGetInt32(m, &v));
  EXPECT_EQ(op, 7);
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(MsgGetInt16(m, &op));
  ASSERT_EQ(MsgRecv(sp.agent(), m), 6);  // the same buffer serves the next receive
  ASSERT_TRUE(MsgGetInt16(m, &op));
  EXPECT_EQ(op, 2);
}

TEST_F(MessageSocketTest, JobLinesAheadOfAMessageAreDropped) {
  SocketPair sp;
  sp.send("JOB 12345\nJOB 7\n" + wire({0, 0, 0, 6, 0, 3}));
  MessageBuffer m;
  ASSERT_EQ(MsgRecv(sp.agent(), m), 6);
  EXPECT_EQ(received(m), wire({0, 0, 0, 6, 0, 3}));
}

TEST_F(MessageSocketTest, ConnectLinesBecomeOpcode1Requests) {
  // The line is split at each separator. Fields 1, 4 and 7 become the user, the host and the
  // number; the others are skipped. Strings are stored with their terminator and counted with it,
  // so "scott" has length 6. 1234 is 0x04D2 and -5 is FF FF FF FB.
  const struct {
    const char *line;
    std::string expected;
  } cases[] = {
      {"CONNECT,scott,f2,f3,dbhost,f5,f6,1234\n",
       wire({0, 0, 0, 1, 0, 1, 0, 6}) + std::string("scott", 6) + wire({0, 7}) + std::string("dbhost", 7) +
           wire({0, 0, 0x04, 0xD2})},
      // Separators ',', ' ' and '/' mixed; separators in a row give empty fields.
      {"CONNECT u/a b,h,,x/-5\n", wire({0, 0, 0, 1, 0, 1, 0, 2, 'u', 0, 0, 2, 'h', 0, 0xFF, 0xFF, 0xFF, 0xFB})},
      {"CONNECT,u,a,,,b,c,9\n", wire({0, 0, 0, 1, 0, 1, 0, 2, 'u', 0, 0, 1, 0, 0, 0, 0, 9})},  // field 4 empty
      // Missing fields are empty; a carriage return before the newline is no part of a field.
      {"CONNECT,onlyuser\r\n", wire({0, 0, 0, 1, 0, 1, 0, 9}) + std::string("onlyuser", 9) +
                                   wire({0, 1, 0, 0, 0, 0, 0})},
      {"CONNECT\n", wire({0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0})},
  };
  for (const auto &c : cases) {
    SocketPair sp;
    sp.send(std::string(c.line) + wire({0, 0, 0, 6, 0, 2}));
    MessageBuffer m;
    // The result is the 1 stored in the length field, not a byte count. It cannot be taken for an
    // ordinary message, since a length of 3 is already refused as too small.
    ASSERT_EQ(MsgRecv(sp.agent(), m), 1) << c.line;
    EXPECT_EQ(received(m), c.expected) << c.line;
    ASSERT_EQ(MsgRecv(sp.agent(), m), 6) << c.line;  // the message behind the line is intact
  }
}

TEST_F(MessageSocketTest, ConnectRequestReadsBackThroughTheGets) {
  SocketPair sp;
  sp.send("CONNECT,scott,a,b,dbhost,c,d,1234\n");
  MessageBuffer m;
  ASSERT_EQ(MsgRecv(sp.agent(), m), 1);
  int16_t op, n;
  int32_t pid;
  char user[16], host[16];
  ASSERT_TRUE(MsgGetInt16(m, &op));
  EXPECT_EQ(op, 1);
  ASSERT_TRUE(MsgGetString(m, &n, user, sizeof user));
  // The terminator travels as part of the string, so the area can be compared as a C string.
  EXPECT_STREQ(user, "scott");
  ASSERT_TRUE(MsgGetString(m, &n, host, sizeof host));
  EXPECT_STREQ(host, "dbhost");
  ASSERT_TRUE(MsgGetInt32(m, &pid));
  EXPECT_EQ(pid, 1234);
  // Although the length field holds 1, the gets are bounded by the real size in m.length and stop
  // right behind the number.
  EXPECT_FALSE(MsgGetInt16(m, &op));
}

TEST_F(MessageSocketTest, OverlongConnectLineFailsTheReceive) {
  SocketPair sp;
  // Sent from a second thread so that a full socket buffer cannot block the test before it starts
  // to receive.
  std::thread writer([&] { sp.send("CONNECT," + std::string(kMsgMaxLineLength + 10, 'u') + "\n"); });
  MessageBuffer m;
  EXPECT_EQ(MsgRecv(sp.agent(), m), -1);
  writer.join();
  EXPECT_TRUE(logHas("E  [Vak] Connect line too long."));
}

TEST_F(MessageSocketTest, PartialReadsMakeOneMessage) {
  SocketPair sp;
  std::string msg = "JOB 1\n" + wire({0, 0, 0, 12, 0, 9, 'a', 'b', 'c', 'd', 'e', 'f'});
  std::thread writer([&] {
    for (char c : msg) {
      // Single bytes with pauses between them cut the stream inside the "JOB " line, inside the
      // length and inside the fields, so each of these reads has to collect its bytes piece by
      // piece.
      sp.send(std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  MessageBuffer m;
  EXPECT_EQ(MsgRecv(sp.agent(), m), 12);
  writer.join();
  // "JOB 1\n" is six bytes long, so the message proper starts at 6.
  EXPECT_EQ(received(m), msg.substr(6));
}

TEST_F(MessageSocketTest, LargeMessageArrivesWhole) {
  SocketPair sp;
  const int32_t total = 3 * 1024 * 1024 + 17;
  std::string msg(size_t(total), '\0');
  BYTPut32BE(reinterpret_cast<uint8_t *>(msg.data()), uint32_t(total));
  // Multiplying by 7 gives a pattern that repeats only after 256 bytes, so a piece moved by a few
  // bytes would not match.
  for (size_t i = 4; i < msg.size(); ++i) msg[i] = char(i * 7);
  std::thread writer([&] { sp.send(msg); });
  MessageBuffer m;
  EXPECT_EQ(MsgRecv(sp.agent(), m), total);
  writer.join();
  EXPECT_GE(m.capacity, total);
  // Compared as a bool so that a mismatch does not print two strings of 3 MB.
  EXPECT_TRUE(received(m) == msg);
}

TEST_F(MessageSocketTest, ClosesAndBadLengthsFailWithTheirLogTexts) {
  // An end of stream within the length or a "JOB " line is logged with "(recv->0)"; one within a
  // connect line or the remainder is logged without it. A length of 3 is less than the length
  // field itself, and 67108865 is 64 MB plus one. "CONNXYZ" is no connect line, so its first four
  // letters are read as a length: 0x434F4E4E = 1129270862.
  const struct {
    std::string sent;
    const char *entry;
  } cases[] = {
      {"", "E  [Vak] Communication connection severed on read (recv->0)."},
      {wire({0, 0}), "E  [Vak] Communication connection severed on read (recv->0)."},
      {"JOB 1", "E  [Vak] Communication connection severed on read (recv->0)."},
      {"CONNECT,u", "E  [Vak] Communication connection severed on read."},
      {wire({0, 0, 0, 20, 0, 1}), "E  [Vak] Communication connection severed on read."},
      {wire({0, 0, 0, 3}), "E  [Vak] Invalid message length=3."},
      {wire({0xFF, 0xFF, 0xFF, 0xFF}), "E  [Vak] Invalid message length=-1."},
      {wire({0x04, 0, 0, 1}), "E  [Vak] Invalid message length=67108865."},
      {"CONNXYZ", "E  [Vak] Invalid message length=1129270862."},
  };
  for (const auto &c : cases) {
    SocketPair sp;
    sp.send(c.sent);
    // Bytes already sent can still be read after the close; the end of the stream comes behind
    // them.
    sp.closeClient();
    MessageBuffer m;
    EXPECT_EQ(MsgRecv(sp.agent(), m), -1) << c.entry;
    EXPECT_TRUE(logHas(c.entry)) << c.entry << "\n" << logText();
  }
}

TEST_F(MessageSocketTest, ReadErrorsLogTheErrno) {
  // A descriptor that is no socket: the read of the length fails.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  MessageBuffer m;
  EXPECT_EQ(MsgRecv(pipeFds[0], m), -1);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  EXPECT_TRUE(logHas("E  [Vak] Read failed. Errno=88 Msg=Socket operation on non-socket")) << logText();

  // A receive time-out after the length: the read of the remainder fails.
  SocketPair sp;
  timeval tv{0, 100000};
  ASSERT_EQ(::setsockopt(sp.agent(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv), 0);
  // The length announces 8 bytes but only 6 are sent. The client end stays open, so the time-out
  // of 0.1 seconds is what ends the wait for the last two.
  sp.send(wire({0, 0, 0, 8, 0, 1}));
  EXPECT_EQ(MsgRecv(sp.agent(), m), -1);
  EXPECT_TRUE(logHas("E  [Vak] Read of message remainder failed. Errno=11 Msg=Resource temporarily unavailable"))
      << logText();
}

// No SIGINT is raised here; the address of the handler merely serves as a mark to recognise later.
static void countingHandler(int) {}

TEST_F(MessageSocketTest, SendToAClosedPeerFailsWithoutSigpipeAndRestoresHandlers) {
  struct sigaction mine {}, before{}, after{};
  mine.sa_handler = countingHandler;
  sigemptyset(&mine.sa_mask);
  sigaction(SIGINT, &mine, &before);

  SocketPair sp;
  sp.closeClient();
  MessageBuffer m;
  ASSERT_TRUE(MsgPutInt16(m, 1));
  EXPECT_EQ(MsgSend(sp.agent(), m), -1);  // the test process is still alive: no SIGPIPE
  EXPECT_TRUE(logHas("E  [Vak] Write failed. Errno=32 Msg=Broken pipe")) << logText();

  // Puts the earlier handler back and, in the same call, fetches the one in force after the send.
  // It must still be countingHandler.
  sigaction(SIGINT, &before, &after);
  EXPECT_EQ(after.sa_handler, &countingHandler);
}
