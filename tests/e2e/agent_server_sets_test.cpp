// Entity sets on a server created through the real vakdbagent: a set
// without a field that can serve as its key is made with warning 7902,
// and a server owner, table or column name that is not a plain identifier
// is refused (8237) before anything is made.
#include <string>
#include <vector>

#include "create_fixture.h"

namespace {

class AgentServerSets : public CreateTest {
 protected:
  void SetUp() override {
    CreateTest::SetUp();
    writeFile(home_ + "/vakalias.vak", "20 tarvosk PG1\n");
  }
  // An entity set's definition record on the server PG1.
  static std::string serverEntity(const char *name, const std::string &owner, const std::string &table) {
    return entity(name) + " ServerAlias = \"PG1\" ServerOwner = \"" + owner + "\" ServerTable = \"" + table + "\"";
  }
};

}  // namespace

TEST_F(AgentServerSets, SetWithoutUsableKeyIsMadeWithAWarning) {
  auto c = session();
  EXPECT_EQ(codes(*c, {serverEntity("Cust", "sales", "customers"), field(1, "name", "Cust", "char", 10),
                       field(2, "city", "Cust", "char", 8)}),
            (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Cust IN VAK").code, 7902) << serverLog();
  EXPECT_NE(serverLog().find("Cust has no field that can serve as its key on the server."), std::string::npos)
      << serverLog();
  // A set with a key field gets no warning.
  EXPECT_EQ(codes(*c, {serverEntity("Ord", "", "orders"),
                       field(1, "no", "Ord", "int", 0, "IndexKind = \"pkey\""), field(2, "qty", "Ord", "int", 0)}),
            (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Ord IN VAK").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  Found cust = find("Cust"), ord = find("Ord");
  ASSERT_EQ(cust.kind, DD_KIND_ENTITY_SET);
  EXPECT_EQ(cust.descriptor[SR_SERVER], 20);
  EXPECT_EQ(ord.kind, DD_KIND_ENTITY_SET);
  EXPECT_EQ(find("city", "Cust").kind, DD_KIND_FIELD);
}

// A name that would change the SQL text is refused when the set is made.
TEST_F(AgentServerSets, NamesThatAreNoPlainIdentifiersAreRefused) {
  struct Case {
    const char *set;
    std::string owner, table, column;
  } cases[] = {
      {"Bad1", "", "orders; DROP TABLE x", ""},
      {"Bad2", "sa les", "orders", ""},
      {"Bad3", "", "orders", "no-1"},
      {"Bad4", "", "1orders", ""},
  };
  auto c = session();
  for (const Case &k : cases) {
    std::string extra = k.column.empty() ? "" : "ServerColumn = \"" + k.column + "\"";
    EXPECT_EQ(codes(*c, {serverEntity(k.set, k.owner, k.table),
                         field(1, "no", k.set, "int", 0, ("IndexKind = \"pkey\" " + extra).c_str())}),
              (std::vector<int>{0, 0}))
        << k.set;
    EXPECT_EQ(run(*c, std::string("CREATE ENTITYSET ") + k.set + " IN VAK").code, 8237) << k.set << serverLog();
  }
  // Plain identifiers with "_", "$" and "#" are names the server reads as written.
  EXPECT_EQ(codes(*c, {serverEntity("Good", "sales_1", "ord$2"),
                       field(1, "no", "Good", "int", 0, "IndexKind = \"pkey\" ServerColumn = \"#no_1\"")}),
            (std::vector<int>{0, 0}));
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Good IN VAK").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  for (const Case &k : cases) EXPECT_EQ(find(k.set).kind, 0) << k.set;
  EXPECT_EQ(find("Good").kind, DD_KIND_ENTITY_SET);
}
