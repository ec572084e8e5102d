// Running one command: the text reaches the program runner through the
// memory file, the per-command state is reset, and parameter-mode texts are
// written line by line.
#include <gtest/gtest.h>

#include <string>

#include "break_flag.h"
#include "interpreter_standin.h"
#include "request_state.h"
#include "run_command.h"
#include "temp_dir.h"

namespace {

std::vector<std::string> memoryFileLines() {
  std::vector<std::string> lines;
  TextChannel in;
  EXPECT_EQ(CHNOpen("$$memfile$$", CHN_READ, &in), 0);
  char buffer[300];
  while (CHNReadLine(&in, buffer, sizeof buffer)) lines.push_back(buffer);
  CHNClose(&in);
  return lines;
}

TEST(WriteCommandLines, NulTerminatedLinesEmptyOnesSkippedUpToTheTotal) {
  CHNDelete("$$memfile$$");
  const char text[] = "first\0\0second\0third\0beyond";
  VSVRequestState().paramTextLength = 18;  // "first", "", "second", then 4 bytes of "third"
  TextChannel out;
  ASSERT_EQ(CHNOpen("$$memfile$$", CHN_WRITE, &out), 0);
  VSVWriteCommandLines(&out, text);
  CHNClose(&out);
  VSVRequestState().paramTextLength = 0;
  EXPECT_EQ(memoryFileLines(), (std::vector<std::string>{"first", "second", "thir"}));
}

TEST(RunCommand, TextGoesThroughTheMemoryFileToTheRunner) {
  TempDir dir;
  ScopedEnv runnerLog("VAK_TEST_RUNNER", dir.file("runner.log").c_str());
  RTSetBreakFlag(1);  // left over from an earlier command
  RTSetOutputState(0);
  VSVRequestState().parameterMode = 0;
  std::string longText = "print " + std::string(300, 'x');
  VSVRunCommand(longText.c_str());
  EXPECT_EQ(RTOutputState(), -2);
  EXPECT_EQ(RTBreakFlag(), 0);
  EXPECT_STREQ(RTCurrentInputName(), "$$memfile$$");
  EXPECT_STREQ(RTCurrentOutputName(), "$$memfile$$");
  EXPECT_STREQ(RTTerminalName(), "$$memfile$$");
  // A long line reaches the runner split as the memory file splits it.
  EXPECT_EQ(TempDir::read(dir.file("runner.log")),
            "print \\\n" + std::string(254, 'x') + "\\\n" + std::string(46, 'x') + "\n");
  EXPECT_TRUE(memoryFileLines().empty());
}

}  // namespace
