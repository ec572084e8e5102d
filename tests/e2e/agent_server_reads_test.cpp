// Server sets read by the real vakdbagent from a PostgreSQL 15 of the
// test's own: the user shopuser owns the database "shop" with the table
// shopuser.parts, which the entity set Part of the server "pg" (an alias of
// "tarvosk") names; the local entity set Stock sits beside it. CONNECT and
// DISCONNECT with their checks, the connect texts kept out of the server
// log, the rows read, and the SQL trace of the SELECTs.
#include <chrono>
#include <string>
#include <vector>

#include "server_session_fixture.h"

namespace {

class AgentServerReads : public ServerSessionTest {
 protected:
  void SetUp() override {
    ServerSessionTest::SetUp();
    query("CREATE SCHEMA shopuser AUTHORIZATION shopuser");
    query("CREATE TABLE shopuser.parts (pno integer PRIMARY KEY, pname varchar(20), price integer, made date)");
    query("ALTER TABLE shopuser.parts OWNER TO shopuser");
    query("INSERT INTO shopuser.parts VALUES (1, 'bolt', 5, '2020-01-02'), (2, 'nut', 12, '2021-03-04'),"
          " (3, 'axle', NULL, '2022-05-06'), (4, 'cog', 40, '2023-07-08')");
    ASSERT_EQ(query("SELECT count(*) FROM shopuser.parts"), "4\n") << pg_.error();
    writeFile(db_ + "/config.vak", "banner no\nserver request tracing yes\n");
    auto c = session();
    ASSERT_EQ(codes(*c, {entity("Part") + " ServerAlias = \"pg\" ServerOwner = \"shopuser\" ServerTable = \"parts\"",
                         field(1, "pno", "Part", "int", 0, "IndexKind = \"pkey\""), field(2, "pname", "Part", "char", 20),
                         field(3, "price", "Part", "int", 0), field(4, "made", "Part", "date", 0)}),
              (std::vector<int>{0, 0, 0, 0, 0}));
    ASSERT_EQ(run(*c, "CREATE ENTITYSET Part IN VAK").code, 0) << serverLog();
    ASSERT_EQ(codes(*c, {entity("Stock"), field(1, "pno", "Stock", "int", 0), field(2, "qty", "Stock", "int", 0)}),
              (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(run(*c, "CREATE ENTITYSET Stock IN VAK").code, 0) << serverLog();
    ASSERT_EQ(run(*c, "ENDTRANSACTION").code, 0);
    ASSERT_EQ(codes(*c, {"ADD Stock LET pno = 2 qty = 7", "ADD Stock LET pno = 4 qty = 9",
                         "ADD Stock LET pno = 5 qty = 1", "ENDTRANSACTION"}),
              (std::vector<int>{0, 0, 0, 0}));
    endSession(*c);
  }
  // Statements with the output lines each gives, run in one connected
  // session.
  struct Listing {
    const char *statement;
    std::vector<std::string> lines;
  };
  void expectListings(const std::vector<Listing> &cases) {
    auto c = serverSession();
    ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
    for (const Listing &k : cases) {
      Outcome o = run(*c, k.statement);
      EXPECT_EQ(o.code, 0) << k.statement << serverLog();
      EXPECT_EQ(o.lines, k.lines) << k.statement;
    }
    endSession(*c);
  }
  // The heading and rows of LIST ALL Part.
  static constexpr const char *kPartHeading = "     pno pname                   price     made";
  static constexpr const char *kBolt = "       1 bolt                        5 20200102";
  static constexpr const char *kNut = "       2 nut                        12 20210304";
  static constexpr const char *kAxle = "       3 axle                          20220506";
  static constexpr const char *kCog = "       4 cog                        40 20230708";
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

// The rows of a server set listed in the server's order (ORDER BY on the
// server); the row whose price is null lists it as null (blank), and the
// next row's price is shown again.
TEST_F(AgentServerReads, ListsTheRowsInTheServersOrder) {
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  Outcome o = run(*c, "LIST ALL Part ORDER BY pname");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, withHeading(kPartHeading, {kAxle, kBolt, kCog, kNut})) << serverLog();
  endSession(*c);
}

// FIND over the server set counts the members the server's own count
// gives; a condition the dialect cannot write ($modulus) is evaluated by
// the agent on the fetched rows.
TEST_F(AgentServerReads, FindCountsWhatTheServerCounts) {
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  EXPECT_EQ(run(*c, "FIND Part WHERE price > 10").code, 0) << serverLog();
  std::string count = pg_.query("SELECT count(*) FROM shopuser.parts WHERE price > 10", "shop");
  ASSERT_EQ(count, "2\n");
  EXPECT_EQ(run(*c, "OUTPUT $SetCount").lines, (std::vector<std::string>{right("2", 12)}));
  Outcome o = run(*c, "LIST ALL Part WHERE $modulus(price, 2) = 0");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, withHeading(kPartHeading, {kNut, kCog})) << serverLog();
  // The agent keeps the condition, so the agent sorts as well.
  o = run(*c, "LIST ALL Part WHERE $modulus(price, 2) = 0 ORDER BY pname DESC");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, withHeading(kPartHeading, {kNut, kCog})) << serverLog();
  o = run(*c, "LIST ALL Part WHERE $modulus(price, 2) = 0 ORDER BY pname");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, withHeading(kPartHeading, {kCog, kNut})) << serverLog();
  endSession(*c);
}

