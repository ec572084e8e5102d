// SELECT texts for sets on server 20 ("PG1" of "tarvosk"), statements
// compiled with the real compiler: the row limit in each server kind's
// form, ORDER BY with the nulls-last forms, FROM with joins, the server-set
// head, FOR UPDATE, DISTINCT and the sort keys the server takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/builders/field_refs.h"
#include "compiler/builders/grouping_builders.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "interpreter/set_option.h"
#include "server_set_fixture.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/sql_text.h"

namespace select_tests {

class SelectGeneration : public ServerSetTest {
 protected:
  void TearDown() override {
    XSSessionOptions() = SessionOptions();
    SQLSelectInput(0) = SQLSelectInputs();
    ServerSetTest::TearDown();
  }
  // The retrieval steps of the last FIND or SELECT.
  static std::vector<RetrievalStep> steps() {
    std::vector<RetrievalStep> out;
    SetEvalNode eval;
    if (statements().empty()) return out;
    TreePoolHandle h = statements().back();
    TreePoolHandle setEval = TR_NULL_HANDLE;
    if (NDWord(h, 0) == XS_FIND) {
      FindNode find;
      if (NDLoad(h, find) == 0) setEval = find.setEval;
    } else {
      ListNode list;
      if (NDLoad(h, list) == 0) setEval = list.setEval;
    }
    if (NDLoad(setEval, eval) != 0) return out;
    for (TreePoolHandle h = eval.firstStep; h != TR_NULL_HANDLE && out.size() < 20;) {
      RetrievalStep s;
      if (NDLoad(h, s) != 0) break;
      if (s.code != XS_FILTER) out.push_back(s);
      h = s.next;
    }
    return out;
  }
  // Makes the server statement of the step at table position first
  // current for a server of the product's kind, with the output columns of
  // the named fields of the set (item `item`).
  void current(const char *product, TreePoolHandle statement, DictObject *set, int item,
               std::initializer_list<const char *> fields) {
    if (product) SRVKindCode(kServer, product);
    ServerAnalysis &a = SQLAnalysis();
    a.statement = statement;
    ServerStatement s;
    ASSERT_EQ(NDLoad(statement, s), 0);
    s.kind = SRVServerKind(kServer);
    ASSERT_EQ(NDStore(statement, s), 0);
    SQLTranslationState &t = SQLTranslation();
    t.currentServer = kServer;
    t.serverKind = s.kind;
    for (const char *name : fields) {
      ServerColumn c;
      c.expression = CMPFieldRefNode(field(set, name), 0, item);
      ASSERT_NE(c.expression, TR_NULL_HANDLE);
      TreePoolHandle h = NDNew(c);
      if (a.outputs.first == TR_NULL_HANDLE) {
        a.outputs.first = h;
      } else {
        ServerColumn last;
        NDLoad(a.outputs.last, last);
        last.next = h;
        NDStore(a.outputs.last, last);
      }
      a.outputs.last = h;
    }
  }
  static TreePoolHandle number(int32_t value) {
    return NDNewConstant(EK_CONST, VAL_LONGINT, &value, int16_t(sizeof value), 0);
  }
  // The first step's statement made current with the columns of Cust.
  void custStatement(const char *product) {
    std::vector<RetrievalStep> all = steps();
    ASSERT_FALSE(all.empty());
    current(product, all[0].serverItem, cust, 0, {"id", "name"});
  }
  std::string select(int first, int count, TreePoolHandle limit = TR_NULL_HANDLE, int16_t *rc = nullptr) {
    uint8_t selection[20];
    for (uint8_t &b : selection) b = 1;
    const ServerContextState &c = SQLAnalysis().contexts[0];
    int16_t r = SQLGenSelect(0, c.serverCondition[first], first, count, selection, limit);
    if (rc) *rc = r;
    EXPECT_TRUE(rc || r == 0) << r;
    return SQLJoinText();
  }
};

}  // namespace select_tests

using namespace select_tests;

TEST_F(SelectGeneration, OneItemWithItsCondition) {
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
  std::vector<RetrievalStep> all = steps();
  ASSERT_EQ(all.size(), 1u);
  current("postgres", all[0].serverItem, cust, 0, {"id", "name", "city"});
  EXPECT_EQ(select(0, 1), "SELECT id, name, city FROM sales.customers WHERE id > 1");
}

