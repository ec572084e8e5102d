// ADD, CHANGE and DELETE of the sets on server 20 ("PG1" of "tarvosk")
// compiled with the real compiler: the chains of server statements the
// builders keep, the whole UPDATE or DELETE and when it is not allowed, the
// values as written after a whole UPDATE, a source on a server read by its
// own SELECT, the errors that stop a statement, and the dumps of the
// compiled statements against a golden file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "golden_file.h"
#include "server_set_fixture.h"
#include "sqlgateway/dml/dml_translate.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/sql_chunks.h"

namespace dml_translation_tests {

// One server statement as the tests look at it.
struct Planned {
  int32_t planned = 0;
  std::string text;
  int outputs = 0, inputs = 0, keys = 0;
};

int columnCount(TreePoolHandle first) {
  int n = 0;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && n < 50; h = TreePoolHandle(NDWord(h, ServerColumn::kNext))) ++n;
  return n;
}

std::vector<Planned> chainOf(TreePoolHandle first) {
  std::vector<Planned> out;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && out.size() < 20;) {
    ServerStatement s;
    if (NDLoad(h, s) != 0) break;
    Planned p;
    p.planned = s.planned;
    if (s.text != TR_NULL_HANDLE) SQLReadChunks(s.text, s.textLength, &p.text);
    p.outputs = columnCount(s.outputs);
    p.inputs = columnCount(s.inputs);
    p.keys = columnCount(s.keys);
    out.push_back(p);
    h = s.next;
  }
  return out;
}

class DmlTranslation : public ServerSetTest {
 protected:
  void SetUp() override {
    ServerSetTest::SetUp();
    if (HasFatalFailure()) return;
    SQLInstallPlanningHooks();
    SRVKindCode(kServer, "postgres");
  }

  // The last compiled statement's node.
  static TreePoolHandle node() { return statements().empty() ? TR_NULL_HANDLE : statements().back(); }
  // A word of the last node: at the offset its code (ADD, CHANGE, DELETE) gives.
  static TreePoolHandle word(int add, int change, int remove) {
    TreePoolHandle h = node();
    int16_t code = NDWord(h, 0);
    int offset = code == XS_ADD ? add : code == XS_CHANGE ? change : code == XS_DELETE ? remove : -1;
    return offset < 0 ? TR_NULL_HANDLE : TreePoolHandle(NDWord(h, offset));
  }
  // The chain its server-statement word names.
  static std::vector<Planned> chain() {
    return chainOf(word(AddNode::kServerStatement, ChangeNode::kServerStatement, DeleteNode::kServerStatement));
  }
  // The server statement of the first retrieval step of a set evaluation.
  static std::vector<Planned> step(TreePoolHandle setEval) {
    SetEvalNode eval;
    RetrievalStep s;
    if (NDLoad(setEval, eval) != 0 || NDLoad(eval.firstStep, s) != 0) return {};
    return chainOf(s.serverItem);
  }
  // The step of the statement's set evaluation (ADD: of its source).
  static std::vector<Planned> reads() {
    return step(word(AddNode::kSource, ChangeNode::kSetEval, DeleteNode::kSetEval));
  }
  int lastCode() const { return reports().empty() ? 0 : reports().back().code; }
};

}  // namespace dml_translation_tests

using namespace dml_translation_tests;

