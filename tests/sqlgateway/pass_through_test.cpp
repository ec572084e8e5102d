// Hand-built statements through the real CPI with a recording back end:
// the descriptor's layout, pass-through texts and the FOR UPDATE texts,
// procedure arguments by value type and their outputs, the call text, the
// load of a server set with its inlined values and counts, and the
// repositioning of a set on the JDBC server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/session_builders.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "cpi_fixture.h"
#include "interpreter/set_option.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sys_vars.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/memory/tree_pool.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/passthrough/pass_through.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_gateway.h"

namespace {

constexpr int kServer = 20, kJdbcServer = 16;

// What the back end found in the descriptor of each execute immediate.
struct Sent {
  std::string text;
  struct Variable {
    int16_t type, length;
    int32_t data, indicator;
  };
  std::vector<Variable> inputs, outputs;
};
std::vector<Sent> &sent() {
  static std::vector<Sent> list;
  return list;
}
// The describe's answer (-1 inputs: it failed with the code in outputs),
// and the outputs' values the call leaves (int32, -1 null).
int16_t describedInputs = 0, describedOutputs = 0;
std::vector<int16_t> directions;
std::vector<int32_t> results;

void recordExecute(const CPICall &c) {
  jdbcAnswer(c);
  Sent s;
  s.text = reinterpret_cast<const char *>(CPIArena() + CPIGet32(c.descriptor + CPI_D_SQL));
  for (bool output : {false, true})
    for (int i = 0; i < CPIGet16(c.descriptor + (output ? CPI_D_OUTPUT_COUNT : CPI_D_INPUT_COUNT)); ++i) {
      int32_t v = CPIVariableAt(c.descriptor, i, output);
      (output ? s.outputs : s.inputs)
          .push_back({CPIGet16(v + CPI_V_TYPE), CPIGet16(v + CPI_V_LENGTH), CPIGet32(v + CPI_V_DATA),
                      CPIGet32(v + CPI_V_INDICATOR)});
    }
  for (size_t i = 0; i < s.outputs.size() && i < results.size(); ++i) {
    CPIPut16(s.outputs[i].indicator, results[i] < 0 ? -1 : 0);
    if (results[i] >= 0) CPIPut32(s.outputs[i].data, results[i]);
  }
  sent().push_back(s);
}

void answerDescribe(const CPICall &c) {
  jdbcAnswer(c);
  CPIPut16(c.descriptor + CPI_D_INPUT_COUNT, describedInputs);
  CPIPut16(c.descriptor + CPI_D_OUTPUT_COUNT, describedOutputs);
  for (size_t i = 0; i < directions.size(); ++i) CPIPut16(c.descriptor + CPI_D_DIRECTIONS + 2 * int32_t(i), directions[i]);
}

class PassThrough : public CPITest {
 protected:
  void SetUp() override {
    CPITest::SetUp();
    SQLTerminate();
    writeAliases("20 tarvosk pg\n");
    ASSERT_EQ(SQLInit(), 0);
    ASSERT_EQ(TRInitPool(), 0);
    start();
    int index = connect("PG1", "tarvosk");
    ASSERT_GE(index, 0);
    connectedGateway(status, index, {kServer, kJdbcServer});
    CPIJdbcBackEnd().op[CPI_OP_EXEC_IMMEDIATE] = recordExecute;
    CPIJdbcBackEnd().op[CPI_OP_DESCRIBE] = answerDescribe;
    backEndCalls().clear();
    sent().clear();
    results.clear();
    directions.clear();
    XSSessionOptions().forUpdate = false;
  }
  void TearDown() override {
    XSSessionOptions().forUpdate = false;
    CPITest::TearDown();
  }
  static TreePoolHandle text(const std::string &t) { return CMPTextNode(t.data(), int(t.size())); }
  // A field of the test's record at offset (its state byte before it).
  TreePoolHandle field(uint8_t type, int16_t length, int offset) { return recordField(record_, type, length, offset); }
  void setInt32(int offset, int32_t value) {
    record_[offset - 1] = VAL_STATE_VALUE;
    std::memcpy(record_ + offset, &value, 4);
  }
  int32_t int32At(int offset) const {
    int32_t v = 0;
    std::memcpy(&v, record_ + offset, 4);
    return v;
  }
  static TreePoolHandle list(const std::vector<TreePoolHandle> &elements) {
    TreePoolHandle chain = TR_NULL_HANDLE;
    for (TreePoolHandle e : elements) chain = CMPPersistPair(e, chain);
    return CMPNaryNode(EK_ARG_LIST, chain);
  }

