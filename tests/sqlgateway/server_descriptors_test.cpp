// Statement descriptors of server statements built in the real CPI arena,
// run through the real interface with a recording back end: the
// descriptor's fields per purpose code, the variables and the data space
// of their values, array key variables, text padding, the room check at the
// arena's end, binding of inputs and keys, fetched values stored into
// fields, the long-data variable of a TOP, the upper bound of a prefix
// range, the SQL trace and the arena's front between statements.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compiler/compiler_switches.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/program_context.h"
#include "cpi_fixture.h"
#include "interpreter/output_settings.h"
#include "runtime/errors/errors.h"
#include "runtime/io/text_channel.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"
#include "server_column_chains.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/descriptors/dsc_running.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_gateway.h"

namespace {

constexpr int kArenaSize = 4096;
constexpr uint8_t kServer = 20;

class ServerDescriptors : public CPITest {
 protected:
  void SetUp() override {
    writeAliases("20 tarvosk PG1\n21 tarvosk PG2\n");
    CPITest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    start(size_);
    int index = connect("PG1", "tarvosk");
    ASSERT_GE(index, 0);
    connectedGateway(status, index, {kServer});
    backEndCalls().clear();
  }

  // A column of the value type with its CPI type, length and element size.
  static ServerColumn column(uint8_t type, int16_t cpi, int16_t length, int16_t element, int nullable = 0,
                             int32_t indicator = 0, TreePoolHandle expression = TR_NULL_HANDLE) {
    ServerColumn c;
    c.valueType = type;
    c.cpiType = cpi;
    c.valueLength = length;
    c.elementSize = element;
    c.nullable = int16_t(nullable);
    c.indicator = indicator;
    c.expression = expression;
    return c;
  }
  // An int32 column of the expression.
  static ServerColumn intColumn(TreePoolHandle expression, int32_t indicator = 0) {
    return column(VAL_LONGINT, 10, 4, 4, 0, indicator, expression);
  }
  static TreePoolHandle statement(std::vector<ServerColumn> outputs, std::vector<ServerColumn> inputs,
                                  std::vector<ServerColumn> keys, int32_t batch = 1,
                                  const std::string &text = "SELECT 1") {
    ServerStatement s;
    s.server = kServer;
    s.kind = SRV_KIND_POSTGRES;
    s.planned = ServerStatement::kPlannedMark;
    s.statementClass = 3;
    s.batch = batch;
    s.outputs = chainColumns(outputs);
    s.inputs = chainColumns(inputs);
    s.keys = chainColumns(keys);
    s.text = SQLStoreChunks(text.c_str(), int32_t(text.size() + 1));
    s.textLength = int16_t(text.size());
    TreePoolHandle h = NDNew(s);
    EXPECT_NE(h, TR_NULL_HANDLE);
    return h;
  }
  // A field of the test's record at offset (its state byte before it).
  TreePoolHandle field(uint8_t type, int16_t length, int offset) { return recordField(record_, type, length, offset); }
  void setField(int offset, int32_t value) { setBytes(offset, &value, 4); }
  void setBytes(int offset, const void *bytes, int length) {
    record_[offset - 1] = VAL_STATE_VALUE;
    std::memcpy(record_ + offset, bytes, size_t(length));
  }

  int32_t size_ = CPI_SQL_ARENA_SIZE;
  alignas(8) uint8_t record_[64] = {};
};

class SmallArena : public ServerDescriptors {
 protected:
  SmallArena() { size_ = kArenaSize; }
};

}  // namespace

