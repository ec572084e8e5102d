// The agent-to-agent back end driven through the call-level interface
// against a scripted peer of the client protocol: array fetches with the
// Blocking Factor, key groups, re-open, dates and finished outputs, the
// status hand-over, the login, procedure areas and stored statements, and
// two remote agents at once.
#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>

#include "sqlgateway/agent/agt_backend.h"
#include "cli_fixture.h"
#include "sqlgateway/calllevel/cpi_operations.h"
#include "runtime/start/server_config.h"
#include "sqlgateway/sql_gateway.h"
#include "temp_dir.h"

namespace {

using After = ScriptedPeer::After;

// The opcode is the big-endian 16-bit value at bytes 4 and 5, behind the four bytes that open a
// request. A request too short to hold one gives -1, so a comparison fails instead of reading past
// the end.
int opcodeOf(const Bytes &r) { return r.size() >= 6 ? int16_t(r[4] << 8 | r[5]) : -1; }
bool holds(const Bytes &r, const std::string &text) {
  return std::search(r.begin(), r.end(), text.begin(), text.end()) != r.end();
}
// The rows wanted of a prepare request (opcode 6): after id and text.
int32_t rowsWanted(const Bytes &r) {
  // The text length is at bytes 10 to 13 and the text starts at 14, so the row count follows at 14
  // + n: a length of 16 puts it at byte 30. Nothing checks the size here; the caller must pass a
  // complete prepare request.
  uint32_t n = uint32_t(r[10]) << 24 | uint32_t(r[11]) << 16 | uint32_t(r[12]) << 8 | r[13];
  size_t at = 14 + n;
  return int32_t(uint32_t(r[at]) << 24 | uint32_t(r[at + 1]) << 16 | uint32_t(r[at + 2]) << 8 | r[at + 3]);
}
// Shifts take the most significant byte first, so the result is the same whatever the byte order
// of the machine that runs the test.
Bytes doubleBE(double d) {
  uint64_t u = 0;
  std::memcpy(&u, &d, 8);
  Bytes b(8);
  for (int i = 0; i < 8; ++i) b[size_t(i)] = uint8_t(u >> (56 - 8 * i));
  return b;
}
bool endsWith(const Bytes &r, const Bytes &tail) {
  // The size test must come first: with a tail longer than the request the iterator would fall
  // before its beginning.
  return r.size() >= tail.size() && std::equal(tail.begin(), tail.end(), r.end() - long(tail.size()));
}

class AGTTest : public CLITest {
 protected:
  void SetUp() override {
    CLITest::SetUp();
    ASSERT_EQ(SQLInit(), 0);
  }
  // A test may end before it has called start, so the connections are dropped only when the
  // interface is running. They go before SQLTerminate, and the base fixture is taken down last.
  void TearDown() override {
    if (CPIStarted()) CPIDisconnectAll();
    SQLTerminate();
    CLITest::TearDown();
  }
  // Each test calls this itself because one needs a small arena and others start again for each
  // case. A failed assertion leaves only this helper; the test body goes on.
  void start(int32_t size = CPI_SQL_ARENA_SIZE) {
    uint8_t *status = nullptr;
    ASSERT_EQ(CPIInit(size, &status), 0);
  }
  // The position of a text gives its meaning to the connect: database, "rizuvav", user, password,
  // port, host. Variables added between begin and end belong to the descriptor just begun. The
  // length passed leaves out the closing NUL.
  static int32_t connectDescriptor(const std::vector<std::string> &texts) {
    int32_t d = CPIBeginDescriptor(0, nullptr, nullptr);
    for (const std::string &t : texts) CPIAddVariable(CPI_INPUT, 0, int32_t(t.size()), t.c_str(), 0);
    CPIEndDescriptor();
    return d;
  }
  // Connects to the peer (which greets first) as the user given; the
  // client socket gets a receive time-out.
  int connectTo(ScriptedPeer &peer, const char *name = "r", const std::string &user = " ",
                const std::string &password = " ") {
    // The greeting is scripted before CPIConnect, which would otherwise wait for an answer that
    // the same test has yet to supply.
    peer.greet();
    int32_t d = connectDescriptor({"testdb", "rizuvav", user, password, peer.service(), "127.0.0.1"});
    int index = CPIConnect(name, "rizuvav", d);
    // With the time-out a reply missing from the script ends a later call after ten seconds
    // instead of hanging the run. It is set after the connect, so it does not cover the connect
    // exchange, and a failed connect has no socket to set.
    if (CLIConnection *k = AGTClientConnection(index)) {
      timeval tv{10, 0};
      ::setsockopt(k->socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    return index;
  }
  // Connects and begins a transaction (the peer answers the begin).
  int begin(ScriptedPeer &peer) {
    // Connect and begin become requests 0 and 1, which is why tests that use this helper find
    // their own first request at r[2]. The check below is an EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    int index = connectTo(peer);
    peer.reply(pair(0, 1));
    EXPECT_EQ(CPIBegin(true), 0);
    return index;
  }
  // Builds the answer for a single integer column: the status pair, the number of rows, then four
  // bytes a row. {10, 20, 30} gives the count 3 and three values.
  static Bytes rowsReply(std::initializer_list<int32_t> values) {
    Bytes b = Concat(pair(0, 1), i32(int32_t(values.size())));
    for (int32_t v : values) b = Concat(b, i32(v));
    return b;
  }
  static std::string textAt(int32_t at) { return reinterpret_cast<const char *>(CPIAt(at, 1)); }
  // Two reads are needed: the variable's data field holds an arena offset, and the value lies at
  // that offset. The index i counts among the outputs.
  static int32_t outputInt(int32_t d, int i = 0) { return CPIGet32(CPIGet32(CPIVariableAt(d, i, true) + CPI_V_DATA)); }
};

}  // namespace

TEST_F(AGTTest, ArrayFetchAsksForTheBlockingFactorAndServesRowsFromTheBuffer) {
  TempDir cwd;
  ScopedChdir cd(cwd.path());
  // The configuration is read from the temporary directory just made current, and before start, so
  // that the factor of 3 is in force when the statement is prepared.
  cwd.write("zivaroro.cfg", "Blocking Factor 3\n");
  NETReadServerConfig();
  start();
  ScriptedPeer peer;
  int k = begin(peer);
  ASSERT_GE(k, 0);
  int32_t d = CPIBeginDescriptor(0, "SELECT a FROM t", nullptr);
  CPIAddVariable(CPI_OUTPUT, 10, 4, nullptr, 0);
  CPIEndDescriptor();
  // A descriptor without a key group has -1 here; the key group test gets the number of its keys
  // instead.
  ASSERT_EQ(CPIGet16(d + CPI_D_ARRAY_SIZE), -1);
  // No reply is scripted for prepare or open, because neither sends anything. The request goes out
  // with the first fetch, which is also when the number of rows wanted is sent.
  ASSERT_EQ(CPIPrepare(k, d, 0), 0);
  ASSERT_EQ(CPIOpen(d), 0);
  peer.reply(rowsReply({10, 20, 30}));
  // This second reply is used by the fourth fetch: the buffer is empty by then, so a fetch request
  // goes out and 9259 reports the end of the data.
  peer.reply(pair(9259, 0));
  for (int32_t expected : {10, 20, 30}) {
    ASSERT_EQ(CPIFetch(d), 0);
    EXPECT_EQ(outputInt(d), expected);
    EXPECT_EQ(CPIStatusRows(), 1);
  }
  EXPECT_EQ(peer.requests().size(), 3u) << "one round trip for three rows";
  EXPECT_EQ(CPIFetch(d), CPI_NOT_FOUND);
  EXPECT_EQ(CPIStatusRows(), 0);
  EXPECT_STREQ(CPIStatusMessage(), "");
  std::vector<Bytes> r = peer.requests(4);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(opcodeOf(r[2]), CLI_OP_PREPARE);
  EXPECT_EQ(rowsWanted(r[2]), 3);
  EXPECT_EQ(opcodeOf(r[3]), CLI_OP_FETCH);
}

TEST_F(AGTTest, TheEndOfTheDataInEitherSignIsNotFound) {
  // The sign decides how many exchanges follow. 9259 is taken as it is, while -9259 brings one
  // more request for the error text. Both must end in the same status with an empty message.
  for (int code : {9259, -9259}) {
    start();
    ScriptedPeer peer;
    int k = begin(peer);
    int32_t d = CPIBeginDescriptor(0, "SELECT a FROM t", nullptr);
    CPIAddVariable(CPI_OUTPUT, 10, 4, nullptr, 0);
    CPIEndDescriptor();
    ASSERT_EQ(CPIPrepare(k, d, 0), 0);
    ASSERT_EQ(CPIOpen(d), 0);
    peer.reply(pair(code, 0));
    // The agent's own text of its negated code is asked for, then dropped.
    if (code < 0) peer.reply(Concat(Concat(pair(0, 1), i16(9)), TextBytes("not found")));
    EXPECT_EQ(CPIFetch(d), CPI_NOT_FOUND) << code;
    EXPECT_STREQ(CPIStatusMessage(), "");
    EXPECT_EQ(CPIStatusRows(), 0);
    // The release closes the statement on the peer, which answers.
    size_t before = peer.requests().size();
    // Scripted after the request count was taken, which is 3 for 9259 and 4 for -9259. The close
    // is therefore the request at index "before" in either case.
    peer.reply(pair(0, 1));
    EXPECT_EQ(CPIRelease(d), 0);
    EXPECT_EQ(CPIStatusCode(), 0);
    std::vector<Bytes> r = peer.requests(before + 1);
    ASSERT_EQ(r.size(), before + 1) << code;
    EXPECT_EQ(opcodeOf(r.back()), CLI_OP_CLOSE);
    CPIDisconnectAll();
  }
}

TEST_F(AGTTest, AKeyGroupIsReadInOneRoundTripAndServedFromTheBuffer) {
  start();
  ScriptedPeer peer;
  int k = begin(peer);
  int32_t d = CPIBeginDescriptor(0, "SELECT a FROM t WHERE ((id=? OR id=?) OR id=?)", nullptr);
  int32_t zero = 0;
  CPIAddVariable(CPI_INPUT, 10, 4, &zero, 0);
  // The count 3 makes this one variable stand for three key values. Together with the plain input
  // before it, it covers the three marks of the text.
  CPIAddVariable(CPI_ARRAY_KEY, 10, 4, &zero, 3);
  CPIAddVariable(CPI_OUTPUT, 10, 4, nullptr, 0);
  CPIEndDescriptor();
  ASSERT_EQ(CPIGet16(d + CPI_D_ARRAY_SIZE), 3);
  // The run side: the key rows 1, 2, 3 and the output column of the key.
  int32_t input = CPIVariableAt(d, 0, false), key = CPIVariableAt(d, 1, false);
  // The key rows are written 64 bytes beyond the used part of the arena without being reserved.
  // Anything that takes more arena space before the fetch could overwrite them.
  int32_t rows = CPIUsedOffset() + 64;
  for (int i = 0; i < 3; ++i) CPIPut32(rows + 4 * i, i + 1);
  CPIPut32(key + CPI_V_DATA, rows);
  CPIPut16(key + CPI_V_ACTUAL, 0);
  CPIPut16(d + CPI_D_SAVED_ROWS, 3);
  ASSERT_EQ(CPIPrepare(k, d, 0), 0);

  peer.reply(rowsReply({1, 3}));
  // The reply holds keys 1 and 3, so 2 is not found although the server is not asked again. Asking
  // for 1 after 3 shows that the buffer is searched by key and not just read forward.
  struct Step {
    int32_t key;
    int32_t code;
    int32_t rows;
  } steps[] = {{1, 0, 1}, {2, CPI_NOT_FOUND, 0}, {3, 0, 1}, {1, 0, 1}};
  for (const Step &s : steps) {
    CPIPut32(CPIGet32(input + CPI_V_DATA), s.key);
    // A value that no row contains is put in the output first, so a fetch that reports success
    // without copying its row is noticed.
    CPIPut32(CPIGet32(CPIVariableAt(d, 0, true) + CPI_V_DATA), -7);
    EXPECT_EQ(CPIFetchKey(d), s.code) << s.key;
    EXPECT_EQ(CPIStatusRows(), s.rows) << s.key;
    EXPECT_STREQ(CPIStatusMessage(), "");
    if (s.code == 0) {
      EXPECT_EQ(outputInt(d), s.key);
    }
  }
  std::vector<Bytes> r = peer.requests();
  ASSERT_EQ(r.size(), 3u) << "connect, begin and one prepare";
  EXPECT_EQ(opcodeOf(r[2]), CLI_OP_PREPARE);
  EXPECT_TRUE(holds(r[2], std::string("SELECT a FROM t WHERE id IN (!1,!2,!3)") + '\0'));
  EXPECT_EQ(rowsWanted(r[2]), 3);
  // Three inputs, one output; the key values 1, 2 and 3 each after its descriptor.
  Bytes tail = Concat(i16(3), i16(1));
  // The ten bytes are five 16-bit numbers: 1 for an input, 0, host type 6, length 4, 0. The key
  // value follows in four bytes.
  for (int i = 1; i <= 3; ++i) tail = Concat(tail, Concat(MakeBytes({0, 1, 0, 0, 0, 6, 0, 4, 0, 0}), i32(i)));
  // An output begins with 2 and has no value behind its descriptor.
  tail = Concat(tail, MakeBytes({0, 2, 0, 0, 0, 6, 0, 4, 0, 0}));
  EXPECT_TRUE(endsWith(r[2], tail));
}

TEST_F(AGTTest, AReopenSendsTheCurrentInputsAndDiscardsBufferedRows) {
  TempDir cwd;
  ScopedChdir cd(cwd.path());
  cwd.write("zivaroro.cfg", "Blocking Factor 3\n");
  NETReadServerConfig();
  start();
  ScriptedPeer peer;
  int k = begin(peer);
  int32_t five = 5;
  int32_t d = CPIBeginDescriptor(0, "SELECT a FROM t WHERE b = ?", nullptr);
  CPIAddVariable(CPI_INPUT, 10, 4, &five, 0);
  CPIAddVariable(CPI_OUTPUT, 10, 4, nullptr, 0);
  CPIEndDescriptor();
  ASSERT_EQ(CPIPrepare(k, d, 0), 0);
  ASSERT_EQ(CPIOpen(d), 0);
  // One of the three rows is fetched, so 2 and 3 are still buffered when the statement is closed.
  // They belong to the input 5 and must not be served after the re-open.
  peer.reply(rowsReply({1, 2, 3}));
  ASSERT_EQ(CPIFetch(d), 0);
  ASSERT_EQ(CPIClose(d), 0);
  // The input is changed in place in the arena, without a new prepare. The back end has to read it
  // again at the re-open for 6 to reach the peer.
  CPIPut32(CPIGet32(CPIVariableAt(d, 0, false) + CPI_V_DATA), 6);
  ASSERT_EQ(CPIOpen(d), 0);
  peer.reply(rowsReply({60}));
  ASSERT_EQ(CPIFetch(d), 0);
  EXPECT_EQ(outputInt(d), 60) << "no row of the previous inputs";
  std::vector<Bytes> r = peer.requests(4);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(holds(r[2], std::string("SELECT a FROM t WHERE b = !1") + '\0'));
  EXPECT_EQ(opcodeOf(r[3]), CLI_OP_REOPEN);
  // The re-open carries the whole list of variables again: the input's descriptor with the value
  // 6, then the output's descriptor.
  EXPECT_TRUE(endsWith(r[3], Concat(MakeBytes({0, 1, 0, 0, 0, 6, 0, 4, 0, 0}), Concat(i32(6), MakeBytes({0, 2, 0, 0, 0, 6, 0, 4, 0, 0})))));
}

// A TOP's limit in the long-data variable is the first mark of the text
// and the first input bound, before the statement's own inputs.
TEST_F(AGTTest, TheLongDataVariableIsTheFirstInput) {
  start();
  ScriptedPeer peer;
  int k = begin(peer);
  int32_t three = 3, five = 5;
  // This descriptor is never prepared; it only supplies the variable that holds the limit 3.
  int32_t limit = CPIBeginDescriptor(0, "SELECT 1", nullptr);
  CPIAddVariable(CPI_INPUT, 10, 4, &three, 0);
  CPIEndDescriptor();
  int32_t d = CPIBeginDescriptor(0, "SELECT TOP (?) a FROM t WHERE b = ?", nullptr);
  CPIAddVariable(CPI_INPUT, 10, 4, &five, 0);
  CPIAddVariable(CPI_OUTPUT, 10, 4, nullptr, 0);
  CPIEndDescriptor();
  // The text has two marks but the descriptor only one input of its own. This link supplies the
  // other, so !1 is the limit 3 and !2 is the input 5.
  CPIPut32(d + CPI_D_LONG_DATA, CPIVariableAt(limit, 0, false));
  ASSERT_EQ(CPIPrepare(k, d, 0), 0);
  ASSERT_EQ(CPIOpen(d), 0);
  peer.reply(rowsReply({1}));
  ASSERT_EQ(CPIFetch(d), 0);
  ASSERT_EQ(CPIClose(d), 0);
  ASSERT_EQ(CPIOpen(d), 0);
  peer.reply(rowsReply({2}));
  ASSERT_EQ(CPIFetch(d), 0);
  std::vector<Bytes> r = peer.requests(4);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(holds(r[2], std::string("SELECT TOP (!1) a FROM t WHERE b = !2") + '\0'));
  Bytes input = MakeBytes({0, 1, 0, 0, 0, 6, 0, 4, 0, 0}), output = MakeBytes({0, 2, 0, 0, 0, 6, 0, 4, 0, 0});
  // The second open must send both values again and in the same order, 3 before 5, or the limit
  // and the comparison would change places.
  EXPECT_TRUE(endsWith(r[3], Concat(Concat(input, i32(3)), Concat(Concat(input, i32(5)), output))));
}

TEST_F(AGTTest, DatesTravelAsNumbersAndOutputsAreFinished) {
  start();
  ScriptedPeer peer;
  int k = begin(peer);
  // Execute immediate of an input date: host type 8 with the double.
  int32_t e = CPIBeginDescriptor(0, "INSERT INTO t VALUES (?)", nullptr);
  CPIAddVariable(CPI_INPUT, 16, 10, "2019-07-04", 0);
  CPIEndDescriptor();
  peer.reply(Concat(pair(0, 1), i32(1)));
  // Execute immediate makes two round trips, the execution and the close of its statement, so it
  // needs a second reply.
  peer.reply(pair(0, 1));
  ASSERT_EQ(CPIExecImmediate(k, e), 0);
  EXPECT_EQ(CPIStatusRows(), 1);
  std::vector<Bytes> r = peer.requests(4);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(opcodeOf(r[2]), CLI_OP_EXECUTE);
  EXPECT_TRUE(holds(r[2], std::string("INSERT INTO t VALUES (!1)") + '\0'));
  // The leading 0, 1 is the number of inputs. The descriptor follows with host type 8 and length
  // 8, then "2019-07-04" as the double 20190704, most significant byte first.
  EXPECT_TRUE(endsWith(r[2], Concat(MakeBytes({0, 1, 0, 1, 0, 0, 0, 8, 0, 8, 0, 0}), doubleBE(20190704))));
  EXPECT_EQ(opcodeOf(r[3]), CLI_OP_CLOSE);

  // A fetched date number and a trimmed fixed text.
  int32_t d = CPIBeginDescriptor(0, "SELECT d, c FROM t", nullptr);
  CPIAddVariable(CPI_OUTPUT, 16, 10, nullptr, 0);
  CPIAddVariable(CPI_OUTPUT, 3, 6, nullptr, 0);
  CPIEndDescriptor();
  ASSERT_EQ(CPIPrepare(k, d, 0), 0);
  ASSERT_EQ(CPIOpen(d), 0);
  peer.reply(Concat(Concat(pair(0, 1), i32(1)), Concat(doubleBE(20191231), Concat(i16(0), TextBytes("abc   ")))));
  ASSERT_EQ(CPIFetch(d), 0);
  const uint8_t *date = CPIAt(CPIGet32(CPIVariableAt(d, 0, true) + CPI_V_DATA), 11);
  const uint8_t *text = CPIAt(CPIGet32(CPIVariableAt(d, 1, true) + CPI_V_DATA), 7);
  // Eleven bytes are compared so that the closing NUL counts too: the eight-byte number has grown
  // to ten characters and a terminator in the same place.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(date), 11), std::string("2019-12-31\0", 11));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(text), 7), std::string("abc\0\0\0\0", 7));
}

TEST_F(AGTTest, ClientStatusesAreHandedOver) {
  // The class sent by the peer comes back as the success byte, 0 or 2. Codes with a CPI constant
  // of their own are translated, while others such as 3001 and 4321 pass unchanged.
  struct Case {
    int code, cls;
    bool asksText;
    int32_t cpi;
    int success;
    const char *message;
  } cases[] = {
      {2010, 0, true, CPI_DEADLOCK, 0, "peer text"},
      {8007, 0, true, CPI_DUPLICATE, 0, "peer text"},
      {-9259, 0, true, CPI_NOT_FOUND, 0, ""},
      {9259, 0, false, CPI_NOT_FOUND, 0, ""},
      {3001, 2, true, 3001, 2, "peer text"},
      {4321, 0, true, 4321, 0, "peer text"},
  };
  for (const Case &c : cases) {
    start();
    ScriptedPeer peer;
    int k = begin(peer);
    int32_t e = CPIBeginDescriptor(0, "DELETE FROM t", nullptr);
    CPIEndDescriptor();
    peer.reply(pair(c.code, c.cls));
    // The reply to the text request is status, 16-bit length and text; "peer text" has nine
    // characters. For 9259 it must not be scripted, since that code is handed over without asking.
    if (c.asksText) peer.reply(Concat(Concat(pair(0, 1), i16(9)), TextBytes("peer text")));
    CPIExecImmediate(k, e);
    EXPECT_EQ(CPIStatusCode(), c.cpi) << c.code;
    EXPECT_EQ(CPIGet8(int32_t(CPI_STATUS_AT) + int32_t(CPI_ST_SUCCESS)), c.success) << c.code;
    EXPECT_STREQ(CPIStatusMessage(), c.message) << c.code;
    std::vector<Bytes> r = peer.requests(c.asksText ? 4 : 3);
    ASSERT_EQ(r.size(), c.asksText ? 4u : 3u) << c.code << ": the failed statement is freed without a close";
    if (c.asksText) {
      EXPECT_EQ(opcodeOf(r[3]), CLI_OP_ERROR_TEXT);
    }
    CPIDisconnectAll();
  }
}

TEST(AGTStatus, AStatusTheBackEndSetStaysWhenTheClientStatusIsClear) {
  uint8_t *status = nullptr;
  ASSERT_EQ(CPIInit(CPI_SQL_ARENA_SIZE, &status), 0);
  CPIResetStatus();
  // The failure is set by the back end itself. The clear client status passed next must not erase
  // it, or a statement that ran out of memory would look successful.
  CPISetFailure(CPI_ERR_NO_MEMORY);
  AGTStatusFromClient(0, 0, nullptr);
  EXPECT_EQ(CPIStatusCode(), CPI_ERR_NO_MEMORY);
  EXPECT_FALSE(CPIStatusSuccess());
  CPIFreeArena();
}

TEST_F(AGTTest, TheLoginSendsQuotedNamesWithHexEscapes) {
  // An escape is a backslash and two hex digits: the quote is 27, # is 23, the semicolon 3b and
  // the blank 20. In a#1 the result \231 is therefore \23 followed by the character 1.
  struct Case {
    const char *user, *password, *text;
  } cases[] = {
      {"u", "p", "login 'u' 'p'"},
      {"u", " ", "login 'u'"},
      {"O'Neil", "a#1", "login 'O\\27Neil' 'a\\231'"},
      {"x y", "'; quit", "login 'x\\20y' '\\27\\3b\\20quit'"},
  };
  for (const Case &c : cases) {
    start();
    ScriptedPeer peer;
    peer.greet();
    // The login runs as an ordinary statement, so it takes one reply for the execute, with no
    // rows, and one for the close.
    peer.reply(Concat(pair(0, 1), i32(0)));
    peer.reply(pair(0, 1));
    int32_t d = connectDescriptor({"testdb", "rizuvav", c.user, c.password, peer.service(), "127.0.0.1"});
    ASSERT_GE(CPIConnect("r", "rizuvav", d), 0) << c.text;
    std::vector<Bytes> r = peer.requests(3);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(opcodeOf(r[1]), CLI_OP_EXECUTE);
    EXPECT_TRUE(holds(r[1], std::string(c.text) + '\0')) << c.text;
    EXPECT_EQ(opcodeOf(r[2]), CLI_OP_CLOSE);
    CPIDisconnectAll();
  }
  start();
  ScriptedPeer peer;
  // The password alone does not cause a login: with a blank user nothing is sent between connect
  // and disconnect.
  ASSERT_GE(connectTo(peer, "r", " ", "p"), 0);
  CPIDisconnectAll();
  EXPECT_EQ(peer.requests(2).size(), 2u) << "a blank user: connect and disconnect only";
}

TEST_F(AGTTest, ARefusedLoginDisconnectsAndKeepsItsCode) {
  start();
  ScriptedPeer peer;
  peer.greet();
  // The refusal is a positive code, and no error text is asked for. That leaves three requests,
  // connect, login and disconnect, and an empty message.
  peer.reply(pair(9981, 0));
  int32_t d = connectDescriptor({"testdb", "rizuvav", "u", "bad", peer.service(), "127.0.0.1"});
  EXPECT_EQ(CPIConnect("r", "rizuvav", d), -1);
  EXPECT_EQ(CPIStatusCode(), 9981);
  EXPECT_STREQ(CPIStatusMessage(), "");
  EXPECT_TRUE(peer.ended());
  std::vector<Bytes> r = peer.requests(3);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(opcodeOf(r[2]), CLI_OP_DISCONNECT);
  EXPECT_EQ(AGTWorkBufferSize(), 0) << "the shared state goes with the only connection";
}

TEST_F(AGTTest, ConnectFailures) {
  start();
  // The host is left out. Six values are needed, and a shorter list gets an error of its own,
  // distinct from a failed connection.
  int32_t five = connectDescriptor({"testdb", "rizuvav", "u", "p", "1"});
  EXPECT_EQ(CPIConnect("r", "rizuvav", five), -1);
  EXPECT_EQ(CPIStatusCode(), AGT_ERR_CONNECT_VALUES);

  // Opening a listener and closing it again yields a port number on which nothing listens, so the
  // connect is refused at once and needs no fixed port.
  LoopbackListener closed;
  std::string port = std::to_string(closed.port());
  closed.close();
  int32_t d = connectDescriptor({"testdb", "rizuvav", "u", "p", port, "127.0.0.1"});
  EXPECT_EQ(CPIConnect("r", "rizuvav", d), -1);
  EXPECT_EQ(CPIStatusCode(), AGT_CONNECT_FAILED);
  EXPECT_STREQ(CPIStatusMessage(), AGT_CONNECT_FAILED_TEXT);
  EXPECT_FALSE(CPIStatusSuccess());
}

TEST_F(AGTTest, ProcedureAreasAndStoredStatements) {
  start();
  ScriptedPeer peer;
  int k = begin(peer);
  int32_t area = connectDescriptor({"area1"});
  peer.reply(pair(0, 1));
  ASSERT_EQ(CPIOpenProcedureArea(k, area), 0);

  // FOR: the text is stored with '+'.
  int32_t forUpdate = CPIBeginDescriptor(0, "SELECT a FROM t FOR UPDATE OF a", nullptr);
  CPIAddVariable(CPI_OUTPUT, 10, 4, nullptr, 0);
  CPIEndDescriptor();
  ASSERT_EQ(CPICreateProcedure(k, forUpdate), 0);
  int32_t at = CPIGet32(forUpdate + CPI_D_PROC);
  EXPECT_EQ(CPIGet8(at), '+');
  EXPECT_EQ(textAt(at + 1), "SELECT a FROM t FOR UPDATE OF a");
  // The stored length counts the mark in front and the NUL behind the text, hence the 2.
  EXPECT_EQ(CPIGet16(forUpdate + CPI_D_PROC_LENGTH), int(std::strlen("SELECT a FROM t FOR UPDATE OF a")) + 2);

  // Otherwise it is compiled and the reference stored with '-'.
  int32_t one = 1;
  int32_t compiled = CPIBeginDescriptor(0, "DELETE FROM t WHERE a = ?", nullptr);
  CPIAddVariable(CPI_INPUT, 10, 4, &one, 0);
  CPIEndDescriptor();
  peer.reply(Concat(Concat(pair(0, 1), i32(3)), MakeBytes({7, 8, 9})));
  ASSERT_EQ(CPICreateProcedure(k, compiled), 0);
  at = CPIGet32(compiled + CPI_D_PROC);
  EXPECT_EQ(CPIGet8(at), '-');
  // A reference counts the mark and its own bytes without a NUL: 1 + 3 = 4. It is binary, so its
  // length and not a terminator must tell where it ends.
  EXPECT_EQ(CPIGet16(compiled + CPI_D_PROC_LENGTH), 4);
  EXPECT_EQ(Bytes(CPIAt(at + 1, 3), CPIAt(at + 1, 3) + 3), MakeBytes({7, 8, 9}));
  peer.reply(pair(0, 1));
  ASSERT_EQ(CPICloseProcedureArea(k), 0);

  // Connect, begin, open area, compile and close area make five. Storing the FOR statement added
  // none, because its text is kept on this side.
  std::vector<Bytes> r = peer.requests(5);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[2], Framed(Concat(Concat(i16(11), i32(5)), TextBytes("area1"))));
  EXPECT_EQ(opcodeOf(r[3]), CLI_OP_COMPILE);
  EXPECT_TRUE(holds(r[3], std::string("DELETE FROM t WHERE a = !1") + '\0'));
  EXPECT_EQ(opcodeOf(r[4]), CLI_OP_CLOSE_COMPILE_AREA);

