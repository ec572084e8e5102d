// Statements that the real vakdbagent hands to a PostgreSQL 15 of the
// test's own as they are written: pass-through texts of REMOTEEXEC (each in
// a server transaction of its own), the FOR UPDATE switch they set without
// sending anything, and stored-procedure calls with the session's
// variables as arguments.
#include <string>
#include <vector>

#include "server_session_fixture.h"

namespace {

class AgentServerPrograms : public ServerSessionTest {
 protected:
  void SetUp() override {
    ServerSessionTest::SetUp();
    if (HasFatalFailure()) return;
    pg_.query("CREATE FUNCTION twice(a integer, OUT b integer) AS 'SELECT a * 2' LANGUAGE sql", "shop");
    pg_.query("CREATE TABLE calls (n integer)", "shop");
    pg_.query("GRANT ALL ON calls TO shopuser", "shop");
    pg_.query("CREATE FUNCTION mark() RETURNS void AS 'INSERT INTO calls VALUES (1)' LANGUAGE sql", "shop");
    auto c = session();
    for (const char *name : {"n", "m", "k"}) {
      ASSERT_EQ(run(*c, "ADD variables LET UniqueVarDirName = \"" + key(name) + "\" type = \"longint\"").code, 0);
      ASSERT_EQ(run(*c, std::string("CREATE VARIABLE ") + name + " IN VAK").code, 0) << serverLog();
    }
    ASSERT_EQ(run(*c, "ENDTRANSACTION").code, 0);
    endSession(*c);
  }
  std::string tables(const std::string &name) {
    return pg_.query("SELECT count(*) FROM pg_tables WHERE tablename = '" + name + "'", "shop");
  }
  static std::string right(const std::string &text, size_t width) {
    return std::string(width - text.size(), ' ') + text;
  }
  static const char *createParts() {
    return "REMOTEEXEC \"pg\" \"CREATE TABLE parts (pno integer PRIMARY KEY, pname varchar(20), price integer)\"";
  }
};

}  // namespace

// The text runs on the server in a transaction of its own; the server's
// refusal is 8252 with its message and the session goes on; an alias of
// the local database sends nothing.
TEST_F(AgentServerPrograms, PassThroughTextRunsOnTheServer) {
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  EXPECT_EQ(run(*c, createParts()).code, 0) << serverLog();
  EXPECT_EQ(tables("parts"), "1\n");
  EXPECT_EQ(run(*c, createParts()).code, 8252);
  EXPECT_NE(serverLog().find("already exists"), std::string::npos) << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT \"on\"").lines, (std::vector<std::string>{"on"}));
  // Server 1 is the local database: nothing goes anywhere.
  EXPECT_EQ(run(*c, "REMOTEEXEC \"vak\" \"CREATE TABLE local_one (a integer)\"").code, 0);
  EXPECT_EQ(tables("local_one"), "0\n");
  // SERVEREXEC is the same statement.
  EXPECT_EQ(run(*c, "SERVEREXEC \"pg\" \"INSERT INTO parts VALUES (1, 'bolt', 12)\"").code, 0) << serverLog();
  EXPECT_EQ(pg_.query("SELECT pname FROM parts", "shop"), "bolt\n");
  endSession(*c);
}

// "set for update on" and "set for update off" in any case switch FOR
// UPDATE and send nothing (the server would refuse them); a longer text
// that begins with those words is sent.
TEST_F(AgentServerPrograms, ForUpdateTextsSendNothing) {
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  EXPECT_EQ(run(*c, "REMOTEEXEC \"pg\" \"SET FOR UPDATE ON\"").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "REMOTEEXEC \"pg\" \"set for update off\"").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "REMOTEEXEC \"pg\" \"set for update onwards\"").code, 8252);
  endSession(*c);
}

// twice(a integer, OUT b integer): 21 in n gives 42 in m; a null input
// arrives as null and the null output makes m null; a wrong number of
// arguments is 8242 naming the procedure; a procedure the server does not
// know is the server's error with its message; a server expression without
// value is 8230; a call without arguments runs.
TEST_F(AgentServerPrograms, StoredProcedureCalls) {
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  ASSERT_EQ(run(*c, "LET n = 21").code, 0);
  EXPECT_EQ(run(*c, "REMOTEEXEC \"pg\" PROCEDURE twice(n, m)").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT m").lines, (std::vector<std::string>{right("42", 12)}));
  // k was never given a value.
  EXPECT_EQ(run(*c, "REMOTEEXEC \"pg\" PROCEDURE twice(k, m)").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT {\"null\" WHERE m IS NULL, \"value\"}").lines, (std::vector<std::string>{"null"}));
  EXPECT_EQ(run(*c, "REMOTEEXEC \"pg\" PROCEDURE twice(n, m, m)").code, 8242);
  EXPECT_NE(serverLog().find("The procedure twice takes another number"), std::string::npos) << serverLog();
  EXPECT_EQ(run(*c, "REMOTEEXEC \"pg\" PROCEDURE nosuch(n, m)").code, 8252);
  EXPECT_NE(serverLog().find("The procedure nosuch does not exist."), std::string::npos) << serverLog();
  EXPECT_EQ(run(*c, "REMOTEEXEC k PROCEDURE twice(n, m)").code, 8230);
  EXPECT_EQ(run(*c, "REMOTEEXEC \"pg\" PROCEDURE mark()").code, 0) << serverLog();
  EXPECT_EQ(pg_.query("SELECT count(*) FROM calls", "shop"), "1\n");
  // The session goes on with its values.
  EXPECT_EQ(run(*c, "OUTPUT n").lines, (std::vector<std::string>{right("21", 12)}));
  endSession(*c);
}