// The descriptor's fields for each purpose code: outputs bound as outputs
// only for the odd codes; keys as inputs for 33 (not filling a server set),
// 66 and 82; array size 0 or the batch for 33 only.
TEST_F(ServerDescriptors, DescriptorFieldsPerPurpose) {
  struct Case {
    int purpose;
    int16_t inputs, outputs, arraySize;
  } cases[] = {
      {SQL_PURPOSE_SET_SELECT, 1, 2, -1}, {SQL_PURPOSE_CHAIN_SELECT, 2, 2, 0}, {SQL_PURPOSE_VALUES, 3, 0, -1},
      {SQL_PURPOSE_UPDATE, 4, 0, -1},     {SQL_PURPOSE_DELETE, 4, 0, -1},
  };
  for (const Case &k : cases) {
    SQLState().front = SQL_ARENA_FRONT + 1;  // the descriptor starts aligned to 4
    TreePoolHandle h = statement({column(VAL_LONGINT, 10, 4, 4), column(VAL_CHAR, 2, 5, 6, 1)},
                                 {column(VAL_LONGINT, 10, 4, 4)}, {column(VAL_LONGINT, 10, 4, 4, 0, 0)}, 1);
    ASSERT_EQ(SQLBuildDescriptor(h, k.purpose), 0) << k.purpose;
    int32_t d = loadStatement(h).descriptor;
    EXPECT_EQ(d, SQL_ARENA_FRONT + 4) << k.purpose;
    EXPECT_EQ(CPIGet16(d + CPI_D_INPUT_COUNT), k.inputs) << k.purpose;
    EXPECT_EQ(CPIGet16(d + CPI_D_OUTPUT_COUNT), k.outputs) << k.purpose;
    EXPECT_EQ(CPIGet16(d + CPI_D_ARRAY_SIZE), k.arraySize) << k.purpose;
    EXPECT_EQ(CPIGet16(d + CPI_D_CLASS), 3);
    EXPECT_EQ(CPIGet16(d + CPI_D_CURSOR), -1);
    EXPECT_EQ(CPIGet16(d + CPI_D_CONNECTION), -1);
    EXPECT_EQ(CPIGet8(d + CPI_D_SELECT), 0);
    EXPECT_EQ(CPIGet8(d + CPI_D_FOR), 0);
    EXPECT_EQ(CPIGet16(d + CPI_D_SAVED_ROWS), -1);
    EXPECT_EQ(CPIGet16(d + CPI_D_FETCH_FLAG), 1);
    EXPECT_EQ(CPIGet16(d + CPI_D_KIND), SRV_KIND_POSTGRES);
    EXPECT_EQ(CPIGet32(d + CPI_D_LONG_DATA), 0) << "no limit node";
    EXPECT_EQ(CPIGet32(d + CPI_D_KEYS), 0) << "a batch of 1";
    EXPECT_EQ(CPIGet16(d + CPI_D_PROC_LENGTH), 0);
    // The text and its NUL follow the descriptor; the first variable
    // follows the text plus its tail, aligned to 4.
    int32_t text = CPIGet32(d + CPI_D_SQL);
    EXPECT_EQ(text, d + CPI_DESCRIPTOR_SIZE);
    EXPECT_EQ(CPIGet16(d + CPI_D_SQL_LENGTH), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(CPIAt(text, 9))), "SELECT 1");
    int32_t first = k.outputs ? CPIGet32(d + CPI_D_OUTPUTS) : CPIGet32(d + CPI_D_INPUTS);
    EXPECT_EQ(first, (text + 8 + SQL_TEXT_TAIL + 3) / 4 * 4) << k.purpose;
  }
}

// Variable types: the blank-padded and native forms of texts on a server
// that is not another agent, nullable columns one more, outputs of fixed
// text in their blank-padded form, scaled doubles only on another agent.
TEST_F(ServerDescriptors, ColumnAndVariableTypes) {
  struct Case {
    int16_t kind;
    uint8_t valueType;
    int16_t cpi;
    int nullable;
    int direction;
    int16_t scale;
    int32_t type;
  } cases[] = {
      {SRV_KIND_POSTGRES, VAL_CHAR, 2, 0, SQL_DIRECTION_IN, 0, 2},
      {SRV_KIND_POSTGRES, VAL_CHAR, 2, 1, SQL_DIRECTION_IN, 0, 3},
      {SRV_KIND_POSTGRES, VAL_CHAR, 2, 1, SQL_DIRECTION_OUT, 0, 1},
      {SRV_KIND_POSTGRES, VAL_VARCHAR, 2, 0, SQL_DIRECTION_IN, 0, 0},
      {SRV_KIND_POSTGRES, VAL_VARCHAR, 30, 1, SQL_DIRECTION_IN, 0, 29},
      {SRV_KIND_POSTGRES, VAL_ALPHA, 30, 0, SQL_DIRECTION_IN, 0, 2},
      {SRV_KIND_POSTGRES, VAL_VARALPHA, 32, 1, SQL_DIRECTION_IN, 0, 33},
      {SRV_KIND_AGENT, VAL_ALPHA, 30, 0, SQL_DIRECTION_IN, 0, 30},
      {SRV_KIND_AGENT, VAL_ALPHA, 30, 0, SQL_DIRECTION_OUT, 0, 28},
      {SRV_KIND_AGENT, VAL_DOUBLE, 14, 0, SQL_DIRECTION_IN, 2, 14002},
      {SRV_KIND_AGENT, VAL_DOUBLE, 14, 1, SQL_DIRECTION_IN, 3, 15003},
      {SRV_KIND_POSTGRES, VAL_DOUBLE, 14, 1, SQL_DIRECTION_IN, 3, 15},
      // The local database's kind and a kind not yet reported are no agent.
      {SRV_KIND_VAK, VAL_ALPHA, 30, 0, SQL_DIRECTION_IN, 0, 2},
      {SRV_KIND_UNKNOWN, VAL_DOUBLE, 14, 0, SQL_DIRECTION_IN, 2, 14},
  };
  for (const Case &k : cases) {
    ServerStatement s;
    s.kind = k.kind;
    ServerColumn c = column(k.valueType, k.cpi, 7, 8, k.nullable);
    c.valueScale = k.scale;
    int32_t v = SQLAddVariable(k.direction, s, c);
    ASSERT_NE(v, 0);
    EXPECT_EQ(v % 4, 0);
    int32_t type = CPIGet16(v + CPI_V_TYPE);
    if (type < 0) type += 65536;
    EXPECT_EQ(type, k.type) << int(k.valueType) << " " << k.cpi << " " << k.direction;
    EXPECT_EQ(CPIGet16(v + CPI_V_LENGTH), 7);
    EXPECT_EQ(CPIGet32(v + CPI_V_DATA), 0);
    EXPECT_EQ(CPIGet32(v + CPI_V_INDICATOR), 0);
    EXPECT_EQ(CPIGet16(v + CPI_V_ACTUAL), -1);
  }
}

