// The generator's column-update check: the dialect of the current server
// (server 20, an alias of "tarvosk", with a dialect file of the test's own
// in the SQLCPI folder) says which columns a CHANGE may set; the value
// columns of a CHANGE are checked, those of an ADD are not.
#include <gtest/gtest.h>

#include <string>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "raise_capture.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/sql_translation.h"

namespace {

constexpr int kServer = 20;

class ColumnUpdate : public VakHomeTest {
 protected:
  TempDir cpi;
  ScopedEnv sqlcpi{"SQLCPI", cpi.path().c_str()};

  void SetUp() override {
    writeMessages("8238ELBplain only\n8239ELBno dates\n");
    configure();
    startErrors();
    clearOutcome();
    ASSERT_EQ(TRInitPool(), 0);
    home.write(SRV_ALIAS_FILE, "20 tarvosk pg\n");
  }
  void TearDown() override {
    SQLTerminate();
    SQLTranslation() = SQLTranslationState();
    CNFResetForTests();
  }

  // The gateway with a dialect file whose header is the one given (the
  // shipped file when empty) loaded for server 20, current and changing
  // rows or not.
  void dialect(const std::string &header, bool changesRows = true) {
    std::string shipped = TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/tarvosk.sql");
    ASSERT_FALSE(shipped.empty());
    if (!header.empty()) {
      size_t at = shipped.find("\n1|0|||1|0|1\n");
      ASSERT_NE(at, std::string::npos) << "the shipped header has moved";
      shipped.replace(at + 1, 11, header);
    }
    cpi.write("tarvosk.sql", shipped);
    SQLTerminate();
    ASSERT_EQ(SQLInit(), 0);
    ASSERT_EQ(SRVLoadDialect(kServer), 0);
    SQLTranslation().currentServer = kServer;
    SQLTranslation().changesRows = changesRows;
    clearOutcome();
  }

  // A field node of the value type (the column), slot 0: item 0.
  static TreePoolHandle column(uint8_t type) {
    FieldRefNode f;
    f.type = type;
    return NDNew(f);
  }
  // The assignment list of an ADD or CHANGE: the column gets a constant.
  static TreePoolHandle assignments(TreePoolHandle target) {
    BinaryNode assign;
    assign.kind = EK_ASSIGN;
    assign.left = target;
    assign.right = column(VAL_CHAR);
    NaryNode list;
    list.args.push_back(NDNew(assign));
    return NDNew(list);
  }
};

}  // namespace

TEST_F(ColumnUpdate, TheDialectDecidesWhichColumnsAChangeSets) {
  struct Case {
    const char *header;  // "" the shipped one
    uint8_t type;
    int16_t refused;
  } cases[] = {
      {"", VAL_CHAR, 0},
      {"", VAL_DATE, 0},
      {"", VAL_LONGINT, 0},
      {"1|0|||1|1|1", VAL_CHAR, 0},
      {"1|0|||1|1|1", VAL_CHAR | VAL_NOCASE_BIT, 0},  // the text flags are masked off
      {"1|0|||1|1|1", VAL_LONGINT, 8238},
      {"1|0|||1|1|1", VAL_DATE, 8238},
      {"1|0|||1|1|1", VAL_VARCHAR, 0},
      {"1|0|||1|1|1", VAL_DOUBLE, 8238},
      {"1|0|||0|0|1", VAL_DATE, 8239},
      {"1|0|||0|0|1", VAL_LONGINT, 0},
      {"1|0|||0|0|1", VAL_CHAR, 0},
  };
  for (const Case &c : cases) {
    dialect(c.header);
    EXPECT_EQ(SQLCheckColumnUpdate(column(c.type)), c.refused) << c.header << " type " << int(c.type);
    EXPECT_EQ(lastRaised(), c.refused) << c.header << " type " << int(c.type);
  }
}

// The value columns of a CHANGE stop at a refused column before anything
// else is looked at; those of an ADD are not checked (they go on to the
// field's definition, which this test has not made).
TEST_F(ColumnUpdate, OnlyAChangeIsChecked) {
  dialect("1|0|||1|1|1", true);
  EXPECT_EQ(SQLBuildValueColumns(assignments(column(VAL_LONGINT)), 0), 8238);
  EXPECT_EQ(lastRaised(), 8238);
  dialect("1|0|||1|1|1", false);
  EXPECT_NE(SQLBuildValueColumns(assignments(column(VAL_LONGINT)), 0), 8238);
  EXPECT_NE(lastRaised(), 8238);
}
