// The descriptor builder: the layout of a statement descriptor with its
// texts and variables, byte by byte, and the checks of a variable.
#include "cpi_fixture.h"

// Builds statement descriptors and reads them back at literal offsets. CPIBeginDescriptor reserves
// the descriptor and copies the texts, CPIAddVariable checks a variable and copies its data, and
// CPIEndDescriptor lays out the 32-byte variable descriptors behind that data and fills in counts
// and array offsets. The three calls must come in this order, and the arrays can be read only
// after the last one. They share the used offset, which a refused call must leave where it was.
TEST_F(CPITest, BuilderLaysOutTheWorkedExample) {
  start();
  const char *sql = "SELECT a FROM t WHERE b = ?";
  int32_t d = CPIBeginDescriptor(1, sql, nullptr);
  ASSERT_EQ(d, 600);
  char input[11] = "abcdefghij";
  int32_t output = 0;
  EXPECT_EQ(CPIAddVariable(CPI_INPUT, 1, 10, input, 0), 0);
  EXPECT_EQ(CPIAddVariable(CPI_OUTPUT, 10, 4, &output, 0), 0);
  CPIEndDescriptor();

  EXPECT_EQ(le16(600 + 36), -1) << "cursor";
  EXPECT_EQ(le16(600 + 38), -1) << "connection";
  EXPECT_EQ(le16(600 + 48), -1);
  EXPECT_EQ(le16(600 + 50), -1);
  EXPECT_EQ(CPIArena()[600 + 40], 0);
  EXPECT_EQ(CPIArena()[600 + 41], 0);
  // The descriptor takes 196 bytes, so the first text starts at 600 + 196 = 796.
  EXPECT_EQ(le32(600 + 24), 796) << "SQL text";
  EXPECT_EQ(le16(600 + 28), 27);
  EXPECT_EQ(textAt(796), sql);
  EXPECT_EQ(le16(600 + 30), 0) << "no procedure text";
  EXPECT_EQ(le32(600 + 32), 0);
  // The text takes 27 bytes and a NUL, and 16 more are left behind it: 796 + 28 + 16 = 840.
  EXPECT_EQ(textAt(840), "abcdefghij") << "input data";
  // Ten characters and a NUL end at 851; the indicator goes to the next even offset.
  EXPECT_EQ(le16(852), 0) << "input indicator";
  EXPECT_EQ(le32(600 + 4), 864) << "input array";
  // One input descriptor of 32 bytes lies between the arrays: 864 + 32 = 896. The output's own 32
  // bytes then give the used offset 928.
  EXPECT_EQ(le32(600 + 12), 896) << "output array";
  EXPECT_EQ(le16(600 + 0), 1);
  EXPECT_EQ(le16(600 + 8), 1);
  EXPECT_EQ(le32(600 + 44), 0) << "no array-bound key";
  // The two variable descriptors.
  EXPECT_EQ(le32(864 + 0), 0);
  EXPECT_EQ(le32(864 + 8), 0);
  EXPECT_EQ(le32(864 + 16), 840);
  EXPECT_EQ(le32(864 + 20), 852);
  EXPECT_EQ(le16(864 + 24), 1);
  EXPECT_EQ(le16(864 + 26), 10);
  EXPECT_EQ(le32(896 + 16), 856);
  EXPECT_EQ(le32(896 + 20), 0) << "an even type has no indicator";
  EXPECT_EQ(le16(896 + 24), 10);
  EXPECT_EQ(le16(896 + 26), 4);
  // The arena's first two words.
  EXPECT_EQ(le32(0), 524288);
  EXPECT_EQ(le32(4), 928);
  EXPECT_EQ(CPIUsedOffset(), 928);

  // Mode 1 starts again at the statement base; mode 0 goes on behind.
  EXPECT_EQ(CPIBeginDescriptor(0, nullptr, nullptr), 928);
  EXPECT_EQ(CPIBeginDescriptor(1, nullptr, nullptr), 600);
}

