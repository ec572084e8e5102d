// The operations of the call-level interface: connections with their
// slots, names and flags, the checks of the statement operations in order,
// the transaction and the procedure area.
#include "cpi_fixture.h"

// Drives the public operations through connections, statements, transactions and the procedure
// area. A connect gives the slot index that later calls name, a prepare writes connection and
// cursor slot into the descriptor, and open, fetch, close, execute and release find both there.
// Statement operations need an active transaction, while connect and disconnect are refused during
// one. The tests compare the returned code with the recorded back-end calls, to show that a
// refused operation stopped before the back end and that slots are given back after failures.
TEST_F(CPITest, ConnectionNamesAndTheLowestFreeSlot) {
  start();
  ASSERT_EQ(connect("first", "tarvosk"), 0);
  ASSERT_EQ(connect("second", "rizuvav", "rizuvav"), 1);
  // Names are compared without regard to case. The product differs on purpose: had the slot been
  // overwritten, its kind would be 4 for Oracle and not 2.
  EXPECT_EQ(connect("FIRST", "tarvosk", "oracle"), -1);
  EXPECT_EQ(CPIStatusCode(), -100005);
  const CPIConnection &first = CPIConnectionAt(0);
  EXPECT_STREQ(first.name, "first");
  EXPECT_EQ(first.inUse, 1);
  EXPECT_EQ(first.jdbc, 1);
  EXPECT_EQ(first.kind, 2) << "the first connection is left as it was";
  EXPECT_EQ(CPIConnectionAt(1).agent, 1);
  EXPECT_EQ(CPIHighestConnection(), 1);
  // The refused duplicate does not appear, so the name is checked before the back end is called.
  EXPECT_EQ(callsOf({CPI_OP_CONNECT}), "0:3 1:3");

  ASSERT_EQ(CPIDisconnect(0), 0);
  EXPECT_EQ(CPIConnectionAt(0).inUse, 0);
  EXPECT_STREQ(CPIConnectionAt(0).name, "");
  // Slot 0 is empty now, but slot 1 is still in use, so the highest index cannot go down.
  EXPECT_EQ(CPIHighestConnection(), 1);
  EXPECT_EQ(connect("third", "tarvosk"), 0) << "the lowest free slot";
  EXPECT_EQ(connect("first", "tarvosk"), 2) << "the name is free again";
  ASSERT_EQ(CPIDisconnect(2), 0);
  EXPECT_EQ(CPIHighestConnection(), 1) << "the highest index goes down";
}

TEST_F(CPITest, SeventeenthConnectionIsRefusedAndChangesNothing) {
  start();
  // Fills slots 0 to 15, so the next connect finds none free.
  for (int i = 0; i < 16; ++i) ASSERT_EQ(connect(("c" + std::to_string(i)).c_str(), "tarvosk"), i);
  backEndCalls().clear();
  EXPECT_EQ(connect("c16", "tarvosk"), -1);
  EXPECT_EQ(CPIStatusCode(), -100021);
  EXPECT_FALSE(CPIStatusSuccess());
  EXPECT_EQ(CPIHighestConnection(), 15);
  EXPECT_TRUE(backEndCalls().empty());
  for (int i = 0; i < 16; ++i) EXPECT_STREQ(CPIConnectionAt(i).name, ("c" + std::to_string(i)).c_str());
}

TEST_F(CPITest, ConnectChecksNamesTransactionAndCleansAFailedSlot) {
  start();
  // One character over the limit of 18; the accepted connect below uses exactly 18, and a server
  // name of exactly 8.
  EXPECT_EQ(connect(std::string(19, 'n').c_str(), "tarvosk"), -1);
  EXPECT_EQ(CPIStatusCode(), -100019);
  EXPECT_EQ(connect("s", "ninechars"), -1);
  EXPECT_EQ(CPIStatusCode(), -100020);
  EXPECT_TRUE(backEndCalls().empty());
  // Takes slot 0 although no back end was called, which is why the failing connect below gets slot
  // 1.
  EXPECT_EQ(connect(std::string(18, 'n').c_str(), "eightchr"), 0) << "a server without a back end does nothing";
  EXPECT_TRUE(backEndCalls().empty());

  script(CPI_OP_CONNECT, 8252, "", "Error trying to connect to the SQL Database Server.");
  EXPECT_EQ(connect("x", "tarvosk"), -1);
  EXPECT_EQ(CPIStatusCode(), 8252);
  EXPECT_STREQ(CPIStatusMessage(), "Error trying to connect to the SQL Database Server.");
  EXPECT_STREQ(CPIConnectionAt(1).name, "");
  EXPECT_EQ(CPIConnectionAt(1).inUse, 0);
  EXPECT_EQ(CPIHighestConnection(), 0) << "the failed slot is given back";
  backEndScript().clear();

  // Connections cannot be opened or closed inside a transaction, and the refused disconnect leaves
  // slot 0 in use.
  ASSERT_EQ(CPIBegin(true), 0);
  EXPECT_EQ(connect("y", "tarvosk"), -1);
  EXPECT_EQ(CPIStatusCode(), -100016);
  EXPECT_EQ(CPIDisconnect(0), -100016);
  EXPECT_EQ(CPIConnectionAt(0).inUse, 1);
}