TEST_F(SelectGeneration, RowLimitPerServerKind) {
  struct Case {
    const char *product;  // none: generic
    int32_t limit;
    bool mayPush;
    bool sorted;
    std::string text;
  } cases[] = {
      {"sqlserver", 10, true, false, "SELECT TOP (10 ) id, name FROM sales.customers WHERE id > 1"},
      {"postgres", 10, true, false, "SELECT id, name FROM sales.customers WHERE id > 1 LIMIT 10  "},
      {"mysql", 10, true, false, "SELECT id, name FROM sales.customers WHERE id > 1 LIMIT 10  "},
      {"oracle", 10, true, false, "SELECT id, name FROM sales.customers WHERE (id > 1 AND  ROWNUM  <= 10)"},
      {nullptr, 10, true, false, "SELECT id, name FROM sales.customers WHERE id > 1"},
      {"sqlserver", 2147483646, true, false, "SELECT id, name FROM sales.customers WHERE id > 1"},
      {"postgres", 2147483646, true, false, "SELECT id, name FROM sales.customers WHERE id > 1"},
      {"oracle", 2147483646, true, false, "SELECT id, name FROM sales.customers WHERE id > 1"},
      // Rows the agent still tests are not cut on the server.
      {"sqlserver", 10, false, false, "SELECT id, name FROM sales.customers WHERE id > 1"},
      {"postgres", 10, false, false, "SELECT id, name FROM sales.customers WHERE id > 1"},
      {"oracle", 10, false, false, "SELECT id, name FROM sales.customers WHERE id > 1"},
      // A server that sorts keeps TOP; LIMIT and ROWNUM would cut before sorting.
      {"sqlserver", 10, true, true, "SELECT TOP (10 ) id, name FROM sales.customers WHERE id > 1"},
      {"postgres", 10, true, true, "SELECT id, name FROM sales.customers WHERE id > 1"},
      {"oracle", 10, true, true, "SELECT id, name FROM sales.customers WHERE id > 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.product ? c.product : "generic") + " " + std::to_string(c.limit));
    SQLAnalysis() = ServerAnalysis();
    ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
    if (!c.product) {
      SQLTerminate();
      ASSERT_EQ(SQLInit(), 0);
      ASSERT_EQ(SRVLoadDialect(kServer), 0);
    }
    custStatement(c.product);
    SQLSelectInput(0).limitMayBePushed = c.mayPush;
    SQLAnalysis().sorted = c.sorted;
    EXPECT_EQ(select(0, 1, number(c.limit)), c.text);
  }
}

TEST_F(SelectGeneration, SortKeysGoToOrderBy) {
  struct Case {
    const char *product;
    bool nullsLast;
    std::string orderBy;
  } cases[] = {
      {"sqlserver", true,
       " ORDER BY (CASE WHEN sales.customers.city IS NULL THEN 1 ELSE 0 END), sales.customers.city ASC, "
       "sales.customers.id DESC"},
      {"sqlserver", false, " ORDER BY sales.customers.city ASC, sales.customers.id DESC"},
      {"postgres", true, " ORDER BY sales.customers.city ASC NULLS LAST , sales.customers.id DESC NULLS LAST "},
      {"postgres", false, " ORDER BY sales.customers.city ASC NULLS FIRST , sales.customers.id DESC NULLS FIRST "},
      {"mysql", true, " ORDER BY sales.customers.city ASC, sales.customers.id DESC"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.product) + (c.nullsLast ? " nulls last" : " nulls first"));
    SQLAnalysis() = ServerAnalysis();
    ASSERT_EQ(compile("select city from cust where id > 1 order by city, id descending"), PRS_PARSED);
    ASSERT_EQ(SQLAnalysis().contexts[0].sortKeys, 2) << "the server sorts";
    XSSessionOptions().nullsLast = c.nullsLast;
    custStatement(c.product);
    EXPECT_EQ(select(0, 1), "SELECT id, name FROM sales.customers WHERE id > 1" + c.orderBy);
    EXPECT_EQ(SQLAnalysis().contexts[0].sortKeys, 0) << "the keys are consumed";
  }
}

// An expression key is numbered by the running counter; a key whose value
// the agent gives, and a twenty-first key, leave the sorting to the agent.
TEST_F(SelectGeneration, SortKeysTheServerTakesOrLeaves) {
  ASSERT_EQ(compile("select city from cust order by (id + 1), name"), PRS_PARSED) << reportedCodes()[0];
  ASSERT_EQ(SQLAnalysis().contexts[0].sortKeys, 2);
  ServerSortKey *keys = SQLSortKeys(0);
  EXPECT_EQ(keys[0].keyId, 0);
  EXPECT_EQ(keys[1].keyId, field(cust, "name")->id);
  EXPECT_EQ(keys[1].item, 0);

  SQLAnalysis() = ServerAnalysis();
  ASSERT_EQ(compile("select city from cust order by (v1 + 1), name"), PRS_PARSED);
  EXPECT_EQ(SQLAnalysis().contexts[0].sortKeys, 0);
  EXPECT_EQ(NDWord(statements().back(), 0), XS_LIST);
  ListNode list;
  ASSERT_EQ(NDLoad(statements().back(), list), 0);
  EXPECT_EQ(NDWord(list.setEval, 0), XS_ORDER) << "the agent sorts";

  std::string many = "select city from cust order by id";
  for (int i = 0; i < 20; ++i) many += ", name";
  SQLAnalysis() = ServerAnalysis();
  ASSERT_EQ(compile(many), PRS_PARSED);
  EXPECT_EQ(SQLAnalysis().contexts[0].sortKeys, 0);
  ASSERT_EQ(NDLoad(statements().back(), list), 0);
  EXPECT_EQ(NDWord(list.setEval, 0), XS_ORDER) << "the agent sorts";
}