TEST_F(CPITest, BuilderRefusesABadVariableAndKeepsTheUsedOffset) {
  // A small arena, so that the 2000-byte input cannot fit behind the descriptor at 600 while the
  // short variables still do.
  start(2048);
  const struct {
    const char *what;
    int kind;
    int32_t type, length, extra, code;
  } cases[] = {
      {"length 0", CPI_INPUT, 0, 0, 0, -100038},
      {"negative length", CPI_OUTPUT, 0, -3, 0, -100038},
      {"kind 4", 4, 0, 5, 0, -100029},
      {"kind 0", 0, 0, 5, 0, -100029},
      {"type 34", CPI_INPUT, 34, 5, 0, -100028},
      {"type 36", CPI_OUTPUT, 36, 5, 0, -100028},
      {"indicator 5", CPI_INPUT, 3, 5, 5, -100030},
      {"indicator -2", CPI_INPUT, 1, 5, -2, -100030},
      {"no room", CPI_INPUT, 0, 2000, 0, -100026},
  };
  ASSERT_NE(CPIBeginDescriptor(1, "UPDATE t SET a = ?", nullptr), 0);
  // Longer than the largest declared length, so even the case without room has enough source bytes
  // to read.
  std::string data(2100, 'x');
  for (const auto &c : cases) {
    CPIResetStatus();
    int32_t used = CPIUsedOffset();
    EXPECT_EQ(CPIAddVariable(c.kind, c.type, c.length, data.c_str(), c.extra), -1) << c.what;
    EXPECT_EQ(CPIStatusCode(), c.code) << c.what;
    EXPECT_EQ(CPIArena()[20], 0) << c.what << ": success flag";
    EXPECT_EQ(CPIUsedOffset(), used) << c.what;
  }
  // What is refused leaves nothing pending: the counts hold only what was taken.
  EXPECT_EQ(CPIAddVariable(CPI_INPUT, 1, 4, "abcd", -1), 0);
  EXPECT_EQ(CPIAddVariable(CPI_OUTPUT, 0, 4, nullptr, 0), 0);
  CPIEndDescriptor();
  EXPECT_EQ(le16(600), 1);
  EXPECT_EQ(le16(608), 1);
  EXPECT_LE(CPIUsedOffset(), 2048);
  // The room counts every variable descriptor still to be laid out.
  ASSERT_NE(CPIBeginDescriptor(1, nullptr, nullptr), 0);
  // Each output needs two bytes of data now and 32 bytes of descriptor at the end. Adding has to
  // stop while those descriptors still fit, or CPIEndDescriptor would run past the arena.
  int added = 0;
  while (CPIAddVariable(CPI_OUTPUT, 8, 2, nullptr, 0) >= 0) ++added;
  EXPECT_EQ(CPIStatusCode(), -100026);
  CPIEndDescriptor();
  EXPECT_EQ(le16(608), added);
  EXPECT_LT(CPIUsedOffset(), 2048);
}

TEST_F(CPITest, BuilderStoresEmptyInputsAsOneBlankAndEndsOutputsWithANul) {
  start();
  int32_t d = CPIBeginDescriptor(1, nullptr, nullptr);
  // The count is 0 but bytes follow it, so a builder that copied them without looking at the count
  // would show a 'q' instead of the blank.
  const uint8_t emptyCounted[7] = {0, 0, 'q', 'q', 'q', 'q', 'q'};
  const char emptyText[6] = "";
  int16_t key = 0;
  ASSERT_EQ(CPIAddVariable(CPI_INPUT, 4, 5, emptyCounted, 0), 0);
  ASSERT_EQ(CPIAddVariable(CPI_INPUT, 5, 5, emptyCounted, 0), 1);
  ASSERT_EQ(CPIAddVariable(CPI_INPUT, 2, 5, emptyText, 0), 2);
  ASSERT_EQ(CPIAddVariable(CPI_INPUT, 31, 5, emptyText, 0), 3);
  ASSERT_EQ(CPIAddVariable(CPI_INPUT, 0, 5, emptyText, 0), 4);
  // Type 9 is odd and so has an indicator; -1 there marks the value as null, whatever the data
  // holds.
  ASSERT_EQ(CPIAddVariable(CPI_INPUT, 9, 2, &key, -1), 5) << "a null input";
  for (int type : {0, 3, 16, 28, 4}) ASSERT_GE(CPIAddVariable(CPI_OUTPUT, type, 6, nullptr, 0), 0);
  CPIEndDescriptor();
  auto in = [&](int i) { return CPIVariableAt(d, i, false); };
  auto out = [&](int i) { return CPIVariableAt(d, i, true); };
  for (int i : {0, 1}) {
    int32_t data = le32(in(i) + 16);
    EXPECT_EQ(le16(data), 1) << i;
    EXPECT_EQ(CPIArena()[data + 2], ' ') << i;
  }
  for (int i : {2, 3}) EXPECT_EQ(textAt(le32(in(i) + 16)), " ") << i;
  EXPECT_EQ(textAt(le32(in(4) + 16)), "") << "a blank-padded text stays as given";
  EXPECT_EQ(le16(le32(in(5) + 20)), -1) << "the null's indicator";
  // Stops before the fifth output, which is of type 4: it has a count in front and no closing NUL
  // to look for.
  for (int i = 0; i < 4; ++i) {
    int32_t v = out(i);
    EXPECT_EQ(CPIArena()[le32(v + 16) + 6], 0) << "NUL at the declared length of output " << i;
  }
  // Length 6 and the NUL make 7 bytes, rounded up to the even distance 8.
  EXPECT_EQ(le32(out(1) + 20) - le32(out(1) + 16), 8) << "an odd output has its indicator behind its 7 bytes";
}