TEST_F(CPITest, ConnectCutsTheTrailingBlanksOfTheSixTexts) {
  start();
  // The fourth text is only blanks, so the cut leaves it empty with length 0.
  int32_t d = connectDescriptor({"db   ", "postgres  ", "u ", "   ", "svc", "host  "});
  ASSERT_EQ(CPIConnect("pg", "TARVOSK", d), 0);
  EXPECT_EQ(CPIConnectionAt(0).jdbc, 1) << "the server name is matched without regard to case";
  const char *texts[] = {"db", "postgres", "u", "", "svc", "host"};
  for (int i = 0; i < 6; ++i) {
    int32_t v = CPIVariableAt(d, i, false);
    // The cut is made in the descriptor itself: both the text and its declared length shrink, so
    // "db" followed by three blanks goes from 5 to 2.
    EXPECT_EQ(textAt(le32(v + 16)), texts[i]) << i;
    EXPECT_EQ(le16(v + 26), int(std::strlen(texts[i]))) << i;
  }
  EXPECT_EQ(CPIConnectionAt(0).kind, 2) << "the product name after the cut";
  EXPECT_EQ(SRVServerKind(16), 2);
  EXPECT_EQ(le16(d + 52), 255);
}

TEST_F(CPITest, BeginAndCommitFlagsFollowTheKind) {
  start();
  const struct {
    const char *server, *product;
    // The begin flag selects who gets CPIBegin(false), the commit flag who gets CPICommit(false)
    // and CPIRollback.
    int kind, begin, commit;
  } cases[] = {
      {"tarvosk", "oracle", 4, 0, 1},  {"tarvosk", "sqlserver", 3, 0, 0}, {"tarvosk", "postgres", 2, 0, 1},
      {"rizuvav", "rizuvav", 15, 1, 1}, {"tarvosk", "mysql", 5, 0, 0},    {"tarvosk", "ibmdb2", 7, 0, 0},
      {"tarvosk", "unknown", -1, 0, 0},
  };
  int i = 0;
  for (const auto &c : cases) {
    // The connects go into slots 0 to 6 in table order, so the row number is also the connection
    // index in the call lists below.
    ASSERT_EQ(connect(("k" + std::to_string(i)).c_str(), c.server, c.product), i) << c.product;
    const CPIConnection &k = CPIConnectionAt(i++);
    EXPECT_EQ(k.kind, c.kind) << c.product;
    EXPECT_EQ(k.beginFlag, c.begin) << c.product;
    EXPECT_EQ(k.commitFlag, c.commit) << c.product;
  }
  backEndCalls().clear();
  ASSERT_EQ(CPIBegin(false), 0);
  EXPECT_EQ(callsOf({CPI_OP_BEGIN}), "3:13") << "begin goes where the begin flag is set";
  EXPECT_EQ(backEndCalls()[0].mode, 1);
  ASSERT_EQ(CPICommit(false), 0);
  // Slots 0, 2 and 3 are oracle, postgres and rizuvav, the rows whose commit flag is 1.
  EXPECT_EQ(callsOf({CPI_OP_COMMIT}), "0:14 2:14 3:14");
  ASSERT_EQ(CPIBegin(true), 0);
  // The calls were not cleared, so the first 3:13 is still the begin from above; the seven that
  // follow come from CPIBegin(true), which goes to all connections whatever their flag.
  EXPECT_EQ(callsOf({CPI_OP_BEGIN}), "3:13 0:13 1:13 2:13 3:13 4:13 5:13 6:13");
  EXPECT_TRUE(CPITransactionActive());
  ASSERT_EQ(CPIRollback(), 0);
  // Rollback goes by the commit flag even though this transaction was begun on all seven.
  EXPECT_EQ(callsOf({CPI_OP_ROLLBACK}), "0:15 2:15 3:15");
  EXPECT_FALSE(CPITransactionActive());
}

