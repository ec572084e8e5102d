// Planning the server statements of statements compiled with the real
// compiler over sets on server 20 ("PG1" of "tarvosk"): one SELECT per
// retrieval step, runs of a named set's items, idle runs, batches and key
// matching, key conditions, and the dumps of the plans per server kind.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "server_set_fixture.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/select/sel_select.h"

namespace planning_tests {

class ServerPlanning : public ServerSetTest {
 protected:
  void SetUp() override {
    ServerSetTest::SetUp();
    SQLInstallPlanningHooks();
  }
  // The dump of the last statement, handles left out.
  static std::string lastDump() { return dumps().empty() ? "" : dumps().back(); }
};

}  // namespace planning_tests

using namespace planning_tests;


namespace planning_tests {

// The statements of the golden dumps: one step, a row limit, sorting on
// the server, an agent value as parameter, a conjunct the agent keeps,
// two steps on one server, and a statement on local sets only.
const char *const kGoldenStatements[] = {
    "find cust where id > 1",
    "find 10 cust where id > 1",
    "find 10 cust where id > 1 and $modulus(id, 2) = 1",
    "select city, name from cust where id > 1 order by city, id descending",
    "find cust where name = t1 and city like \"B%\"",
    "select no, amount from ord where amount > 5 and odate > 20240101",
    "select name, no from cust, ord where custid = id and amount > v1",
    "find emp where age > 1",
};

std::string goldenPath(const std::string &kind) {
  return std::string(VAK_TEST_SOURCE_DIR) + "/tests/sqlgateway/golden/select/" + kind + ".txt";
}

}  // namespace planning_tests

// The plans as the tree dumper writes them, per server kind (the kind a
// connection would have reported; generic before any did).
TEST_F(ServerPlanning, DumpsPerServerKind) {
  struct Kind {
    const char *file;
    const char *product;
  } kinds[] = {{"generic", nullptr}, {"postgres", "postgres"}, {"sqlserver", "sqlserver"}, {"oracle", "oracle"},
               {"mysql", "mysql"}};
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.file);
    SQLTerminate();
    ASSERT_EQ(SQLInit(), 0);
    ASSERT_EQ(SRVLoadDialect(kServer), 0);
    if (k.product) SRVKindCode(kServer, k.product);
    std::string text;
    for (const char *statement : kGoldenStatements) {
      dumps().clear();
      ASSERT_EQ(compile(statement), PRS_PARSED) << statement << " " << reportedCodes()[0];
      text += std::string("> ") + statement + "\n" + lastDump();
    }
    if (std::getenv("VAK_UPDATE_GOLDEN")) {
      std::ofstream(goldenPath(k.file)) << text;
      continue;
    }
    std::ifstream in(goldenPath(k.file));
    ASSERT_TRUE(in) << goldenPath(k.file);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
  }
}