TEST_F(CPITest, BuilderPutsArrayKeysInTheInputArray) {
  start();
  int32_t d = CPIBeginDescriptor(1, "SELECT a FROM t WHERE k = ?", nullptr);
  int32_t keys[1] = {0};
  ASSERT_EQ(CPIAddVariable(CPI_INPUT, 0, 3, "abc", 0), 0);
  // Array keys are numbered together with the inputs, so this one gets index 1, and the key added
  // after the output gets 2. The last argument is the number of key rows here, not an indicator.
  ASSERT_EQ(CPIAddVariable(CPI_ARRAY_KEY, 11, 4, keys, 25), 1);
  ASSERT_EQ(CPIAddVariable(CPI_OUTPUT, 10, 4, nullptr, 0), 0);
  ASSERT_EQ(CPIAddVariable(CPI_ARRAY_KEY, 10, 4, keys, 9), 2);
  CPIEndDescriptor();
  int32_t inputs = le32(d + 4);
  EXPECT_EQ(le16(d), 3) << "inputs and array keys";
  EXPECT_EQ(le16(d + 8), 1);
  EXPECT_EQ(le32(d + 44), inputs + 32) << "the first array key";
  // Taken from the first array key; the 9 of the second does not replace it.
  EXPECT_EQ(le16(d + 50), 25) << "its key rows";
  EXPECT_EQ(le16(inputs + 32 + 24), 11);
  // Type 11 is odd and would have an indicator as a plain input.
  EXPECT_EQ(le32(inputs + 32 + 20), 0) << "an array key's indicator offset is 0";
  EXPECT_EQ(le16(inputs + 32 + 28), -1) << "no output column yet";
  EXPECT_EQ(le16(inputs + 64 + 24), 10);
  EXPECT_EQ(le32(d + 12), inputs + 96 + 0) << "outputs behind the three inputs";
}

TEST_F(CPITest, BuilderCopiesTheProcedureTextBeforeTheSqlText) {
  start();
  // The procedure text comes with a two-byte count, low byte first, and no NUL. The count goes
  // into the descriptor and only the five characters are copied.
  const uint8_t procedure[] = {5, 0, 'C', 'A', 'L', 'L', '1'};
  int32_t d = CPIBeginDescriptor(1, "UPDATE t SET a = 1", procedure);
  ASSERT_EQ(d, 600);
  EXPECT_EQ(le16(d + 30), 5);
  EXPECT_EQ(le32(d + 32), 796);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(CPIArena() + 796), 5), "CALL1");
  // The five characters end at 801, which is odd.
  EXPECT_EQ(le32(d + 24), 802) << "the SQL text at the next even offset";
  EXPECT_EQ(textAt(802), "UPDATE t SET a = 1");
  EXPECT_EQ(CPIUsedOffset(), 802 + 18 + 1 + 16);
  EXPECT_EQ(CPIProcedureText(d), CPIArena() + 796);
  EXPECT_EQ(CPIProcedureText(CPIBeginDescriptor(0, "x", nullptr)), nullptr);
  // A text that does not fit is refused before anything is written.
  CPIResetStatus();
  int32_t used = CPIUsedOffset();
  // As long as the whole arena, so it cannot fit wherever the used offset stands.
  std::string huge(524288, 'x');
  EXPECT_EQ(CPIBeginDescriptor(0, huge.c_str(), nullptr), 0);
  EXPECT_EQ(CPIStatusCode(), -100026);
  EXPECT_EQ(CPIUsedOffset(), used);
}
