// Reply messages: the class sent for a code, the status, rows, batched and
// session status replies byte for byte, and the choice of reply after a
// command.
#include <gtest/gtest.h>

#include <cstring>

#include "client_socket_fixture.h"
#include "vakdbagent/client_statements.h"
#include "vakdbagent/procedure_store.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_state.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Checks the exact bytes of the replies by letting the senders write to a client socket and
// reading each message back. A message starts with its own total length in 4 bytes, then a 2-byte
// code and a 2-byte class, high byte first; what follows depends on the kind of reply. The senders
// take much of their input from the shared request state and the current context, so the fixture
// sets these to known values before each test and frees the statements and the handle prefix
// afterwards.
class RepliesTest : public ClientSocketTest {
 protected:
  RepliesTest() {
    VSVFreeAllStatements();
    VSVResetRequest();
    RequestState &rs = VSVRequestState();
    rs.lastErrorCode = 0;
    rs.singleRowReply = 0;
    rs.finalStatusSent = 0;
    rs.procedureCounter = 0;
    VSVFreeHandlePrefix();
    VSVTakeOutputFailure();
    TRCurrentContext()->errorCode = 0;
    TRCurrentContext()->severity = 0;
  }
  ~RepliesTest() override {
    VSVFreeAllStatements();
    VSVFreeHandlePrefix();
  }
};

// The severity is sent as the class except for two codes: 2010 goes out as 0 even at severity 3 or
// 4, and 1015 as at least 1, so its severity 0 becomes 1 while 7 stays 7.
TEST(ReplyClass, TableOfCodesAndSeverities) {
  struct Case {
    int code, severity, sent;
  } cases[] = {
      {2010, 3, 0}, {2010, 4, 0}, {1015, 0, 1}, {1015, 1, 1}, {1015, 2, 2}, {1015, 7, 7},
      {0, 0, 0},    {0, 2, 2},    {-9999, 5, 5}, {-9999, 0, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(VSVContextClass(c.code, c.severity), c.sent) << c.code << "/" << c.severity;
}

TEST_F(RepliesTest, StatusReplyBytesAndLastErrorCode) {
  ASSERT_EQ(VSVSendStatus(9256, 0), 0);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0x24, 0x28, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(VSVRequestState().lastErrorCode, 9256);
  // A code of 0 leaves the last error code as it was.
  ASSERT_EQ(VSVSendStatus(0, 1), 0);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(VSVRequestState().lastErrorCode, 9256);
  ASSERT_EQ(VSVSendStatus(-9999, 0), 0);
  // A negative code travels as 16-bit two's complement: 65536 - 9999 = 55537 = 0xD8F1.
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0xD8, 0xF1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(VSVRequestState().lastErrorCode, -9999);
}

TEST_F(RepliesTest, StatusReplyCarriesTheCurrentStatementsFetchedRows) {
  ClientStatement *s = VSVNewStatement("x", 4, 0, 0, 1);
  VSVRequestState().current = s;
  // 258 is 0x0102, so its two low bytes differ and a wrong byte order would show.
  VSVSetFetchedRows(258);
  VSVSendStatus(0, 0);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 1, 2}));
}

TEST_F(RepliesTest, SessionStatusSetsTheFlagAndIsEightBytes) {
  EXPECT_EQ(VSVSendSessionStatus(0, 1), 0);
  EXPECT_EQ(VSVRequestState().finalStatusSent, 1);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0, 0, 0, 1}));
  VSVSendSessionStatus(9268, 0);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0x24, 0x34, 0, 0}));
}

TEST_F(RepliesTest, SessionStatusToAClosedClientFailsWith9255ButSetsTheFlag) {
  ::close(client_);
  client_ = -1;
  EXPECT_EQ(VSVSendSessionStatus(0, 1), 9255);
  // The flag is set although the send failed, so it does not prove that the client got the status.
  EXPECT_EQ(VSVRequestState().finalStatusSent, 1);
}

