// The shipped dialect tarvosk.sql on a real server: it is in the built
// home and loads; every expression node kind the compiler builds has its
// entry, of the class of the node's layout, with a template exactly when it
// is translatable; and every template, written by SQLGenExpr over columns
// of a test table, constants and typed parameters, is accepted by
// PREPARE on a PostgreSQL 15 server of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "expr_sql_fixture.h"
#include "pg_server.h"

namespace {

class ShippedDialectPg : public ExprSqlTest {
 protected:
  // The parameter types of the tree being built, in the order of its "?".
  std::vector<std::string> types;

  TreePoolHandle typed(uint8_t type, int16_t length, const char *pgType) {
    types.push_back(pgType);
    return param(variable(type, length));
  }
  TreePoolHandle integerParam() { return typed(VAL_LONGINT, 4, "integer"); }
  TreePoolHandle doubleParam() { return typed(VAL_DOUBLE, 8, "double precision"); }
  TreePoolHandle textParam() { return typed(VAL_CHAR, 10, "varchar"); }
  TreePoolHandle subquery(int comparison, int16_t quantifier) {
    SubqueryNode s;
    s.left = qtyOf();
    s.comparison = int16_t(comparison);
    s.quantifier = quantifier;
    return NDNew(s);
  }

  struct Case {
    std::function<TreePoolHandle()> tree;
    bool condition;  // written after WHERE; else as the selected value
  };
  // Per node kind with a template, the trees that use it.
  std::multimap<int, Case> cases() {
    std::multimap<int, Case> c;
    auto value = [&](int kind, std::function<TreePoolHandle()> t) { c.insert({kind, {t, false}}); };
    auto condition = [&](int kind, std::function<TreePoolHandle()> t) { c.insert({kind, {t, true}}); };
    value(EK_NULL, [] { return CMPNullNode(); });
    value(EK_CONST, [] { return text("it's"); });
    value(EK_CONST, [] { return number(2.5, 1); });
    value(EK_FIELD, [this] { return priceOf(); });
    value(EK_VARIABLE, [this] {
      types.push_back("integer");
      return variable(VAL_LONGINT, 4);
    });
    value(EK_INDIRECT, [this] { return doubleParam(); });
    value(EK_INDIRECT_ALT, [this] {
      types.push_back("integer");
      IndirectNode n;
      n.kind = EK_INDIRECT_ALT;
      n.operand = variable(VAL_LONGINT, 4);
      return NDNew(n);
    });
    condition(EK_SQL_TEXT, [] { return sqlText("qty > 1 AND code <> 'x'"); });
    for (int k = EK_PLUS; k <= EK_DIVIDE; ++k) value(k, [this, k] { return binary(k, qtyOf(), doubleParam()); });
    value(EK_POWER, [this] { return binary(EK_POWER, priceOf(), integer(2)); });
    for (int k = EK_LESS; k <= EK_NOT_EQUAL; ++k) {
      condition(k, [this, k] { return binary(k, qtyOf(), integerParam()); });
      condition(k, [this, k] { return binary(k, nameOf(), text("abc")); });
    }
    condition(EK_LIKE, [this] { return binary(EK_LIKE, nameOf(), textParam()); });
    condition(EK_IN, [this] { return binary(EK_IN, qtyOf(), nary(EK_IN_LIST, {integer(1), integerParam(), integer(3)})); });
    condition(EK_IN_LIST, [this] { return binary(EK_IN, nameOf(), nary(EK_IN_LIST, {text("a")})); });
    for (int k = EK_AND; k <= EK_XOR; ++k)
      condition(k, [this, k] {
        return binary(k, binary(EK_LESS, qtyOf(), integer(4)), binary(EK_EQUAL, codeOf(), textParam()));
      });
    value(EK_TOCHARACTER, [this] { return binary(EK_TOCHARACTER, qtyOf(), integerParam()); });
    value(EK_WHERE_VALUE, [this] { return binary(EK_WHERE_VALUE, binary(EK_GREATER, qtyOf(), integer(1)), nameOf()); });
    value(EK_LEFT, [this] { return binary(EK_LEFT, nameOf(), integerParam()); });
    value(EK_RIGHT, [this] { return binary(EK_RIGHT, codeOf(), integer(3)); });
    // The aggregates a grouping on the server selects.
    for (int k = EK_TOTAL; k <= EK_MIN; ++k)
      value(k, [this, k] {
        AggregateNode n;
        n.kind = int16_t(k);
        n.operand = qtyOf();
        return NDNew(n);
      });
    condition(EK_NOT, [this] { return unary(EK_NOT, binary(EK_EQUAL, qtyOf(), integer(1))); });
    condition(EK_IS_NULL, [this] { return unary(EK_IS_NULL, noteOf()); });
    condition(EK_RANGE, [this] { return ternary(EK_RANGE, priceOf(), doubleParam(), number(2.5, 1)); });
    for (int16_t q = EK_QUANT_NONE; q <= EK_QUANT_ANY; ++q) {
      condition(EK_QUANTIFIER_SINGLE + q, [this, q] { return subquery(EK_EQUAL, q); });
      condition(EK_SUBQUERY, [this, q] { return subquery(EK_GREATER, q); });
    }
    value(EK_FIRST_VALUE, [this] { return nary(EK_FIRST_VALUE, {noteOf(), nameOf(), text("none")}); });
    value(EK_FIRST_VALUE, [this] { return nary(EK_FIRST_VALUE, {noteOf(), textParam()}); });
    value(EK_CONCAT, [this] { return nary(EK_CONCAT, {nameOf(), text("-"), noteOf()}); });
    condition(EK_SERVERFUNCTION, [this] {
      types.push_back("integer");
      return nary(EK_SERVERFUNCTION, {text("upper(cname) = 'A' OR qty = ?"), qtyOf()});
    });
    return c;
  }

