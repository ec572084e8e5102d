// Pieces of the planning of server statements: cutting a step's items into
// runs, matching key columns with output columns, the key condition of a
// batch of rows, and storing a finished statement's text.
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "compiler/compiler_hooks.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/node_dump.h"
#include "compiler/nodes/set_nodes.h"
#include "gateway_fixture.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_text.h"

namespace {

// Checks single planning functions on nodes built by hand, with no statement compiled. The helpers
// append server columns to the lists of the shared analysis state, SQLGenKeyCondition turns the
// key list into a condition tree, and shape() prints that tree so a test can compare it as one
// string. Other tests feed the shared text buffer, finish a server statement from it and load the
// stored node back. Nodes are reached by pool handle and loaded into local structs, so a change
// counts only once it is stored again.
class PlanPartsTest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    // The pool has to exist before a helper calls NDNew. The analysis state and the text buffer
    // outlive a single test, so keys or text left by an earlier one would show up in this one's
    // results.
    ASSERT_EQ(TRInitPool(), 0);
    SQLAnalysis() = ServerAnalysis();
    SQLResetText();
  }
  void TearDown() override {
    SQLAnalysis() = ServerAnalysis();
    GatewayTest::TearDown();
  }
  static TreePoolHandle field(int32_t id, int16_t item, uint8_t type = VAL_LONGINT, int16_t length = 4) {
    FieldRefNode f;
    f.type = type;
    f.length = length;
    f.slot = item;
    f.objectId = id;
    return NDNew(f);
  }
  // Appends a column over the expression to a list.
  static TreePoolHandle column(SQLRecordList &list, TreePoolHandle expression, uint8_t type = VAL_LONGINT) {
    ServerColumn c;
    c.expression = expression;
    c.valueType = type;
    c.valueLength = 4;
    TreePoolHandle h = NDNew(c);
    // The list keeps only its two end handles. The first column sets both; a later one is linked
    // by loading the last node, setting next and storing it, since changing the local struct alone
    // would leave the chain cut.
    if (list.first == TR_NULL_HANDLE) {
      list.first = h;
    } else {
      ServerColumn last;
      NDLoad(list.last, last);
      last.next = h;
      NDStore(list.last, last);
    }
    list.last = h;
    return h;
  }
  // The condition as text: "=(f5@1,?5)", "IN(f5@1,LIST(?5,?5))"; a key
  // parameter node is written "?" and its field, and "#h" after it when
  // the node is the same as the one written last by that name.
  std::string shape(TreePoolHandle h) {
    // The first word of a node is its kind, so it can be read before choosing which struct to
    // load.
    int16_t kind = NDWord(h, 0);
    if (kind == EK_FIELD) {
      FieldRefNode f;
      NDLoad(h, f);
      // A key parameter is a field reference too; only this special decimals value tells it from a
      // real field.
      if (f.decimals != FieldRefNode::kKeyParameterDecimals)
        return "f" + std::to_string(f.objectId) + "@" + std::to_string(f.slot);
      std::string name = "?" + std::to_string(f.objectId);
      // A name seen for the first time gets a zero entry, which differs from the node's handle, so
      // no mark is written. Entries stay between calls, which is why the tests clear the map
      // before shaping an unrelated condition.
      TreePoolHandle &seen = parameters[name];
      std::string mark = seen == h ? "#" : "";
      seen = h;
      return name + mark;
    }
    if (kind == EK_IN_LIST) {
      NaryNode n;
      NDLoad(h, n);
      std::string t = "LIST(";
      for (size_t i = 0; i < n.args.size(); ++i) {
        std::string arg = shape(n.args[i]);
        t += (i ? "," : "") + arg;
      }
      return t + ")";
    }
    BinaryNode b;
    NDLoad(h, b);
    const char *name = kind == EK_EQUAL ? "=" : kind == EK_AND ? "AND" : kind == EK_OR ? "OR" : kind == EK_IN ? "IN" : "?!";
    // The operands are shaped in separate statements because C++ does not fix the order of calls
    // within one concatenation, and the "#" marks depend on the left side being visited first.
    std::string left = shape(b.left);
    std::string right = shape(b.right);
    return std::string(name) + "(" + left + "," + right + ")";
  }
  std::map<std::string, TreePoolHandle> parameters;
};

}  // namespace