// The data of each variable is aligned for its type with its indicator
// (0) behind it; char, alpha and date-time data end in a NUL.
TEST_F(ServerDescriptors, DataIsAlignedWithItsIndicatorBehindIt) {
  TreePoolHandle h = statement({column(VAL_CHAR, 2, 3, 4), column(VAL_INT, 8, 2, 2), column(VAL_DOUBLE, 14, 8, 8),
                                column(VAL_LONGINT, 10, 4, 4), column(VAL_DATETIME, 16, 10, 11),
                                column(VAL_ALPHA, 30, 1, 2)},
                               {}, {}, 1);
  std::memset(CPIAt(SQL_ARENA_FRONT, 2048), 0x55, 2048);
  ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 0);
  std::vector<ServerColumn> cs = loadColumns(loadStatement(h).outputs);
  ASSERT_EQ(cs.size(), 6u);
  int align[] = {8, 2, 8, 4, 8, 8};
  int32_t last = 0;
  for (size_t i = 0; i < cs.size(); ++i) {
    const ServerColumn &c = cs[i];
    EXPECT_EQ(c.valueData % align[i], 0) << i;
    EXPECT_GT(c.valueData, last) << i;
    EXPECT_EQ(c.indicator, (c.valueData + c.elementSize + 1) / 2 * 2) << i;
    EXPECT_EQ(CPIGet16(c.indicator), 0) << i;
    int32_t v = CPIGet32(loadStatement(h).descriptor + CPI_D_OUTPUTS) + int32_t(i) * CPI_VARIABLE_SIZE;
    EXPECT_EQ(CPIGet32(v + CPI_V_DATA), c.valueData) << i;
    EXPECT_EQ(CPIGet32(v + CPI_V_INDICATOR), c.indicator) << i;
    last = c.indicator;
  }
  EXPECT_EQ(CPIGet8(cs[0].valueData + 3), 0);
  EXPECT_EQ(CPIGet8(cs[4].valueData + 10), 0);
  EXPECT_EQ(CPIGet8(cs[5].valueData + 1), 0);
  EXPECT_EQ(CPIGet8(cs[3].valueData), 0x55);  // numbers get no NUL
}

