// Requests of the client library against a scripted peer, checked against
// bytes written out by hand: execute, re-open and fetch, rows column by
// column, sending text, closing, disconnecting, transactions and compile
// areas.
#include <cstring>

#include "cli_fixture.h"
#include "runtime/start/server_config.h"

namespace {

using After = ScriptedPeer::After;

// A statement "x" with id 7 on the connection: an int32 input with
// indicator 0, scale 0 and value 5, and a char(3) output without indicator.
struct PrepareCase {
  // The statement keeps the addresses of these members, so a PrepareCase must stay alive and in
  // place for as long as its statement is executed. The int32 comes first in the parameter list
  // and the char(3) second, which is also their order in the request.
  int16_t indicator = 0;
  int32_t value = 5;
  // Three characters and a NUL: a char(3) row value fills the first three bytes, and the tests
  // read exactly those three.
  char out[4] = "...";
  CLIStatement *make(CLIConnection *c) {
    CLIStatement *s = CLINewStatement(c, "x", nullptr, 0);
    // A new statement already has an id of its own; it is overwritten with 7 so that the request
    // bytes can be written out beforehand.
    s->id = 7;
    EXPECT_EQ(CLINewHostVariable(s, &indicator, &value, CLI_INPUT, HOST_INT32, 0, 0), 0);
    EXPECT_EQ(CLINewHostVariable(s, nullptr, out, CLI_OUTPUT, HOST_CHAR, 3, 0), 0);
    return s;
  }
};

// The 10-byte input and output descriptors and the input value of that case.
const Bytes kCaseInputs = MakeBytes({0, 1, 0, 1, 0, 6, 0, 4, 0, 0, 0, 0, 0, 0, 0, 5, 0, 2, 0, 0, 0, 1, 0, 3, 0, 0});

}  // namespace

TEST_F(CLITest, ExecuteOfANewStatementSendsPrepareAndReadsTheRow) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // The reply is given with its frame length, which counts its own four bytes: 4 + 2 for the code
  // + 2 for the class + 4 for the row count + 3 for "abc" = 15, or 0x0F.
  peer.replyRaw(MakeBytes({0, 0, 0, 0x0F, 0, 0, 0, 1, 0, 0, 0, 1, 0x61, 0x62, 0x63}));
  PrepareCase pc;
  CLIStatement *s = pc.make(connection);
  EXPECT_EQ(CLIExecute(s, 1), 0);
  // The 0x32 is 50 bytes: length 4, opcode 6, id 7, text length 2 with "x" and its NUL, rows
  // wanted 1, and the two counts make 24. The input descriptor (10), its indicator (2), its value
  // (4) and the output descriptor (10) make the other 26. A descriptor is five int16: direction,
  // whether there is an indicator, type, length, scale.
  EXPECT_EQ(peer.afterConnect(),
            MakeBytes({0x00, 0x00, 0x00, 0x32, 0x00, 0x06, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x78, 0x00,
                       0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x06, 0x00, 0x04,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03,
                       0x00, 0x00}));
  EXPECT_EQ(std::string(pc.out, 3), "abc");
  EXPECT_EQ(CLIRowCount(s), 1);
  EXPECT_EQ(CLIStatementState(s), CLI_STATE_OPEN);
  EXPECT_EQ(connection->statusCode, 0);
  // Class 1 goes with code 0 here; the failing replies in these tests carry class 0.
  EXPECT_EQ(connection->statusClass, 1);
}

TEST_F(CLITest, ExecuteAfterCloseCursorReopensAndAnOpenStatementFetches) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // One reply is queued for each of the three executes, before the first is sent. CLICloseCursor
  // gets none, since it changes the state without asking the peer.
  peer.reply(Concat(pair(0, 1), i32(0)));
  peer.reply(Concat(pair(0, 1), i32(0)));
  peer.reply(Concat(pair(0, 1), i32(0)));
  PrepareCase pc;
  CLIStatement *s = pc.make(connection);
  ASSERT_EQ(CLIExecute(s, 1), 0);
  // Closing the cursor keeps the statement prepared: the next execute sends opcode 7 without the
  // text, where a new statement would send 6 with it.
  EXPECT_EQ(CLICloseCursor(s), 0);
  EXPECT_EQ(CLIStatementState(s), CLI_STATE_CLOSED);
  ASSERT_EQ(CLIExecute(s, 1), 0);
  EXPECT_EQ(CLIStatementState(s), CLI_STATE_OPEN);
  // The statement is still open from the execute before, so this one becomes a fetch. It carries
  // no input values, so a changed input would need the cursor closed first to reach the peer.
  ASSERT_EQ(CLIExecute(s, 20), 0);
  // The connect request is element 0, so the prepare is r[1], the re-open r[2] and the fetch r[3].
  // A request sent by CLICloseCursor would shift the last two.
  std::vector<Bytes> r = peer.requests(4);
  ASSERT_EQ(r.size(), 4u);
  // 7: id, rows wanted, both counts, the input with its value, the output descriptor.
  EXPECT_EQ(r[2], Framed(Concat(MakeBytes({0, 7, 0, 0, 0, 7, 0, 0, 0, 1, 0, 1, 0, 1}), kCaseInputs)));
  // 8: id and rows wanted only.
  EXPECT_EQ(r[3], Framed(MakeBytes({0, 8, 0, 0, 0, 7, 0, 0, 0, 20})));
}

