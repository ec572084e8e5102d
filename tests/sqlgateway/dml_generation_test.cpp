// INSERT, UPDATE and DELETE texts for the sets on server 20 ("PG1" of
// "tarvosk"): the set evaluation of a FIND compiled with the real compiler
// gives the context (its items, tables and server condition), the
// statement is made and written as the translations make it, per server
// kind against a golden file; keyed statements refused without a key of
// their item; the "?" of the values match the columns that bind them; and
// the postgres texts are accepted by PREPARE on a PostgreSQL server of the
// test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "golden_file.h"
#include "pg_server.h"
#include "server_set_fixture.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/dml/dml_sql.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_text.h"

namespace dml_generation_tests {

class DmlGeneration : public ServerSetTest {
 protected:
  DictObject *line = nullptr;

  void SetUp() override {
    ServerSetTest::SetUp();
    if (HasFatalFailure()) return;
    // A key of two columns: two unique fields, the first NULLS, the second
    // NONULLS (which ends the key).
    ASSERT_EQ(DWEntitySet("Lines", root(),
                          {DWField("ordno", "longint ", 0, "unique"),
                           nonNull(DWField("lineno", "int     ", 0, "unique")), DWField("qty", "int     ")},
                          50, &line),
              0);
    onServer(line, kServer, "", "lines");
  }

  // A server of the product's kind (none: the generic kind), its dialect
  // loaded afresh.
  void kind(const char *product) {
    SQLTerminate();
    ASSERT_EQ(SQLInit(), 0);
    ASSERT_EQ(SRVLoadDialect(kServer), 0);
    if (product) SRVKindCode(kServer, product);
  }

  static TreePoolHandle number(double v) { return NDNewConstant(EK_CONST, VAL_DOUBLE, &v, 8, 0); }
  static TreePoolHandle text(const std::string &t) {
    return NDNewConstant(EK_CONST, VAL_CHAR, t.data(), int16_t(t.size()), 0);
  }
  // A parameter node standing for a text value.
  static TreePoolHandle parameter() {
    IndirectNode p;
    p.operand = p.container = p.typeExpression = text("abc");
    return NDNew(p);
  }
  static TreePoolHandle serverFunction(const std::string &sql, TreePoolHandle argument) {
    NaryNode n;
    n.kind = EK_SERVERFUNCTION;
    n.args = {text(sql)};
    if (argument != TR_NULL_HANDLE) n.args.push_back(argument);
    return NDNew(n);
  }
  // {76, field, value}, or {169, field} without value.
  static TreePoolHandle assign(DictObject *set, const char *name, TreePoolHandle value, int item = 0) {
    TreePoolHandle target = CMPFieldRefNode(field(set, name), 0, item);
    if (value == TR_NULL_HANDLE) return CMPUnaryNode(EK_TARGET_VALUE, target);
    return CMPBinaryNode(EK_ASSIGN, target, value);
  }
  static TreePoolHandle list(std::vector<TreePoolHandle> assignments) {
    NaryNode n;
    n.kind = EK_BLOCK_LIST;
    n.args = std::move(assignments);
    return NDNew(n);
  }
  // Item 0 of context 0 names its rows by a server-set source.
  static void serverSetSource(const std::string &source) {
    SetTableEntry e;
    ASSERT_TRUE(GSGetEntry(GSContext(0), 0, e));
    SqlTextNode node;
    node.length = int16_t(source.size());
    node.text = TRAllocCopy(source.c_str(), int32_t(source.size()) + 1);
    e.joinCondition = NDNew(node);
    GSPutEntry(GSContext(0), 0, e);
  }

