// SQL text of expression trees through the shipped dialect: a table of
// trees written for each server kind against the golden files
// tests/sqlgateway/golden/expression_sql_<kind>.txt (VAK_UPDATE_GOLDEN=1
// rewrites them), then the template routines, join prefixes, table mode,
// the item of an expression and the refusals, each on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "expr_sql_fixture.h"
#include "interpreter/set_option.h"

namespace {

class ExpressionSql : public ExprSqlTest {
 protected:
  struct Case {
    const char *name;
    std::function<TreePoolHandle()> tree;
    int mode = SQL_MODE_QUALIFIED;
  };

  // The trees of the golden files; each is built anew for every server
  // kind (the oracle marks change the tree they write).
  std::vector<Case> cases() {
    auto var = [](uint8_t type, int16_t length) { return param(variable(type, length)); };
    return {
        {"char constant with an apostrophe", [] { return text("O'Brien"); }, SQL_MODE_COLUMN},
        {"empty char constant", [] { return text(""); }},
        {"trimmed char constant", [] { return text("ab   ", VAL_CHAR, true); }},
        {"alpha constant", [] { return text("Mixed Case", VAL_ALPHA); }},
        {"varchar constant", [] { return counted("it's"); }},
        {"varalpha constant", [] { return counted("Zz", VAL_VARALPHA); }},
        {"constant with a backslash", [] { return text("a\\b"); }},
        {"int constant", [] { return integer(42, VAL_INT); }},
        {"longint constant with scale", [] { return integer(-12345, VAL_LONGINT, 2); }},
        {"double constant", [] { return number(3.25, 2); }},
        {"date constant", [] { return number(20240131, 0, VAL_DATE); }},
        {"null constant", [] { return CMPNullNode(); }},
        {"column alone", [this] { return nameOf(); }, SQL_MODE_COLUMN},
        {"column through alias", [this] { return nameOf(); }},
        {"column without alias", [this] { return nameOf(kOrdersBare); }},
        {"column without owner", [this] { return priceOf(); }},
        {"column through role", [this] { return labelOf(); }},
        {"table item", [this] { return binary(EK_EQUAL, nameOf(), priceOf()); }, SQL_MODE_TABLE},
        {"table item without alias", [this] { return binary(EK_LESS, codeOf(), nameOf()); }, SQL_MODE_TABLE},
        {"key parameter", [this] { return field(name, kOrders, VAL_CHAR, 10, FieldRefNode::kKeyParameterDecimals); }},
        {"arithmetic", [this] { return binary(EK_TIMES, binary(EK_PLUS, qtyOf(), integer(1)), priceOf()); }},
        {"power and division", [this] { return binary(EK_DIVIDE, binary(EK_POWER, qtyOf(), integer(2)), priceOf()); }},
        {"logic",
         [this] {
           TreePoolHandle a = binary(EK_EQUAL, nameOf(), text("x"));
           TreePoolHandle b = unary(EK_NOT, unary(EK_IS_NULL, noteOf()));
           return binary(EK_OR, binary(EK_AND, a, b), binary(EK_GREATER, qtyOf(), integer(3)));
         }},
        {"xor", [this] { return binary(EK_XOR, binary(EK_LESS, qtyOf(), integer(1)), binary(EK_NOT_EQUAL, codeOf(), text("k"))); }},
        {"in list", [this] { return binary(EK_IN, qtyOf(), nary(EK_IN_LIST, {integer(1), integer(2), integer(3)})); }},
        {"between", [this] { return ternary(EK_RANGE, priceOf(), integer(1), number(2.5, 1)); }},
        {"concat of three", [this] { return nary(EK_CONCAT, {nameOf(), text("-"), noteOf()}); }},
        {"first value of three", [this] { return nary(EK_FIRST_VALUE, {nameOf(), noteOf(), text("none")}); }},
        {"left and right", [this] { return binary(EK_EQUAL, binary(EK_LEFT, nameOf(), integer(2)), binary(EK_RIGHT, codeOf(), integer(3))); }},
        {"tocharacter", [this] { return binary(EK_EQUAL, binary(EK_TOCHARACTER, qtyOf(), integer(6)), text("12")); }},
        {"char field and char variable", [&] { return binary(EK_EQUAL, nameOf(), var(VAL_CHAR, 20)); }},
        {"char field and short variable", [&] { return binary(EK_GREATER_EQUAL, var(VAL_CHAR, 4), nameOf()); }},
        {"char field and numeric variable", [&] { return binary(EK_EQUAL, nameOf(), var(VAL_LONGINT, 4)); }},
        {"char field and varchar variable", [&] { return binary(EK_LESS, nameOf(), var(VAL_VARCHAR, 30)); }},
        {"like with a variable", [&] { return binary(EK_LIKE, nameOf(), var(VAL_CHAR, 20)); }},
        {"between with variables", [&] { return ternary(EK_RANGE, codeOf(), var(VAL_CHAR, 12), var(VAL_DOUBLE, 8)); }},
        {"parameter for $left", [&] { return binary(EK_EQUAL, nameOf(), param(binary(EK_LEFT, variable(VAL_CHAR, 30), integer(3)))); }},
        {"parameter for an expression", [&] { return binary(EK_EQUAL, nameOf(), param(binary(EK_PLUS, variable(VAL_DOUBLE, 8), integer(1)))); }},
        {"varchar field", [&] { return binary(EK_EQUAL, noteOf(), nary(EK_CONCAT, {var(VAL_CHAR, 5), text("ab  ")})); }},
        {"guarded first value",
         [this] {
           TreePoolHandle guard = binary(EK_WHERE_VALUE, unary(EK_NOT, unary(EK_IS_NULL, nameOf())), nameOf());
           return binary(EK_EQUAL, nary(EK_FIRST_VALUE, {guard, text("zz")}), text("abc"));
         }},
        {"parameter of is null", [&] { return param(unary(EK_IS_NULL, variable(VAL_CHAR, 3))); }},
        {"parameter of not is null", [&] { return param(unary(EK_NOT, unary(EK_IS_NULL, variable(VAL_CHAR, 3)))); }},
        {"parameter of is null of an expression", [&] { return param(unary(EK_IS_NULL, binary(EK_PLUS, variable(VAL_LONGINT, 4), integer(1)))); }},
        {"parameter of not", [&] { return param(unary(EK_NOT, variable(VAL_INT, 2))); }},
        {"plain parameter", [&] { return var(VAL_DOUBLE, 8); }},
        {"variable", [] { return variable(VAL_LONGINT, 4); }},
        {"form 1", [] { return param(variable(VAL_CHAR, 20), 12 * 10 + 1); }},
        {"form 2", [] { return param(variable(VAL_DOUBLE, 8), 9 * 10 + 2); }},
        {"form 3", [] { return param(variable(VAL_CHAR, 20), 3); }},
        {"form 4", [] { return param(variable(VAL_LONGINT, 4), 6 * 10 + 4); }},
        {"form 5", [] { return param(text("it's"), 7 * 10 + 5); }},
        {"form 5 empty", [] { return param(text(""), 3 * 10 + 5); }},
        {"form 6", [] { return param(variable(VAL_VARCHAR, 20), 6); }},
        {"width 0 counts as 1", [] { return param(variable(VAL_CHAR, 20), 1); }},
        {"serverfunction", [this] { return nary(EK_SERVERFUNCTION, {text("UPPER(?) || 'x'"), nameOf()}); }},
        {"serverfunction without text", [this] { return nary(EK_SERVERFUNCTION, {nameOf(), text("x")}); }},
        {"kind without template", [this] { return binary(EK_EQUAL, qtyOf(), unary(EK_RANDOM, integer(1))); }},
        {"literal sql", [] { return sqlText("x > 1 AND y = 'a'"); }},
        {"char parameters in arithmetic", [&] { return binary(EK_PLUS, var(VAL_CHAR, 4), var(VAL_ALPHA, 4)); }},
    };
  }

