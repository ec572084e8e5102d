// Statements that the real vakdbagent hands to a PostgreSQL 15 of the
// test's own as they are written: pass-through texts of REMOTEEXEC (each in
// a server transaction of its own), the FOR UPDATE switch they set without
// sending anything, and stored-procedure calls with the session's
// variables as arguments; compiled programs of server statements, run from
// their code files like the statements typed at the prompt.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "server_session_fixture.h"

namespace {

class AgentServerPrograms : public ServerSessionTest {
 protected:
  void SetUp() override {
    ServerSessionTest::SetUp();
    if (HasFatalFailure()) return;
    writeFile(db_ + "/config.vak", "banner no\nserver request tracing yes\n");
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
  // The server's table parts (pno, pname, price) with the given rows, and
  // the entity set Part that names it, with the constant procs (111, the
  // server-procedures switch) beside it.
  void defineParts(const std::string &rows = "") {
    pg_.query("CREATE TABLE parts (pno integer PRIMARY KEY, pname varchar(20), price integer)", "shop");
    pg_.query("GRANT ALL ON parts TO shopuser", "shop");
    if (!rows.empty()) pg_.query("INSERT INTO parts VALUES " + rows, "shop");
    auto c = serverSession();
    EXPECT_EQ(codes(*c, {entity("Part") + " ServerAlias = \"pg\" ServerOwner = \"\" ServerTable = \"parts\"",
                         field(1, "pno", "Part", "int", 0, "IndexKind = \"pkey\""), field(2, "pname", "Part", "char", 20),
                         field(3, "price", "Part", "int", 0), "CREATE ENTITYSET Part IN VAK",
                         "ADD constants LET UniqueConstDirName = \"" + key("procs") + "\" ConstValue = \"111\"",
                         "CREATE CONSTANT procs IN VAK", "ENDTRANSACTION"}),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}))
        << serverLog();
    endSession(*c);
  }
  // The rows of the server's parts, "pno|pname|price" in pno order.
  std::string parts() { return pg_.query("SELECT pno, pname, price FROM parts ORDER BY pno", "shop"); }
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
// UPDATE and send nothing (the server would refuse them): the SELECT of a
// CHANGE prepared while it is on locks its table's rows (SQL trace), a
// FIND's SELECT changes nothing and locks nothing; a longer text that
// begins with those words is sent.
TEST_F(AgentServerPrograms, ForUpdateTextsSendNothing) {
  defineParts("(1, 'bolt', 12), (2, 'nut', 5), (3, 'axle', 40)");
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  ASSERT_EQ(run(*c, "SET SQLTRACE ON").code, 0);
  const std::string trace = "$$memfile$$[1] SQL Syntax: ";
  // The dialect writes no $modulus: a SELECT, then one keyed UPDATE a row.
  const std::string change = "CHANGE ALL Part WHERE pno < 3 LET price = $modulus(price, 7) + 1";
  const std::string update = trace + "UPDATE parts SET price=? WHERE pno IN (?)";
  const std::string select = trace + "SELECT pno, price FROM parts WHERE pno < 3";
  Outcome o = run(*c, "REMOTEEXEC \"pg\" \"SET FOR UPDATE ON\"");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, std::vector<std::string>{});
  o = run(*c, change);
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, (std::vector<std::string>{update, select + " FOR UPDATE OF parts"}));
  EXPECT_EQ(parts(), "1|bolt|6\n2|nut|6\n3|axle|40\n");
  o = run(*c, "FIND Part WHERE pno < 3");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, (std::vector<std::string>{trace + "SELECT pno FROM parts WHERE pno < 3"}));
  o = run(*c, "REMOTEEXEC \"pg\" \"set for update off\"");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, std::vector<std::string>{});
  o = run(*c, change);
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, (std::vector<std::string>{update, select}));
  EXPECT_EQ(parts(), "1|bolt|7\n2|nut|7\n3|axle|40\n");
  ASSERT_EQ(run(*c, "SET SQLTRACE OFF").code, 0);
  EXPECT_EQ(run(*c, "REMOTEEXEC \"pg\" \"set for update onwards\"").code, 8252);
  EXPECT_NE(serverLog().find("syntax error"), std::string::npos) << serverLog();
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

