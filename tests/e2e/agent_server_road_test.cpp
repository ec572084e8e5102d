// The road past one machine, end to end: a set that lives on a PostgreSQL
// 15 of the test's own (the table public.parts of the user shopuser, made
// on the server by the test) is defined from definition records,
// connected, filled, found, listed, joined with the local set Stock,
// changed and deleted through the language by the real vakdbagent, inside
// and outside transactions, and disconnected.
#include <string>
#include <vector>

#include "server_session_fixture.h"

namespace {

class AgentServerRoad : public ServerSessionTest {
 protected:
  void SetUp() override {
    ServerSessionTest::SetUp();
    query("CREATE TABLE public.parts (pno integer PRIMARY KEY, pname varchar(20), price integer)");
    query("ALTER TABLE public.parts OWNER TO shopuser");
    ASSERT_EQ(query("SELECT count(*) FROM public.parts"), "0\n") << pg_.error();
    // The server's log shows every statement it is sent, with its user.
    pg_.query("ALTER SYSTEM SET log_statement = 'all'");
    pg_.query("ALTER SYSTEM SET log_line_prefix = '[%u] '");
    pg_.query("SELECT pg_reload_conf()");
    writeFile(db_ + "/config.vak", "banner no\n");
    auto c = session();
    ASSERT_EQ(codes(*c, {entity("Part") + " ServerAlias = \"pg\" ServerOwner = \"public\" ServerTable = \"parts\"",
                         field(1, "pno", "Part", "int", 0,
                               "NullMode = \"yes\" IndexKind = \"unique\" ServerColumn = \"pno\""),
                         field(2, "pname", "Part", "char", 20, "ServerColumn = \"pname\""),
                         field(3, "price", "Part", "int", 0, "ServerColumn = \"price\"")}),
              (std::vector<int>{0, 0, 0, 0}));
    ASSERT_EQ(run(*c, "CREATE ENTITYSET Part IN VAK").code, 0) << serverLog();
    ASSERT_EQ(codes(*c, {entity("Stock"), field(1, "spno", "Stock", "int", 0), field(2, "qty", "Stock", "int", 0)}),
              (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(run(*c, "CREATE ENTITYSET Stock IN VAK").code, 0) << serverLog();
    ASSERT_EQ(codes(*c, {"ENDTRANSACTION", "ADD Stock LET spno = 2 qty = 7", "ADD Stock LET spno = 4 qty = 9",
                         "ADD Stock LET spno = 8 qty = 1", "ENDTRANSACTION"}),
              (std::vector<int>{0, 0, 0, 0, 0}));
    endSession(*c);
  }
  // The rows of the server's table, "pno|pname|price" in pno order.
  std::string rows() { return query("SELECT pno, pname, price FROM public.parts ORDER BY pno"); }
  // The statements the agent's session sent the server since the last
  // call (the log's "statement: " and "execute ...: " lines of shopuser,
  // without their prefix).
  std::vector<std::string> sent() {
    std::string log = pg_.log();
    std::string text = log.substr(logRead_ < log.size() ? logRead_ : log.size());
    logRead_ = log.size();
    std::vector<std::string> out;
    size_t at = 0;
    const std::string mine = "[shopuser] LOG:  ";
    while ((at = text.find(mine, at)) != std::string::npos) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at + mine.size(), end - at - mine.size());
      at = end;
      for (const char *mark : {"statement: ", "execute "}) {
        if (line.rfind(mark, 0) != 0) continue;
        size_t colon = std::string(mark) == "execute " ? line.find(": ") : std::string(mark).size() - 2;
        std::string sql = line.substr(colon + 2);
        // The driver's savepoints around each statement.
        if (sql.find("SAVEPOINT") == std::string::npos) out.push_back(sql);
      }
    }
    return out;
  }

  // The state of shopuser's session on the server ("idle", "idle in
  // transaction").
  std::string sessionState() {
    return pg_.query("SELECT state FROM pg_stat_activity WHERE usename = 'shopuser'");
  }
  static Status status(int code, int rows, int cls = 0) { return Status{code, cls, rows}; }

  size_t logRead_ = 0;
};


}  // namespace