// A join of the local set with the server set gives the same pairs with
// either set first.
TEST_F(AgentServerReads, JoinsTheLocalSetWithTheServerSet) {
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  const std::vector<std::string> pairs =
      withHeading("     pno      qty pname", {"       2        7 nut", "       4        9 cog"});
  for (const char *from : {"Stock, Part", "Part, Stock"}) {
    Outcome o = run(*c, std::string("SELECT Stock.pno, qty, pname FROM ") + from + " WHERE Stock.pno = Part.pno");
    EXPECT_EQ(o.code, 0) << from << serverLog();
    EXPECT_EQ(o.lines, pairs) << from;
  }
  endSession(*c);
}

// A named set of server rows is listed again through keyed fetches of its
// members' key groups, in batches of the block factor or one by one.
TEST_F(AgentServerReads, ListsANamedSetAgainByItsKeys) {
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  for (const char *factor : {"SET BLOCKFACTOR 20", "SET BLOCKFACTOR 1"}) {
    ASSERT_EQ(run(*c, factor).code, 0);
    ASSERT_EQ(run(*c, "FIND Part WHERE price > 0 -> S").code, 0) << serverLog();
    EXPECT_EQ(run(*c, "OUTPUT $SetCount").lines, (std::vector<std::string>{right("3", 12)}));
    Outcome o = run(*c, "LIST ALL S");
    EXPECT_EQ(o.code, 0) << factor << serverLog();
    EXPECT_EQ(o.lines, withHeading(kPartHeading, {kBolt, kNut, kCog})) << factor;
  }
  endSession(*c);
}

// A field whose column the server does not have: 8252 with the server's
// message, which $SQLErrCode and $SQLErrMsg give; the statement's server
// transaction is rolled back and the agent goes on.
TEST_F(AgentServerReads, AServerErrorEndsTheStatementOnly) {
  auto c = serverSession();
  ASSERT_EQ(codes(*c, {entity("Bad") + " ServerAlias = \"pg\" ServerOwner = \"shopuser\" ServerTable = \"parts\"",
                       field(1, "pno", "Bad", "int", 0, "IndexKind = \"pkey\""), field(2, "weight", "Bad", "int", 0),
                       "CREATE ENTITYSET Bad IN VAK", "ENDTRANSACTION"}),
            (std::vector<int>{0, 0, 0, 0, 0}));
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  Outcome o = run(*c, "LIST ALL Bad");
  EXPECT_EQ(o.code, 8252);
  EXPECT_EQ(o.lines, withHeading("     pno   weight", {}));
  EXPECT_NE(serverLog().find("The server postgres reported 42703: ERROR: column \"weight\" does not exist"),
            std::string::npos)
      << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT $SQLErrCode").lines, (std::vector<std::string>{right("-100057", 12)}));
  std::vector<std::string> message = run(*c, "OUTPUT $SQLErrMsg").lines;
  ASSERT_EQ(message.size(), 1u);
  EXPECT_EQ(message[0].rfind("ERROR: column \"weight\" does not exist", 0), 0u) << message[0];
  // Rolled back: the session holds no transaction, aborted or not.
  EXPECT_EQ(pg_.query("SELECT state FROM pg_stat_activity WHERE usename = 'shopuser'"), "idle\n");
  o = run(*c, "LIST ALL Part WHERE pno = 1");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, withHeading(kPartHeading, {kBolt}));
  endSession(*c);
}