  alignas(8) uint8_t record_[64] = {};
};

}  // namespace

// Every field of the hand-built descriptor, read byte by byte.
TEST_F(PassThrough, HandBuiltDescriptorLayout) {
  SQLState().front = SQL_ARENA_FRONT + 3;
  int32_t d = SQLHandBuiltDescriptor(SRV_KIND_POSTGRES, "CALL x", 6, "x");
  ASSERT_NE(d, 0);
  EXPECT_EQ(d % 8, 0);
  EXPECT_EQ(d, SQL_ARENA_FRONT + 8);
  for (int at : {CPI_D_INPUT_COUNT, CPI_D_OUTPUT_COUNT, CPI_D_CLASS}) EXPECT_EQ(le16(d + at), 0) << at;
  for (int at : {CPI_D_INPUTS, CPI_D_OUTPUTS, CPI_D_LONG_DATA, CPI_D_KEYS}) EXPECT_EQ(le32(d + at), 0) << at;
  for (int at : {CPI_D_CURSOR, CPI_D_CONNECTION, CPI_D_SAVED_ROWS, CPI_D_ARRAY_SIZE}) EXPECT_EQ(le16(d + at), -1) << at;
  EXPECT_EQ(CPIArena()[d + CPI_D_SELECT], 0);
  EXPECT_EQ(CPIArena()[d + CPI_D_FOR], 0);
  EXPECT_EQ(le16(d + CPI_D_KIND), SRV_KIND_POSTGRES);
  EXPECT_EQ(le32(d + CPI_D_SQL), d + CPI_DESCRIPTOR_SIZE);
  EXPECT_EQ(le16(d + CPI_D_SQL_LENGTH), 6);
  EXPECT_EQ(textAt(le32(d + CPI_D_SQL)), "CALL x");
  EXPECT_EQ(le32(d + CPI_D_PROC), d + CPI_DESCRIPTOR_SIZE + 7);
  EXPECT_EQ(le16(d + CPI_D_PROC_LENGTH), 2);
  EXPECT_EQ(textAt(le32(d + CPI_D_PROC)), "x");
}

// A text goes without its trailing blanks and with a NUL, inside a
// transaction of its own; the FOR UPDATE texts of at most 18 characters
// switch and send nothing, in any case; a longer one is sent; an alias of
// the local database sends nothing.
TEST_F(PassThrough, TextsAndForUpdateTexts) {
  struct Case {
    const char *server, *text;
    const char *sentText;  // null: nothing sent
    bool forUpdate;
  } cases[] = {
      {"pg", "CREATE TABLE t (a integer)   ", "CREATE TABLE t (a integer)", false},
      {"PG", "SET FOR UPDATE ON", nullptr, true},
      {"pg", "set for update off", nullptr, false},
      {"pg", "Set For Update On", nullptr, true},
      {"pg", "set for update onwards", "set for update onwards", true},
      {"vak", "CREATE TABLE t (a integer)", nullptr, true},
  };
  for (const Case &c : cases) {
    sent().clear();
    backEndCalls().clear();
    EXPECT_EQ(SQLPassThrough(GSRemoteExec(text(c.server), text(c.text))), 0) << c.text;
    EXPECT_EQ(XSSessionOptions().forUpdate, c.forUpdate) << c.text;
    if (!c.sentText) {
      EXPECT_TRUE(backEndCalls().empty()) << c.text;
      continue;
    }
    ASSERT_EQ(sent().size(), 1u) << c.text;
    EXPECT_EQ(sent()[0].text, c.sentText);
    int32_t d = 0;
    for (const BackEndCall &b : backEndCalls())
      if (b.operation == CPI_OP_EXEC_IMMEDIATE) d = b.descriptor;
    EXPECT_EQ(le16(d + CPI_D_SQL_LENGTH), int(std::strlen(c.sentText)));
    EXPECT_EQ(CPIArena()[le32(d + CPI_D_SQL) + int32_t(std::strlen(c.sentText))], 0);
    EXPECT_EQ(callsOf({CPI_OP_EXEC_IMMEDIATE, CPI_OP_COMMIT}), "0:12 0:14") << c.text;
    EXPECT_FALSE(CPITransactionActive()) << c.text;
  }
}

