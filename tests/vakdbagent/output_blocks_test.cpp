// Output blocks: splitting at 10,000 bytes, the block layout, the client's
// answers (51 go on, 57 break, anything else 9273) and the end of output.
#include <gtest/gtest.h>

#include <string>

#include "runtime/os/break_flag.h"
#include "client_socket_fixture.h"
#include "vakdbagent/output_blocks.h"
#include "proto_client.h"

namespace {

// Plays the client at the other end of a socket and checks the blocks that output lines are
// gathered into. VSVPutOutputLine collects lines until the next one would not fit, then sends the
// block and waits for the client's answer; VSVEndOutput sends what is left. It all runs in one
// thread, so a test must queue its answers with sendAnswer before the call that sends a block.
// Break flag, output failure and terminal capture outlast a test, so they are reset around each
// one.
class OutputBlocksTest : public ClientSocketTest {
 protected:
  OutputBlocksTest() {
    RTSetBreakFlag(0);
    VSVTakeOutputFailure();
    VSVOpenOutput();
  }
  ~OutputBlocksTest() override {
    RTSetBreakFlag(0);
    VSVTakeOutputFailure();
    VSVCaptureTerminal(false);
  }

  struct Block {
    // The -1 defaults keep a block that was too short to read from passing as one with zero
    // fields.
    int16_t endCode = -1, one = -1, marker = -1, lines = -1;
    std::vector<std::pair<int16_t, std::string>> items;  // full length, text
    size_t size = 0;
  };
  Block readBlock() {
    Block b;
    std::vector<uint8_t> m = readMessage();
    b.size = m.size();
    // Four bytes of length and four int16 make 12, the least a block can have.
    if (m.size() < 12) return b;
    std::vector<uint8_t> body(m.begin() + 4, m.end());
    ProtoReader r(body);
    b.endCode = r.i16();
    b.one = r.i16();
    b.marker = r.i16();
    b.lines = r.i16();
    for (int i = 0; i < b.lines && r.ok(); ++i) {
      int16_t full = r.i16();
      std::string text = r.str();
      b.items.emplace_back(full, text);
    }
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
    return b;
  }

  // The closing z keeps the line from ending in blanks, so all 80 characters are sent.
  static std::string line80(int i) { return std::string(79, char('a' + i % 26)) + "z"; }
};

TEST_F(OutputBlocksTest, TwoHundredLinesOf80GiveBlocksOf118And82) {
  sendAnswer(51);
  sendAnswer(51);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(VSVPutOutputLine((line80(i) + "\n").c_str(), -1, 0), 0) << i;
  Block first = readBlock();
  // A line takes 80 bytes plus two int16, so 118 lines give 12 + 9912 = 9924 bytes; one more would
  // make 10,008.
  EXPECT_EQ(first.size, 12u + 118u * 84u);
  EXPECT_EQ(first.endCode, 0);
  EXPECT_EQ(first.one, 1);
  EXPECT_EQ(first.marker, 52);
  ASSERT_EQ(first.lines, 118);
  EXPECT_EQ(first.items[0], std::make_pair(int16_t(80), line80(0)));
  EXPECT_EQ(first.items[117].second, line80(117));
  EXPECT_EQ(VSVPendingOutputLines(), 82);
  EXPECT_EQ(VSVEndOutput(), 0);
  Block second = readBlock();
  EXPECT_EQ(second.endCode, 9276);
  ASSERT_EQ(second.lines, 82);
  EXPECT_EQ(second.items[81].second, line80(199));
  EXPECT_TRUE(nothingPending());
  EXPECT_EQ(VSVTakeOutputFailure(), 0);
}

TEST_F(OutputBlocksTest, TrailingBlanksAreCutFromNButCountInTheFullLength) {
  sendAnswer(51);
  VSVPutOutputLine("     \n", -1, 0);
  VSVPutOutputLine("ab  ", -1, 0);
  VSVPutOutputLine("", -1, 0);
  // The 0 goes out as the full length and 5 as the text length, where -1 has the full length taken
  // from the text.
  VSVPutOutputLine("value", 0, 5);  // a value line of parameter mode
  VSVEndOutput();
  std::vector<uint8_t> m = readMessage();
  // 12 + 4 + 6 + 4 + 9 = 35 bytes, and 0x243C is the end code 9276.
  EXPECT_EQ(m, bytes({0, 0, 0, 35, 0x24, 0x3C, 0, 1, 0, 52, 0, 4,  //
                      0, 5, 0, 0,                                    // a blank line: n 0, full length 5
                      0, 4, 0, 2, 'a', 'b',                          //
                      0, 0, 0, 0,                                    //
                      0, 0, 0, 5, 'v', 'a', 'l', 'u', 'e'}));
}

TEST_F(OutputBlocksTest, AnswerBreakSetsTheBreakFlagAndStopsFurtherBlocks) {
  sendAnswer(57);
  for (int i = 0; i < 200; ++i) VSVPutOutputLine(line80(i).c_str(), -1, 0);
  EXPECT_EQ(readBlock().lines, 118);
  EXPECT_EQ(RTBreakFlag(), 1);
  EXPECT_EQ(VSVEndOutput(), 0);
  EXPECT_TRUE(nothingPending());
  EXPECT_EQ(VSVTakeOutputFailure(), 0);
}

TEST_F(OutputBlocksTest, AnotherAnswerGives9273AndDropsTheRestOfTheOutput) {
  sendAnswer(50);
  for (int i = 0; i < 118; ++i) EXPECT_EQ(VSVPutOutputLine(line80(i).c_str(), -1, 0), 0);
  // The first 118 lines are only gathered; the 119th forces the send and so is the first to meet
  // the answer.
  EXPECT_EQ(VSVPutOutputLine(line80(118).c_str(), -1, 0), 9273);
  EXPECT_EQ(VSVPutOutputLine(line80(119).c_str(), -1, 0), 9273);
  EXPECT_EQ(readBlock().lines, 118);
  EXPECT_EQ(VSVEndOutput(), 0);
  EXPECT_TRUE(nothingPending());
  EXPECT_EQ(VSVTakeOutputFailure(), 9273);
  // Taking the failure clears it.
  EXPECT_EQ(VSVTakeOutputFailure(), 0);
}

TEST_F(OutputBlocksTest, AClientThatIsGoneGivesTheReceiveFailure) {
  ::shutdown(client_, SHUT_WR);  // no answer will come
  // 119 lines, since 118 would never send a block and so never wait for an answer.
  for (int i = 0; i < 119; ++i) VSVPutOutputLine(line80(i).c_str(), -1, 0);
  EXPECT_EQ(VSVTakeOutputFailure(), 9262);
}

TEST_F(OutputBlocksTest, NoLinesNoBlock) {
  EXPECT_EQ(VSVEndOutput(), 0);
  EXPECT_TRUE(nothingPending());
}

TEST_F(OutputBlocksTest, EndOutputClearsTerminalCapture) {
  VSVCaptureTerminal(true);
  EXPECT_TRUE(VSVIsTerminalCaptured());
  VSVEndOutput();
  EXPECT_FALSE(VSVIsTerminalCaptured());
}

}  // namespace