// The reads of a statement run in a server transaction that ends with the
// statement: while a long LIST waits for the client to take its first
// block the server shows the agent's transaction, afterwards none.
TEST_F(AgentServerReads, TheServerTransactionEndsWithTheStatement) {
  pg_.query("INSERT INTO shopuser.parts SELECT g, 'part' || g, g, '2024-01-01' FROM generate_series(10, 409) g",
            "shop");
  auto c = serverSession();
  ASSERT_EQ(run(*c, connect()).code, 0) << serverLog();
  const std::string state = "SELECT state FROM pg_stat_activity WHERE usename = 'shopuser'";
  EXPECT_EQ(pg_.query(state), "idle\n");
  ASSERT_TRUE(send(*c, "LIST ALL Part ORDER BY pno"));
  std::vector<uint8_t> block;
  ASSERT_TRUE(c->readReply(&block));
  EXPECT_EQ(pg_.query(state), "idle in transaction\n");
  ASSERT_TRUE(c->sendMessage(ProtoWriter().i16(51).data()));
  Outcome rest = outcome(*c);
  EXPECT_EQ(rest.code, 0) << serverLog();
  EXPECT_FALSE(rest.lines.empty());
  EXPECT_EQ(rest.lines.back(), "     409 part409                   409 20240101");
  EXPECT_EQ(pg_.query(state), "idle\n");
  endSession(*c);
}

// With the SQL trace on, each prepare writes "SQL Syntax: " and the SELECT
// behind the command's program and line: "?" for a value the agent sends,
// " ORDER BY " for a sort the server does, and LIMIT only where the row
// limit may be cut on the server (no sort, no condition the agent keeps;
// the agent cuts it otherwise). A CONNECT writes nothing; off again,
// nothing is traced.
TEST_F(AgentServerReads, TheSqlTraceShowsEachSelectAtItsPrepare) {
  auto c = serverSession();
  ASSERT_EQ(codes(*c, {"ADD variables LET UniqueVarDirName = \"" + key("lim") + "\" type = \"int\"",
                       "CREATE VARIABLE lim IN VAK", "ENDTRANSACTION", "LET lim = 10", "SET SQLTRACE ON"}),
            (std::vector<int>{0, 0, 0, 0, 0}))
      << serverLog();
  Outcome o = run(*c, connect());
  ASSERT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, std::vector<std::string>{});
  const std::string trace = "$$memfile$$[1] SQL Syntax: SELECT ";
  // LIST: the trace line comes behind the heading, before the rows.
  const std::string order = " ORDER BY shopuser.parts.pname ASC NULLS LAST";
  struct Listing {
    const char *statement;
    std::string select;
    std::vector<std::string> rows;
  } listings[] = {
      {"LIST ALL Part WHERE price > lim ORDER BY pname",
       "price, pname, pno, made FROM shopuser.parts WHERE price > ?" + order, {kCog, kNut}},
      {"LIST 2 Part ORDER BY pname", "pname, pno, price, made FROM shopuser.parts" + order, {kAxle, kBolt}},
  };
  for (Listing &k : listings) {
    o = run(*c, k.statement);
    EXPECT_EQ(o.code, 0) << k.statement << serverLog();
    k.rows.insert(k.rows.begin(), trace + k.select);
    EXPECT_EQ(o.lines, withHeading(kPartHeading, k.rows)) << k.statement;
  }
  struct Case {
    const char *statement;
    std::string select;
    const char *count;
  } cases[] = {
      {"FIND 2 Part WHERE price > 0", "price, pno FROM shopuser.parts WHERE price > 0 LIMIT 2", "2"},
      {"FIND lim Part WHERE price > 0", "price, pno FROM shopuser.parts WHERE price > 0 LIMIT ?", "3"},
      {"FIND 1 Part WHERE $modulus(price, 2) = 0", "price, pno FROM shopuser.parts", "1"},
  };
  for (const Case &k : cases) {
    o = run(*c, k.statement);
    EXPECT_EQ(o.code, 0) << k.statement << serverLog();
    EXPECT_EQ(o.lines, std::vector<std::string>{trace + k.select}) << k.statement;
    EXPECT_EQ(run(*c, "OUTPUT $SetCount").lines, (std::vector<std::string>{right(k.count, 12)})) << k.statement;
  }
  ASSERT_EQ(run(*c, "SET SQLTRACE OFF").code, 0);
  o = run(*c, "FIND 2 Part WHERE price > 0");
  EXPECT_EQ(o.code, 0) << serverLog();
  EXPECT_EQ(o.lines, std::vector<std::string>{});
  endSession(*c);
}