  // The lines of one server kind: "name: text", with " [error n]" after a
  // failure and " [raised n]" for a code raised while the text went on.
  std::string run(const char *product) {
    std::string out;
    for (const Case &c : cases()) {
      startGateway(product);
      clearOutcome();
      int16_t rc = 0;
      std::string sql = generated(c.tree(), c.mode, 0, &rc);
      out += std::string(c.name) + ": " + sql;
      if (rc) out += " [error " + std::to_string(rc) + "]";
      if (lastRaised()) out += " [raised " + std::to_string(lastRaised()) + "]";
      out += "\n";
    }
    return out;
  }

  static std::string goldenPath(const std::string &kind) {
    return std::string(VAK_TEST_SOURCE_DIR) + "/tests/sqlgateway/golden/expression_sql_" + kind + ".txt";
  }
};

}  // namespace

TEST_F(ExpressionSql, EveryKindAgainstItsGoldenFile) {
  struct Kind {
    const char *file;
    const char *product;  // reported by the connection; none: generic
  } kinds[] = {{"generic", nullptr}, {"postgres", "postgres"}, {"sqlserver", "sqlserver"}, {"oracle", "oracle"},
               {"mysql", "mysql"}};
  for (const Kind &k : kinds) {
    std::string text = run(k.product);
    if (std::getenv("VAK_UPDATE_GOLDEN")) {
      std::ofstream(goldenPath(k.file)) << text;
      continue;
    }
    std::ifstream in(goldenPath(k.file));
    ASSERT_TRUE(in) << goldenPath(k.file);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << k.file;
  }
}