// A chain SELECT with a batch of 1 has array size 0 and no array key
// variables; with 20 a second set of key variables holds 20 elements each
// and records the position of its output column.
TEST_F(ServerDescriptors, ArrayKeyVariablesOnlyForABatch) {
  for (int32_t batch : {1, 20}) {
    TreePoolHandle h = statement({column(VAL_LONGINT, 10, 4, 4), column(VAL_CHAR, 2, 5, 6)}, {},
                                 {column(VAL_LONGINT, 10, 4, 4, 0, 0), column(VAL_CHAR, 2, 5, 6, 0, 1),
                                  column(VAL_LONGINT, 10, 4, 4, 0, SQL_KEY_UNBOUND)},
                                 batch);
    ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_CHAIN_SELECT), 0);
    int32_t d = loadStatement(h).descriptor;
    EXPECT_EQ(CPIGet16(d + CPI_D_ARRAY_SIZE), batch == 1 ? 0 : 20);
    EXPECT_EQ(CPIGet16(d + CPI_D_INPUT_COUNT), 2);  // the unbound key is left out
    int32_t keys = CPIGet32(d + CPI_D_KEYS);
    std::vector<ServerColumn> ks = loadColumns(loadStatement(h).keys);
    ASSERT_EQ(ks.size(), 3u);
    EXPECT_EQ(ks[2].indicator, SQL_KEY_UNBOUND);
    if (batch == 1) {
      EXPECT_EQ(keys, 0);
      EXPECT_EQ(ks[0].indicator, 0);
      continue;
    }
    ASSERT_NE(keys, 0);
    for (int i = 0; i < 2; ++i) {
      int32_t v = keys + i * CPI_VARIABLE_SIZE;
      EXPECT_EQ(CPIGet16(v + CPI_V_ACTUAL), i) << i;
      EXPECT_EQ(CPIGet16(v + CPI_V_LENGTH), ks[size_t(i)].elementSize) << i;
      EXPECT_EQ(CPIGet32(v + CPI_V_DATA), ks[size_t(i)].indicator) << i;
    }
    // Each element of the text key array ends in a NUL.
    for (int e = 0; e < 20; ++e) EXPECT_EQ(CPIGet8(ks[1].indicator + e * 6 + 5), 0) << e;
  }
}

// An empty varchar is sent as one blank; a fixed text gets a NUL after
// the source's length when that lies within the variable.
TEST_F(ServerDescriptors, TextsArePadded) {
  TreePoolHandle h =
      statement({}, {column(VAL_VARCHAR, 4, 6, 8), column(VAL_CHAR, 2, 6, 7), column(VAL_VARCHAR, 4, 6, 8)}, {}, 1);
  ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_VALUES), 0);
  std::vector<ServerColumn> cs = loadColumns(loadStatement(h).inputs);
  ASSERT_EQ(cs.size(), 3u);
  CPIPut16(cs[0].valueData, 0);
  SQLPadText(cs[0], 4, 0);
  EXPECT_EQ(CPIGet16(cs[0].valueData), 1);
  EXPECT_EQ(CPIGet8(cs[0].valueData + 2), ' ');
  std::memcpy(CPIAt(cs[1].valueData, 6), "abcdef", 6);
  SQLPadText(cs[1], 2, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(CPIAt(cs[1].valueData, 4))), "abc");
  SQLPadText(cs[1], 2, 0);
  EXPECT_EQ(CPIGet8(cs[1].valueData + 1), 0);  // at least one character stays
  CPIPut16(cs[2].valueData, 2);
  SQLPadText(cs[2], 4, 2);
  EXPECT_EQ(CPIGet16(cs[2].valueData), 2);
}

// Without a started call-level interface nothing is built.
TEST_F(ServerDescriptors, NoInterfaceGives8275) {
  SQLState().cpiStarted = false;
  TreePoolHandle h = statement({column(VAL_LONGINT, 10, 4, 4)}, {}, {}, 1);
  EXPECT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 8275);
  EXPECT_EQ(loadStatement(h).descriptor, 0);
  EXPECT_EQ(SQLState().front, SQL_ARENA_FRONT);
}

// A statement whose descriptor, text and values do not fit is refused
// with 8326, marks the server work failed and writes nothing past the
// arena's end.
TEST_F(SmallArena, AStatementThatDoesNotFitIsRefused) {
  for (int room : {10, 250, 1200, kArenaSize - SQL_ARENA_FRONT - 40}) {
    SQLState().failed = false;
    SQLState().front = kArenaSize - room;
    std::vector<ServerColumn> outputs(40, column(VAL_CHAR, 2, 100, 101));
    TreePoolHandle h = statement(outputs, {}, {}, 1, std::string(200, 'x'));
    EXPECT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 8326) << room;
    EXPECT_TRUE(SQLState().failed) << room;
    EXPECT_LE(SQLState().front, kArenaSize) << room;
  }
  EXPECT_EQ(CPIArenaSize(), kArenaSize);
}

