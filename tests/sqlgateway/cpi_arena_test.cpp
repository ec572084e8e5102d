// The call-level interface's arena and status block at their offsets, its
// start and the refusals while it is not started, and the type codes.
#include "cpi_fixture.h"

// Pins the byte layout of the arena and of the status block inside it, then the refused starts,
// the answers given before a start and the type tables. Tests that need an arena call start()
// first, and the fixture's readers then take bytes at literal offsets, so a moved field fails here
// even if setters and getters still agree with each other. The status setters write into the same
// block that the tests read back. CPIResetStatus brings that block back to success between cases,
// since a failure stays in it until then.
TEST_F(CPITest, InitLaysOutTheArenaAndTheStatusBlock) {
  start();
  ASSERT_NE(CPIArena(), nullptr);
  EXPECT_EQ(status, CPIArena() + 12);
  EXPECT_EQ(CPIArenaSize(), 524288);
  EXPECT_EQ(le32(0), 0);
  EXPECT_EQ(le32(12), 0) << "code";
  EXPECT_EQ(le32(16), 0) << "row count";
  EXPECT_EQ(CPIArena()[20], 1) << "success flag";
  EXPECT_EQ(CPIArena()[21], 0) << "state";
  EXPECT_EQ(CPIArena()[85], 0) << "message";
  EXPECT_EQ(CPIUsedOffset(), 600);
  int32_t d = CPIBeginDescriptor(1, nullptr, nullptr);
  EXPECT_EQ(d, 600) << "the statement base";

  // A failure's fields, byte by byte: -100026 is FF FE 79 46.
  CPISetFailure(-100026);
  CPISetStatusRows(7);
  CPISetStatusState(std::string(100, 'S').c_str());
  CPISetStatusMessage(std::string(300, 'm').c_str());
  // These are the bytes of 0xFFFE7946, lowest first: 100026 is 0x000186BA, and its two's
  // complement is -100026.
  const uint8_t code[] = {0x46, 0x79, 0xFE, 0xFF};
  EXPECT_EQ(std::memcmp(CPIArena() + 12, code, 4), 0);
  EXPECT_EQ(CPIArena()[16], 7);
  EXPECT_EQ(CPIArena()[20], 0);
  // The state field runs from 21 to 84, so 63 characters and the NUL fill its 64 bytes exactly;
  // one more would reach the message at 85.
  EXPECT_EQ(textAt(21), std::string(63, 'S')) << "the state is cut to 63 bytes";
  EXPECT_EQ(textAt(85), std::string(255, 'm')) << "the message is cut to 255 bytes";
  // Byte 341 is the first behind the message field. An uncut copy of the 300 characters would
  // leave an 'm' here.
  EXPECT_EQ(CPIArena()[85 + 256], 0) << "nothing written past the block";
  CPIResetStatus();
  EXPECT_EQ(le32(12), 0);
  EXPECT_EQ(le32(16), 0);
  EXPECT_EQ(CPIArena()[20], 1);
  EXPECT_EQ(CPIArena()[21], 0);
  EXPECT_EQ(CPIArena()[85], 0);
}

TEST_F(CPITest, SecondInitIsRefusedAndKeepsTheFirstArena) {
  start();
  uint8_t *first = CPIArena();
  CPIBeginDescriptor(1, "SELECT 1", nullptr);
  // Set to a real address beforehand, so that the null below can only come from the refused
  // CPIInit.
  uint8_t *again = first;
  EXPECT_EQ(CPIInit(1024, &again), -100001);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(CPIArena(), first);
  EXPECT_EQ(CPIArenaSize(), 524288);
  EXPECT_GT(CPIUsedOffset(), 796) << "the statement area stays as it was";
}

TEST_F(CPITest, AnArenaWithoutRoomForTheStatusBlockIsRefused) {
  uint8_t *s = nullptr;
  EXPECT_EQ(CPIInit(600, &s), -100004);
  EXPECT_EQ(s, nullptr);
  EXPECT_FALSE(CPIStarted());
}