// A statement with one output variable of type 3 (length 10, indicators) and
// one of type 5, two rows filled in.
static ClientStatement *statementWithRows() {
  ClientStatement *s = VSVNewStatement("select", 7, 0, 2, 2);
  HostVariable &text = s->outputs[0];
  text.hostType = 3;
  text.length = 10;
  text.hasIndicators = true;
  HostVariable &number = s->outputs[1];
  number.hostType = 5;
  number.length = 2;
  EXPECT_TRUE(VSVAllocHostVar(&text, 2));
  EXPECT_TRUE(VSVAllocHostVar(&number, 2));
  EXPECT_EQ(text.data.size(), 28u);  // 14-byte slots
  int16_t n = 3;
  // A text slot holds an int16 length in machine order, then the characters; row 2 starts at byte
  // 14.
  std::memcpy(text.data.data(), &n, 2);
  std::memcpy(text.data.data() + 2, "abc", 3);
  text.indicators[1] = -1;  // row 2 is null
  int16_t v1 = 258, v2 = -2;
  std::memcpy(number.data.data(), &v1, 2);
  std::memcpy(number.data.data() + 2, &v2, 2);
  return s;
}

TEST_F(RepliesTest, RowsReplyColumnByColumnWithANullVaryingRowAsZero) {
  ClientStatement *s = statementWithRows();
  VSVRequestState().current = s;
  VSVSetFetchedRows(2);
  VSVSendRows(0, 0);
  // The length 27 is 12 for the header with its row count, 4 for two indicators, 5 + 2 for the
  // texts and 4 for the numbers. Texts take only their used length, not the whole slot.
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 27, 0, 0, 0, 0, 0, 0, 0, 2,
                                  0, 0, 0xFF, 0xFF,           // indicators of the text column
                                  0, 3, 'a', 'b', 'c', 0, 0,  // row 1, then the null row as int16 0
                                  1, 2, 0xFF, 0xFE}));        // the int16 column
}

TEST_F(RepliesTest, RowsReplyWithACodeCarriesNoCountAndNoRows) {
  VSVRequestState().current = statementWithRows();
  VSVSetFetchedRows(2);
  VSVSendRows(9258, 0);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0x24, 0x2A, 0, 0}));
  EXPECT_EQ(VSVRequestState().lastErrorCode, 9258);
}

TEST_F(RepliesTest, SendReplyPicksOneRowForASingleRowReplyAndClearsTheFlag) {
  RequestState &rs = VSVRequestState();
  rs.current = statementWithRows();
  VSVSetFetchedRows(0);
  rs.singleRowReply = 1;
  VSVSendReply();
  // One row is sent although the count field says 0: 12 header bytes, one indicator (2), the text
  // (5) and the number (2) make 21.
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 1, 2}));
  EXPECT_EQ(rs.singleRowReply, 0);
}

TEST_F(RepliesTest, SendReplyTakesCodeAndClassFromTheContext) {
  TRCurrentContext()->errorCode = 2010;
  TRCurrentContext()->severity = 3;
  VSVSendReply();
  // 2010 is 0x07DA, and its severity 3 goes out as class 0.
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0x07, 0xDA, 0, 0, 0, 0, 0, 0}));
  TRCurrentContext()->errorCode = 0;
  TRCurrentContext()->severity = 0;
}

TEST_F(RepliesTest, BatchedReplyCarriesTheHandle) {
  RequestState &rs = VSVRequestState();
  rs.batchedReply = 1;
  rs.procedureCounter = 2;
  VSVSetHandlePrefix(reinterpret_cast<const uint8_t *>("ann"), 3);
  VSVSendStatus(0, 0);
  std::vector<uint8_t> m = readMessage();
  // 12 header bytes plus a 7-byte handle, the 3 prefix bytes and a 4-byte counter; the last header
  // field carries that 7.
  ASSERT_EQ(m.size(), 19u);
  EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.begin() + 15),
            bytes({0, 0, 0, 19, 0, 0, 0, 0, 0, 0, 0, 7, 'a', 'n', 'n'}));
  int32_t counter = 0;
  std::memcpy(&counter, m.data() + 15, 4);  // machine order
  EXPECT_EQ(counter, 2);
  // Without an open compile area the handle has no bytes.
  VSVFreeHandlePrefix();
  VSVSendStatus(5, 1);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 12, 0, 5, 0, 1, 0, 0, 0, 0}));
  // The request state outlives this test, so the batched mode must not stay on for the next one.
  rs.batchedReply = 0;
}

TEST_F(RepliesTest, PairAnswer) {
  VSVSendPair(0, 1);
  EXPECT_EQ(readMessage(), bytes({0, 0, 0, 8, 0, 0, 0, 1}));
}

}  // namespace