TEST_F(CPITest, TransactionRefusals) {
  start();
  ASSERT_EQ(connect("pg", "tarvosk"), 0);
  // Without an active transaction a rollback or commit is refused with -100015.
  EXPECT_EQ(CPIRollback(), -100015);
  EXPECT_FALSE(CPITransactionActive());
  EXPECT_FALSE(CPIDeadlockOccurred());
  EXPECT_EQ(CPICommit(true), -100015);

  // A failing begin stops at the failure and leaves the transaction inactive.
  ASSERT_EQ(connect("pg2", "tarvosk"), 1);
  script(CPI_OP_BEGIN, 77, "", "", 0);
  backEndCalls().clear();
  EXPECT_EQ(CPIBegin(true), 77);
  EXPECT_FALSE(CPITransactionActive());
  // Connection 1 was never asked to begin, since connection 0 had already failed.
  EXPECT_EQ(callsOf({CPI_OP_BEGIN}), "0:13");
  // The scripted 77 would otherwise also fail the begin that has to succeed after the area is
  // closed.
  backEndScript().clear();

  // Begin while the procedure area is open.
  int32_t area = statement(nullptr);
  ASSERT_EQ(CPIOpenProcedureArea(0, area), 0);
  EXPECT_TRUE(CPIProcedureAreaOpen());
  backEndCalls().clear();
  // An open area blocks both begin and disconnect with -100044, before a back end is called.
  EXPECT_EQ(CPIBegin(true), -100044);
  EXPECT_FALSE(CPITransactionActive());
  EXPECT_TRUE(backEndCalls().empty());
  EXPECT_EQ(CPIDisconnect(0), -100044);
  ASSERT_EQ(CPICloseProcedureArea(0), 0);
  EXPECT_FALSE(CPIProcedureAreaOpen());
  EXPECT_EQ(CPIBegin(true), 0);

  // A failing commit ends the transaction all the same.
  script(CPI_OP_COMMIT, 99, "", "", 1);
  // The caller gets the failed commit's code, but must not try to commit again, as the transaction
  // is over.
  EXPECT_EQ(CPICommit(true), 99);
  EXPECT_FALSE(CPITransactionActive());
}

namespace {

// One check of a statement operation: how to get there and what it gives.
struct Check {
  const char *what;
  // A plain function pointer, so the cases cannot capture anything; the two prepared descriptors
  // are passed in instead.
  int32_t (*run)(int32_t select, int32_t update);
  int32_t code;
};

}  // namespace