TEST_F(SelectGeneration, DistinctAndTheServerSetHead) {
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
  custStatement("postgres");
  SQLSelectInput(0).distinct = true;
  EXPECT_EQ(select(0, 1), "SELECT DISTINCT id, name FROM sales.customers WHERE id > 1");
  SQLSelectInput(0).distinct = false;
  // A target statement with two key columns, server sets on.
  CMPSwitches().serverSets = true;
  ServerAnalysis &a = SQLAnalysis();
  ServerStatement s;
  ASSERT_EQ(NDLoad(a.statement, s), 0);
  s.target = 1;
  ASSERT_EQ(NDStore(a.statement, s), 0);
  a.keys = a.outputs;
  std::string text = select(0, 1);
  CMPSwitches().serverSets = false;
  EXPECT_EQ(text, "INSERT INTO  #ServerSetT (PK1, PK2) SELECT id, name FROM sales.customers WHERE id > 1");
  s.target = 0;
  ASSERT_EQ(NDStore(a.statement, s), 0);
  EXPECT_EQ(select(0, 1), "SELECT id, name FROM sales.customers WHERE id > 1");
}

// A grouped SELECT writes the grouped columns instead of the output
// columns and GROUP BY its keys; a key that is a parameter standing for a
// constant is written as the constant and registers no input.
TEST_F(SelectGeneration, GroupedColumnsAndGroupBy) {
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
  custStatement("postgres");
  ServerAnalysis &a = SQLAnalysis();
  auto column = [](TreePoolHandle expression, TreePoolHandle next) {
    OutputColumn c;
    c.expression = expression;
    c.next = next;
    return NDNew(c);
  };
  AggregateNode count;
  count.operand = CMPFieldRefNode(field(cust, "id"), 0, 0);
  TreePoolHandle counted = GSComputedColumn(NDNew(count), VAL_DOUBLE, 8, 0);
  TreePoolHandle city = CMPFieldRefNode(field(cust, "city"), 0, 0);
  SQLSelectInputs &in = SQLSelectInput(0);
  in.groupedColumns = column(city, column(counted, TR_NULL_HANDLE));
  IndirectNode parameter;
  parameter.operand = number(2);
  parameter.typeExpression = parameter.operand;
  SortKey second, first;
  second.expression = NDNew(parameter);
  first.expression = city;
  first.next = NDNew(second);
  in.grouping = NDNew(first);
  TreePoolHandle inputs = a.inputs.first;
  EXPECT_EQ(select(0, 1),
            "SELECT sales.customers.city, COUNT(sales.customers.id) FROM sales.customers WHERE id > 1 GROUP BY "
            "sales.customers.city, 2");
  EXPECT_EQ(a.inputs.first, inputs) << "the constant is no input";
  in = SQLSelectInputs();
  EXPECT_EQ(select(0, 1), "SELECT id, name FROM sales.customers WHERE id > 1");
}

TEST_F(SelectGeneration, ForUpdatePerServerKind) {
  struct Case {
    const char *product;
    std::string end;
  } cases[] = {
      {"mysql", " FOR UPDATE "},
      {"sqlserver", ""},
      {"postgres", " FOR UPDATE OF sales.customers"},
      {"oracle", " FOR UPDATE OF id"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.product);
    SQLAnalysis() = ServerAnalysis();
    ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
    custStatement(c.product);
    SQLAnalysis().contexts[0].changedItems[0] = true;
    XSSessionOptions().forUpdate = true;
    SQLTranslation().changesRows = true;
    std::string text = select(0, 1);
    SQLTranslation().changesRows = false;
    // On SQL Server a table item is followed by a blank.
    std::string from = std::string(c.product) == "sqlserver" ? " FROM sales.customers  WHERE" : " FROM sales.customers WHERE";
    EXPECT_EQ(text, "SELECT id, name" + from + " id > 1" + c.end);
    // Only a statement that changes rows.
    EXPECT_EQ(select(0, 1), "SELECT id, name FROM sales.customers WHERE id > 1");
  }
}

