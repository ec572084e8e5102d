// The generator's column-update check: the dialect of the statement's
// server (server 20 of the gateway's server-set fixture, whose dialect file
// the test rewrites) says which columns the SET clause of an UPDATE may
// name; CHANGE statements are compiled with the real compiler, and an ADD
// (an INSERT) is not checked.
#include <gtest/gtest.h>

#include <string>

#include "compiler/nodes/expr_nodes.h"
#include "server_set_fixture.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/planning/pln_plan.h"

namespace {

// Header lines of the dialect file: the shipped one, one whose server
// updates plain text columns only, one without date updates.
constexpr const char *kShipped = "1|0|||1|0|1";
constexpr const char *kPlainOnly = "1|0|||1|1|1";
constexpr const char *kNoDates = "1|0|||0|0|1";

class ColumnUpdate : public ServerSetTest {
 protected:
  void SetUp() override {
    ServerSetTest::SetUp();
    if (HasFatalFailure()) return;
    SQLInstallPlanningHooks();
    SRVKindCode(kServer, "postgres");
  }

  // Loads the shipped dialect with another header for server 20.
  void dialect(const char *header) {
    std::string text = TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/tarvosk.sql");
    size_t at = text.find(std::string("\n") + kShipped + "\n");
    ASSERT_NE(at, std::string::npos) << "the shipped header has moved";
    text.replace(at + 1, std::strlen(kShipped), header);
    cpi.write("tarvosk.sql", text);
    ASSERT_EQ(SRVLoadDialect(kServer), 0);
  }
  int lastCode() const { return reports().empty() ? 0 : reports().back().code; }
};

}  // namespace

TEST_F(ColumnUpdate, TheDialectDecidesWhichColumnsAChangeSets) {
  struct Case {
    const char *header;
    const char *statement;
    int refused;  // 0: compiled
  } cases[] = {
      {kShipped, "change all ord where no = 1 let odate = 20200101", 0},
      {kShipped, "change all ord where no = 1 let custid = 3", 0},
      {kPlainOnly, "change all cust where id = 1 let name = \"x\"", 0},
      {kPlainOnly, "change all ord where no = 1 let note = \"n\"", 0},  // a varying text is text too
      {kPlainOnly, "change all ord where no = 1 let custid = 3", SQL_ERR_NOT_PLAIN_UPDATE},
      {kPlainOnly, "change all ord where no = 1 let amount = 2.5", SQL_ERR_NOT_PLAIN_UPDATE},
      {kPlainOnly, "change all ord where no = 1 let odate = 20200101", SQL_ERR_NOT_PLAIN_UPDATE},
      // The keyed UPDATE of each fetched row is checked as the whole one.
      {kPlainOnly, "change all ord where no = 1 let custid = $modulus(custid, 7)", SQL_ERR_NOT_PLAIN_UPDATE},
      {kNoDates, "change all ord where no = 1 let odate = 20200101", SQL_ERR_DATE_UPDATE},
      {kNoDates, "change all ord where no = 1 let custid = 3", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.header) + ": " + c.statement);
    dialect(c.header);
    reports().clear();
    EXPECT_EQ(compile(c.statement), c.refused ? PRS_FAILED : PRS_PARSED) << lastCode();
    EXPECT_EQ(lastCode(), c.refused);
  }
}

// An ADD writes an INSERT, which names every column it sets.
TEST_F(ColumnUpdate, AnAddIsNotChecked) {
  for (const char *header : {kPlainOnly, kNoDates}) {
    SCOPED_TRACE(header);
    dialect(header);
    reports().clear();
    EXPECT_EQ(compile("add ord let no = 5 custid = 3 odate = 20200101"), PRS_PARSED) << lastCode();
  }
}

// The check looks at the column's type without its text flags.
TEST_F(ColumnUpdate, TheTextFlagsDoNotCount) {
  dialect(kPlainOnly);
  SQLTranslation().currentServer = kServer;
  for (uint8_t type : {uint8_t(VAL_CHAR), uint8_t(VAL_ALPHA), uint8_t(VAL_VARALPHA), uint8_t(VAL_CHAR | VAL_NOCOLLATE_BIT)}) {
    FieldRefNode f;
    f.type = type;
    EXPECT_EQ(SQLCheckColumnUpdate(NDNew(f)), 0) << int(type);
  }
}