// The session of the language guide: the set Part on the server is filled,
// found, listed, joined with Stock, changed and deleted; the output lines,
// the status replies and what the server was sent are checked exactly.
TEST_F(AgentServerRoad, ASetOnPostgreSQL) {
  auto c = serverSession();
  ASSERT_EQ(statusOf(run(*c, connect())), status(0, 0)) << serverLog();
  sent();

  // ADD: one INSERT per row, committed with its statement.
  for (const char *add : {"ADD Part LET pno = 1 pname = \"bolt\" price = 12", "ADD Part LET pno = 2 pname = \"nut\" price = 5",
                          "ADD Part LET pno = 3 pname = \"axle\" price = 40", "ADD Part LET pno = 4 pname = \"cog\" price = 25",
                          "ADD Part LET pno = 5 pname = \"gear\" price = 35"})
    EXPECT_EQ(statusOf(run(*c, add)), status(0, 1)) << add << serverLog();
  EXPECT_EQ(rows(), "1|bolt                |12\n2|nut                 |5\n3|axle                |40\n"
                    "4|cog                 |25\n5|gear                |35\n");
  const std::string insert = "INSERT INTO public.parts (pno, pname, price)  VALUES ($1, $2, $3)";
  std::vector<std::string> five;
  for (int i = 0; i < 5; ++i) five.insert(five.end(), {"BEGIN", insert, "COMMIT"});
  EXPECT_EQ(sent(), five);

  // A duplicate key is refused with 8007 (after the server's 2501 and its
  // 8252); the statement goes on with the next member, and the refused
  // rows leave the others in place.
  std::string logBefore = serverLog();
  Outcome o = run(*c, "ADD Part LET pno = 1 pname = \"dup\" price = 1");
  EXPECT_EQ(statusOf(o), status(8007, 0)) << serverLog();
  EXPECT_EQ(lastErrorText(*c), "The record was refused: a required value is missing or a unique key is already present.");
  std::string log = serverLog().substr(logBefore.size());
  size_t warned = log.find("The key already existed in the unique index");
  size_t server = log.find("duplicate key value violates unique constraint \"parts_pkey\"");
  size_t refused = log.find("The record was refused");
  EXPECT_LT(warned, server) << log;
  EXPECT_LT(server, refused) << log;
  EXPECT_NE(refused, std::string::npos) << log;
  o = run(*c, "ADD Part FROM Stock LET pno = spno pname = \"spare\" price = qty");
  EXPECT_EQ(statusOf(o), status(8007, 1)) << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT $MemberCount").lines, (std::vector<std::string>{right("1", 12)}));
  EXPECT_EQ(query("SELECT pno FROM public.parts ORDER BY pno"), "1\n2\n3\n4\n5\n8\n");

  // FIND, LIST and a join with the local set.
  EXPECT_EQ(statusOf(run(*c, "FIND Part WHERE price > 10")), status(0, 4)) << serverLog();
  EXPECT_EQ(query("SELECT count(*) FROM public.parts WHERE price > 10"), "4\n");
  EXPECT_EQ(run(*c, "OUTPUT $SetCount").lines, (std::vector<std::string>{right("4", 12)}));
  o = run(*c, "LIST ALL Part ORDER BY pname FORMAT pname price");
  EXPECT_EQ(statusOf(o), status(0, 6)) << serverLog();
  EXPECT_EQ(o.lines, withHeading("pname                   price",
                                 {"axle                       40", "bolt                       12",
                                  "cog                        25", "gear                       35",
                                  "nut                         5", "spare                       1"}));
  o = run(*c, "SELECT spno, qty, pname FROM Stock, Part WHERE spno = pno");
  EXPECT_EQ(statusOf(o), status(0, 3)) << serverLog();
  EXPECT_EQ(o.lines, withHeading("    spno      qty pname", {"       2        7 nut", "       4        9 cog",
                                                              "       8        1 spare"}));
  // A FIND links its sets only through relationships: a condition between
  // two sets gives no order of retrieval (the SELECT above joins them).
  EXPECT_EQ(statusOf(run(*c, "FIND Stock Part WHERE spno = pno")), status(7003, 0)) << serverLog();
  sent();

  // A CHANGE the server can do whole: one UPDATE with a WHERE and no
  // SELECT, the only statement the SQL trace shows; no member is counted.
  ASSERT_EQ(run(*c, "SET SQLTRACE ON").code, 0);
  const std::string trace = "$$memfile$$[1] SQL Syntax: ";
  o = run(*c, "CHANGE ALL Part WHERE pno = 1 LET price = 14");
  EXPECT_EQ(statusOf(o), status(0, 0)) << serverLog();
  EXPECT_EQ(o.lines, (std::vector<std::string>{trace + "UPDATE public.parts SET price=14 WHERE pno = 1"}));
  EXPECT_EQ(sent(), (std::vector<std::string>{"BEGIN", "UPDATE public.parts SET price=14 WHERE pno = 1", "COMMIT"}));
  EXPECT_EQ(query("SELECT price FROM public.parts WHERE pno = 1"), "14\n");
  EXPECT_EQ(run(*c, "OUTPUT $MemberCount").lines, (std::vector<std::string>{right("0", 12)}));
  // A value the dialect cannot write: the SELECT, then one keyed UPDATE
  // per fetched row, each counted. The UPDATE is prepared before the set
  // is opened, so the trace shows it first.
  o = run(*c, "CHANGE ALL Part WHERE pno < 3 LET price = $modulus(price, 7) + 1");
  EXPECT_EQ(statusOf(o), status(0, 2)) << serverLog();
  EXPECT_EQ(o.lines, (std::vector<std::string>{trace + "UPDATE public.parts SET price=? WHERE pno IN (?)",
                                               trace + "SELECT pno, price FROM public.parts WHERE pno < 3"}));
  const std::string keyed = "UPDATE public.parts SET price=$1 WHERE pno IN ($2)";
  EXPECT_EQ(sent(), (std::vector<std::string>{"BEGIN", "SELECT pno, price FROM public.parts WHERE pno < 3", keyed, keyed,
                                              "COMMIT"}));
  ASSERT_EQ(run(*c, "SET SQLTRACE OFF").code, 0);
  EXPECT_EQ(run(*c, "OUTPUT $MemberCount").lines, (std::vector<std::string>{right("2", 12)}));
  EXPECT_EQ(query("SELECT price FROM public.parts WHERE pno < 3 ORDER BY pno"), "1\n6\n");

  // DELETE of one row by its key; the deleted members kept as a named set,
  // whose records now read as deleted (8006, a null item).
  EXPECT_EQ(statusOf(run(*c, "DELETE Part WHERE pno = 5")), status(0, 1)) << serverLog();
  EXPECT_EQ(query("SELECT count(*) FROM public.parts WHERE pno = 5"), "0\n");
  EXPECT_EQ(statusOf(run(*c, "DELETE Part WHERE price > 30 -> Gone")), status(0, 1)) << serverLog();
  EXPECT_EQ(query("SELECT pno FROM public.parts ORDER BY pno"), "1\n2\n4\n8\n");
  o = run(*c, "LIST ALL Gone");
  EXPECT_EQ(statusOf(o), status(8006, 1, 2));
  EXPECT_EQ(o.lines, withHeading("     pno pname                   price", {""}));

  // Inside a transaction the server's change waits for its end: rolled
  // back by QUITTRANSACTION, kept by ENDTRANSACTION.
  EXPECT_EQ(statusOf(run(*c, "TRANSACTION")), status(0, 0));
  EXPECT_EQ(statusOf(run(*c, "CHANGE ALL Part WHERE pno = 2 LET price = 99")), status(0, 0)) << serverLog();
  EXPECT_EQ(sessionState(), "idle in transaction\n");
  EXPECT_EQ(statusOf(run(*c, "QUITTRANSACTION")), status(0, 0));
  EXPECT_EQ(sessionState(), "idle\n");
  EXPECT_EQ(query("SELECT price FROM public.parts WHERE pno = 2"), "6\n");
  EXPECT_EQ(statusOf(run(*c, "TRANSACTION")), status(0, 0));
  EXPECT_EQ(statusOf(run(*c, "CHANGE ALL Part WHERE pno = 4 LET price = 77")), status(0, 0)) << serverLog();
  EXPECT_EQ(query("SELECT price FROM public.parts WHERE pno = 4"), "25\n");
  EXPECT_EQ(statusOf(run(*c, "ENDTRANSACTION")), status(0, 0));
  EXPECT_EQ(query("SELECT price FROM public.parts WHERE pno = 4"), "77\n");

  // Without its connection the set is refused.
  EXPECT_EQ(statusOf(run(*c, "DISCONNECT FROM \"pg\"")), status(0, 0));
  EXPECT_EQ(statusOf(run(*c, "CHANGE ALL Part WHERE pno = 4 LET price = 1")), status(8275, 0));
  EXPECT_EQ(lastErrorText(*c), "The server pg is not connected.");
  EXPECT_EQ(query("SELECT price FROM public.parts WHERE pno = 4"), "77\n");
  endSession(*c);
}