TEST_F(CLITest, RowsAreReadColumnByColumnIntoConsecutiveSlots) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // Two rows of an int16 with indicator and a varchar(5): the indicators,
  // then the int16 values, then the counted texts.
  Bytes rows = Concat(pair(0, 1), i32(2));
  // The first column complete: indicators 0 and -1 (0xFFFF), then the values 0x0102 and 0. The
  // null row still has its two value bytes, and a reader that skipped them would take the text
  // counts from the wrong place.
  rows = Concat(rows, MakeBytes({0, 0, 0xFF, 0xFF, 0x01, 0x02, 0x00, 0x00}));
  // The second column: each text is sent at its real length, 3 and then 5, without padding to the
  // declared 5.
  rows = Concat(rows, MakeBytes({0, 3, 'a', 'b', 'c', 0, 5, 'v', 'w', 'x', 'y', 'z'}));
  peer.reply(rows);
  int16_t ind[2] = {7, 7};
  int16_t num[2] = {0, 0};
  // A varchar(5) slot is a 2-byte count and 5 characters, 7 bytes in all, so the second row starts
  // at offset 7. The '#' fill shows which bytes the library wrote.
  uint8_t var[2 * 7];
  std::memset(var, '#', sizeof var);
  CLIStatement *s = CLINewStatement(connection, "select", nullptr, 0);
  ASSERT_EQ(CLINewHostVariable(s, ind, num, CLI_OUTPUT, HOST_INT16, 99, -1), 0);
  ASSERT_EQ(CLINewHostVariable(s, nullptr, var, CLI_OUTPUT, HOST_VARCHAR, 5, -1), 0);
  EXPECT_EQ(s->outputFirst->length, 2);  // a fixed-size type takes its own length
  ASSERT_EQ(CLIExecute(s, 2), 0);
  EXPECT_EQ(CLIRowCount(s), 2);
  EXPECT_EQ(ind[0], 0);
  EXPECT_EQ(ind[1], -1);
  EXPECT_EQ(num[0], 0x0102);
  EXPECT_EQ(num[1], 0);
  int16_t n0, n1;
  // The count is in the machine's own byte order once stored. It is copied out because the second
  // one lies at the odd offset 7, where an int16 cannot be read directly on every machine.
  std::memcpy(&n0, var, 2);
  std::memcpy(&n1, var + 7, 2);
  EXPECT_EQ(n0, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(var + 2), 3), "abc");
  EXPECT_EQ(var[5], '#');  // the rest of the first slot stays
  EXPECT_EQ(n1, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(var + 9), 5), "vwxyz");
}

TEST_F(CLITest, ExecuteOfANewStatementWithoutOutputsSendsNothing) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // This reply is queued before the refused execute and is still waiting when the text is sent;
  // its count of 4 is the row count checked below.
  peer.reply(Concat(pair(0, 1), i32(4)));
  CLIStatement *s = CLINewStatement(connection, "delete", nullptr, 0);
  // The refusal is decided in the library and stored as the connection's status, while the
  // statement stays new and can still be sent another way.
  EXPECT_EQ(CLIExecute(s, 1), CLI_NO_OUTPUTS);
  EXPECT_EQ(connection->statusCode, CLI_NO_OUTPUTS);
  EXPECT_EQ(CLIStatementState(s), CLI_STATE_NEW);
  // The same statement can be sent as text: that is the next request.
  s->id = 3;
  EXPECT_EQ(CLIExecuteText(s), 0);
  EXPECT_EQ(CLIRowCount(s), 4);
  // The first request after the connect is already opcode 9, so the refused execute left nothing
  // on the wire. The text length 7 is "delete" with its NUL, and the last two bytes are the input
  // count 0.
  EXPECT_EQ(peer.afterConnect(),
            Framed(MakeBytes({0, 9, 0, 0, 0, 3, 0, 0, 0, 7, 'd', 'e', 'l', 'e', 't', 'e', 0, 0, 0})));
}

