// Client statements and host variables: slot sizes, reading descriptions
// and values from hand-built request bytes, the list of statements.
#include <gtest/gtest.h>

#include <cstring>

#include "vakdbagent/client_statements.h"
#include "proto_client.h"
#include "vakdbagent/request_state.h"
#include "temp_dir.h"

namespace {

// Feeds hand-built request bodies to the host variable readers and checks what lands in a
// statement, with no socket involved. A body written by ProtoWriter goes through load() into a
// MessageBuffer, VSVNewStatement makes a statement with its declared numbers of inputs and
// outputs, and VSVReadHostVars or VSVCheckHostVars walks the descriptions in the buffer. The list
// of statements and the current statement outlive a single test, so the fixture empties the list
// before and after each one. The fetch and host variable accessors take no statement and need
// VSVRequestState().current set first.
class ClientStatementsTest : public ::testing::Test {
 protected:
  ClientStatementsTest() : vak_("VAK", home_.path().c_str()) { VSVFreeAllStatements(); }
  ~ClientStatementsTest() override { VSVFreeAllStatements(); }

  // A received message holding the body's bytes, read position at 4.
  static void load(MessageBuffer &m, const std::vector<uint8_t> &body) {
    MsgFree(m);
    // A failed ASSERT_TRUE leaves only load, which is why load returns void; the calling test
    // carries on with the buffer as it then is.
    ASSERT_TRUE(MsgPutChar(m, body.data(), int32_t(body.size())));
    // The write leaves position at the end of the body, which becomes the message length; reading
    // then starts behind the four bytes kept for the length word.
    m.length = m.position;
    m.position = 4;
  }

  // Must stay ahead of vak_: members are initialised in order of declaration, and vak_ is built
  // from the path of this directory.
  TempDir home_;
  ScopedEnv vak_;
};

TEST(HostSlotSize, ByHostType) {
  struct Case {
    int16_t type, length;
    // Types 1 and 2 take at least one byte even for length 0. Both type 3 cases fit length plus 3
    // rounded up to even: 10 gives 13, then 14, and 11 gives 14 directly. Types 4 to 9 expect a
    // fixed size whatever the length says, so 99 for type 5 still gives 2. Types outside 1 to 9
    // give 0.
    int32_t slot;
  } cases[] = {{1, 0, 1}, {1, 7, 7}, {2, 0, 1}, {3, 10, 14}, {3, 11, 14}, {4, 0, 4}, {5, 99, 2},
               {6, 0, 4}, {7, 1, 8}, {8, 0, 8},  {9, 3, 8},   {0, 5, 0},  {10, 5, 0}};
  for (const Case &c : cases) {
    HostVariable v;
    v.hostType = c.type;
    v.length = c.length;
    EXPECT_EQ(VSVHostSlotSize(v), c.slot) << c.type << "/" << c.length;
  }
}

TEST_F(ClientStatementsTest, InputValuesOfEveryKindAndOutputDescriptions) {
  // The arguments are text, id, number of inputs, number of outputs and fetch size. The body below
  // must hold one description for each of the 5 inputs and the 1 output.
  ClientStatement *s = VSVNewStatement("text", 1, 5, 1, 1);
  ASSERT_NE(s, nullptr);
  // A description is five int16: 1 for input or 2 for output, indicator flag, host type, length,
  // decimals. An input is followed at once by its indicator, if flagged, and its value; an output
  // by nothing.
  ProtoWriter w;
  w.i16(1).i16(0).i16(1).i16(0).i16(0);                 // type 1, length 0: no value bytes
  w.i16(1).i16(1).i16(3).i16(10).i16(0).i16(-1).str("hello");  // type 3 with an indicator
  w.i16(1).i16(0).i16(6).i16(0).i16(2).i32(-70000);    // type 6, length set to 4
  w.i16(1).i16(0).i16(9).i16(0).i16(0).f64(1.5);
  w.i16(1).i16(0).i16(2).i16(3).i16(0).bytes("xyz");
  w.i16(2).i16(1).i16(4).i16(20).i16(0);               // output: type 4, indicators
  MessageBuffer m;
  load(m, w.data());
  ASSERT_TRUE(VSVReadHostVars(s, m, true, 3));
  EXPECT_EQ(m.position, m.length);
  EXPECT_EQ(s->inputs[0].data.size(), 1u);
  const HostVariable &text = s->inputs[1];
  EXPECT_EQ(text.indicators, std::vector<int16_t>{-1});
  int16_t n = 0;
  // The character count lies in the first two bytes in the machine's own byte order, so it is
  // copied out as an int16; the text starts at offset 2.
  std::memcpy(&n, text.data.data(), 2);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(text.data.data() + 2), 5), "hello");
  EXPECT_EQ(s->inputs[2].length, 4);
  EXPECT_EQ(s->inputs[2].decimals, 2);
  int32_t i32 = 0;
  std::memcpy(&i32, s->inputs[2].data.data(), 4);
  EXPECT_EQ(i32, -70000);
  double d = 0;
  std::memcpy(&d, s->inputs[3].data.data(), 8);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->inputs[4].data.data()), 3), "xyz");
  // The output is declared for 3 rows; none is made before a fetch fills it.
  const HostVariable &out = s->outputs[0];
  EXPECT_EQ(out.rows, 3);
  EXPECT_TRUE(out.indicators.empty());
  EXPECT_TRUE(out.data.empty());
}