  // How a statement's values are bound: keyed (its key columns; its values
  // as output columns, SQLBuildValueColumns), an INSERT or of a server set
  // (the same, but no key column is a "?" of the text), or conditional
  // (no keys; the parameters of its values and condition as input columns).
  enum class Form { Keyed, Insert, Conditional, ServerSet };
  struct Made {
    int16_t rc = 0;
    std::string text;
    int marks = 0, bound = 0;  // "?" in the text; columns that bind them
  };
  // A statement for the item made as the translations make it, then written.
  Made make(Form form, int item, TreePoolHandle values, const std::function<int16_t(TreePoolHandle)> &write) {
    Made m;
    TreePoolHandle h = SQLNewServerStatement(kServer, SRVServerKind(kServer));
    ServerStatement s;
    EXPECT_EQ(SQLBeginStatement(h, kServer, &s), 0);
    if (form != Form::Conditional) {
      EXPECT_EQ(SQLFindKeyColumns(item, 1, 0, nullptr, nullptr), 0);
      if (values != TR_NULL_HANDLE) {
        EXPECT_EQ(SQLBuildValueColumns(values, item), 0);
      }
    } else {
      for (int i = 0; values != TR_NULL_HANDLE && i < NDWord(values, ELC_NARY_COUNT_OFFSET); ++i) {
        TreePoolHandle value = TreePoolHandle(NDWord(TreePoolHandle(NDWord(values, ELC_NARY_ARGS_OFFSET + 2 * i)), 4));
        EXPECT_EQ(SQLRegisterParams(&value, 1, 0), 0);
      }
      EXPECT_EQ(SQLRegisterParams(&SQLAnalysis().contexts[0].serverCondition[item], 1, 0), 0);
    }
    EXPECT_EQ(SQLSetStatementLists(h, &s, 0), 0);
    m.rc = write(h);
    m.text = SQLJoinText();
    m.marks = int(std::count(m.text.begin(), m.text.end(), '?'));
    EXPECT_EQ(NDLoad(h, s), 0);
    for (TreePoolHandle list : {s.outputs, s.inputs, form == Form::Keyed ? s.keys : TreePoolHandle(TR_NULL_HANDLE)})
      for (TreePoolHandle c = list; c != TR_NULL_HANDLE; c = TreePoolHandle(NDWord(c, ServerColumn::kNext))) ++m.bound;
    return m;
  }