TEST_F(CLITest, SendTextIsOpcode9FirstAnd16LaterAndRefusesOutputs) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  peer.reply(Concat(pair(0, 1), i32(2)));
  // A failing reply that still carries a count of 9, to show that the count is not taken over when
  // the code is not 0.
  peer.reply(Concat(pair(2010, 0), i32(9)));
  int16_t v = 4;
  CLIStatement *s = CLINewStatement(connection, "t", nullptr, 0);
  s->id = 1;
  ASSERT_EQ(CLINewHostVariable(s, nullptr, &v, CLI_INPUT, HOST_INT16, 0, -1), 0);
  // The same argument is passed both times; whether 9 or 16 goes out depends on whether the
  // statement was sent before.
  EXPECT_EQ(CLISendText(s, CLI_OP_EXECUTE), 0);
  EXPECT_EQ(CLIRowCount(s), 2);
  EXPECT_EQ(CLISendText(s, CLI_OP_EXECUTE), 2010);
  EXPECT_EQ(connection->statusClass, 0);
  EXPECT_EQ(CLIRowCount(s), 0);  // after a failure
  std::vector<Bytes> r = peer.requests(3);
  ASSERT_EQ(r.size(), 3u);
  // What both requests share after the opcode: id 1, text length 2, "t" with its NUL, one input,
  // its descriptor (input, no indicator, type 5, length 2, scale -1 as 0xFFFF) and the value 4.
  const Bytes tail = MakeBytes({0, 0, 0, 1, 0, 0, 0, 2, 't', 0, 0, 1, 0, 1, 0, 0, 0, 5, 0, 2, 0xFF, 0xFF, 0, 4});
  EXPECT_EQ(r[1], Framed(Concat(i16(9), tail)));
  EXPECT_EQ(r[2], Framed(Concat(i16(16), tail)));

  char out[4];
  CLIStatement *o = CLINewStatement(connection, "u", nullptr, 0);
  ASSERT_EQ(CLINewHostVariable(o, nullptr, out, CLI_OUTPUT, HOST_CHAR, 4, -1), 0);
  EXPECT_EQ(CLISendText(o, CLI_OP_EXECUTE), CLI_HAS_OUTPUTS);
  EXPECT_EQ(CLIStatementState(o), CLI_STATE_NEW);
  // Connect and the two sends above make three, so the refused statement was not sent.
  EXPECT_EQ(peer.requests().size(), 3u);
}

