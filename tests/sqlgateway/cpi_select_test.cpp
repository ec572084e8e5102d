// The SELECT check and the cursor slots.
#include "cpi_fixture.h"

// Drives the select check, the prepare call and the cursor slot calls on descriptors kept in the
// arena. statement() gives the offset d of a descriptor, and the tests read the outcome back from
// fixed places in it: the two select flags at bytes d + 40 and d + 41, the slot number as 16 bits
// at d + 36. The status is reset before a call whose status is compared, since a leftover code
// would blur the result. Slots are numbered 1 to 64 and stay taken until a free call names them.
TEST_F(CPITest, SelectCheckRefusesAnAsteriskAndFindsForOutsideQuotes) {
  start();
  const struct {
    const char *sql;
    // With 0 outputs the text is not judged: "SELECT * FROM t" then gives 0 and leaves both flags
    // 0.
    int outputs;
    int32_t result;
    int select, forFlag;
  } cases[] = {
      {"SELECT * FROM t", 1, -100024, 1, 0},
      {"select distinct * from t", 1, -100024, 1, 0},
      {"SELECT ALL * FROM t", 1, -100024, 1, 0},
      {"  SELECT   DISTINCT   *", 1, -100024, 1, 0},
      {"SELECT * FROM t FOR UPDATE", 1, -100024, 1, 0},
      {"SELECT a FROM t", 1, 0, 1, 0},
      {"SELECT allcols FROM t", 1, 0, 1, 0},
      {"SELECT a FROM t WHERE a = ' for '", 1, 0, 1, 0},
      {"SELECT a FROM t WHERE a = 1 FOR UPDATE", 1, 0, 1, 1},
      {"SELECT a FROM t WHERE a = 'x' for update", 1, 0, 1, 1},
      {"SELECT a FROM t WHERE a = 'it''s' FOR UPDATE", 1, 0, 1, 1},
      {"SELECT a FROM tfor", 1, 0, 1, 0},
      {"SELECT a FROM t FOR", 1, 0, 1, 0},
      {"SELECT * FROM t", 0, 0, 0, 0},
      {"UPDATE t SET a = 1 FOR x", 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    int32_t d = statement(c.sql, c.outputs);
    CPIResetStatus();
    EXPECT_EQ(CPICheckSelect(d), c.result) << c.sql;
    EXPECT_EQ(CPIStatusCode(), c.result) << c.sql;
    EXPECT_EQ(CPIStatusSuccess(), c.result == 0) << c.sql;
    EXPECT_EQ(CPIArena()[d + 40], c.select) << c.sql;
    EXPECT_EQ(CPIArena()[d + 41], c.forFlag) << c.sql;
  }
}

TEST_F(CPITest, PrepareOfAnAsteriskTakesNoCursorSlot) {
  start();
  ASSERT_EQ(connect("pg", "tarvosk"), 0);
  ASSERT_EQ(CPIBegin(true), 0);
  int32_t star = statement("select DISTINCT * FROM t", 1);
  backEndCalls().clear();
  EXPECT_EQ(CPIPrepare(0, star, 0), -100024);
  EXPECT_EQ(le16(star + 36), -1);
  EXPECT_EQ(callsOf({CPI_OP_PREPARE}), "") << "nothing reaches the back end";
  int32_t d = statement("SELECT a FROM t", 1);
  // The lowest free slot is handed out first, so getting 1 here proves the refused prepare took
  // none.
  EXPECT_EQ(CPIAllocCursor(d), 0);
  EXPECT_EQ(le16(d + 36), 1) << "every slot stayed free";
}

TEST_F(CPITest, CursorSlotsAreTakenLowestFirstAndFreedOnce) {
  start();
  int32_t d = statement("SELECT a FROM t", 1);
  for (int n = 1; n <= 64; ++n) {
    ASSERT_EQ(CPIAllocCursor(d), 0);
    ASSERT_EQ(le16(d + 36), n);
    EXPECT_TRUE(CPICursorTaken(n));
    EXPECT_FALSE(CPICursorOpen(n));
  }
  CPIResetStatus();
  // The call returns 8307 while the status holds -100007, so the two must be compared separately.
  EXPECT_EQ(CPIAllocCursor(d), 8307);
  EXPECT_EQ(CPIStatusCode(), -100007);
  EXPECT_FALSE(CPIStatusSuccess());
  EXPECT_EQ(le16(d + 36), 64) << "the descriptor keeps its number";

  // Releasing 40 before 7 tells lowest-first from oldest-released-first, which would hand out 40
  // next.
  for (int n : {40, 7}) {
    // The free call takes its slot from the descriptor, so writing the number there chooses which
    // one is released.
    CPIPut16(d + 36, int16_t(n));
    EXPECT_EQ(CPIFreeCursor(d), 0);
  }
  CPIResetStatus();
  EXPECT_EQ(CPIFreeCursor(d), -100009) << "slot 7 is free already";
  EXPECT_EQ(CPIStatusCode(), -100009);
  for (int n : {0, 65, -1}) {
    CPIPut16(d + 36, int16_t(n));
    EXPECT_EQ(CPIFreeCursor(d), -100009) << n;
  }
  EXPECT_EQ(CPIAllocCursor(d), 0);
  EXPECT_EQ(le16(d + 36), 7);
  EXPECT_EQ(CPIAllocCursor(d), 0);
  EXPECT_EQ(le16(d + 36), 40);
}
