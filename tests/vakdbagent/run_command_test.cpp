// Running one command: the per-command state is reset, the command runs
// at depth 0 and leaves -2, and parameter-mode texts are written line by
// line.
#include <gtest/gtest.h>

#include <string>

#include "runtime/os/break_flag.h"
#include "interpreter/session_state.h"
#include "interpreter/program_runner.h"
#include "runtime/memory/stmt_context.h"
#include "vakdbagent/request_state.h"
#include "vakdbagent/run_command.h"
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

TEST(RunCommand, RunsAtDepthZeroAndLeavesDepthMinusTwo) {
  RTSetBreakFlag(1);  // left over from an earlier command
  RTSetRunDepth(5);   // whatever an earlier command left
  TRCurrentContext()->errorCode = 4008;
  VSVRequestState().parameterMode = 0;
  VSVRunCommand("RETURN");
  EXPECT_EQ(RTRunDepth(), -2);
  EXPECT_EQ(RTBreakFlag(), 0);
  // The command's outcome is its own: an earlier command's code is gone.
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
  EXPECT_STREQ(RTGlobals().consolePath, "$$memfile$$");
  EXPECT_STREQ(RTCurrentInputName(), "$$memfile$$");
  EXPECT_STREQ(RTTerminalName(), "$$memfile$$");
  EXPECT_TRUE(memoryFileLines().empty());
}

}  // namespace