// With sharing on, the set's SELECT stores its descriptor offset as the
// shared value of its key's item and as its batch; the UPDATE and DELETE
// take it as theirs. Off, nothing is shared.
TEST_F(ServerDescriptors, SharedCursorKeys) {
  FieldRefNode key;
  key.slot = 23;  // context 1, item 3
  key.length = 4;
  TreePoolHandle keyField = NDNew(key);
  auto keyColumn = [&] {
    ServerColumn c = column(VAL_LONGINT, 10, 4, 4, 0, 0);
    c.expression = keyField;
    return c;
  };
  SQLShareValuesOn();
  SQLClearSharedValues();
  TreePoolHandle select = statement({column(VAL_LONGINT, 10, 4, 4)}, {}, {keyColumn()}, 1);
  ASSERT_EQ(SQLBuildDescriptor(select, SQL_PURPOSE_SET_SELECT), 0);
  int32_t d = loadStatement(select).descriptor;
  EXPECT_EQ(SQLSharedValue(3), d);
  EXPECT_EQ(loadStatement(select).batch, d);
  for (int purpose : {SQL_PURPOSE_UPDATE, SQL_PURPOSE_DELETE}) {
    TreePoolHandle change = statement({column(VAL_LONGINT, 10, 4, 4)}, {}, {keyColumn()}, 1);
    ASSERT_EQ(SQLBuildDescriptor(change, purpose), 0);
    EXPECT_EQ(loadStatement(change).batch, d) << purpose;
  }
  SQLShareValuesOff();
  TreePoolHandle later = statement({column(VAL_LONGINT, 10, 4, 4)}, {}, {keyColumn()}, 1);
  ASSERT_EQ(SQLBuildDescriptor(later, SQL_PURPOSE_UPDATE), 0);
  EXPECT_EQ(loadStatement(later).batch, 1);
}

// A statement whose planned field is 0 sends no close; a planned one does.
TEST_F(ServerDescriptors, CloseOnlyOfAPlannedStatement) {
  TreePoolHandle h = statement({intColumn(field(VAL_LONGINT, 4, 8))}, {}, {}, 1, "SELECT a FROM t");
  ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 0);
  ASSERT_EQ(SQLPrepare(h), 0);
  ASSERT_EQ(SQLOpenCursor(h), 0);
  backEndCalls().clear();
  ServerStatement s = loadStatement(h);
  s.planned = 0;
  ASSERT_EQ(NDStore(h, s), 0);
  EXPECT_EQ(SQLCloseCursor(h), 0);
  EXPECT_TRUE(backEndCalls().empty());
  s.planned = ServerStatement::kPlannedMark;
  ASSERT_EQ(NDStore(h, s), 0);
  EXPECT_EQ(SQLCloseCursor(h), 0);
  EXPECT_EQ(callsOf({CPI_OP_CLOSE}), "0:8");
  EXPECT_EQ(SQLFetch(TR_NULL_HANDLE), 8349);
}

// UPDATE and DELETE: without keys a field reference input without value
// gives 8270 and nothing is executed; with keys a key without value
// executes nothing and gives 0; with values the statement is executed.
TEST_F(ServerDescriptors, UpdatesWithoutValuesExecuteNothing) {
  TreePoolHandle byCondition = statement({}, {intColumn(field(VAL_LONGINT, 4, 8))}, {}, 0);
  TreePoolHandle byKey =
      statement({intColumn(field(VAL_LONGINT, 4, 16))}, {}, {intColumn(field(VAL_LONGINT, 4, 24))}, 0);
  ASSERT_EQ(SQLBuildDescriptor(byCondition, SQL_PURPOSE_DELETE), 0);
  ASSERT_EQ(SQLBuildDescriptor(byKey, SQL_PURPOSE_UPDATE), 0);
  ASSERT_EQ(SQLPrepare(byCondition), 0);
  ASSERT_EQ(SQLPrepare(byKey), 0);
  record_[7] = record_[15] = record_[23] = VAL_STATE_NULL;
  EXPECT_EQ(SQLExecDelete(byCondition), 8270);
  EXPECT_EQ(SQLExecUpdate(byCondition), 8270);
  EXPECT_EQ(SQLExecUpdate(byKey), 0);
  EXPECT_EQ(callsOf({CPI_OP_EXECUTE}), "");
  setField(8, 41);
  setField(24, 7);
  int32_t rows = -1;
  EXPECT_EQ(SQLExecDelete(byCondition, &rows), 0);
  EXPECT_EQ(SQLExecUpdate(byKey), 0);
  EXPECT_EQ(callsOf({CPI_OP_EXECUTE}), "0:11 0:11");
  EXPECT_EQ(rows, 0);
  // The values reached the variables; the null SET value its indicator.
  EXPECT_EQ(CPIGet32(loadColumns(loadStatement(byCondition).inputs)[0].valueData), 41);
  EXPECT_EQ(CPIGet32(loadColumns(loadStatement(byKey).keys)[0].valueData), 7);
  EXPECT_EQ(CPIGet16(loadColumns(loadStatement(byKey).outputs)[0].indicator), -1);
}