// Output rows are made as they are filled, at most the rows declared; a row
// that no fetch touched is sent as zeros with a 0 indicator.
TEST_F(ClientStatementsTest, OutputRowsAreMadeAsTheyAreFilled) {
  ClientStatement *s = VSVNewStatement("select", 4, 0, 2, 100);
  ProtoWriter w;
  w.i16(2).i16(1).i16(1).i16(3).i16(0);  // char(3) with indicators
  w.i16(2).i16(0).i16(5).i16(0).i16(0);  // int16 without
  MessageBuffer m;
  load(m, w.data());
  ASSERT_TRUE(VSVReadHostVars(s, m, true, 100));
  VSVRequestState().current = s;
  EXPECT_EQ(VSVFetchCapacity(), 100);
  ValueDescriptor v{};
  // Variables count from 1 and rows from 0, so this is the second row of the first output. Making
  // it makes row 0 too, hence 2 rows of 3 bytes and 2 indicators.
  VSVHostVarValue(&v, HV_OUTPUT, 1, 1);
  ASSERT_NE(v.data, nullptr);
  std::memcpy(v.data, "abc", 3);
  EXPECT_EQ(s->outputs[0].data.size(), 2u * 3u);
  EXPECT_EQ(s->outputs[0].indicators.size(), 2u);
  VSVSetHostVarNull(1, VAL_STATE_NULL, 0);
  EXPECT_EQ(s->outputs[0].indicators[0], -1);
  // A value in a row not made needs nothing made; a null does.
  VSVSetHostVarNull(1, VAL_STATE_VALUE, 50);
  EXPECT_EQ(s->outputs[0].indicators.size(), 2u);
  VSVSetHostVarNull(1, VAL_STATE_NULL, 2);
  EXPECT_EQ(s->outputs[0].indicators.size(), 3u);
  EXPECT_EQ(s->outputs[0].indicators[2], -1);
  // Beyond the rows declared nothing is made.
  ValueDescriptor beyond{};
  // With 100 rows declared the last is row 99. Row 100 yields a null descriptor with no data, so a
  // caller must look at data before copying into it.
  VSVHostVarValue(&beyond, HV_OUTPUT, 1, 100);
  EXPECT_EQ(beyond.data, nullptr);
  EXPECT_EQ(beyond.state, VAL_STATE_NULL);
  EXPECT_LE(s->outputs[0].data.size(), 100u * 3u);
  EXPECT_TRUE(s->outputs[1].data.empty());

  MessageBuffer reply;
  ASSERT_TRUE(VSVPutOutputRows(reply, s, 4));
  std::vector<uint8_t> sent(reply.base + 4, reply.base + reply.position);
  // Data goes out column by column: four indicators, four 3-byte rows, then four int16 rows of the
  // output without indicators, 8 + 12 + 8 = 28 bytes. Rows 0 and 2 were set null, row 1 holds the
  // value and row 3 was never made.
  EXPECT_EQ(sent, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0,       // indicators
                                        0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0,  // char(3) rows
                                        0, 0, 0, 0, 0, 0, 0, 0}));                 // int16 rows
}