// What the server can evaluate goes as one statement: its set evaluation
// is not planned (no SELECT), and a whole UPDATE's parameters are its
// inputs (values first, then the condition's). A value or condition the
// server cannot evaluate, and whatever needs the members one by one, makes
// the set evaluation's SELECT and one keyed statement per fetched row.
TEST_F(DmlTranslation, WholeOrKeyedStatements) {
  struct Case {
    const char *statement;
    std::string text;  // of the one server statement of the chain
    bool select;       // the set evaluation reads the rows by a SELECT
    int outputs, inputs, keys;
  } cases[] = {
      {"change all cust where id = 1 let name = \"x\"", "UPDATE sales.customers SET name='x' WHERE id = 1", false, 0, 0,
       0},
      {"change all cust where id = v1 let name = t1", "UPDATE sales.customers SET name=? WHERE id = ?", false, 0, 2, 0},
      // A function the dialect lacks in a value.
      {"change all ord where no = 1 let custid = $modulus(custid, 7)", "UPDATE orders SET custid=? WHERE no IN (?)",
       true, 1, 0, 1},
      // ... or in the condition.
      {"change all cust where id = 1 and $modulus(id, 2) = 1 let name = \"x\"",
       "UPDATE sales.customers SET name=? WHERE id IN (?)", true, 1, 0, 1},
      {"delete all cust where id > 3", "DELETE  FROM sales.customers WHERE id > 3", false, 0, 0, 0},
      // A condition of the statement's own, which the agent evaluates.
      {"delete all cust where v1 = 1", "DELETE  FROM sales.customers WHERE id IN (?)", true, 0, 0, 1},
      // A row limit postgres cannot write in an UPDATE or DELETE.
      {"delete cust where id > 3", "DELETE  FROM sales.customers WHERE id IN (?)", true, 0, 0, 1},
      {"change cust where id > 3 let name = \"x\"", "UPDATE sales.customers SET name=? WHERE id IN (?)", true, 1, 0, 1},
      // The members are kept as a named set, or a COMPUTE list runs per member.
      {"delete all cust where id > 3 -> Gone", "DELETE  FROM sales.customers WHERE id IN (?)", true, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    statements().clear();
    ASSERT_EQ(compile(c.statement), PRS_PARSED) << lastCode();
    std::vector<Planned> got = chain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].planned, ServerStatement::kPlannedMark);
    EXPECT_EQ(got[0].text, c.text);
    EXPECT_EQ(got[0].outputs, c.outputs);
    EXPECT_EQ(got[0].inputs, c.inputs);
    EXPECT_EQ(got[0].keys, c.keys);
    std::vector<Planned> select = reads();
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].planned != 0, c.select) << select[0].text;
    EXPECT_EQ(select[0].text.rfind("SELECT ", 0) == 0, c.select) << select[0].text;
  }
}

// A CHANGE of a join where only one item lies on a server: one UPDATE,
// of that item's columns, keyed by the row its SELECT fetched; the local
// item is the agent's.
TEST_F(DmlTranslation, AJoinWithOneServerItemUpdatesThatItemOnly) {
  ASSERT_EQ(compile("select city, age from cust, emp where id = age"), PRS_PARSED) << lastCode();
  ListNode select;
  ASSERT_EQ(NDLoad(node(), select), 0);
  NaryNode values;
  values.kind = EK_BLOCK_LIST;
  values.args = {
      CMPBinaryNode(EK_ASSIGN, ref(cust, "city", 0), NDNewConstant(EK_CONST, VAL_CHAR, "x", 1, 0)),
      CMPBinaryNode(EK_ASSIGN, CMPFieldRefNode(field(emp, "age"), 0, 1), NDNewConstant(EK_CONST, VAL_CHAR, "3", 1, 0))};
  TreePoolHandle list = NDNew(values);
  TreePoolHandle first = TR_NULL_HANDLE;
  int serverSet = -1;
  ASSERT_EQ(SQLTranslateChange(select.setEval, list, TR_NULL_HANDLE, 0, &first, &serverSet), 0);
  EXPECT_EQ(serverSet, 0);
  std::vector<Planned> got = chainOf(first);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "UPDATE sales.customers SET city=? WHERE id IN (?)");
  EXPECT_EQ(got[0].outputs, 1);
  EXPECT_EQ(got[0].keys, 1);
  std::vector<Planned> rows = step(select.setEval);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text.rfind("SELECT ", 0), 0u) << rows[0].text;
}

// SQL Server and oracle write a row limit into the statement: a CHANGE of
// one member is then one UPDATE.
TEST_F(DmlTranslation, ARowLimitTheServerWritesKeepsTheStatementWhole) {
  struct Case {
    const char *product;
    std::string text;
  } cases[] = {
      {"sqlserver", "UPDATE TOP (1 ) sales.customers SET name='x' WHERE id > 3"},
      {"oracle", "UPDATE sales.customers SET name='x' WHERE (id > 3 AND  ROWNUM  <= 1)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.product);
    SRVKindCode(kServer, c.product);
    ASSERT_EQ(compile("change cust where id > 3 let name = \"x\""), PRS_PARSED) << lastCode();
    std::vector<Planned> got = chain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, c.text);
    EXPECT_EQ(reads().at(0).planned, 0);
  }
}