// Fetched values go into their fields: a null sets the field's state to
// null, a later value restores state 1; past the last row 8250 comes
// without a message and the field keeps its value.
TEST_F(ServerDescriptors, FetchedValuesAreStoredInTheirFields) {
  TreePoolHandle s = statement({intColumn(field(VAL_LONGINT, 4, 8))}, {}, {}, 1, "SELECT a FROM t");
  ASSERT_EQ(SQLBuildDescriptor(s, SQL_PURPOSE_SET_SELECT), 0);
  ServerColumn out = loadColumns(loadStatement(s).outputs)[0];
  ASSERT_EQ(SQLPrepare(s), 0);
  ASSERT_EQ(SQLOpenCursor(s), 0);
  CPIPut32(out.valueData, 12);
  CPIPut16(out.indicator, -1);
  EXPECT_EQ(SQLFetch(s), 0);
  EXPECT_EQ(record_[7], VAL_STATE_NULL);
  CPIPut16(out.indicator, 0);
  EXPECT_EQ(SQLFetch(s), 0);
  EXPECT_EQ(record_[7], VAL_STATE_VALUE);
  int32_t value = 0;
  std::memcpy(&value, record_ + 8, 4);
  EXPECT_EQ(value, 12);
  script(CPI_OP_FETCH, -100100);
  clearOutcome();
  CPIPut32(out.valueData, 99);
  EXPECT_EQ(SQLFetch(s), 8250);
  EXPECT_EQ(lastRaised(), 0);
  std::memcpy(&value, record_ + 8, 4);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(callsOf({CPI_OP_PREPARE, CPI_OP_OPEN, CPI_OP_FETCH}), "0:5 0:6 0:7 0:7 0:7");
}

// A column without expression is the upper bound of a prefix range over
// the input before it: that value's text without trailing blanks followed
// by the server's prefix-range character, 254 until a connection reports
// its own. The bound is made at each binding, so a changed value (an
// outer field of a join at its next open) gets its own bound, and the
// column keeps no expression. A low bound without value is 8270.
TEST_F(ServerDescriptors, PrefixRangeUpperBound) {
  TreePoolHandle fixed = field(VAL_CHAR, 6, 8);
  TreePoolHandle counted = field(VAL_VARCHAR, 6, 24);
  struct Case {
    TreePoolHandle low;
    std::string bytes;
    int16_t high;
    std::string bound;
  } cases[] = {
      {fixed, "ab    ", 254, "ab\xfe"},
      {fixed, "abc   ", 254, "abc\xfe"},  // the same statement bound again
      {fixed, "ab    ", 255, "ab\xff"},   // what a connection reported
      {fixed, "      ", 254, "\xfe"},
      {counted, std::string("\x03\0ab ", 5), 254, "ab\xfe"},
  };
  for (const Case &k : cases) {
    TreePoolHandle h = statement({}, {column(VAL_CHAR, 2, 8, 9, 1, 0, k.low), column(VAL_CHAR, 2, 8, 9, 1)}, {});
    ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 0);
    for (const char *value : {"zz    ", k.bytes.c_str()}) {
      setBytes(k.low == fixed ? 8 : 24, k.low == fixed ? value : k.bytes.data(), int(k.bytes.size()));
      SQLState().prefixRange[kServer] = k.high;
      ASSERT_EQ(SQLBindInputs(h), 0);
    }
    std::vector<ServerColumn> cs = loadColumns(loadStatement(h).inputs);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[1].expression, TR_NULL_HANDLE);
    EXPECT_EQ(CPIGet16(cs[1].indicator), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(CPIAt(cs[1].valueData, 9))), k.bound) << k.bytes;
  }
  record_[7] = VAL_STATE_NULL;
  TreePoolHandle h = statement({}, {column(VAL_CHAR, 2, 8, 9, 1, 0, fixed), column(VAL_CHAR, 2, 8, 9, 1)}, {});
  ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_DELETE), 0);
  EXPECT_EQ(SQLBindInputs(h), 8270);
}