TEST_F(ClientStatementsTest, BadRequestsFail) {
  struct Case {
    const char *what;
    std::vector<uint8_t> body;
  };
  std::vector<Case> cases;
  cases.push_back({"a counted string longer than its slot",
                   ProtoWriter().i16(1).i16(0).i16(3).i16(2).i16(0).str("abcde").data()});
  cases.push_back({"a host type outside 1 to 9", ProtoWriter().i16(1).i16(0).i16(12).i16(2).i16(0).i16(0).data()});
  cases.push_back({"a short message", ProtoWriter().i16(1).i16(0).i16(5).data()});
  // Type 6 needs four value bytes and only two follow.
  cases.push_back({"a missing value", ProtoWriter().i16(1).i16(0).i16(6).i16(4).i16(0).i16(1).data()});
  cases.push_back({"a negative length", ProtoWriter().i16(1).i16(0).i16(1).i16(-3).i16(0).data()});
  for (const Case &c : cases) {
    // A new statement for each case keeps a half-read one from affecting the next; the repeated id
    // 2 is allowed.
    ClientStatement *s = VSVNewStatement("t", 2, 1, 0, 1);
    MessageBuffer m;
    load(m, c.body);
    EXPECT_FALSE(VSVReadHostVars(s, m, true, 1)) << c.what;
  }
}

// Declarations are checked against the message and against the space of a
// reply without allocating anything. A char(32767) output takes 32767 bytes
// a row, 32769 with its indicator; the limit is 64 MiB less 12 bytes.
TEST_F(ClientStatementsTest, CheckRefusesWhatTheMessageOrAReplyCannotHold) {
  // The leading word is 1 even in the cases that declare an output, since the check tells inputs
  // from outputs by the counts passed to it.
  auto described = [](int count, int16_t type, int16_t length, bool indicators, bool emptyValue) {
    ProtoWriter w;
    for (int i = 0; i < count; ++i) {
      w.i16(1).i16(indicators ? 1 : 0).i16(type).i16(length).i16(0);
      if (indicators && emptyValue) w.i16(0);
      if (emptyValue) w.i16(0);
    }
    return w.data();
  };
  struct Case {
    const char *what;
    std::vector<uint8_t> body;
    int inputs, outputs;
    int32_t rows;
    bool fits;
  } cases[] = {
      {"32767 inputs declared, none sent", {}, 32767, 0, 1, false},
      {"two inputs declared, one sent", ProtoWriter().i16(1).i16(0).i16(5).i16(0).i16(0).i16(7).data(), 2, 0, 1, false},
      {"the one input sent", ProtoWriter().i16(1).i16(0).i16(5).i16(0).i16(0).i16(7).data(), 1, 0, 1, true},
      {"an output of 2048 rows of 32767 bytes", described(1, 1, 32767, false, false), 0, 1, 2048, true},
      {"an output of 2049 rows of 32767 bytes", described(1, 1, 32767, false, false), 0, 1, 2049, false},
      {"its indicators count", described(1, 1, 32767, true, false), 0, 1, 2048, false},
      {"2047 varchar(32767) inputs with empty values", described(2047, 3, 32767, false, true), 2047, 0, 1, true},
      {"2048 of them", described(2048, 3, 32767, false, true), 2048, 0, 1, false},
      {"outputs for no rows", described(1, 5, 0, false, false), 0, 1, 0, false},
      {"a host type outside 1 to 9", described(1, 10, 4, false, false), 0, 1, 1, false},
  };
  // The limit is 67,108,852 bytes. 2048 rows of 32767 make 67,106,816 and fit; one more row makes
  // 67,139,583, and two indicator bytes a row make 67,110,912. A type 3 slot of length 32767 is
  // 32770 bytes, so 2047 inputs make 67,080,190 and 2048 make 67,112,960, although their values
  // are empty.
  for (const Case &c : cases) {
    MessageBuffer m;
    load(m, c.body);
    EXPECT_EQ(VSVCheckHostVars(m, c.inputs, c.outputs, true, c.rows), c.fits) << c.what;
    // The check puts the read position back, whatever its result, so the same buffer can be read
    // afterwards.
    EXPECT_EQ(m.position, 4) << c.what;
  }
}