TEST_F(CLITest, InputValuesOfEveryHostType) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  peer.reply(Concat(pair(0, 1), i32(0)));
  char chars[3] = {'a', 'b', 'c'};
  // The layout of a varying host variable: an int16 count directly followed by the characters.
  // With n = 4 the '#' after "wxyz" must not be sent.
  struct {
    int16_t n;
    char text[6];
  } var = {4, "wxyz#"}, nullVar = {3, "abc"};
  int16_t nullInd = -1, valueInd = 0;
  double d = 1.0;
  int16_t weird = 7;
  CLIStatement *s = CLINewStatement(connection, "", nullptr, 0);
  s->id = 2;
  ASSERT_EQ(CLINewHostVariable(s, nullptr, chars, CLI_INPUT, HOST_ALPHA, 3, -1), 0);
  ASSERT_EQ(CLINewHostVariable(s, &valueInd, &var, CLI_INPUT, HOST_VARALPHA, 5, -1), 0);
  ASSERT_EQ(CLINewHostVariable(s, &nullInd, &nullVar, CLI_INPUT, HOST_VARCHAR, 5, -1), 0);
  // A date is passed as a double and goes as type 8 with length 8, whatever length was given. 1.0
  // is 3F F0 and six zero bytes with the high byte first.
  ASSERT_EQ(CLINewHostVariable(s, nullptr, &d, CLI_INPUT, HOST_DATE, 0, 2), 0);
  ASSERT_EQ(CLINewHostVariable(s, nullptr, &weird, CLI_INPUT, 12, 6, -1), 0);
  EXPECT_EQ(CLIExecuteText(s), 0);
  Bytes want = MakeBytes({0, 9, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 5});
  want = Concat(want, MakeBytes({0, 1, 0, 0, 0, 2, 0, 3, 0xFF, 0xFF, 'a', 'b', 'c'}));
  want = Concat(want, MakeBytes({0, 1, 0, 1, 0, 4, 0, 5, 0xFF, 0xFF, 0, 0, 0, 4, 'w', 'x', 'y', 'z'}));
  // A null varchar goes as n = 0.
  want = Concat(want, MakeBytes({0, 1, 0, 1, 0, 3, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  want = Concat(want, MakeBytes({0, 1, 0, 0, 0, 8, 0, 8, 0, 2, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  // A type the protocol does not know keeps its length and carries no value.
  want = Concat(want, MakeBytes({0, 1, 0, 0, 0, 12, 0, 6, 0xFF, 0xFF}));
  EXPECT_EQ(peer.afterConnect(), Framed(want));
  EXPECT_EQ(nullVar.n, 0);  // its length in the caller's data becomes 0
  EXPECT_EQ(var.n, 4);
}

TEST_F(CLITest, ACodeZeroReplyWithoutRowsLeavesTheOutputsAlone) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  peer.reply(Concat(pair(0, 1), i32(0)));
  peer.reply(Concat(pair(-9259, 0), i32(0)));
  // Values the reply does not contain, so that a write to either variable would show.
  int16_t ind = 5;
  int32_t value = 77;
  CLIStatement *s = CLINewStatement(connection, "q", nullptr, 0);
  ASSERT_EQ(CLINewHostVariable(s, &ind, &value, CLI_OUTPUT, HOST_INT32, 0, -1), 0);
  // Code 0 with a count of 0 is a success without rows. It is the code -9259 of the next reply,
  // not the count, that tells the caller the rows have ended.
  EXPECT_EQ(CLIExecute(s, 10), 0);
  EXPECT_EQ(CLIRowCount(s), 0);
  EXPECT_EQ(ind, 5);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(CLIExecute(s, 10), -9259);  // the end of the rows
  EXPECT_EQ(CLIStatus(), -9259);
  EXPECT_EQ(value, 77);
}

TEST_F(CLITest, CompiledCodeGoesWithANegativeLength) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  peer.reply(Concat(pair(0, 1), i32(0)));
  // The code has zero bytes inside it, so its end cannot be found by a NUL; the length 5 has to
  // come from the caller.
  const uint8_t code[5] = {'A', 'R', 0, 0, 9};
  CLIStatement *s = CLINewStatement(connection, nullptr, code, 5);
  s->id = 4;
  EXPECT_EQ(CLIExecuteText(s), 0);
  // The length is sent as -5 (0xFFFFFFFB), which tells code from text. The five bytes follow
  // without an added NUL, and the last two bytes are the input count 0.
  EXPECT_EQ(peer.afterConnect(), Framed(MakeBytes({0, 9, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFB, 'A', 'R', 0, 0, 9, 0, 0})));
}

TEST_F(CLITest, CloseSendsOpcode10OnlyForAStatementThatWasSent) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  peer.reply(Concat(pair(0, 1), i32(0)));
  peer.reply(pair(0, 1));
  CLIStatement *never = CLINewStatement(connection, "a", nullptr, 0);
  CLIStatement *sent = CLINewStatement(connection, "b", nullptr, 0);
  EXPECT_NE(never->id, sent->id);
  EXPECT_EQ(connection->statements, sent);  // newest first
  sent->id = 9;
  ASSERT_EQ(CLIExecuteText(sent), 0);
  // The unsent statement is closed first: a request for it would land in r[2] and take the reply
  // meant for the other.
  EXPECT_EQ(CLICloseStatement(never), 0);
  EXPECT_EQ(CLICloseStatement(sent), 0);
  EXPECT_EQ(connection->statements, nullptr);
  std::vector<Bytes> r = peer.requests(3);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2], Framed(MakeBytes({0, 10, 0, 0, 0, 9})));
}

TEST_F(CLITest, DisconnectSendsOpcode2ReadsNothingAndFreesTheStatements) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  peer.reply(Concat(pair(0, 1), i32(0)));
  int16_t v = 1;
  // Three statements with an input, of which the middle one alone is sent, so the disconnect meets
  // both sent and unsent ones. No close request goes out for "b" either: opcode 2 directly follows
  // its execute.
  for (const char *t : {"a", "b", "c"}) {
    CLIStatement *s = CLINewStatement(connection, t, nullptr, 0);
    ASSERT_EQ(CLINewHostVariable(s, nullptr, &v, CLI_INPUT, HOST_INT16, 0, -1), 0);
    if (*t == 'b') {
      ASSERT_EQ(CLIExecuteText(s), 0);
    }
  }
  // The peer answers nothing to 2: a read would time out after 10 seconds.
  EXPECT_EQ(CLIDisconnect(connection), 0);
  // TearDown disconnects whatever is still set here, so the pointer must be cleared after a
  // disconnect made by the test.
  connection = nullptr;
  std::vector<Bytes> r = peer.requests(3);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2], MakeBytes({0, 0, 0, 6, 0, 2}));
  EXPECT_TRUE(peer.ended());
  EXPECT_EQ(CLIStatus(), 0);
}