// A change of server closes the open run, and items of server 1 belong to no run. So 20, 20, 1, 20
// gives two items from position 0 and one from position 3, while 1, 1 gives no run.
TEST_F(PlanPartsTest, ItemsAreCutIntoRunsByServer) {
  struct Case {
    std::vector<uint8_t> servers;
    bool onePerItem;
    std::vector<std::vector<int>> runs;  // server, first, count
  } cases[] = {
      {{20, 20, 1, 20}, false, {{20, 0, 2}, {20, 3, 1}}},
      {{20, 20, 20}, true, {{20, 0, 1}, {20, 1, 1}, {20, 2, 1}}},
      {{20, 21, 21}, false, {{20, 0, 1}, {21, 1, 2}}},
      {{20, 0, 20}, false, {{20, 0, 3}}},  // server 0 joins the open run
      {{1, 1}, false, {}},
      {{20, 20, 20, 20}, false, {{20, 0, 4}}},
  };
  for (const Case &c : cases) {
    std::vector<SQLItemRun> runs = SQLCutRuns(c.servers.data(), 0, int(c.servers.size()), c.onePerItem);
    std::vector<std::vector<int>> got;
    for (const SQLItemRun &r : runs) got.push_back({r.server, r.first, r.count});
    EXPECT_EQ(got, c.runs);
  }
  // Only the step's own positions count.
  uint8_t servers[] = {20, 20, 20, 1, 20};
  // Positions 1 to 3 hold 20, 20, 1, so the run has two items although positions 0 and 4 are also
  // on server 20. Its first is an index into the whole array, not relative to the step.
  std::vector<SQLItemRun> runs = SQLCutRuns(servers, 1, 3, false);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].first, 1);
  EXPECT_EQ(runs[0].count, 2);
}

TEST_F(PlanPartsTest, KeyColumnsFindTheirOutputColumns) {
  SQLRecordList keys, outputs;
  column(outputs, field(7, 0));
  column(outputs, field(8, 0));
  column(outputs, field(8, 1));
  TreePoolHandle k1 = column(keys, field(8, 1));
  TreePoolHandle k2 = column(keys, field(8, 0));
  TreePoolHandle k3 = column(keys, field(9, 0));  // no output column
  TreePoolHandle k4 = column(keys, field(7, 2));  // the field of another item
  // The result goes into each stored key column's indicator: the zero-based place of the output
  // with the same field and the same item, or -1. Field 8 of item 1 is the third output and gets
  // 2.
  ASSERT_EQ(SQLMatchKeys(keys.first, outputs.first), 0);
  std::vector<int32_t> got;
  for (TreePoolHandle k : {k1, k2, k3, k4}) {
    ServerColumn c;
    ASSERT_EQ(NDLoad(k, c), 0);
    got.push_back(c.indicator);
  }
  EXPECT_EQ(got, (std::vector<int32_t>{2, 1, -1, -1}));
}

