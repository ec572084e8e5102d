// The request loop in this process: which requests it answers itself and
// with which bytes, and which it hands back as command texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "client_socket_fixture.h"
#include "vakdbagent/client_statements.h"
#include "vakdbagent/output_blocks.h"
#include "proto_client.h"
#include "vakdbagent/request_dispatcher.h"
#include "vakdbagent/request_state.h"
#include "vakdbagent/request_trace.h"

namespace {

class DispatcherTest : public ClientSocketTest {
 protected:
  DispatcherTest() {
    VSVFreeAllStatements();
    VSVRequestState().lastErrorCode = 0;
    VSVSetRequestTracingFlag(false);
    VSVSetOutputMode(false);
    VSVCaptureTerminal(false);
  }
  ~DispatcherTest() override {
    VSVFreeAllStatements();
    VSVSetRequestTracingFlag(false);
    VSVSetOutputMode(false);
    VSVCaptureTerminal(false);
  }
  // The next command text the loop hands back, or "<none>" at the end of the session.
  std::string next() {
    const char *text = VSVDispatchRequests();
    return text ? text : "<none>";
  }
  static std::vector<uint8_t> executeBody(int32_t id, const std::string &text, int16_t inputs = 0) {
    ProtoWriter w;
    w.i32(id).i32(int32_t(text.size())).bytes(text).i16(inputs);
    return w.data();
  }
};

TEST_F(DispatcherTest, TransactionWords) {
  sendRequest(3, ProtoWriter().i16(2).data());
  EXPECT_EQ(next(), "transaction read");
  sendRequest(3, ProtoWriter().i16(1).data());
  EXPECT_EQ(next(), "transaction");
  sendRequest(4);
  EXPECT_EQ(next(), "endtransaction");
  sendRequest(5);
  EXPECT_EQ(next(), "quittransaction");
  EXPECT_GE(VSVRequestState().textCapacity, 200);
}

TEST_F(DispatcherTest, EndOfSessionAndFailedReceive) {
  sendRequest(2);
  EXPECT_EQ(next(), "<none>");
  EXPECT_TRUE(nothingPending());
  ::shutdown(client_, SHUT_WR);
  EXPECT_EQ(next(), "<none>");
  EXPECT_NE(logText().find("Failure to read syntax."), std::string::npos) << logText();
}

TEST_F(DispatcherTest, AnsweredRequestsAndTheirBytes) {
  sendRequest(15);                                            // error text right at the start
  send({});                                                   // no opcode
  sendRequest(3);                                             // transaction without its mode
  sendRequest(10, ProtoWriter().i32(12345).data());           // close an unknown statement
  sendRequest(10);                                            // close without an id
  sendRequest(13);                                            // close the compile area
  sendRequest(14);                                            // no handler: no answer
  sendRequest(99);                                            // unknown: no answer
  sendRequest(1);                                             // connect: no answer
  sendRequest(15);                                            // the last code was negative
  sendRequest(2);
  EXPECT_EQ(next(), "<none>");
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0, 0, 0, 1, 0, 2, ' ', 0}));
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0x24, 0x28, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0xD8, 0xF1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0, 0, 0, 1}));
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0xD8, 0xF1, 0, 0}));
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0, 0, 0, 0}));
  std::string server = "Server error occurred";
  std::vector<uint8_t> expected = bytes({0, 0, 0, 0, 0, 0, 0, 1, 0, int(server.size() + 1)});
  expected[3] = uint8_t(10 + server.size() + 1);
  expected.insert(expected.end(), server.begin(), server.end());
  expected.push_back(0);
  EXPECT_EQ(readMessage(), expected);
  EXPECT_TRUE(nothingPending());
  EXPECT_NE(logText().find("No opcode?."), std::string::npos) << logText();
}

TEST_F(DispatcherTest, ExecuteTextOfExactlyNBytesAndStoppingAtANul) {
  sendRequest(9, executeBody(1, "print 1"));
  EXPECT_EQ(next(), "print 1");
  ClientStatement *s = VSVRequestState().current;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id, 1);
  EXPECT_EQ(s->text, "print 1");
  EXPECT_TRUE(s->outputs.empty());
  EXPECT_EQ(VSVRequestState().replyExpected, 1);
  sendRequest(9, executeBody(2, std::string("abc\0def", 7)));
  EXPECT_EQ(next(), "abc");
}