  struct Case {
    const char *name;
    const char *find;  // the statement whose set evaluation is the context
    std::function<Made()> make;
  };
  // The statements of the golden files, written for each server kind.
  std::vector<Case> cases() {
    return {
        {"INSERT of two columns, the second of a varying text type", "find ord",
         [this] {
           TreePoolHandle v = list({assign(ord, "custid", number(7)), assign(ord, "note", text("x"))});
           return make(Form::Insert, 0, v, [v](TreePoolHandle h) { return SQLGenInsert(h, v, TR_NULL_HANDLE); });
         }},
        {"INSERT with a $serverfunction value and one without value", "find ord",
         [this] {
           TreePoolHandle v = list({assign(ord, "no", serverFunction("nextval('ordno') + ?", number(1))),
                                    assign(ord, "odate", TR_NULL_HANDLE)});
           return make(Form::Insert, 0, v, [v](TreePoolHandle h) { return SQLGenInsert(h, v, TR_NULL_HANDLE); });
         }},
        {"INSERT from the SELECT of a source", "find cust where id > 1",
         [this] {
           TreePoolHandle source = SQLNewServerStatement(kServer, -1);
           ServerStatement s;
           EXPECT_EQ(NDLoad(source, s), 0);
           std::string select = "SELECT id FROM sales.customers WHERE id > 1";
           s.text = SQLStoreChunks(select.c_str(), int32_t(select.size()));
           s.textLength = int16_t(select.size());
           EXPECT_EQ(NDStore(source, s), 0);
           TreePoolHandle v = list({assign(cust, "id", number(1))});
           // The SELECT's own columns are the values: none is a "?".
           return make(Form::Insert, 0, TR_NULL_HANDLE,
                       [v, source](TreePoolHandle h) { return SQLGenInsert(h, v, source); });
         }},
        {"keyed UPDATE of one row, a single key column", "find ord where no > 1",
         [this] {
           TreePoolHandle v = list({assign(ord, "custid", number(7)), assign(ord, "note", text("x")),
                                    assign(ord, "amount", serverFunction("amount * ?", number(2)))});
           return make(Form::Keyed, 0, v, [v](TreePoolHandle h) { return SQLGenUpdate(h, v, 0, TR_NULL_HANDLE); });
         }},
        {"keyed UPDATE of the second item of a join: only its columns",
         "select name, no from cust, ord where custid = id",
         [this] {
           TreePoolHandle v = list({assign(cust, "name", text("x"), 0), assign(ord, "custid", number(7), 1)});
           return make(Form::Keyed, 1, v, [v](TreePoolHandle h) { return SQLGenUpdate(h, v, 1, TR_NULL_HANDLE); });
         }},
        {"keyed DELETE, a key of two columns", "find lines where qty > 1",
         [this] {
           return make(Form::Keyed, 0, TR_NULL_HANDLE,
                       [](TreePoolHandle h) { return SQLGenDelete(h, TR_NULL_HANDLE); });
         }},
        {"conditional UPDATE without condition", "find ord",
         [this] {
           TreePoolHandle v = list({assign(ord, "custid", number(7))});
           return make(Form::Conditional, 0, v,
                       [v](TreePoolHandle h) { return SQLGenUpdate(h, v, 0, TR_NULL_HANDLE); });
         }},
        {"conditional UPDATE with its condition, a parameter into a varying text column", "find ord where no > 1",
         [this] {
           TreePoolHandle v = list({assign(ord, "note", parameter()), assign(ord, "custid", number(7))});
           return make(Form::Conditional, 0, v,
                       [v](TreePoolHandle h) { return SQLGenUpdate(h, v, 0, TR_NULL_HANDLE); });
         }},
        {"conditional UPDATE with a row limit of 5", "find ord where no > 1",
         [this] {
           TreePoolHandle v = list({assign(ord, "custid", number(7))});
           return make(Form::Conditional, 0, v, [v](TreePoolHandle h) { return SQLGenUpdate(h, v, 0, number(5)); });
         }},
        {"conditional DELETE with a row limit of 5", "find ord where no > 1",
         [this] {
           return make(Form::Conditional, 0, TR_NULL_HANDLE,
                       [](TreePoolHandle h) { return SQLGenDelete(h, number(5)); });
         }},
        {"conditional DELETE without condition", "find ord",
         [this] {
           return make(Form::Conditional, 0, TR_NULL_HANDLE,
                       [](TreePoolHandle h) { return SQLGenDelete(h, TR_NULL_HANDLE); });
         }},
        {"UPDATE of a server set, a value of its own and one without", "find ord where no > 1",
         [this] {
           serverSetSource("#ServerSetT");
           TreePoolHandle v = list({assign(ord, "custid", number(7)), assign(ord, "note", TR_NULL_HANDLE)});
           return make(Form::ServerSet, 0, v,
                       [v](TreePoolHandle h) { return SQLGenUpdateServerSet(h, v, 0, TR_NULL_HANDLE); });
         }},
        {"DELETE of a server set with a row limit of 5", "find ord where no > 1",
         [this] {
           serverSetSource("#ServerSetT");
           return make(Form::ServerSet, 0, TR_NULL_HANDLE,
                       [](TreePoolHandle h) { return SQLGenDeleteServerSet(h, number(5)); });
         }},
        {"DELETE of a server set without source", "find ord",
         [this] {
           return make(Form::ServerSet, 0, TR_NULL_HANDLE,
                       [](TreePoolHandle h) { return SQLGenDeleteServerSet(h, TR_NULL_HANDLE); });
         }},
    };
  }
};

std::string goldenPath(const std::string &kind) {
  return std::string(VAK_TEST_SOURCE_DIR) + "/tests/sqlgateway/golden/dml/" + kind + ".txt";
}

}  // namespace dml_generation_tests

using namespace dml_generation_tests;

TEST_F(DmlGeneration, TextsPerServerKind) {
  for (const GoldenKind &k : kGoldenKinds) {
    SCOPED_TRACE(k.file);
    kind(k.product);
    std::string golden;
    for (const Case &c : cases()) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(compile(c.find), PRS_PARSED);
      Made m = c.make();
      ASSERT_EQ(m.rc, 0);
      // Every "?" of the text is bound by a column of the statement.
      EXPECT_EQ(m.marks, m.bound) << m.text;
      golden += std::string("> ") + c.name + "\n" + m.text + "\n";
    }
    ExpectGolden(goldenPath(k.file), golden);
  }
}