TEST_F(CLITest, TransactionWords) {
  const struct {
    const char *name;
    int16_t (*op)(CLIConnection *);
    Bytes request;
  } cases[] = {
      {"begin update", [](CLIConnection *c) { return CLIBeginTransaction(c, 1); }, MakeBytes({0, 0, 0, 8, 0, 3, 0, 1})},
      {"begin read", [](CLIConnection *c) { return CLIBeginTransaction(c, 2); }, MakeBytes({0, 0, 0, 8, 0, 3, 0, 2})},
      {"commit", CLICommit, MakeBytes({0, 0, 0, 6, 0, 4})},
      {"rollback", CLIRollback, MakeBytes({0, 0, 0, 6, 0, 5})},
  };
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // The replies are queued in the order of the cases. The last one, for the rollback, fails with
  // 2010 and class 0.
  for (size_t i = 0; i < std::size(cases); ++i) peer.reply(Concat(pair(int(i) == 3 ? 2010 : 0, i == 3 ? 0 : 1), i32(0)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].op(connection), i == 3 ? 2010 : 0) << cases[i].name;
    // The connect request and the requests up to case i make i + 2; with case 0 there are two, and
    // its own is r[1].
    std::vector<Bytes> r = peer.requests(i + 2);
    ASSERT_EQ(r.size(), i + 2) << cases[i].name;
    EXPECT_EQ(r[i + 1], cases[i].request) << cases[i].name;
  }
  EXPECT_EQ(connection->statusClass, 0);
}

TEST_F(CLITest, CompileAreas) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // The three replies answer open, compile and close in turn. The second carries a length of 6 and
  // the six bytes that CLICompile hands back through ref and length.
  peer.reply(pair(0, 1));
  peer.reply(Concat(Concat(pair(0, 1), i32(6)), MakeBytes({'a', 'r', 0, 0, 0, 3})));
  peer.reply(pair(0, 1));
  EXPECT_EQ(CLIOpenCompileArea(connection, "ar"), 0);
  int16_t ind = 0;
  int32_t value = 5;
  char out[2];
  CLIStatement *s = CLINewStatement(connection, "p", nullptr, 0);
  s->id = 5;
  // The descriptor sent by the compile says that there is an indicator, but neither the indicator
  // nor the value 5 follows it.
  ASSERT_EQ(CLINewHostVariable(s, &ind, &value, CLI_INPUT, HOST_INT32, 0, 0), 0);
  ASSERT_EQ(CLINewHostVariable(s, nullptr, out, CLI_OUTPUT, HOST_CHAR, 2, 0), 0);
  const uint8_t *ref = nullptr;
  int16_t length = 0;
  EXPECT_EQ(CLICompile(s, &ref, &length), 0);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(Bytes(ref, ref + length), MakeBytes({'a', 'r', 0, 0, 0, 3}));
  EXPECT_EQ(CLICloseCompileArea(connection), 0);
  std::vector<Bytes> r = peer.requests(4);
  ASSERT_EQ(r.size(), 4u);
  // The area's name goes with length 2 and without a NUL, unlike a statement's text.
  EXPECT_EQ(r[1], Framed(MakeBytes({0, 11, 0, 0, 0, 2, 'a', 'r'})));
  // The text with its NUL and the input descriptors only.
  EXPECT_EQ(r[2], Framed(MakeBytes({0, 12, 0, 0, 0, 5, 0, 0, 0, 2, 'p', 0, 0, 1, 0, 1, 0, 1, 0, 6, 0, 4, 0, 0})));
  EXPECT_EQ(r[3], Framed(MakeBytes({0, 13})));
}

TEST_F(CLITest, BlockingFactorOfTheServerConfiguration) {
  TempDir cwd;
  // The configuration file is written to a directory of the test's own, which has to be the
  // current one when NETReadServerConfig runs.
  ScopedChdir cd(cwd.path());
  cwd.write("zivaroro.cfg", "Blocking Factor 40\n");
  NETReadServerConfig();
  int value = 0;
  // The first argument decides the result: with 1 the value is 0 here even though 40 is
  // configured, with 0 it is the 40.
  CLIBlockingFactor(1, &value);
  EXPECT_EQ(value, 0);
  CLIBlockingFactor(0, &value);
  EXPECT_EQ(value, 40);
}