  // Execute immediate runs the reference, prepare and fetch the text.
  peer.reply(Concat(pair(0, 1), i32(2)));
  peer.reply(pair(0, 1));
  ASSERT_EQ(CPIExecImmediate(k, compiled), 0);
  EXPECT_EQ(CPIStatusRows(), 2);
  ASSERT_EQ(CPIPrepare(k, forUpdate, 0), 0);
  ASSERT_EQ(CPIOpen(forUpdate), 0);
  peer.reply(rowsReply({4}));
  ASSERT_EQ(CPIFetch(forUpdate), 0);
  r = peer.requests(8);
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(opcodeOf(r[5]), CLI_OP_EXECUTE);
  // Four opening bytes, the opcode and a four-byte id take up ten bytes; the length and the
  // reference fill the next seven. The negative length -3 marks three bytes of reference where a
  // text would have a positive one.
  EXPECT_TRUE(endsWith(Bytes(r[5].begin(), r[5].begin() + 17), Concat(i32(-3), MakeBytes({7, 8, 9}))));
  EXPECT_EQ(opcodeOf(r[7]), CLI_OP_PREPARE);
  EXPECT_TRUE(holds(r[7], std::string("SELECT a FROM t ") + '\0')) << "the FOR clause is cut";
}

TEST_F(AGTTest, AStoredStatementThatDoesNotFitGivesItsCode) {
  start(1400);
  ScriptedPeer peer;
  int k = begin(peer);
  peer.reply(pair(0, 1));
  ASSERT_EQ(CPIOpenProcedureArea(k, connectDescriptor({"a"})), 0);
  // The text has 339 characters, so the descriptor fits into an arena of 1400 bytes but a second
  // copy with its mark and NUL does not.
  std::string text = "SELECT a FROM t WHERE b = '" + std::string(300, 'x') + "' FOR UPDATE";
  int32_t d = CPIBeginDescriptor(1, text.c_str(), nullptr);
  CPIAddVariable(CPI_OUTPUT, 10, 4, nullptr, 0);
  CPIEndDescriptor();
  ASSERT_NE(d, 0);
  EXPECT_EQ(CPICreateProcedure(k, d), AGT_ERR_PROCEDURE_ROOM);
  // The length stays 0, so the descriptor does not claim a stored statement after the failure.
  EXPECT_EQ(CPIGet16(d + CPI_D_PROC_LENGTH), 0);
}

TEST_F(AGTTest, OnlyACopyWordWithoutVariablesRunsACopy) {
  start();
  ScriptedPeer peer;
  int k = begin(peer);
  // Blanks before and after the exclamation mark are accepted. The file does not exist, so the
  // copy fails on this side and needs no reply.
  int32_t copy = CPIBeginDescriptor(0, "  ! copytoserver /nonexistent/file remote", nullptr);
  CPIEndDescriptor();
  EXPECT_EQ(CPIExecImmediate(k, copy), CLI_COPY_FAILED);
  // An exclamation mark alone does not make a copy: with another word the text goes to the peer
  // like any other statement.
  int32_t other = CPIBeginDescriptor(0, "!shell ls", nullptr);
  CPIEndDescriptor();
  peer.reply(Concat(pair(0, 1), i32(0)));
  peer.reply(pair(0, 1));
  EXPECT_EQ(CPIExecImmediate(k, other), 0);
  std::vector<Bytes> r = peer.requests(4);
  ASSERT_EQ(r.size(), 4u) << "the copy sent nothing";
  EXPECT_EQ(opcodeOf(r[2]), CLI_OP_EXECUTE);
  EXPECT_TRUE(holds(r[2], std::string("!shell ls") + '\0'));
}

TEST_F(AGTTest, OneRemoteAgentKeepsWorkingAfterTheOtherDisconnects) {
  start();
  ScriptedPeer first, second;
  int a = connectTo(first, "a");
  int b = connectTo(second, "b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // CPIBegin takes no connection and reaches both agents, so each peer needs a reply, as for the
  // commit below.
  second.reply(pair(0, 1));
  first.reply(pair(0, 1));
  ASSERT_EQ(CPIBegin(true), 0);
  int32_t d = CPIBeginDescriptor(0, "SELECT a FROM t", nullptr);
  CPIAddVariable(CPI_OUTPUT, 10, 4, nullptr, 0);
  CPIEndDescriptor();
  ASSERT_EQ(CPIPrepare(b, d, 0), 0);
  ASSERT_EQ(CPIOpen(d), 0);
  first.reply(pair(0, 1));
  second.reply(pair(0, 1));
  ASSERT_EQ(CPICommit(true), 0);
  ASSERT_EQ(CPIDisconnect(a), 0);
  EXPECT_TRUE(first.ended());
  // After the first agent has gone, one reply is enough: the new transaction must leave out the
  // closed connection.
  second.reply(pair(0, 1));
  ASSERT_EQ(CPIBegin(true), 0);
  second.reply(rowsReply({42}));
  // The statement was prepared and opened before the commit and the other agent's disconnect. This
  // fetch is the first to send it, so descriptor and connection must have survived both.
  ASSERT_EQ(CPIFetch(d), 0);
  EXPECT_EQ(outputInt(d), 42);
}