// After a whole UPDATE every value is the expression as written: the
// parameter that the server's text binds stands for it in the input list.
TEST_F(DmlTranslation, AfterAWholeUpdateTheValuesAreAsWritten) {
  ASSERT_EQ(compile("change all ord where no = 1 let note = t1 custid = v1 + 1"), PRS_PARSED) << lastCode();
  std::vector<Planned> got = chain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "UPDATE orders SET note=RTRIM(?), custid=? WHERE no = 1");
  ChangeNode change;
  ASSERT_EQ(NDLoad(node(), change), 0);
  NaryNode assignments;
  ASSERT_EQ(NDLoad(change.assignments, assignments), 0);
  ASSERT_EQ(assignments.args.size(), 2u);
  ServerStatement update;
  ASSERT_EQ(NDLoad(change.serverStatement, update), 0);
  TreePoolHandle input = update.inputs;
  for (TreePoolHandle a : assignments.args) {
    TreePoolHandle value = TreePoolHandle(NDWord(a, BinaryNode::kRight));
    EXPECT_NE(NDWord(value, 0), EK_INDIRECT);
    ServerColumn column;
    ASSERT_EQ(NDLoad(input, column), 0);
    IndirectNode parameter;
    ASSERT_EQ(NDWord(column.expression, 0), EK_INDIRECT);
    ASSERT_EQ(NDLoad(column.expression, parameter), 0);
    EXPECT_EQ(parameter.operand, value);
    input = column.next;
  }
  EXPECT_EQ(input, TR_NULL_HANDLE);

  // A value WHERE condition goes to the server as a first-non-null list
  // with an empty text; the assignment keeps the value as written.
  ASSERT_EQ(compile("change all cust where id = 1 let name = t1 where city = \"b\""), PRS_PARSED) << lastCode();
  got = chain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "UPDATE sales.customers SET name=COALESCE(CASE WHEN city = 'b' THEN ? END, '' ) WHERE id = 1");
  ASSERT_EQ(NDLoad(node(), change), 0);
  ASSERT_EQ(NDLoad(change.assignments, assignments), 0);
  EXPECT_EQ(NDWord(TreePoolHandle(NDWord(assignments.args.at(0), BinaryNode::kRight)), 0), EK_WHERE_VALUE);
}

// ADD: one INSERT of the target's values; a source on the server is read
// by its own SELECT and its rows inserted one by one, unless server sets
// are on: then the INSERT takes the source's SELECT.
TEST_F(DmlTranslation, AddInsertsTheValuesOrTakesTheSourceSelect) {
  ASSERT_EQ(compile("add cust let id = 3 name = \"y\""), PRS_PARSED) << lastCode();
  std::vector<Planned> got = chain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "INSERT INTO sales.customers (id, name, city)  VALUES (?, ?, ?)");
  EXPECT_EQ(got[0].outputs, 3);
  EXPECT_EQ(got[0].keys, 1) << "the inserted row's key makes its member";
  AddNode add;
  ASSERT_EQ(NDLoad(node(), add), 0);
  EXPECT_EQ(add.indexChain, TR_NULL_HANDLE) << "the server keeps its own indexes";

  ASSERT_EQ(compile("add ord from cust let custid = id"), PRS_PARSED) << lastCode();
  got = chain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "INSERT INTO orders (custid, no, amount, odate, note)  VALUES (?, ?, ?, ?, ?)");
  std::vector<Planned> source = reads();
  ASSERT_EQ(source.size(), 1u);
  EXPECT_EQ(source[0].text, "SELECT id FROM sales.customers");

  CMPSwitches().serverSets = true;
  ASSERT_EQ(compile("add ord from cust let custid = id"), PRS_PARSED) << lastCode();
  got = chain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "INSERT INTO orders (custid, no, amount, odate, note) " + reads().at(0).text);
}