// Each type of value as the call writes it.
TEST_F(PassThrough, ArgumentsByValueType) {
  // Each value's bytes in a buffer of its own.
  alignas(8) static uint8_t buffers[8][16];
  int used = 0;
  auto value = [&](uint8_t type, int16_t length, const void *data, size_t n, uint8_t state = VAL_STATE_VALUE) {
    uint8_t *bytes = buffers[used++];
    std::memset(bytes, 0, 16);
    std::memcpy(bytes, data, n);
    return ValueDescriptor{type, state, 0, length, bytes};
  };
  int16_t i16 = 7;
  int32_t i32 = 70000;
  double d = 20240229;
  const uint8_t varying[] = {2, 0, 'a', 'b'};
  struct Case {
    ValueDescriptor v;
    int16_t type, length;
    std::string bytes;
    bool null;
  } cases[] = {
      {value(VAL_VARCHAR, 10, varying, 4), SQL_PT_VARYING, 2, "ab", false},
      {value(VAL_VARALPHA, 10, varying, 4, VAL_STATE_NULL), SQL_PT_VARYING, 0, "", true},
      {value(VAL_CHAR, 3, "ab ", 3), SQL_PT_TEXT, 4, "ab ", false},
      {value(VAL_NUMTEXT, 2, "12", 2), SQL_PT_TEXT, 3, "12", false},
      {value(VAL_DATE, 8, &d, 8), SQL_PT_DOUBLE, 8, std::string(reinterpret_cast<char *>(&d), 8), false},
      {value(VAL_VASTINT, 8, &d, 8), SQL_PT_DOUBLE, 8, std::string(reinterpret_cast<char *>(&d), 8), false},
      {value(VAL_INT, 2, &i16, 2), SQL_PT_INT16, 2, std::string(reinterpret_cast<char *>(&i16), 2), false},
      {value(VAL_LONGINT, 4, &i32, 4), SQL_PT_INT32, 4, std::string(reinterpret_cast<char *>(&i32), 4), false},
  };
  for (const Case &c : cases) {
    SQLArgumentBytes a = SQLArgumentOf(c.v);
    EXPECT_EQ(a.type, c.type) << int(c.v.type);
    EXPECT_EQ(a.length, c.length) << int(c.v.type);
    EXPECT_EQ(a.bytes, c.bytes) << int(c.v.type);
    EXPECT_EQ(a.null, c.null) << int(c.v.type);
  }
}

// A call of two inputs and one output: the describe first, then the
// variables (inputs first) with their data aligned to 8 and an indicator at
// the next even offset; the output's value is stored back, and a null
// output makes its field null.
TEST_F(PassThrough, CallWritesArgumentsAndStoresOutputs) {
  describedInputs = 2;
  describedOutputs = 1;
  directions = {1, 4, 1};
  results = {42};
  setInt32(8, 21);
  record_[23] = VAL_STATE_NULL;  // the second input, null
  setInt32(16, 5);
  TreePoolHandle args = list({field(VAL_LONGINT, 4, 8), field(VAL_LONGINT, 4, 16), field(VAL_LONGINT, 4, 24)});
  ASSERT_EQ(SQLCallProcedure(kServer, "{CALL p (?, ?, ?)}", "p", args), 0);
  ASSERT_EQ(sent().size(), 1u);
  const Sent &s = sent()[0];
  EXPECT_EQ(s.text, "{CALL p (?, ?, ?)}");
  int32_t d = 0;
  for (const BackEndCall &b : backEndCalls())
    if (b.operation == CPI_OP_DESCRIBE) d = b.descriptor;
  ASSERT_NE(d, 0);
  EXPECT_EQ(textAt(le32(d + CPI_D_PROC)), "p");
  ASSERT_EQ(s.inputs.size(), 2u);
  ASSERT_EQ(s.outputs.size(), 1u);
  EXPECT_EQ(le32(d + CPI_D_OUTPUTS), le32(d + CPI_D_INPUTS) + 2 * CPI_VARIABLE_SIZE);
  for (const Sent::Variable &v : {s.inputs[0], s.inputs[1], s.outputs[0]}) {
    EXPECT_EQ(v.type, SQL_PT_INT32);
    EXPECT_EQ(v.length, 4);
    EXPECT_EQ(v.data % 8, 0);
    EXPECT_EQ(v.indicator, v.data + 4);
  }
  EXPECT_EQ(le32(s.inputs[0].data), 21);
  EXPECT_EQ(le16(s.inputs[0].indicator), 0);
  EXPECT_EQ(le16(s.inputs[1].indicator), -1);  // the third argument, null
  EXPECT_EQ(record_[15], VAL_STATE_VALUE);
  EXPECT_EQ(int32At(16), 42);

  results = {-1};
  ASSERT_EQ(SQLCallProcedure(kServer, "{CALL p (?, ?, ?)}", "p", args), 0);
  EXPECT_EQ(record_[15], VAL_STATE_NULL);
}