// An empty varchar value is sent as one blank.
TEST_F(ServerDescriptors, AnEmptyVarcharIsSentAsOneBlank) {
  TreePoolHandle h = statement({}, {column(VAL_VARCHAR, 4, 6, 8, 1, 0, field(VAL_VARCHAR, 6, 8))}, {});
  ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 0);
  setBytes(8, std::string(2, '\0').data(), 2);
  ASSERT_EQ(SQLBindInputs(h), 0);
  ServerColumn c = loadColumns(loadStatement(h).inputs)[0];
  EXPECT_EQ(CPIGet16(c.valueData), 1);
  EXPECT_EQ(CPIGet8(c.valueData + 2), ' ');
}

// A TOP written as "?" keeps its limit in the long-data variable: an int32
// input without indicator, not counted among the inputs, that holds the
// limit as the statement takes it (null 0, a negative value no limit) each
// time the inputs are bound. LIMIT and ROWNUM parameters are ordinary
// inputs: their long-data offset stays 0.
TEST_F(ServerDescriptors, TopLimitTravelsInTheLongDataVariable) {
  IndirectNode parameter;
  parameter.operand = field(VAL_LONGINT, 4, 40);
  TreePoolHandle limit = NDNew(parameter);
  for (int16_t form : {SQL_LIMIT_TOP, SQL_LIMIT_LIMIT, SQL_CLASS_ROWNUM}) {
    TreePoolHandle h = statement({intColumn(field(VAL_LONGINT, 4, 8))}, {intColumn(field(VAL_LONGINT, 4, 16))}, {});
    ServerStatement s = loadStatement(h);
    s.limitNode = limit;
    s.statementClass = form;
    ASSERT_EQ(NDStore(h, s), 0);
    ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 0);
    int32_t d = loadStatement(h).descriptor;
    EXPECT_EQ(CPIGet16(d + CPI_D_INPUT_COUNT), 1) << form;
    int32_t v = CPIGet32(d + CPI_D_LONG_DATA);
    if (form != SQL_LIMIT_TOP) {
      EXPECT_EQ(v, 0) << form;
      continue;
    }
    ASSERT_NE(v, 0);
    EXPECT_EQ(v % 4, 0);
    EXPECT_EQ(CPIGet16(v + CPI_V_TYPE), 10);
    EXPECT_EQ(CPIGet16(v + CPI_V_LENGTH), 4);
    EXPECT_EQ(CPIGet32(v + CPI_V_INDICATOR), 0);
    int32_t data = CPIGet32(v + CPI_V_DATA);
    EXPECT_EQ(data % 4, 0);
    setField(16, 1);
    struct Bind {
      int32_t value;
      bool null;
      int32_t sent;
    } binds[] = {{3, false, 3}, {9, false, 9}, {-1, false, 2147483647}, {5, true, 0}};
    for (const Bind &b : binds) {
      setField(40, b.value);
      if (b.null) record_[39] = VAL_STATE_NULL;
      ASSERT_EQ(SQLBindInputs(h), 0);
      EXPECT_EQ(CPIGet32(data), b.sent) << b.value;
    }
  }
}

// The front is back at 600 after every statement's end (commit, failed
// commit, rollback of failed work, the rollback of a deadlocked statement),
// CONNECT and DISCONNECT, also when they fail; so every statement builds
// its descriptors from the same place.
TEST_F(ServerDescriptors, TheFrontIsBackAt600) {
  static const char *const texts[] = {"db", "postgres", "user", "secret", "svc", "host"};
  // The code returned, else the one raised.
  auto outcome = [](int16_t rc) { return rc != 0 ? int(rc) : lastRaised(); };
  // A connection changes only outside a transaction.
  auto outside = [] { CPIRollback(); };
  struct Case {
    const char *what;
    std::function<int()> run;
    int code;
  } cases[] = {
      {"end of statement", [&] { return outcome(SQLEndWork()); }, 0},
      {"failed commit",
       [&] {
         script(CPI_OP_COMMIT, -100006);
         int code = outcome(SQLEndWork());
         backEndScript().clear();
         return code;
       },
       8275},
      {"rollback of failed work",
       [&] {
         SQLState().failed = true;
         return outcome(SQLEndWork());
       },
       0},
      {"rollback of a deadlock", [&] { return outcome(SQLRollback()); }, 0},
      {"connect", [&] { return outside(), outcome(SQLConnectAlias("PG2", texts)); }, 0},
      {"connect of a connected server", [&] { return outside(), outcome(SQLConnectAlias("PG2", texts)); }, 8276},
      {"connect with a long alias", [&] { return outside(), outcome(SQLConnectAlias("ABCDEFGHI", texts)); }, 8227},
      {"disconnect", [&] { return outside(), outcome(SQLDisconnectAlias("PG2")); }, 0},
      {"disconnect of a server without connection", [&] { return outside(), outcome(SQLDisconnectAlias("PG2")); },
       8275},
  };
  for (const Case &k : cases) {
    TreePoolHandle h = statement({intColumn(field(VAL_LONGINT, 4, 8))}, {}, {});
    ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 0);
    EXPECT_EQ(loadStatement(h).descriptor, SQL_ARENA_FRONT) << k.what;
    ASSERT_EQ(SQLPrepare(h), 0) << k.what;
    ASSERT_GT(SQLState().front, SQL_ARENA_FRONT);
    clearOutcome();
    EXPECT_EQ(k.run(), k.code) << k.what;
    EXPECT_EQ(SQLState().front, SQL_ARENA_FRONT) << k.what;
    SQLState().failed = false;
    SQLState().statementTransaction = false;
    CPIRollback();
  }
}

