// SQL text of the server conditions of statements compiled with the real
// compiler over the sets of server 20 ("PG1" of "tarvosk") through the
// shipped dialect: qualified columns (with owner and table, or through
// the statement's alias), quoted constants and the parameters that stand
// for the agent's values.
#include <gtest/gtest.h>

#include "compiler/lexer/lexer.h"
#include "server_set_fixture.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_text.h"

namespace compiled_sql_tests {

class ExpressionSqlCompiled : public ServerSetTest {
 protected:
  // The text of the server condition of the step at table position 0 of
  // context 0 after the statement, in a mode; "" with *rc the error.
  static std::string serverText(int position, int mode, int16_t *rc) {
    SQLResetText();
    *rc = SQLGenExpr(SQLAnalysis().contexts[0].serverCondition[position], mode, 0);
    return SQLJoinText();
  }
};

TEST_F(ExpressionSqlCompiled, ServerConditionsOfCompiledStatements) {
  ASSERT_TRUE(shippedDialect) << "the build's home holds tarvosk.sql";
  struct Case {
    const char *statement;
    int mode;
    const char *text;
  } cases[] = {
      {"find cust where name = \"O'Hara\" and id > 3", SQL_MODE_QUALIFIED,
       "(sales.customers.name = 'O''Hara' AND sales.customers.id > 3)"},
      {"find cust where name = \"O'Hara\" and id > 3", SQL_MODE_COLUMN, "(name = 'O''Hara' AND id > 3)"},
      {"find ord where note = t1 or amount between 1 and 2", SQL_MODE_QUALIFIED,
       "(orders.note = ? OR (orders.amount BETWEEN 1 AND 2))"},
      {"select c.city from cust c where c.city like \"B%\"", SQL_MODE_QUALIFIED, "c.city LIKE 'B%'"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(compile(c.statement), PRS_PARSED) << c.statement;
    int16_t rc = 0;
    EXPECT_EQ(serverText(0, c.mode, &rc), c.text) << c.statement;
    EXPECT_EQ(rc, 0) << c.statement;
  }
}

}  // namespace compiled_sql_tests