// The parameters and the arguments differ in number: 8242 naming the
// procedure, nothing executed; a failed describe raises the server's
// error; without a started interface the call and the load are 8275.
TEST_F(PassThrough, CallRefusals) {
  describedInputs = 2;
  describedOutputs = 1;
  directions = {1, 1, 4};
  setInt32(8, 1);
  EXPECT_EQ(SQLCallProcedure(kServer, "{CALL p (?, ?)}", "p", list({field(VAL_LONGINT, 4, 8), field(VAL_LONGINT, 4, 8)})),
            SQL_ERR_PARAMETER_COUNT);
  EXPECT_EQ(argText(2), "p");
  EXPECT_TRUE(sent().empty());
  describedInputs = -1;
  describedOutputs = 42;
  script(CPI_OP_DESCRIBE, 0, "", "no such procedure", -1, true);
  EXPECT_EQ(SQLCallProcedure(kServer, "{CALL q (?)}", "q", list({field(VAL_LONGINT, 4, 8)})), 8252);
  EXPECT_TRUE(sent().empty());
  SQLState().cpiStarted = false;
  EXPECT_EQ(SQLCallProcedure(kServer, "{CALL p ()}", "p", TR_NULL_HANDLE), SQL_ERR_NOT_CONNECTED);
  EXPECT_EQ(SQLLoadServerSet(TR_NULL_HANDLE), SQL_ERR_NOT_CONNECTED);
  SQLState().cpiStarted = true;
}

TEST_F(PassThrough, CallTexts) {
  struct Case {
    const char *name;
    int arguments;
    int16_t code;
    const char *text;
  } cases[] = {
      {"twice", 2, 0, "{CALL twice (?, ?)}"},
      {"p", 3, 0, "{CALL p (?, ?, ?)}"},
      {"p", 0, 0, "{CALL p ()}"},
      {"public.p_1", 1, 0, "{CALL public.p_1 (?)}"},
      {"p;drop", 1, EC_SQL_TEXT, ""},
      {"a.b.c", 1, EC_SQL_TEXT, ""},
      {"1p", 1, EC_SQL_TEXT, ""},
      {".p", 1, EC_SQL_TEXT, ""},
  };
  for (const Case &c : cases) {
    std::string text;
    EXPECT_EQ(SQLCallText(c.name, c.arguments, &text), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(text, c.text) << c.name;
    }
  }
}

// Every "?" outside quoted literals, while values are left, takes the next
// value as a literal; one inside a literal is data.
TEST_F(PassThrough, InlinedValues) {
  alignas(8) uint8_t name[8] = {'O', '\'', 'B', ' ', ' '};
  alignas(8) double date = 20240229, number = 12.5;
  alignas(8) int32_t count = 7;
  std::vector<ValueDescriptor> values = {
      {VAL_CHAR, VAL_STATE_VALUE, 0, 5, name},
      {VAL_DATE, VAL_STATE_VALUE, 0, 8, reinterpret_cast<uint8_t *>(&date)},
      {VAL_DOUBLE, VAL_STATE_VALUE, 1, 8, reinterpret_cast<uint8_t *>(&number)},
      {VAL_LONGINT, VAL_STATE_NULL, 0, 4, reinterpret_cast<uint8_t *>(&count)},
      {VAL_LONGINT, VAL_STATE_VALUE, 0, 4, reinterpret_cast<uint8_t *>(&count)},
  };
  std::string out;
  ASSERT_EQ(SQLInlineValues(kServer, "SELECT a FROM t WHERE b = ? AND c = '?' AND d = ? AND e = ? AND f = ? AND g = ?"
                                     " AND h = ? AND i = ?",
                            values, &out),
            0);
  EXPECT_EQ(out, "SELECT a FROM t WHERE b = 'O''B' AND c = '?' AND d = '2024-02-29' AND e = 12.5 AND f = NULL AND "
                 "g = 7 AND h = ? AND i = ?");
}

