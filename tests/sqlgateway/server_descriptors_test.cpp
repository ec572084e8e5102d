// Statement descriptors of server statements built in the real CPI arena:
// the descriptor's fields per purpose code, the variables and the data
// space of their values, array key variables, text padding and the room
// check at the arena's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "server_column_chains.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_gateway.h"

namespace {

constexpr int kArenaSize = 4096;

class ServerDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TRInitPool(), 0);
    uint8_t *status = nullptr;
    ASSERT_EQ(CPIInit(size_, &status), 0);
    SQLState() = SQLGatewayState();
    SQLState().cpiStarted = true;
    SQLState().status = status;
    SQLState().front = SQL_ARENA_FRONT;
  }
  void TearDown() override {
    CPIFreeArena();
    SQLState() = SQLGatewayState();
  }

  // A column of the value type with its CPI type, length and element size.
  static ServerColumn column(uint8_t type, int16_t cpi, int16_t length, int16_t element, int nullable = 0,
                             int32_t indicator = 0) {
    ServerColumn c;
    c.valueType = type;
    c.cpiType = cpi;
    c.valueLength = length;
    c.elementSize = element;
    c.nullable = int16_t(nullable);
    c.indicator = indicator;
    return c;
  }
  TreePoolHandle statement(std::vector<ServerColumn> outputs, std::vector<ServerColumn> inputs,
                           std::vector<ServerColumn> keys, int32_t batch, const std::string &text = "SELECT 1") {
    ServerStatement s;
    s.server = 20;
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

  int32_t size_ = CPI_SQL_ARENA_SIZE;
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
// that is not the agent's own kind, nullable columns one more, outputs of
// fixed text in their blank-padded form, scaled doubles on the own kind.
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
      {SRV_KIND_VAK, VAL_ALPHA, 30, 0, SQL_DIRECTION_IN, 0, 30},
      {SRV_KIND_VAK, VAL_ALPHA, 30, 0, SQL_DIRECTION_OUT, 0, 28},
      {SRV_KIND_VAK, VAL_DOUBLE, 14, 0, SQL_DIRECTION_IN, 2, 14002},
      {SRV_KIND_VAK, VAL_DOUBLE, 14, 1, SQL_DIRECTION_IN, 3, 15003},
      {SRV_KIND_POSTGRES, VAL_DOUBLE, 14, 1, SQL_DIRECTION_IN, 3, 15},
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