TEST_F(DispatcherTest, ExecuteVariants) {
  // 24: output variables; reply expected 0; single-row reply.
  ProtoWriter w24;
  w24.i32(3).i32(3).bytes("get").i16(1).i16(1);
  w24.i16(1).i16(0).i16(5).i16(0).i16(0).i16(42);  // input int16 42
  w24.i16(2).i16(0).i16(1).i16(8).i16(0);          // output char 8
  sendRequest(24, w24.data());
  EXPECT_EQ(next(), "get");
  RequestState &rs = VSVRequestState();
  EXPECT_EQ(rs.replyExpected, 0);
  EXPECT_EQ(rs.singleRowReply, 1);
  ASSERT_NE(rs.current, nullptr);
  EXPECT_EQ(rs.current->outputs.size(), 1u);
  EXPECT_FALSE(VSVIsOutputMode());
  // 26: output mode and terminal capture.
  sendRequest(26, executeBody(4, "print 2"));
  EXPECT_EQ(next(), "print 2");
  EXPECT_TRUE(VSVIsOutputMode());
  EXPECT_TRUE(VSVIsTerminalCaptured());
  EXPECT_EQ(rs.singleRowReply, 0);
  // 16 re-executes an existing statement with new values; an unknown id is -9999.
  sendRequest(16, executeBody(99, "again"));
  sendRequest(16, executeBody(4, "again"));
  EXPECT_EQ(next(), "again");
  EXPECT_EQ(rs.current, VSVFindStatement(4));
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0xD8, 0xF1, 0, 0, 0, 0, 0, 0}));
  // A text length beyond the message is a malformed request.
  sendRequest(9, ProtoWriter().i32(5).i32(100).bytes("short").data());
  sendRequest(2);
  EXPECT_EQ(next(), "<none>");
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0xD8, 0xF1, 0, 0, 0, 0, 0, 0}));
}

// The ids of the session's statements, newest first.
std::vector<int32_t> statementIds() {
  std::vector<int32_t> ids;
  for (ClientStatement *s = VSVStatementList(); s; s = s->next) ids.push_back(s->id);
  return ids;
}

TEST_F(DispatcherTest, AnIdInUseIsReplacedAndRefusedRequestsKeepNoStatement) {
  sendRequest(9, executeBody(5, "first"));
  EXPECT_EQ(next(), "first");
  sendRequest(24, ProtoWriter().i32(6).i32(3).bytes("get").i16(0).i16(1).i16(2).i16(0).i16(1).i16(8).i16(0).data());
  EXPECT_EQ(next(), "get");
  sendRequest(9, executeBody(5, "second"));
  EXPECT_EQ(next(), "second");
  EXPECT_EQ(statementIds(), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(VSVFindStatement(5)->text, "second");
  // Refused: more inputs than the bytes hold; a bad host type after a good
  // variable; a compiled-procedure handle; output slots beyond a reply. Each
  // leaves the statements as they were, the one of the same id too.
  sendRequest(9, ProtoWriter().i32(5).i32(3).bytes("bad").i16(32767).data());
  ProtoWriter badType;
  badType.i32(7).i32(1).bytes("x").i16(2).i16(1).i16(0).i16(5).i16(0).i16(0).i16(1);
  badType.i16(1).i16(0).i16(11).i16(0).i16(0);
  sendRequest(9, badType.data());
  sendRequest(9, ProtoWriter().i32(8).i32(-4).bytes("abcd").i16(0).data());
  ProtoWriter huge;
  huge.i32(6).i32(1).bytes("y").i16(2048);
  for (int i = 0; i < 2048; ++i) huge.i16(1).i16(0).i16(3).i16(32767).i16(0).i16(0);  // 64 MiB of empty texts
  huge.i16(2).i16(0).i16(1).i16(8).i16(0);  // statement 6's output, described again
  sendRequest(16, huge.data());
  sendRequest(2);
  EXPECT_EQ(next(), "<none>");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0xD8, 0xF1, 0, 0, 0, 0, 0, 0})) << i;
  EXPECT_EQ(statementIds(), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(VSVFindStatement(5)->text, "second");
  EXPECT_EQ(VSVHostSlotSize(VSVFindStatement(6)->outputs[0]), 8);
  EXPECT_TRUE(VSVFindStatement(6)->inputs.empty());
}

// A receive that fails without a system error logs no errno, whatever an
// earlier call left in it; a reset connection logs its own.
TEST_F(DispatcherTest, FailedReceiveLogsTheErrnoOnlyWhenThereIsOne) {
  errno = ENOENT;
  ::shutdown(client_, SHUT_WR);
  EXPECT_EQ(next(), "<none>");
  std::string log = logText();
  EXPECT_NE(log.find("Communication connection severed on read (recv->0).\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Failure to read syntax.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Errno="), std::string::npos) << log;
}