TEST_F(CPITest, StatementOperationsCheckInOrder) {
  start();
  ASSERT_EQ(connect("pg", "tarvosk"), 0);
  ASSERT_EQ(connect("gone", "tarvosk"), 1);
  ASSERT_EQ(connect("other", "tarvosk"), 2);
  // Leaves slot 1 empty below the highest index 2. Preparing there gives -100006, while index 5 is
  // out of range and gives -100025.
  ASSERT_EQ(CPIDisconnect(1), 0);
  ASSERT_EQ(CPIBegin(true), 0);
  int32_t select = statement("SELECT a FROM t", 1);
  int32_t update = statement("update t SET a = 1", 0);
  ASSERT_EQ(CPIPrepare(0, select, 0), 0);
  ASSERT_EQ(CPIPrepare(0, update, 0), 0);
  EXPECT_EQ(le16(select + 38), 0);
  // Cursor slots are numbered from 1 in the order of the prepares, and -1 means none.
  EXPECT_EQ(le16(select + 36), 1);
  EXPECT_EQ(le16(update + 36), 2);

  // The cases share the two prepared statements and the open transaction, so each must be refused
  // without changing them. Case is ignored in the verbs: "delete" and "update" in small letters
  // are accepted as such, and only the later check on the cursor fails.
  const Check checks[] = {
      {"prepare on an index beyond the highest", [](int32_t, int32_t) { return CPIPrepare(5, statement("SELECT a FROM t", 1), 0); }, -100025},
      {"prepare on a negative index", [](int32_t, int32_t) { return CPIPrepare(-1, statement("SELECT a FROM t", 1), 0); }, -100025},
      {"prepare on a closed connection", [](int32_t, int32_t) { return CPIPrepare(1, statement("SELECT a FROM t", 1), 0); }, -100006},
      {"prepare twice", [](int32_t s, int32_t) { return CPIPrepare(0, s, 0); }, -100008},
      {"positioned INSERT", [](int32_t s, int32_t) { return CPIPrepare(0, statement(" INSERT INTO t VALUES (1)"), s); }, -100040},
      {"positioned on another connection", [](int32_t s, int32_t) { return CPIPrepare(2, statement("DELETE FROM t"), s); }, -100041},
      {"positioned on a non-SELECT", [](int32_t, int32_t u) { return CPIPrepare(0, statement("delete FROM t"), u); }, -100042},
      {"open a non-SELECT", [](int32_t, int32_t u) { return CPIOpen(u); }, -100035},
      {"fetch a closed cursor", [](int32_t s, int32_t) { return CPIFetch(s); }, -100011},
      {"close a closed cursor", [](int32_t s, int32_t) { return CPIClose(s); }, -100011},
      {"keyed fetch of a non-SELECT", [](int32_t, int32_t u) { return CPIFetchKey(u); }, -100035},
      {"execute a SELECT", [](int32_t s, int32_t) { return CPIExecute(s); }, -100036},
      {"open an unprepared statement", [](int32_t, int32_t) { return CPIOpen(statement("SELECT a FROM t", 1)); }, -100025},
      {"create a procedure while the area is closed", [](int32_t, int32_t u) { return CPICreateProcedure(0, u); }, -100045},
  };
  for (const Check &c : checks) {
    backEndCalls().clear();
    EXPECT_EQ(c.run(select, update), c.code) << c.what;
    EXPECT_EQ(CPIStatusCode(), c.code) << c.what;
    EXPECT_FALSE(CPIStatusSuccess()) << c.what;
    // None of the statement operations may have reached a back end when a check refused them.
    EXPECT_EQ(callsOf({5, 6, 7, 8, 10, 11, 18}), "") << c.what;
  }
  // The same cursor goes through its states: a second open is refused, and fetch and close work
  // only while it is open.
  EXPECT_EQ(CPIOpen(select), 0);
  EXPECT_TRUE(CPICursorOpen(1));
  EXPECT_EQ(CPIOpen(select), -100010);
  EXPECT_EQ(CPIFetch(select), 0);
  EXPECT_EQ(CPIClose(select), 0);
  EXPECT_FALSE(CPICursorOpen(1));
  // A keyed fetch needs a SELECT but no open cursor; this one was closed just before.
  EXPECT_EQ(CPIFetchKey(select), 0);
  EXPECT_EQ(CPIExecute(update), 0);
  int32_t positioned = statement("UPDATE t SET a = 2", 0);
  EXPECT_EQ(CPIPrepare(0, positioned, select), 0);
  // The back end gets the SELECT's descriptor along with the positioned update.
  EXPECT_EQ(backEndCalls().back().cursorDescriptor, select);

  // Outside the transaction, with the transaction check after the connection's.
  ASSERT_EQ(CPICommit(true), 0);
  for (int32_t (*op)(int32_t) : {CPIOpen, CPIFetch, CPIClose, CPIFetchKey, CPIExecute})
    EXPECT_EQ(op(select), -100015);
  EXPECT_EQ(CPIPrepare(0, statement("SELECT b FROM t", 1), 0), -100015);
  EXPECT_EQ(CPIExecImmediate(0, update), -100015);
  EXPECT_EQ(CPIDescribe(0, update), -100015);
  EXPECT_EQ(CPIRelease(select), -100015);
  EXPECT_FALSE(CPICursorTaken(1)) << "a refused release frees the slot all the same";
  EXPECT_EQ(le16(select + 36), -1);
}