TEST_F(ClientStatementsTest, ReadRefusesADeclarationBeyondAReplyBeforeAllocating) {
  ClientStatement *s = VSVNewStatement("t", 3, 1, 1, 1);
  ProtoWriter w;
  w.i16(1).i16(0).i16(6).i16(0).i16(0).i32(9);  // an input int32
  w.i16(2).i16(0).i16(2).i16(32767).i16(0);     // an output alpha(32767)
  MessageBuffer m;
  load(m, w.data());
  // 4096 rows of 32767 bytes are 134,213,632, about twice the limit. The input comes first in the
  // message and is valid, yet it stays empty: everything is checked before the first slot is made.
  EXPECT_FALSE(VSVReadHostVars(s, m, true, 4096));
  EXPECT_TRUE(s->inputs[0].data.empty());
  EXPECT_TRUE(s->outputs[0].data.empty());
  // The refused read consumed nothing, so the same buffer serves again with 2 rows.
  EXPECT_TRUE(VSVReadHostVars(s, m, true, 2));
  EXPECT_EQ(s->outputs[0].rows, 2);
  EXPECT_EQ(s->inputs[0].data.size(), 4u);
}

TEST_F(ClientStatementsTest, SameIdFindsTheNewestAndFreeingUnlinks) {
  ClientStatement *older = VSVNewStatement("a", 5, 0, 0, 1);
  ClientStatement *newer = VSVNewStatement("b", 5, 0, 0, 1);
  ClientStatement *other = VSVNewStatement(nullptr, 6, 0, 0, 1);
  EXPECT_FALSE(other->hasText);
  EXPECT_EQ(VSVFindStatement(5), newer);
  VSVRequestState().current = newer;
  VSVFreeStatement(newer);
  // Freeing the current statement clears the pointer to it, which would otherwise dangle.
  EXPECT_EQ(VSVRequestState().current, nullptr);
  EXPECT_EQ(VSVFindStatement(5), older);
  EXPECT_EQ(VSVFindStatement(6), other);
  EXPECT_EQ(VSVFindStatement(7), nullptr);
  // New statements go to the head of the list, so with newer unlinked the order is other, older.
  EXPECT_EQ(VSVStatementList(), other);
  EXPECT_EQ(other->next, older);
}

TEST_F(ClientStatementsTest, AccessorsWithoutACurrentStatementGiveZero) {
  VSVRequestState().current = nullptr;
  // Without a current statement the value is dropped, not kept for a later one.
  VSVSetFetchedRows(5);
  EXPECT_EQ(VSVFetchedRows(), 0);
  EXPECT_EQ(VSVHostVarCount(HV_OUTPUT), 0);
  ClientStatement *s = VSVNewStatement("x", 1, 2, 3, 10);
  VSVRequestState().current = s;
  EXPECT_EQ(VSVHostVarCount(HV_INPUT), 2);
  EXPECT_EQ(VSVHostVarCount(HV_OUTPUT), 3);
  EXPECT_EQ(VSVFetchSize(), 10);
  EXPECT_EQ(VSVCursorId(), -1);
  EXPECT_EQ(VSVRowTotal(), 1);
  VSVRequestState().current = nullptr;
}

}  // namespace