  // The text with its "?" numbered as the server's parameters.
  static std::string numbered(const std::string &sql) {
    std::string out;
    int n = 0;
    for (char ch : sql) out += ch == '?' ? "$" + std::to_string(++n) : std::string(1, ch);
    return out;
  }
};

// The sub-select of the comparisons: a column of the test table.
int16_t testSubSelect(TreePoolHandle, int) { return SQLAppendText(SQL_TEXT_RAW, " (SELECT qty FROM t)", 20); }

// The class an entry must have for the node's layout.
int16_t layoutClass(int kind) {
  switch (NDExprLayout(kind).cls) {
    case ELC_BINARY: return 2;
    case ELC_UNARY:
    case ELC_AGGREGATE:
    case ELC_TARGET_VALUE: return 1;
    case ELC_FUNCTION3:
    case ELC_RANGE: return 3;
    case ELC_NARY:
    case ELC_SUBQUERY: return -1;
    default: return 0;
  }
}

}  // namespace

TEST_F(ShippedDialectPg, IsInTheHomeAndHasAnEntryForEveryKindTheCompilerBuilds) {
  std::ifstream file(std::string(VAK_TEST_HOME_DIR) + "/tarvosk.sql");
  ASSERT_TRUE(file) << "the build's home holds tarvosk.sql";
  int kinds = 0;
  for (int k = 0; k < DIALECT_ENTRIES; ++k) {
    if (!NDKindName(k)) continue;
    ++kinds;
    const DialectEntry *e = SQLDialectEntry(k);
    ASSERT_NE(e, nullptr) << NDKindName(k);
    EXPECT_EQ(e->cls, layoutClass(k)) << NDKindName(k);
    EXPECT_EQ(e->hasText, e->translatable != 0) << NDKindName(k);
  }
  EXPECT_GT(kinds, 100);
  // The kinds the writer translates; a few the server has no equal for.
  for (int k : {EK_PLUS, EK_EQUAL, EK_LIKE, EK_IN, EK_AND, EK_NOT, EK_IS_NULL, EK_RANGE, EK_FIRST_VALUE, EK_CONCAT,
                EK_IN_LIST, EK_SUBQUERY, EK_SERVERFUNCTION, EK_TOCHARACTER, EK_LEFT, EK_RIGHT, EK_WHERE_VALUE})
    EXPECT_TRUE(SQLDialectEntry(k)->translatable) << NDKindName(k);
  for (int k : {EK_RANDOM, EK_MESSAGEBOX, EK_ASSIGN, EK_EQUAL_STAR, EK_JAVA, EK_SOUNDEX, EK_DOC_FIELD})
    EXPECT_FALSE(SQLDialectEntry(k)->translatable) << NDKindName(k);
}

TEST_F(ShippedDialectPg, EveryTemplateIsAcceptedByTheServer) {
  PgServer pg;
  ASSERT_TRUE(pg.ok()) << pg.error();
  ASSERT_TRUE(pg.createUserAndDatabase("alice", "secret1", "shop"));
  pg.query("CREATE TABLE t (cname char(10), note varchar(20), qty integer, price double precision, code char(10))",
           "shop");
  ASSERT_EQ(pg.error(), "");
  SQLSubSelect() = testSubSelect;
  startGateway("postgres");
  std::multimap<int, Case> all = cases();
  for (int k = 0; k < DIALECT_ENTRIES; ++k) {
    const DialectEntry *e = SQLDialectEntry(k);
    if (NDKindName(k) && e && e->hasText) {
      EXPECT_TRUE(all.count(k)) << "no case for " << NDKindName(k);
    }
  }
  int n = 0;
  for (const auto &[kind, c] : all) {
    types.clear();
    int16_t rc = 0;
    std::string expr = numbered(generated(c.tree(), SQL_MODE_COLUMN, 0, &rc));
    ASSERT_EQ(rc, 0) << NDKindName(kind);
    std::string list;
    for (const std::string &t : types) list += (list.empty() ? "" : ", ") + t;
    std::string sql = "PREPARE p" + std::to_string(++n) + (list.empty() ? "" : "(" + list + ")") + " AS SELECT " +
                      (c.condition ? "1 FROM t WHERE " + expr : expr + " FROM t WHERE qty > 0");
    pg.query(sql, "shop");
    EXPECT_EQ(pg.error(), "") << NDKindName(kind);
  }
  SQLSubSelect() = nullptr;
}