// A program of a FIND and a CHANGE on Part (the server's parts), compiled
// into a code file with server procedures on (a constant for SET code
// 111): since PostgreSQL refuses the generated CREATE text, the end
// reports 8235 and the statements keep their texts, so the code file is
// written (magic 7001); the program keeps the number stored in its
// structure record when compiled again; without a connection the same.
TEST_F(AgentServerPrograms, ACompiledProgramKeepsItsTextsOnPostgres) {
  defineParts();
  std::unique_ptr<ProtoClient> c;
  documents({{"PP", {"FIND Part WHERE pno > 1", "CHANGE ALL Part LET price = 5"}}});
  const std::string code = db_ + "/vak0001.ws/PP.vak";
  ::mkdir((db_ + "/vak0001.ws").c_str(), 0770);

  int16_t number = 0;
  for (bool connected : {true, true, false}) {
    SCOPED_TRACE(connected ? "connected" : "not connected");
    c = serverSession();
    if (connected) {
      ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
    }
    ASSERT_EQ(run(*c, "SET procs ON").code, 0) << serverLog();
    EXPECT_EQ(run(*c, "COMPILE PP").code, 8235) << serverLog();
    EXPECT_NE(serverLog().find("could not become server procedures"), std::string::npos) << serverLog();
    endSession(*c);
    std::string bytes = TempDir::read(code);
    ASSERT_GE(bytes.size(), 20u) << serverLog();
    EXPECT_EQ(BYTGet32LE(reinterpret_cast<const uint8_t *>(bytes.data()) + 16), 7001u);
    Found program = find("PP");
    ASSERT_FALSE(program.linked.empty());
    int16_t stored = word(program.linked, 110);
    EXPECT_GE(stored, 100);
    if (number != 0) {
      EXPECT_EQ(stored, number) << "kept when compiled again";
    }
    number = stored;
  }
}

// The program of FINDs, CHANGEs, a DELETE and LISTs on Part (whole and
// keyed changes, a found set changed, a variable's value sent), compiled
// into a code file with server procedures on while "pg" is connected, run
// later from that code (its source gone) in a new session after CONNECT:
// the same lines, counts and server rows as its statements typed at the
// prompt.
TEST_F(AgentServerPrograms, ACompiledProgramRunsLikeItsStatementsAtThePrompt) {
  const std::string rows = "(1, 'bolt', 12), (2, 'nut', 5), (3, 'axle', 40), (4, 'cog', 25)";
  defineParts(rows);
  const std::vector<std::string> statements = {
      "FIND Part WHERE price > 10",
      "OUTPUT $SetCount",
      "CHANGE ALL Part WHERE pno = 1 LET price = 14",
      "CHANGE ALL Part WHERE pno < 3 LET price = $modulus(price, 7) + 1",
      "OUTPUT $MemberCount",
      "LIST ALL Part WHERE price < 30 ORDER BY pno FORMAT pno price",
      "FIND Part WHERE price > 30 -> Dear",
      "CHANGE ALL Dear LET price = price - 1",
      "CHANGE Part WHERE pno = 4 LET pname = \"gear\"",
      "LET n = 2",
      "CHANGE ALL Part WHERE pno = n LET price = price + n",
      "DELETE Part WHERE pno = 1",
      "LIST ALL Part ORDER BY pname",
  };
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  std::vector<std::string> typed;
  for (const std::string &s : statements) {
    Outcome o = run(*c, s);
    EXPECT_EQ(o.code, 0) << s << serverLog();
    typed.insert(typed.end(), o.lines.begin(), o.lines.end());
  }
  endSession(*c);
  const std::string changed = parts();
  EXPECT_EQ(changed, "2|nut|8\n3|axle|39\n4|gear                |25\n");
  std::vector<std::string> expected = {right("3", 12), right("2", 12)};
  for (const std::string &line :
       withHeading("     pno    price", {"       1        1", "       2        6", "       4       25"}))
    expected.push_back(line);
  for (const std::string &line :
       withHeading("     pno pname                   price", {"       3 axle                       39",
                                                            "       4 gear                       25",
                                                            "       2 nut                         8"}))
    expected.push_back(line);
  EXPECT_EQ(typed, expected);

  pg_.query("DELETE FROM parts", "shop");
  pg_.query("INSERT INTO parts VALUES " + rows, "shop");
  documents({{"PP", statements}});
  ::mkdir((db_ + "/vak0001.ws").c_str(), 0770);
  c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  ASSERT_EQ(run(*c, "SET procs ON").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "COMPILE PP").code, 8235) << serverLog();
  endSession(*c);
  struct stat made {};
  ASSERT_EQ(::stat((db_ + "/vak0001.ws/PP.vak").c_str(), &made), 0);
  // The source is gone: what runs now is the code.
  ASSERT_EQ(::unlink((db_ + "/PP.vak").c_str()), 0);
  c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  Outcome o = run(*c, "PP");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, typed);
  endSession(*c);
  EXPECT_EQ(parts(), changed);
  EXPECT_EQ(serverLog().find("The compiled code cannot be used"), std::string::npos) << serverLog();
}