TEST_F(DispatcherTest, FailedReceiveOfAResetConnectionLogsItsErrno) {
  // The client closes with the answer to opcode 15 unread: the agent's next
  // read finds the connection reset.
  sendRequest(15);
  sendRequest(4);
  EXPECT_EQ(next(), "endtransaction");
  ::close(client_);
  client_ = -1;
  EXPECT_EQ(next(), "<none>");
  std::string log = logText();
  EXPECT_NE(log.find("Failure to read syntax. Errno=" + std::to_string(ECONNRESET)), std::string::npos) << log;
}

TEST_F(DispatcherTest, TracingLogsStatementTextsMasked) {
  VSVSetRequestTracingFlag(true);
  sendRequest(9, executeBody(1, "login admin topsecret"));
  EXPECT_EQ(next(), "login admin topsecret");
  sendRequest(3, ProtoWriter().i16(2).data());
  EXPECT_EQ(next(), "transaction read");
  std::string log = logText();
  EXPECT_NE(log.find("login ****\n"), std::string::npos) << log;
  EXPECT_NE(log.find("transaction read\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("topsecret"), std::string::npos) << log;
}

}  // namespace

namespace {

TEST_F(DispatcherTest, PrepareReopenAndNextRowsRequests) {
  // 6: id, text, rows per fetch, counts, then the variables with input values.
  ProtoWriter w6;
  w6.i32(7).i32(6).bytes("select").i32(3).i16(1).i16(1);
  w6.i16(1).i16(1).i16(6).i16(4).i16(0).i16(0).i32(26);  // input int32 26 with its indicator
  w6.i16(2).i16(1).i16(3).i16(10).i16(0);               // output varchar 10
  sendRequest(6, w6.data());
  EXPECT_EQ(next(), "select");
  RequestState &rs = VSVRequestState();
  ClientStatement *s = rs.current;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id, 7);
  EXPECT_EQ(s->rowsPerFetch, 3);
  EXPECT_EQ(s->endOfData, 0);
  EXPECT_EQ(s->cursorId, -1);
  EXPECT_EQ(rs.replyExpected, 1);
  ASSERT_EQ(s->outputs.size(), 1u);
  EXPECT_EQ(s->outputs[0].rows, 3);
  EXPECT_EQ(VSVHostSlotSize(s->outputs[0]), 14);  // its rows made as a fetch fills them
  int32_t value = 0;
  std::memcpy(&value, s->inputs[0].data.data(), 4);
  EXPECT_EQ(value, 26);
  // Answered at once: 8 and 7 for an id without a statement, 7 with other
  // counts, a statement without a cursor, short requests.
  sendRequest(8, ProtoWriter().i32(99).i32(3).data());
  sendRequest(7, ProtoWriter().i32(99).i32(3).i16(1).i16(1).data());
  sendRequest(7, ProtoWriter().i32(7).i32(3).i16(0).i16(1).data());
  sendRequest(8, ProtoWriter().i32(7).i32(3).data());
  sendRequest(8, ProtoWriter().i32(7).data());
  sendRequest(7, ProtoWriter().i32(7).i32(3).i16(1).data());
  // 7 with the right counts but a variable it does not carry.
  sendRequest(7, ProtoWriter().i32(7).i32(3).i16(1).i16(1).i16(1).data());
  // 6 with a compiled-procedure handle, with a host type 10, short.
  sendRequest(6, ProtoWriter().i32(8).i32(-4).i32(1).i32(1).i16(0).i16(0).data());
  sendRequest(6, ProtoWriter().i32(8).i32(1).bytes("x").i32(1).i16(1).i16(0).i16(1).i16(0).i16(10).i16(4).i16(0).i32(1).data());
  sendRequest(6, ProtoWriter().i32(8).i32(1).bytes("x").i32(1).data());
  sendRequest(2);
  EXPECT_EQ(next(), "<none>");
  const std::vector<uint8_t> unknownCursor = bytes({0, 0, 0, 8, 0x23, 0x8B, 0, 0});
  const std::vector<uint8_t> bad = bytes({0, 0, 0, 8, 0xD8, 0xF1, 0, 0});
  EXPECT_EQ(readMessage(), unknownCursor);
  EXPECT_EQ(readMessage(), bad);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0x24, 0x2A, 0, 0}));
  EXPECT_EQ(readMessage(), unknownCursor);
  EXPECT_EQ(readMessage(), bad);
  EXPECT_EQ(readMessage(), bad);
  EXPECT_EQ(readMessage(), bad);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0xD8, 0xF1, 0, 0, 0, 0, 0, 0})) << i;
  EXPECT_TRUE(nothingPending());
  // The statement is as the prepare left it; the refused prepares made none.
  EXPECT_EQ(VSVFindStatement(7), s);
  EXPECT_EQ(s->outputs[0].rows, 3);
  EXPECT_EQ(VSVFindStatement(8), nullptr);
}

}  // namespace
