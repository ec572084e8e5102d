// Server sets read by the real vakdbagent from a PostgreSQL 15 of the
// test's own: the user shopuser owns the database "shop" with the table
// shopuser.parts, which the entity set Part of the server "pg" (an alias of
// "tarvosk") names; the local entity set Stock sits beside it. CONNECT and
// DISCONNECT with their checks, and the connect texts kept out of the
// server log.
#include <string>
#include <vector>

#include "server_session_fixture.h"

namespace {

class AgentServerReads : public ServerSessionTest {
 protected:
  void SetUp() override {
    ServerSessionTest::SetUp();
    if (HasFatalFailure()) return;
    pg_.query("CREATE SCHEMA shopuser AUTHORIZATION shopuser", "shop");
    pg_.query("CREATE TABLE shopuser.parts (pno integer PRIMARY KEY, pname varchar(20), price integer, made date)",
              "shop");
    pg_.query("ALTER TABLE shopuser.parts OWNER TO shopuser", "shop");
    pg_.query("INSERT INTO shopuser.parts VALUES (1, 'bolt', 5, '2020-01-02'), (2, 'nut', 12, '2021-03-04'),"
              " (3, 'axle', NULL, '2022-05-06'), (4, 'cog', 40, '2023-07-08')",
              "shop");
    ASSERT_EQ(pg_.query("SELECT count(*) FROM shopuser.parts", "shop"), "4\n") << pg_.error();
    auto c = session();
    ASSERT_EQ(codes(*c, {entity("Part") + " ServerAlias = \"pg\" ServerOwner = \"shopuser\" ServerTable = \"parts\"",
                         field(1, "pno", "Part", "int", 0, "IndexKind = \"pkey\""), field(2, "pname", "Part", "char", 20),
                         field(3, "price", "Part", "int", 0), field(4, "made", "Part", "date", 0)}),
              (std::vector<int>{0, 0, 0, 0, 0}));
    ASSERT_EQ(run(*c, "CREATE ENTITYSET Part IN VAK").code, 0) << serverLog();
    ASSERT_EQ(run(*c, "ENDTRANSACTION").code, 0);
    endSession(*c);
  }
};

}  // namespace

// CONNECT opens the server's connection once; a second CONNECT is refused
// and leaves it open; DISCONNECT ends it, and a second one is refused.
TEST_F(AgentServerReads, ConnectAndDisconnect) {
  auto c = serverSession();
  EXPECT_EQ(run(*c, "OUTPUT $isconnected(\"pg\")").lines, (std::vector<std::string>{"0"}));
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT $isconnected(\"pg\")").lines, (std::vector<std::string>{"1"}));
  EXPECT_TRUE(waitForSessions(1));
  EXPECT_EQ(run(*c, connect()).code, 8276);
  EXPECT_NE(serverLog().find("The server tarvosk is connected already."), std::string::npos) << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT $isconnected(\"pg\")").lines, (std::vector<std::string>{"1"}));
  EXPECT_EQ(sessions(), 1);
  EXPECT_EQ(run(*c, "DISCONNECT FROM \"pg\"").code, 0) << serverLog();
  EXPECT_TRUE(waitForSessions(0));
  EXPECT_EQ(run(*c, "OUTPUT $isconnected(\"pg\")").lines, (std::vector<std::string>{"0"}));
  EXPECT_EQ(run(*c, "DISCONNECT FROM \"pg\"").code, 8275);
  // The agent goes on: a new connect works.
  EXPECT_EQ(run(*c, connect()).code, 0) << serverLog();
  EXPECT_TRUE(waitForSessions(1));
  endSession(*c);
  EXPECT_TRUE(waitForSessions(0));
}

// The checks of the alias and the connect texts refuse the statement
// before anything reaches the server.
TEST_F(AgentServerReads, ConnectChecksItsTexts) {
  std::string port = "\"" + std::to_string(pg_.port()) + "\"";
  struct Case {
    std::string statement;
    int code;
  } cases[] = {
      {connect("\"pgpgpgpgp\""), 8227},
      {connect("\"pg\"", "\"shop\", \"postgres\", \"shopuser\", \"secret1\", " + port), 8226},
      {connect("\"pg\"", "\"shop\", \"postgres\", \"shopuser\", NULL, " + port + ", \"127.0.0.1\""), 8271},
      {connect("\"pg\"", "\"shop\", \"postgres\", \"shopuser\", \"secret1\", 5432, \"127.0.0.1\""), 8271},
      {connect("NULL"), 8271},
      {"DISCONNECT FROM \"pgpgpgpgp\"", 8227},
      {"DISCONNECT FROM \"pg\"", 8275},
  };
  auto c = serverSession();
  for (const Case &k : cases) {
    EXPECT_EQ(run(*c, k.statement).code, k.code) << k.statement;
    EXPECT_EQ(run(*c, "OUTPUT $isconnected(\"pg\")").lines, (std::vector<std::string>{"0"})) << k.statement;
  }
  EXPECT_EQ(sessions(), 0);
  endSession(*c);
}

// The connect texts hold the password: the request trace shows "****"
// after USING, and the password reaches no log, also when the statement
// fails.
TEST_F(AgentServerReads, ConnectTextsAreNotLogged) {
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  EXPECT_EQ(run(*c, connect("\"pg\"", "\"shop\", \"postgres\", \"shopuser\", \"secret1\"")).code, 8226);
  // A syntax error after USING shows no connect text either.
  EXPECT_NE(run(*c, connect("\"pg\"", "\"shop\" \"secret1\"")).code, 0);
  endSession(*c);
  std::string log = serverLog();
  size_t at = log.find("CONNECT TO \"pg\" USING ****");
  ASSERT_NE(at, std::string::npos) << log;
  log = log.substr(at);
  EXPECT_EQ(log.find("secret1"), std::string::npos) << log;
  EXPECT_EQ(log.find("shopuser"), std::string::npos) << log;
}