TEST_F(PlanPartsTest, KeyConditionsForOneRowAndForABatch) {
  ServerContextState &c = *SQLContextState(0);
  // The order maps positions to items: 0 to item 2, 1 to item 0, 2 to item 1. The range and the
  // selection bytes count positions, while key columns name items.
  c.itemCount = 3;
  c.retrievalOrder[0] = 2;
  c.retrievalOrder[1] = 0;
  c.retrievalOrder[2] = 1;
  const uint8_t all[] = {1, 1, 1};
  ServerAnalysis &a = SQLAnalysis();
  column(a.keys, field(5, 0));
  struct Case {
    int rows;
    std::string shape;
  } one[] = {{1, "IN(f5@0,LIST(?5))"}, {3, "IN(f5@0,LIST(?5,?5#,?5#))"}};
  for (const Case &k : one) {
    // Without this, the second case would be compared with the parameter handle left from the
    // first.
    parameters.clear();
    TreePoolHandle condition = TR_NULL_HANDLE;
    ASSERT_EQ(SQLGenKeyCondition(0, 3, &condition, k.rows, all), 0);
    EXPECT_EQ(shape(condition), k.shape);
  }
  // A batch of 20 rows: an IN list of 20 marks.
  TreePoolHandle condition = TR_NULL_HANDLE;
  ASSERT_EQ(SQLGenKeyCondition(0, 3, &condition, 20, all), 0);
  NaryNode list;
  ASSERT_EQ(NDLoad(NDWord(condition, BinaryNode::kRight), list), 0);
  EXPECT_EQ(list.args.size(), 20u);

  // Two key columns: their equalities ANDed, ORed once per row, the key
  // parameter nodes shared by the repetitions.
  column(a.keys, field(6, 1));
  parameters.clear();
  ASSERT_EQ(SQLGenKeyCondition(0, 3, &condition, 1, all), 0);
  EXPECT_EQ(shape(condition), "AND(=(f5@0,?5),=(f6@1,?6))");
  parameters.clear();
  // The ORs nest to the left: rows one and two are joined first, then row three. From the second
  // row on both parameters carry "#", as one node per key column serves the whole batch.
  ASSERT_EQ(SQLGenKeyCondition(0, 3, &condition, 3, all), 0);
  EXPECT_EQ(shape(condition),
            "OR(OR(AND(=(f5@0,?5),=(f6@1,?6)),AND(=(f5@0,?5#),=(f6@1,?6#))),AND(=(f5@0,?5#),=(f6@1,?6#)))");

  // Only the selected items of the range: position 2 holds item 1.
  const uint8_t notItem1[] = {1, 1, 0};
  parameters.clear();
  // Leaving out item 1 drops field 6, and with a single key column left the IN form comes back.
  ASSERT_EQ(SQLGenKeyCondition(0, 3, &condition, 1, notItem1), 0);
  EXPECT_EQ(shape(condition), "IN(f5@0,LIST(?5))");
  // No key column belongs to the only item in range. That is no error: the call returns 0 and
  // replaces the earlier condition with null.
  ASSERT_EQ(SQLGenKeyCondition(0, 1, &condition, 1, all), 0);  // position 0 holds item 2
  EXPECT_EQ(condition, TR_NULL_HANDLE);

  // The key parameter node carries the key column's type and the column.
  ASSERT_EQ(SQLGenKeyCondition(0, 3, &condition, 1, notItem1), 0);
  FieldRefNode marker;
  // The right operand of IN is the list node, and the word at kArgs is its first argument.
  ASSERT_EQ(NDLoad(NDWord(NDWord(condition, BinaryNode::kRight), NaryNode::kArgs), marker), 0);
  EXPECT_EQ(marker.type, VAL_LONGINT);
  EXPECT_EQ(marker.length, 4);
  EXPECT_EQ(TreePoolHandle(marker.serverColumn), a.keys.first);
}

TEST_F(PlanPartsTest, AnUnknownKeyGivesNoKeyCondition) {
  ServerContextState &c = *SQLContextState(0);
  c.itemCount = 1;
  const uint8_t all[] = {1};
  column(SQLAnalysis().keys, field(5, 0));
  SQLAnalysis().keyUnknown = true;
  TreePoolHandle condition = TR_NULL_HANDLE;
  // The flag decides even though a key column is present.
  EXPECT_EQ(SQLGenKeyCondition(0, 1, &condition, 1, all), 8281);
  EXPECT_EQ(condition, TR_NULL_HANDLE);
}