// The load calls the server's procedure with the set's name and the
// SELECT with its values; the loaded count goes to the counts its selector
// names, and the set is entered with it.
TEST_F(PassThrough, LoadServerSet) {
  results = {3};
  setInt32(8, 9);
  ServerStatement s;
  s.server = kServer;
  s.kind = SRV_KIND_POSTGRES;
  std::string select = "SELECT pno FROM parts WHERE price > ?";
  s.text = SQLStoreChunks(select.c_str(), int32_t(select.size() + 1));
  s.textLength = int16_t(select.size());
  ServerColumn input;
  input.expression = field(VAL_LONGINT, 4, 8);
  s.inputs = NDNew(input);
  TreePoolHandle statement = NDNew(s);
  struct Case {
    const char *name;
    int16_t selector;
    int setCount, memberCount, located;
  } cases[] = {
      {"Dear", 5, 3, 3, 0},
      {nullptr, 2, 0, 3, 0},
      {"Near", 9, 0, 0, 3},
  };
  for (const Case &c : cases) {
    sent().clear();
    EVSetCellInt32(SV_SET_COUNT, 0);
    EVSetCellInt32(SV_MEMBER_COUNT, 0);
    EVSetCellInt32(SV_LOCATED, 0);
    uint8_t node[10] = {};
    TreePoolHandle nameHandle = c.name ? TRAllocCopy(c.name, int32_t(std::strlen(c.name) + 1)) : TR_NULL_HANDLE;
    int16_t words[5] = {XS_SERVER_WRAPPER, int16_t(TR_NULL_HANDLE), int16_t(statement), int16_t(nameHandle),
                        c.selector};
    std::memcpy(node, words, sizeof node);
    TreePoolHandle h = TRAllocCopy(node, sizeof node);
    ASSERT_EQ(SQLLoadServerSet(h), 0) << c.selector;
    ASSERT_EQ(sent().size(), 1u);
    const Sent &out = sent()[0];
    EXPECT_EQ(out.text, SQL_LOAD_TEXT);
    ASSERT_EQ(out.inputs.size(), 2u);
    ASSERT_EQ(out.outputs.size(), 1u);
    EXPECT_EQ(out.inputs[0].type, SQL_PT_VARYING);
    std::string name = c.name ? c.name : "";
    EXPECT_EQ(le16(out.inputs[0].data), int(name.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(CPIArena() + out.inputs[0].data + 2), name.size()), name);
    EXPECT_EQ(le16(out.inputs[0].indicator), c.name ? 0 : -1);
    EXPECT_EQ(out.inputs[1].type, 1);
    EXPECT_EQ(textAt(out.inputs[1].data), "SELECT pno FROM parts WHERE price > 9");
    EXPECT_EQ(out.inputs[1].length, int16_t(std::strlen("SELECT pno FROM parts WHERE price > 9")));
    EXPECT_EQ(out.outputs[0].type, SQL_PT_INT32);
    EXPECT_EQ(EVCellInt32(SV_SET_COUNT), c.setCount);
    EXPECT_EQ(EVCellInt32(SV_MEMBER_COUNT), c.memberCount);
    EXPECT_EQ(EVCellInt32(SV_LOCATED), c.located);
    if (c.name) {
      int16_t rc = 0;
      SetEntry *e = XSSetFindName(c.name, &rc);
      ASSERT_NE(e, nullptr) << c.name;
      EXPECT_EQ(e->lastMember, 2);
      EXPECT_EQ(e->serverMarker, XS_SERVER_MARKER);
    }
  }
}

// The position goes to the JDBC server with the set's name as a literal.
TEST_F(PassThrough, SetSequenceOnTheJdbcServer) {
  EXPECT_EQ(SQLSetSequence(3, "S'1"), 0);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].text, "UPDATE #ServerSetD SET CurrSeqNum = FirstSeqNum + 3 WHERE SetName = 'S''1'");
}