// Local targets keep their index updates and get no server statement.
TEST_F(DmlTranslation, LocalTargetsAreLeftAlone) {
  for (const char *statement : {"add emp let name = \"a\" age = 1", "change all emp where age > 1 let age = 2",
                                "delete all emp where age > 1"}) {
    SCOPED_TRACE(statement);
    ASSERT_EQ(compile(statement), PRS_PARSED) << lastCode();
    EXPECT_TRUE(chain().empty());
  }
  // A local target's source on a server is read by its SELECT.
  ASSERT_EQ(compile("add emp from cust let age = id"), PRS_PARSED) << lastCode();
  EXPECT_TRUE(chain().empty());
  AddNode add;
  ASSERT_EQ(NDLoad(node(), add), 0);
  EXPECT_NE(add.indexChain, TR_NULL_HANDLE);
  EXPECT_EQ(reads().at(0).text, "SELECT id, name FROM sales.customers") << "emp.name takes cust.name";
}

// A keyed statement over a set whose key is not known is refused with
// 8281, and the statement is not built.
TEST_F(DmlTranslation, AKeyThatIsNotKnownStopsTheStatement) {
  DictObject *loose = nullptr;
  ASSERT_EQ(DWEntitySet("Loose", root(), {DWField("a", "int     "), DWField("b", "int     ")}, 10, &loose), 0);
  onServer(loose, kServer, "", "loose");
  for (const char *statement : {"change all loose where $modulus(a, 2) = 1 let b = 1", "delete loose where a > 1"}) {
    SCOPED_TRACE(statement);
    statements().clear();
    EXPECT_EQ(compile(statement), PRS_FAILED);
    EXPECT_EQ(lastCode(), SQL_ERR_KEY_UNKNOWN);
    EXPECT_TRUE(statements().empty());
  }
  // The whole statement needs no key.
  ASSERT_EQ(compile("delete all loose where a > 1"), PRS_PARSED) << lastCode();
  EXPECT_EQ(chain().at(0).text, "DELETE  FROM loose WHERE a > 1");
}

// The compiled statements as the tree dumper writes them.
TEST_F(DmlTranslation, Dumps) {
  const char *const statements[] = {
      "change all cust where id = v1 let name = t1",
      "change all ord where no = 1 let custid = $modulus(custid, 7)",
      "delete all cust where id > 3",
      "delete all cust where v1 = 1",
      "add ord from cust let custid = id",
  };
  std::string text;
  for (const char *statement : statements) {
    dumps().clear();
    ASSERT_EQ(compile(statement), PRS_PARSED) << statement << " " << lastCode();
    text += std::string("> ") + statement + "\n" + (dumps().empty() ? "" : dumps().back());
  }
  ExpectGolden(std::string(VAK_TEST_SOURCE_DIR) + "/tests/sqlgateway/golden/dml/translations.txt", text);
}

// With server sets on, a CHANGE or DELETE of a named set whose rows no
// server-set source names changes its members one by one by their keys,
// never every row of the table.
TEST_F(DmlTranslation, ANamedSetWithoutServerSetSourceIsChangedByItsKeys) {
  CMPSwitches().serverSets = true;
  struct Case {
    const char *find, *statement;
    std::string text;
  } cases[] = {
      {"find cust where id > 1 -> S1", "change all S1 let name = \"x\"",
       "UPDATE sales.customers SET name=? WHERE id IN (?)"},
      {"find cust where id > 1 -> S1", "delete all S1", "DELETE  FROM sales.customers WHERE id IN (?)"},
      {"find cust where id > 1", "delete all $DefaultSet", "DELETE  FROM sales.customers WHERE id IN (?)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    ASSERT_EQ(compile(c.find), PRS_PARSED) << lastCode();
    ASSERT_EQ(compile(c.statement), PRS_PARSED) << lastCode();
    std::vector<Planned> got = chain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, c.text);
    EXPECT_EQ(got[0].keys, 1);
  }
}