// The placeholders of a template, one by one.
TEST_F(ExpressionSql, NextPlaceholder) {
  struct Case {
    const char *text;
    std::vector<int> digits;  // in order, ending with 9
    std::vector<bool> integers;
  } cases[] = {
      {"#1 + #2", {1, 2, 9}, {false, false, false}},
      {"F(#2i, !1)", {2, -1, 9}, {true, false, false}},
      {"#4 #0 #n !3i#1", {-3, 1, 9}, {true, false, false}},
      {"no placeholder #", {9}, {false}},
      {"", {9}, {false}},
  };
  for (const Case &c : cases) {
    std::string t = c.text;
    size_t pos = 0;
    for (size_t i = 0; i < c.digits.size(); ++i) {
      bool integer = true;
      EXPECT_EQ(SQLNextPlaceholder(t, &pos, &integer, nullptr), c.digits[i]) << c.text << " #" << i;
      EXPECT_EQ(integer, c.integers[i]) << c.text << " #" << i;
    }
    EXPECT_EQ(pos, t.size()) << c.text;
  }
}

// Templates that reorder, repeat, leave out, expand and repeat operands.
TEST_F(ExpressionSql, TemplateWalks) {
  struct Case {
    int kind;
    const char *templ;
    std::function<TreePoolHandle()> tree;
    const char *text;
    int16_t rc;
  } cases[] = {
      {EK_MINUS, "#2 - #1", [this] { return binary(EK_MINUS, qtyOf(), integer(1)); }, "1 - o.Qty", 0},
      {EK_MINUS, "#1i % #1", [this] { return binary(EK_MINUS, qtyOf(), integer(1)); }, "o.Qty % o.Qty", 0},
      {EK_MINUS, "ABS(#1)", [this] { return binary(EK_MINUS, qtyOf(), integer(1)); }, "ABS(o.Qty)", 0},
      {EK_MINUS, "#3 - #1", [this] { return binary(EK_MINUS, qtyOf(), integer(1)); }, "", 8201},
      {EK_CONCAT, "F(#1, #n)", [this] { return nary(EK_CONCAT, {qtyOf(), integer(2), text("c")}); },
       "F(o.Qty, 2, 'c')", 0},
      {EK_CONCAT, "G(#1 | #2 #n)", [this] { return nary(EK_CONCAT, {qtyOf(), integer(2), text("c")}); },
       "G(o.Qty | 2 'c')", 0},
      {EK_CONCAT, "H(#1 + #2)", [this] { return nary(EK_CONCAT, {qtyOf(), integer(2), text("c")}); },
       "H(o.Qty + 2)", 0},
      {EK_CONCAT, "K(#1, #2, #3)", [this] { return nary(EK_CONCAT, {qtyOf()}); }, "K(o.Qty, , )", 0},
      {EK_FIRST_VALUE, "C(#1#{, #2})", [this] { return nary(EK_FIRST_VALUE, {qtyOf(), integer(2), text("c")}); },
       "C(o.Qty, 2 , 'c' )", 0},
      {EK_FIRST_VALUE, "C(#1#{;#2})!", [this] { return nary(EK_FIRST_VALUE, {qtyOf()}); }, "C(o.Qty)!", 0},
  };
  for (const Case &c : cases) {
    entry(c.kind).text = c.templ;
    int16_t rc = 0;
    std::string sql = generated(c.tree(), SQL_MODE_QUALIFIED, 0, &rc);
    EXPECT_EQ(rc, c.rc) << c.templ;
    if (!c.rc) {
      EXPECT_EQ(sql, c.text) << c.templ;
    }
  }
}