// The texts the edge cases spell out piece by piece.
TEST_F(DmlGeneration, TheEdgeCasesPieceByPiece) {
  struct Edge {
    const char *product;
    size_t index;  // into GenerationCases
    std::string text;
  } edges[] = {
      {"oracle", 0,
       std::string("INSERT INTO ") + "orders" + " " + "(" + "custid" + ", " + "note" + ")" + " " + " VALUES " + "(" +
           "?" + ", " + "ZEVARUV.VRTRIM(" + "?" + ")" + ")"},
      {"postgres", 3, "UPDATE orders SET custid=?, note=?, amount=amount * ? WHERE no IN (?)"},
      {"postgres", 5, "DELETE  FROM lines WHERE (ordno = ? AND lineno = ?)"},
      {"postgres", 6, "UPDATE orders SET custid=7"},
      {"sqlserver", 9, std::string("DELETE ") + "TOP " + "(" + "5 " + ") " + " FROM " + "orders WHERE no > 1"},
  };
  std::vector<Case> all = cases();
  for (const Edge &e : edges) {
    const Case &c = all[e.index];
    SCOPED_TRACE(std::string(e.product) + ": " + c.name);
    kind(e.product);
    ASSERT_EQ(compile(c.find), PRS_PARSED);
    Made m = c.make();
    ASSERT_EQ(m.rc, 0);
    EXPECT_EQ(m.text, e.text);
  }
}

// A keyed UPDATE or DELETE never goes without its key condition: an item
// without a key column in the key list, or a set whose key is not known,
// is refused with 8281.
TEST_F(DmlGeneration, AKeyedStatementWithoutKeyOfItsItemIsRefused) {
  kind("postgres");
  ASSERT_EQ(compile("select name, no from cust, ord where custid = id"), PRS_PARSED) << reports().back().code;
  TreePoolHandle v = list({assign(ord, "custid", number(7), 1)});
  // The keys of item 0 only: the UPDATE of item 1 has none of its own.
  Made update = make(Form::Keyed, 0, v, [v](TreePoolHandle h) { return SQLGenUpdate(h, v, 1, TR_NULL_HANDLE); });
  EXPECT_EQ(update.rc, SQL_ERR_KEY_UNKNOWN) << update.text;
  // A set without indexed field: its first field stands in, not known.
  DictObject *loose = nullptr;
  ASSERT_EQ(DWEntitySet("Loose", root(), {DWField("a", "int     "), DWField("b", "int     ")}, 10, &loose), 0);
  onServer(loose, kServer, "", "loose");
  ASSERT_EQ(compile("find loose where a > 1"), PRS_PARSED);
  Made deleted = make(Form::Keyed, 0, TR_NULL_HANDLE, [](TreePoolHandle h) { return SQLGenDelete(h, TR_NULL_HANDLE); });
  EXPECT_EQ(deleted.rc, SQL_ERR_KEY_UNKNOWN) << deleted.text;
  // Without keys the same DELETE is a conditional one.
  Made conditional =
      make(Form::Conditional, 0, TR_NULL_HANDLE, [](TreePoolHandle h) { return SQLGenDelete(h, TR_NULL_HANDLE); });
  EXPECT_EQ(conditional.rc, 0);
  EXPECT_EQ(conditional.text, "DELETE  FROM loose WHERE a > 1");
}

// The postgres texts, their "?" numbered, are prepared by the server.
TEST_F(DmlGeneration, PostgresPreparesTheTexts) {
  PgServer pg;
  ASSERT_TRUE(pg.ok()) << pg.error();
  ASSERT_TRUE(pg.createUserAndDatabase("alice", "secret1", "shop"));
  for (const char *sql :
       {"CREATE SCHEMA sales", "CREATE TABLE sales.customers (id integer primary key, name char(10), city char(8))",
        "CREATE TABLE orders (no integer primary key, custid integer, amount numeric(8,2), odate timestamp, "
        "note varchar(40))",
        "CREATE TABLE lines (ordno integer, lineno integer, qty integer, primary key (ordno, lineno))",
        "CREATE SEQUENCE ordno"}) {
    pg.query(sql, "shop");
    ASSERT_EQ(pg.error(), "") << sql;
  }
  kind("postgres");
  int n = 0;
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    // The server-side objects of server sets are not made by the system.
    if (std::string(c.name).find("server set") != std::string::npos) continue;
    ASSERT_EQ(compile(c.find), PRS_PARSED);
    Made m = c.make();
    ASSERT_EQ(m.rc, 0);
    std::string numbered;
    int mark = 0;
    for (char ch : m.text) numbered += ch == '?' ? "$" + std::to_string(++mark) : std::string(1, ch);
    pg.query("PREPARE p" + std::to_string(++n) + " AS " + numbered, "shop");
    EXPECT_EQ(pg.error(), "") << numbered;
  }
  EXPECT_GT(n, 8);
}