TEST_F(PlanPartsTest, AFinishedStatementKeepsItsText) {
  TreePoolHandle statement = SQLNewServerStatement(20, 2);
  ASSERT_NE(statement, TR_NULL_HANDLE);
  const std::string text = "SELECT id FROM customers";
  ASSERT_EQ(SQLAppendText(SQL_TEXT_RAW, text.data(), int16_t(text.size())), 0);
  // Starting from a non-null value shows that the call itself clears the handle.
  TreePoolHandle procedure = 7;
  ASSERT_EQ(SQLFinishStatement(statement, 2, true, &procedure), 0);
  EXPECT_EQ(procedure, TR_NULL_HANDLE);
  ServerStatement s;
  ASSERT_EQ(NDLoad(statement, s), 0);
  EXPECT_EQ(s.procedure, TR_NULL_HANDLE);
  EXPECT_EQ(s.textLength, int16_t(text.size()));
  std::string back;
  // The stored length, 24 here, leaves out the closing zero byte; reading one more shows that it
  // is there.
  ASSERT_TRUE(SQLReadChunks(s.text, s.textLength + 1, &back));
  EXPECT_EQ(back, text + '\0');
  EXPECT_EQ(SQLJoinText(), "");

  // A text too long leaves the statement without one.
  TreePoolHandle other = SQLNewServerStatement(20, 2);
  std::string piece(400, 'x');
  // The 41 pieces make 16400 characters. Each append still succeeds; only finishing reports the
  // excess, and it empties the buffer as well.
  for (int i = 0; i < 41; ++i) ASSERT_EQ(SQLAppendText(SQL_TEXT_RAW, piece.data(), int16_t(piece.size())), 0);
  EXPECT_EQ(SQLFinishStatement(other, 2, true, nullptr), 8212);
  ASSERT_EQ(NDLoad(other, s), 0);
  EXPECT_EQ(s.text, TR_NULL_HANDLE);
  EXPECT_EQ(SQLJoinText(), "");
}

TEST_F(PlanPartsTest, TheDumperWritesAStepsServerStatements) {
  // The hooks are shared by the whole process, so the copy is put back as soon as the dump is
  // made.
  CompilerHooks saved = CMPHooks();
  SQLInstallPlanningHooks();
  TreePoolHandle first = SQLNewServerStatement(20, 2);
  TreePoolHandle second = SQLNewServerStatement(20, 2);
  ServerStatement s;
  ASSERT_EQ(NDLoad(first, s), 0);
  ServerAnalysis &a = SQLAnalysis();
  column(a.outputs, field(5, 1, VAL_CHAR, 10));
  column(a.keys, field(5, 1, VAL_CHAR, 10));
  s.outputs = a.outputs.first;
  s.keys = a.keys.first;
  s.planned = 1000;
  s.batch = 20;
  s.next = second;
  // The fields must be stored before finishing, which writes the text into the stored node;
  // storing this local copy afterwards would overwrite it.
  ASSERT_EQ(NDStore(first, s), 0);
  const std::string text = "SELECT name FROM \"x\"";
  ASSERT_EQ(SQLAppendText(SQL_TEXT_RAW, text.data(), int16_t(text.size())), 0);
  ASSERT_EQ(SQLFinishStatement(first, 2, true, nullptr), 0);
  RetrievalStep step;
  step.code = XS_SCAN_STEP;
  // The step names only the first statement; the second appears in the dump through next.
  step.serverItem = first;
  TreePoolHandle h = NDNew(step);
  // Handles depend on where the pool placed the nodes, so their digits are removed to keep the
  // expected text stable.
  std::string dump = std::regex_replace(NDDumpStatement(h), std::regex("@[0-9]+\\.[0-9]+"), "@");
  CMPHooks() = saved;
  EXPECT_EQ(dump,
            "SCAN @ slot=0 object=0 server=@ set-evaluation=none\n"
            "  server-statement @ server=20 kind=2 planned=1000 batch=20 class=0 target=0 server-set=0 limit=none "
            "procedure=none\n"
            "    output: column @ expression=@ field=5 slot=1 cpi-type=0 type=5 length=4 scale=0 element=0 "
            "nullable=0 indicator=0\n"
            "    key: column @ expression=@ field=5 slot=1 cpi-type=0 type=5 length=4 scale=0 element=0 nullable=0 "
            "indicator=0\n"
            "    text: \"SELECT name FROM \\\"x\\\"\"\n"
            "  server-statement @ server=20 kind=2 planned=0 batch=0 class=0 target=0 server-set=0 limit=none "
            "procedure=none\n");
}