// A count over the server set is made by the server when it sees the
// whole condition, and by the agent over the fetched rows when the agent
// keeps a part of it (each row is then one member, not one group); the
// grouped columns then show each group's value.
TEST_F(AgentServerReads, CountsOnTheServerOrInTheAgent) {
  expectListings({
      {"SELECT $count(pno) FROM Part WHERE price > 1", {"", "", "", right("3", 17)}},
      {"SELECT $count(pno) FROM Part WHERE $modulus(price, 2) = 0", {"", "", "", right("2", 17)}},
      {"SELECT $count(pno) FROM Part WHERE $modulus(price, 2) = 1", {"", "", "", right("1", 17)}},
      {"SELECT price, $count(pno) FROM Part WHERE $modulus(price, 2) = 0 GROUP BY price",
       {"", "   price", "", "      12                 1", "      40                 1"}},
      {"SELECT made, $count(pno) FROM Part WHERE $modulus(price, 2) = 0 GROUP BY made",
       {"", "    made", "", "20210304                 1", "20230708                 1"}},
  });
}

// A grouping the server computes: its rows are the groups, each with the
// server's aggregates (a group of two rows counts 2), a text group key
// shown whole.
TEST_F(AgentServerReads, GroupsOnTheServer) {
  pg_.query("INSERT INTO shopuser.parts VALUES (5, 'nut', 7, '2021-03-04')", "shop");
  expectListings({
      {"SELECT pname, $count(pno) FROM Part GROUP BY pname ORDER BY pname",
       {"", "pname", "", "axle                                 1", "bolt                                 1",
        "cog                                  1", "nut                                  2"}},
      {"SELECT made, $count(pno), $max(price) FROM Part GROUP BY made ORDER BY made",
       {"", "    made", "", "20200102                 1                 5", "20210304                 2                12",
        "20220506                 1", "20230708                 1                40"}},
  });
}

// DISTINCT over the server's rows: the server's DISTINCT covers more
// columns (the key too), the agent merges the rest after its sort.
TEST_F(AgentServerReads, DistinctRowsAreMergedByTheAgent) {
  expectListings({
      {"SELECT DISTINCT made FROM Part", {"", "    made", "", "20200102", "20210304", "20220506", "20230708"}},
      {"SELECT DISTINCT pname, price FROM Part WHERE price > 6",
       {"", "pname                   price", "", "cog                        40", "nut                        12"}},
  });
}