TEST_F(CPITest, FailuresGiveTheirCursorSlotsBack) {
  start();
  ASSERT_EQ(connect("pg", "tarvosk"), 0);
  ASSERT_EQ(CPIBegin(true), 0);
  int32_t select = statement("SELECT a FROM t", 1);
  script(CPI_OP_PREPARE, 904, "42S22", "no such column");
  EXPECT_EQ(CPIPrepare(0, select, 0), 904);
  // Both fields go back to -1, so the descriptor can be prepared again, as it is further down.
  EXPECT_EQ(le16(select + 36), -1);
  EXPECT_EQ(le16(select + 38), -1);
  EXPECT_FALSE(CPICursorTaken(1));
  backEndScript().clear();

  // Execute immediate keeps the status of the failure while it frees its slot.
  int32_t update = statement("UPDATE t SET a = 1");
  script(CPI_OP_EXEC_IMMEDIATE, 5000, "S1000", "boom");
  EXPECT_EQ(CPIExecImmediate(0, update), 5000);
  // Freeing the slot must not touch the status block, or the caller would lose the code, state and
  // message of the failure.
  EXPECT_EQ(CPIStatusCode(), 5000);
  EXPECT_FALSE(CPIStatusSuccess());
  EXPECT_STREQ(CPIStatusState(), "S1000");
  EXPECT_STREQ(CPIStatusMessage(), "boom");
  EXPECT_FALSE(CPICursorTaken(1));
  EXPECT_EQ(le16(update + 36), -1);
  // The last recorded call is still the failed one, so the slot was freed without a release sent
  // to the back end.
  EXPECT_EQ(backEndCalls().back().operation, CPI_OP_EXEC_IMMEDIATE);
  EXPECT_EQ(backEndCalls().back().descriptor, update);
  backEndScript().clear();

  // A failed release frees the slot all the same.
  ASSERT_EQ(CPIPrepare(0, select, 0), 0);
  script(CPI_OP_RELEASE, 6, "", "gone");
  EXPECT_EQ(CPIRelease(select), 6);
  EXPECT_FALSE(CPICursorTaken(1));
  backEndScript().clear();

  // Creating a procedure: the area must be open, a non-SELECT with a
  // procedure text must begin with an upper-case U or D, and the slot is
  // only held for the call.
  int32_t area = statement(nullptr);
  ASSERT_EQ(CPIOpenProcedureArea(0, area), 0);
  // A two-byte count of 4, low byte first, then the text.
  const uint8_t call[] = {4, 0, 'P', 'R', 'O', 'C'};
  // Small letters are refused here although CPIPrepare takes them; leading blanks are skipped, as
  // the next call shows.
  EXPECT_EQ(CPICreateProcedure(0, statement("update t SET a = 1", 0, 0, call)), -100040);
  EXPECT_EQ(CPICreateProcedure(0, statement("  UPDATE t SET a = 1", 0, 0, call)), 0);
  EXPECT_EQ(callsOf({CPI_OP_CREATE_PROCEDURE}), "0:18");
  // The transaction is active, so the refusal comes from the open area alone.
  EXPECT_EQ(CPIExecImmediate(0, update), -100044);
  EXPECT_EQ(CPIDescribe(0, update), -100044);
  // Looks at slots 1 to 64, so a slot left behind by one of the failures or by the procedure calls
  // would be found.
  for (int n = 1; n <= 64; ++n) EXPECT_FALSE(CPICursorTaken(n)) << n;
}

TEST_F(CPITest, DisconnectAllGoesFromTheHighestDownAndStopsAtAFailure) {
  start();
  ASSERT_EQ(connect("a", "tarvosk"), 0);
  ASSERT_EQ(connect("b", "rizuvav", "rizuvav"), 1);
  ASSERT_EQ(connect("c", "tarvosk"), 2);
  // Fails only on connection 1, so connection 2 is closed before the failure and connection 0 is
  // not reached.
  script(CPI_OP_DISCONNECT, 3, "", "", 1);
  backEndCalls().clear();
  EXPECT_EQ(CPIDisconnectAll(), 3);
  EXPECT_EQ(callsOf({CPI_OP_DISCONNECT}), "2:4 1:4");
  EXPECT_TRUE(CPIStarted()) << "the arena stays after a failure";
  // With the failure still scripted, the second attempt would stop at connection 1 again.
  backEndScript().clear();
  backEndCalls().clear();
  EXPECT_EQ(CPIDisconnectAll(), 0);
  EXPECT_EQ(callsOf({CPI_OP_DISCONNECT}), "1:4 0:4") << "what was closed is not closed again";
  // Closing the last connection this way also ends the interface, so CPIInit is needed before
  // anything else can run.
  EXPECT_FALSE(CPIStarted());
  EXPECT_EQ(CPIHighestConnection(), -1);
  EXPECT_EQ(CPIConnect("a", "tarvosk", 600), -1) << "not started any more";
}
