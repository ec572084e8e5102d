// Server statements run through the real CPI with a recording back end:
// what each operation sends, binding of inputs and keys, and fetched values
// stored into fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "server_column_chains.h"
#include "cpi_fixture.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/descriptors/dsc_running.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_gateway.h"

namespace {

class ServerStatementRuns : public CPITest {
 protected:
  void SetUp() override {
    CPITest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    start();
    int index = connect("PG1", "tarvosk");
    ASSERT_GE(index, 0);
    SQLGatewayState &g = SQLState();
    g.cpiStarted = true;
    g.status = status;
    g.front = SQL_ARENA_FRONT;
    g.connection[20] = int16_t(index);
    backEndCalls().clear();
  }

  // A field of the test's record at offset (its state byte before it).
  TreePoolHandle field(uint8_t type, int16_t length, int offset) {
    FieldRefNode f;
    f.type = type;
    f.length = length;
    f.address = PTRegister(record_ + offset, PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER, nullptr);
    return NDNew(f);
  }
  static ServerColumn column(TreePoolHandle expression, int32_t indicator = 0) {
    ServerColumn c;
    c.expression = expression;
    c.valueType = VAL_LONGINT;
    c.cpiType = 10;
    c.valueLength = 4;
    c.elementSize = 4;
    c.indicator = indicator;
    return c;
  }
  static TreePoolHandle statement(std::vector<ServerColumn> outputs, std::vector<ServerColumn> inputs,
                                  std::vector<ServerColumn> keys, int planned = ServerStatement::kPlannedMark) {
    ServerStatement s;
    s.server = 20;
    s.kind = SRV_KIND_POSTGRES;
    s.planned = planned;
    s.outputs = chainColumns(outputs);
    s.inputs = chainColumns(inputs);
    s.keys = chainColumns(keys);
    std::string text = "SELECT a FROM t";
    s.text = SQLStoreChunks(text.c_str(), int32_t(text.size() + 1));
    s.textLength = int16_t(text.size());
    return NDNew(s);
  }
  void setField(int offset, int32_t value) {
    record_[offset - 1] = VAL_STATE_VALUE;
    std::memcpy(record_ + offset, &value, 4);
  }

  alignas(8) uint8_t record_[64] = {};
};

}  // namespace

// A statement whose planned field is 0 sends no close; a planned one does.
TEST_F(ServerStatementRuns, CloseOnlyOfAPlannedStatement) {
  TreePoolHandle h = statement({column(field(VAL_LONGINT, 4, 8))}, {}, {});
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
TEST_F(ServerStatementRuns, UpdatesWithoutValuesExecuteNothing) {
  TreePoolHandle byCondition = statement({}, {column(field(VAL_LONGINT, 4, 8))}, {});
  TreePoolHandle byKey = statement({column(field(VAL_LONGINT, 4, 16))}, {}, {column(field(VAL_LONGINT, 4, 24))});
  ASSERT_EQ(SQLBuildDescriptor(byCondition, SQL_PURPOSE_DELETE), 0);
  ASSERT_EQ(SQLBuildDescriptor(byKey, SQL_PURPOSE_UPDATE), 0);
  ASSERT_EQ(SQLPrepare(byCondition), 0);
  ASSERT_EQ(SQLPrepare(byKey), 0);
  record_[7] = record_[15] = record_[23] = VAL_STATE_NULL;
  EXPECT_EQ(SQLExecDelete(byCondition), 8270);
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
TEST_F(ServerStatementRuns, FetchedValuesAreStoredInTheirFields) {
  TreePoolHandle s = statement({column(field(VAL_LONGINT, 4, 8))}, {}, {});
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

// A parameter written "? = 0" (NOT of an IS NULL test) is bound with the
// truth value of the inner IS NULL test, one written "? = 1" for an IS
// NULL test with that test's own: the server's comparison then gives the
// agent's truth in both cases.
TEST_F(ServerStatementRuns, TruthParametersCarryTheirInnerTest) {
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
  TreePoolHandle h = statement({}, {column(notNull), column(isNull)}, {});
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