// An expanded group or a join-prefixed template is refused beyond 4000
// characters, never written past.
TEST_F(ExpressionSql, TemplateGrowthLimit) {
  std::string out;
  EXPECT_TRUE(SQLExpandRepeat("(#1#{" + std::string(1994, ' ') + ",#2})", 3, &out));
  EXPECT_EQ(out.size(), size_t(SQL_TEMPLATE_MAX));
  EXPECT_FALSE(SQLExpandRepeat("(#1#{" + std::string(1995, ' ') + ",#2})", 3, &out));
  entry(EK_FIRST_VALUE).text = "(#1#{" + std::string(1995, ' ') + ",#2})";
  int16_t rc = 0;
  generated(nary(EK_FIRST_VALUE, {qtyOf(), integer(2), integer(3)}), SQL_MODE_QUALIFIED, 0, &rc);
  EXPECT_EQ(rc, SQL_ERR_NO_TEMPLATE);

  setJoin(kLines, SQL_JOIN_OUTER);
  entry(EK_EQUAL).text = "#1 = #2" + std::string(3980, ' ');
  generated(binary(EK_EQUAL, priceOf(), qtyOf()), SQL_MODE_QUALIFIED, 1, &rc);
  EXPECT_EQ(rc, SQL_ERR_NO_TEMPLATE);
  EXPECT_EQ(joinOf(kLines), SQL_JOIN_OUTER) << "a refused prefix names no item";
  entry(EK_EQUAL).text = "#1 = #2" + std::string(3900, ' ');
  std::string sql = generated(binary(EK_EQUAL, priceOf(), qtyOf()), SQL_MODE_QUALIFIED, 1, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(sql, "LEFT OUTER JOIN LINE_T ON LINE_T.PRICE = o.Qty" + std::string(3900, ' '));
}

// Join conditions: the prefix names the item that joins, outer or inner,
// once; none when the other side is a parameter or outer joins are off.
TEST_F(ExpressionSql, JoinPrefixes) {
  struct Case {
    uint8_t ordersJoin, linesJoin;
    int16_t outerJoins;
    bool parameter;  // the right side is a parameter
    const char *text;
    int named;  // the item whose join kind becomes 2 (-1 none)
  } cases[] = {
      {SQL_JOIN_INNER, SQL_JOIN_OUTER, 1, false, "LEFT OUTER JOIN LINE_T ON LINE_T.PRICE = o.Qty", kLines},
      {SQL_JOIN_OUTER, SQL_JOIN_INNER, 1, false, "LEFT OUTER JOIN sales.ORDERS o ON LINE_T.PRICE = o.Qty", kOrders},
      {SQL_JOIN_INNER, SQL_JOIN_INNER, 1, false, "JOIN LINE_T ON LINE_T.PRICE = o.Qty", kLines},
      {SQL_JOIN_OUTER, SQL_JOIN_INNER, -1, false, "JOIN LINE_T ON LINE_T.PRICE = o.Qty", kLines},
      {SQL_JOIN_OUTER, SQL_JOIN_OUTER, -1, false, "LINE_T.PRICE = o.Qty", -1},
      {SQL_JOIN_WRITTEN, SQL_JOIN_WRITTEN, 1, false, "LINE_T.PRICE = o.Qty", -1},
      {SQL_JOIN_INNER, SQL_JOIN_OUTER, 1, true, "LINE_T.PRICE = ?", -1},
  };
  for (const Case &c : cases) {
    setJoin(kOrders, c.ordersJoin);
    setJoin(kLines, c.linesJoin);
    context->outerJoins = c.outerJoins;
    TreePoolHandle right = c.parameter ? param(variable(VAL_LONGINT, 4)) : qtyOf();
    EXPECT_EQ(generated(binary(EK_EQUAL, priceOf(), right), SQL_MODE_QUALIFIED, 1), c.text);
    uint8_t written = SQL_JOIN_WRITTEN;
    EXPECT_EQ(joinOf(kOrders), c.named == kOrders ? written : c.ordersJoin) << c.text;
    EXPECT_EQ(joinOf(kLines), c.named == kLines ? written : c.linesJoin) << c.text;
  }
  // Without the join flag no prefix is written, and AND takes the prefix
  // of its first operand's item once.
  context->outerJoins = 1;
  setJoin(kLines, SQL_JOIN_OUTER);
  EXPECT_EQ(generated(binary(EK_EQUAL, priceOf(), qtyOf())), "LINE_T.PRICE = o.Qty");
  TreePoolHandle both = binary(EK_AND, binary(EK_EQUAL, priceOf(), qtyOf()), binary(EK_LESS, codeOf(), nameOf()));
  EXPECT_EQ(generated(both, SQL_MODE_QUALIFIED, 1),
            "LEFT OUTER JOIN LINE_T ON (LINE_T.PRICE = o.Qty AND LINE_T.Code < o.CNAME)");
}

// The item of an expression: the first field met in template order.
TEST_F(ExpressionSql, ItemOfAnExpression) {
  entry(EK_MINUS).text = "#2 - #1";
  struct Case {
    std::function<TreePoolHandle()> tree;
    int16_t item;
  } cases[] = {
      {[] { return TR_NULL_HANDLE; }, -1},
      {[] { return text("x"); }, -1},
      {[] { return param(variable(VAL_LONGINT, 4)); }, -1},
      {[this] { return priceOf(); }, kLines},
      {[this] { return binary(EK_EQUAL, integer(1), binary(EK_PLUS, nameOf(kOrdersBare), priceOf())); }, kOrdersBare},
      {[this] { return binary(EK_MINUS, qtyOf(), priceOf()); }, kLines},
      {[this] { return nary(EK_CONCAT, {text("a"), labelOf(), nameOf()}); }, kParts},
      {[this] { return nary(EK_SERVERFUNCTION, {text("f(?)"), nameOf()}); }, -1},
      {[this] { return binary(EK_EQUAL, unary(EK_RANDOM, integer(1)), qtyOf()); }, SQL_ERR_NO_TEMPLATE},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(SQLExprServer(cases[i].tree()), cases[i].item) << i;
  SQLResetText();
  SQLExprServer(binary(EK_EQUAL, qtyOf(), priceOf()));
  EXPECT_EQ(SQLJoinText(), "") << "nothing is written";
}

// Table mode writes the table item of the first field once; on SQL Server
// a blank follows it when rows are changed under FOR UPDATE.
TEST_F(ExpressionSql, TableItemOnceAndSqlServerForUpdate) {
  TreePoolHandle tree = binary(EK_AND, binary(EK_EQUAL, nameOf(), priceOf()), binary(EK_LESS, codeOf(), text("x")));
  EXPECT_EQ(generated(tree, SQL_MODE_TABLE), "sales.ORDERS o");
  SQLTranslation().tableItemWritten = false;
  startGateway("sqlserver");
  bool saved = XSSessionOptions().forUpdate;
  struct Case {
    bool forUpdate, changes;
    const char *text;
  } cases[] = {{true, true, "LINE_T "}, {true, false, "LINE_T"}, {false, true, "LINE_T"}};
  for (const Case &c : cases) {
    XSSessionOptions().forUpdate = c.forUpdate;
    SQLTranslation().changesRows = c.changes;
    SQLTranslation().tableItemWritten = false;
    EXPECT_EQ(generated(priceOf(), SQL_MODE_TABLE), c.text);
  }
  XSSessionOptions().forUpdate = saved;
}

// Names written from the statement are plain identifiers too.
TEST_F(ExpressionSql, AliasThatIsNoPlainIdentifierIsRefused) {
  addItem(4, supplier, parts, SQL_JOIN_INNER);
  ASSERT_EQ(addAlias("x y", 4), 0);
  int16_t rc = 0;
  EXPECT_EQ(generated(labelOf(4), SQL_MODE_QUALIFIED, 0, &rc), "");
  EXPECT_EQ(rc, EC_SQL_TEXT);
  EXPECT_EQ(generated(labelOf(4), SQL_MODE_TABLE, 0, &rc), "Parts");
  EXPECT_EQ(rc, EC_SQL_TEXT);
  EXPECT_EQ(generated(labelOf(4), SQL_MODE_COLUMN), "Label");
}