TEST_F(SelectGeneration, FromWithAnOuterJoin) {
  ASSERT_EQ(compile("select no from cust, ord where custid = id and amount > 5"), PRS_PARSED) << reportedCodes()[0];
  std::vector<RetrievalStep> all = steps();
  ASSERT_EQ(all.size(), 2u);
  current("postgres", all[0].serverItem, cust, 0, {"id"});
  // The second item joined outer by its condition.
  SetSpecContext *compiler = GSContext(0);
  ASSERT_NE(compiler, nullptr);
  SetTableEntry e;
  ASSERT_TRUE(GSGetEntry(compiler, 1, e));
  e.joinKind = GS_JOIN_OUTER_NOTED;
  e.joinCondition = CMPBinaryNode(EK_EQUAL, CMPFieldRefNode(field(ord, "custid"), 0, 1),
                                  CMPFieldRefNode(field(cust, "id"), 0, 0));
  GSPutEntry(compiler, 1, e);
  uint8_t selection[] = {1, 1};
  SQLResetText();
  ASSERT_EQ(SQLGenFrom(0, 0, 2, selection), 0);
  const std::string from = " FROM sales.customers LEFT OUTER JOIN orders ON orders.custid = sales.customers.id";
  EXPECT_EQ(SQLJoinText(), from);
  // Written again for another statement: the same (the join kinds are restored).
  ASSERT_TRUE(GSGetEntry(compiler, 1, e));
  EXPECT_EQ(e.joinKind, GS_JOIN_OUTER_NOTED);
  SQLResetText();
  ASSERT_EQ(SQLGenFrom(0, 0, 2, selection), 0);
  EXPECT_EQ(SQLJoinText(), from);
  // Two items without join condition are listed.
  e.joinCondition = TR_NULL_HANDLE;
  GSPutEntry(compiler, 1, e);
  SQLResetText();
  ASSERT_EQ(SQLGenFrom(0, 0, 2, selection), 0);
  EXPECT_EQ(SQLJoinText(), " FROM sales.customers, orders");
}

// The sub-select: parenthesised, TOP or LIMIT whether or not the limit may
// be pushed, FOR UPDATE in the outermost context closed by ")" (its column
// list without owners), and 8281
// over a set whose key is not known.
TEST_F(SelectGeneration, SubSelects) {
  struct Case {
    const char *product;
    bool forUpdate;
    std::string text;
  } cases[] = {
      {"postgres", false, " (SELECT id, name FROM sales.customers WHERE sales.customers.id > 1 LIMIT 10  )"},
      {"sqlserver", false, " (SELECT TOP (10 ) id, name FROM sales.customers WHERE sales.customers.id > 1)"},
      {"postgres", true,
       " (SELECT id, name FROM sales.customers WHERE sales.customers.id > 1 LIMIT 10   FOR UPDATE OF "
       "sales.customers)"},
      {"mysql", true, " (SELECT id, name FROM sales.customers WHERE sales.customers.id > 1 LIMIT 10   FOR UPDATE )"},
      // SQL Server's list names table and column, without the owner.
      {"sqlserver", true,
       " (SELECT TOP (10 ) id, name FROM sales.customers WHERE sales.customers.id > 1 FOR UPDATE OF customers.id, "
       "customers.name)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.product) + (c.forUpdate ? " for update" : ""));
    SQLAnalysis() = ServerAnalysis();
    ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
    custStatement(c.product);
    XSSessionOptions().forUpdate = c.forUpdate;
    SQLSelectInput(0).limitMayBePushed = false;
    ServerAnalysis &a = SQLAnalysis();
    NaryNode results;
    results.kind = EK_IN_LIST;
    for (TreePoolHandle h = a.outputs.first; h != TR_NULL_HANDLE;) {
      ServerColumn col;
      ASSERT_EQ(NDLoad(h, col), 0);
      results.args.push_back(col.expression);
      h = col.next;
    }
    uint8_t selection[] = {1};
    SQLResetText();
    ASSERT_EQ(SQLGenSubSelect(0, a.contexts[0].serverCondition[0], 0, 1, selection, number(10), NDNew(results)), 0);
    EXPECT_EQ(SQLJoinText(), c.text);
    // A set whose key fell back to its first field cannot be read for update.
    a.keyUnknown = true;
    SQLResetText();
    EXPECT_EQ(SQLGenSubSelect(0, a.contexts[0].serverCondition[0], 0, 1, selection, number(10), NDNew(results)),
              c.forUpdate ? 8281 : 0);
  }
}