// With the SQL trace on, the prepare writes the statement's text on the
// trace channel after "SQL Syntax: ", behind the program's name and the
// statement's line unless the program is the console; off, nothing. A
// CONNECT writes nothing, its connect texts least of all.
TEST_F(ServerDescriptors, TheSqlTraceWritesTheTextAtPrepare) {
  std::string path = work.file("trace.txt");
  ASSERT_EQ(CHNOpen(path.c_str(), CHN_WRITE, &XSTraceChannel()), 0);
  ProgramContext program;
  std::strcpy(program.name, "shop");
  RTRunner().current = &program;
  TRCurrentContext()->lineNumber = 7;
  const std::string text = "SELECT pname FROM parts WHERE price > ? ORDER BY pname";
  struct Case {
    bool on;
    int16_t console;
  } cases[] = {{false, 0}, {true, 0}, {true, 1}};
  for (const Case &k : cases) {
    CMPSwitches().sqlTrace = k.on;
    program.console = k.console;
    TreePoolHandle h = statement({intColumn(field(VAL_LONGINT, 4, 8))}, {}, {}, 1, text);
    ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 0);
    ASSERT_EQ(SQLPrepare(h), 0);
  }
  const char *const texts[] = {"db", "postgres", "user", "secret", "svc", "host"};
  CPIRollback();
  EXPECT_EQ(SQLConnectAlias("PG2", texts), 0);
  CMPSwitches().sqlTrace = false;
  RTRunner().current = nullptr;
  ASSERT_EQ(CHNClose(&XSTraceChannel()), 0);
  EXPECT_EQ(TempDir::read(path), "shop[7] SQL Syntax: " + text + "\nSQL Syntax: " + text + "\n");
}

// A parameter written "? = 0" (NOT of an IS NULL test) is bound with the
// truth value of the inner IS NULL test, one written "? = 1" for an IS
// NULL test with that test's own: the server's comparison then gives the
// agent's truth in both cases.
TEST_F(ServerDescriptors, TruthParametersCarryTheirInnerTest) {
  auto unary = [](int16_t kind, TreePoolHandle operand) {
    UnaryNode u;
    u.kind = kind;
    u.operand = operand;
    return NDNew(u);
  };
  auto parameter = [](TreePoolHandle operand) {
    IndirectNode n;
    n.operand = operand;
    return NDNew(n);
  };
  TreePoolHandle value = field(VAL_LONGINT, 4, 8);
  TreePoolHandle notNull = parameter(unary(EK_NOT, unary(EK_IS_NULL, value)));
  TreePoolHandle isNull = parameter(unary(EK_IS_NULL, value));
  TreePoolHandle h = statement({}, {intColumn(notNull), intColumn(isNull)}, {});
  ASSERT_EQ(SQLBuildDescriptor(h, SQL_PURPOSE_SET_SELECT), 0);
  const struct {
    bool present;
    int32_t bound;  // both parameters: 1 when the field is null
  } cases[] = {{false, 1}, {true, 0}};
  for (const auto &k : cases) {
    if (k.present) setField(8, 3);
    else record_[7] = VAL_STATE_NULL;
    ASSERT_EQ(SQLBindInputs(h), 0);
    std::vector<ServerColumn> inputs = loadColumns(loadStatement(h).inputs);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(CPIGet32(inputs[0].valueData), k.bound) << "NOT IS NULL, present " << k.present;
    EXPECT_EQ(CPIGet32(inputs[1].valueData), k.bound) << "IS NULL, present " << k.present;
  }
}