TEST_F(CPITest, EveryOperationFailsWhileTheInterfaceIsNotStarted) {
  ASSERT_FALSE(CPIStarted());
  int32_t value = 0;
  // Failure values differ by function: 0 is no descriptor offset, -1 no variable index, and the
  // operations in the table below return the code itself.
  EXPECT_EQ(CPIBeginDescriptor(1, "SELECT a FROM t", nullptr), 0);
  EXPECT_EQ(CPIAddVariable(CPI_INPUT, 10, 4, &value, 0), -1);
  CPIEndDescriptor();
  EXPECT_EQ(CPIProcedureText(600), nullptr);
  EXPECT_EQ(CPIAllocCursor(600), 8307);
  EXPECT_EQ(CPIFreeCursor(600), -100009);
  EXPECT_EQ(CPICheckSelect(600), -100006);
  EXPECT_EQ(CPIConnect("a", "tarvosk", 600), -1);
  const struct {
    const char *name;
    int32_t (*op)();
  } ops[] = {
      {"disconnect", [] { return CPIDisconnect(0); }},
      {"disconnect all", [] { return CPIDisconnectAll(); }},
      {"prepare", [] { return CPIPrepare(0, 600, 0); }},
      {"open", [] { return CPIOpen(600); }},
      {"fetch", [] { return CPIFetch(600); }},
      {"close", [] { return CPIClose(600); }},
      {"keyed fetch", [] { return CPIFetchKey(600); }},
      {"execute", [] { return CPIExecute(600); }},
      {"release", [] { return CPIRelease(600); }},
      {"execute immediate", [] { return CPIExecImmediate(0, 600); }},
      {"describe", [] { return CPIDescribe(0, 600); }},
      {"begin", [] { return CPIBegin(true); }},
      {"commit", [] { return CPICommit(true); }},
      {"rollback", [] { return CPIRollback(); }},
      {"open area", [] { return CPIOpenProcedureArea(0, 600); }},
      {"create procedure", [] { return CPICreateProcedure(0, 600); }},
      {"close area", [] { return CPICloseProcedureArea(0); }},
      {"dispatch", [] { return CPIDispatch(0, CPI_OP_EXECUTE, 600, 0); }},
  };
  for (const auto &o : ops) EXPECT_EQ(o.op(), -100006) << o.name;
  // The recording back ends are in place although nothing was started, so a call that slipped past
  // the check would show up here.
  EXPECT_TRUE(backEndCalls().empty());
  EXPECT_FALSE(CPIStarted());
}

TEST_F(CPITest, TypeClassesAndSizes) {
  // The index is the type code. Class -1 does not mean that a type is refused: 12, 18 and 27 have
  // no class, yet CPITypeSize gives them a size, while 34 and 35 have class 10 and are refused
  // there.
  const int classes[36] = {1,  1,  1,  1,  3,  3,  3,  3,  5,  5,  6,  6,  -1, -1, 7, 7, 8, 8,
                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2,  2,  2,  2,  4, 4, 10, 10};
  for (int code = 0; code < 36; ++code) EXPECT_EQ(CPITypeClass(code), classes[code]) << code;
  EXPECT_EQ(CPITypeClass(36), -1);
  // Thousands hold the type and the rest the scale: 14002 is type 14 with scale 2.
  EXPECT_EQ(CPITypeClass(14002), 7) << "a scaled number counts as its type";
  EXPECT_EQ(CPITypeClass(15003), 7);

  start();
  const struct {
    // The size is what the value takes in storage: a declared 10 becomes 11 for type 3 with its
    // NUL, and 12 for type 4 with its two-byte count.
    int32_t code, length, size;
    bool nul;
  } sizes[] = {
      {0, 10, 11, true},   {3, 10, 11, true},  {4, 10, 12, false}, {7, 10, 12, false}, {8, 2, 2, false},
      {11, 4, 4, false},   {12, 6, 6, false},  {15, 8, 8, false},  {16, 10, 11, true}, {18, 5, 6, true},
      {27, 5, 6, true},    {29, 5, 6, true},   {31, 5, 6, true},   {32, 5, 7, false},  {33, 5, 7, false},
      {14002, 8, 8, false},
  };
  for (const auto &c : sizes) {
    int32_t size = -1;
    // Starts as the opposite of the expected answer, so a flag that was never written fails the
    // comparison.
    bool nul = !c.nul;
    EXPECT_EQ(CPITypeSize(c.code, c.length, &size, &nul), 0) << c.code;
    EXPECT_EQ(size, c.size) << c.code;
    EXPECT_EQ(nul, c.nul) << c.code;
  }
  for (int32_t code : {34, 35, 36, -1}) {
    CPIResetStatus();
    int32_t size = 0;
    bool nul = false;
    EXPECT_EQ(CPITypeSize(code, 4, &size, &nul), -100028) << code;
    EXPECT_EQ(CPIStatusCode(), -100028);
    EXPECT_FALSE(CPIStatusSuccess());
  }
}
