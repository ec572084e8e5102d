// SYSTEM, GRAPH, HELP and SLEEP from their text through the real parser to
// the executor's handler of code 91 and the shell child it starts: the
// command text, the exit code (128 plus the signal for a killed command),
// the shell-command check, the child's descriptors and its group and user
// calls, and the codes of a child that cannot run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data_run_fixture.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/session_nodes.h"
#include "interpreter/os_command.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/os/shell_process.h"

namespace {

class OSCommandTest : public DataRunTest {
 protected:
  void SetUp() override {
    DataRunTest::SetUp();
    reports().clear();
  }
  void TearDown() override {
    RTHooks().shellCommandAllowed = nullptr;
    OSShellCalls() = saved_;
    DataRunTest::TearDown();
  }
  std::string file(const std::string &name) const { return db.path() + "/" + name; }
  bool exists(const std::string &name) const { return std::filesystem::exists(file(name)); }
  std::vector<int> codes(const std::string &text) {
    reports().clear();
    statement(text);
    return reportedCodes();
  }

  ShellCalls saved_ = OSShellCalls();
};

TEST(OSCommandText, GraphBackgroundAndLeadingBang) {
  const std::string echo = "echo";
  struct Case {
    int kind;
    bool background;
    const char *text;
    const std::string *graphics;
    const char *command;
  } cases[] = {
      {XS_SYSTEM_RUN, false, "ls -l", nullptr, "ls -l"},
      {XS_SYSTEM_RUN, true, "sleep 2; touch x", nullptr, "(sleep 2; touch x\n) &"},
      {XS_SYSTEM_RUN, true, "!ls", nullptr, "(ls\n) &"},
      {XS_SYSTEM_RUN, true, "!", nullptr, ""},
      {XS_SYSTEM_RUN, false, "!ls", nullptr, "ls"},
      {XS_SYSTEM_RUN, false, "!", nullptr, ""},
      {XS_SYSTEM_RUN, false, "", nullptr, ""},
      {XS_SYSTEM_GRAPH, false, "data", nullptr, "vi data"},
      {XS_SYSTEM_GRAPH, false, "data", &echo, "echo data"},
      {XS_SYSTEM_GRAPH, true, "data", &echo, "(echo data\n) &"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(XSCommandText(c.kind, c.background, c.text, c.graphics), c.command) << c.text;
  EXPECT_EQ(XSCommandText(XS_SYSTEM_RUN, false, std::string(300, 'a'), nullptr).size(), 256u);
}

TEST_F(OSCommandTest, ExitCodeBecomesTheStatementCode) {
  struct Case {
    const char *statement;
    int code;
  } cases[] = {
      {"SYSTEM \"exit 3\"", 3},
      {"SYSTEM \"exit 0\"", 0},
      {"SYSTEM \"!exit 5\"", 5},
      {"SYSTEM \"exit 4\" 28", 4},
      // Ended by a signal: its wait status has exit-code bits 0.
      {"SYSTEM \"kill -9 $$\"", 137},
      {"SYSTEM \"kill -15 $$\"", 143},
      {"SYSTEM \"!\"", 0},
      {"SYSTEM \"\"", 0},
      {"SYSTEM NULL", 0},
      {"HELP", 0},
      {"HELP \"exit 3\"", 0},
      {"SLEEP NULL", 0},
      {"SLEEP 0", 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(statement(c.statement), c.code) << c.statement;
    EXPECT_TRUE(reports().empty()) << c.statement;
  }
}

TEST_F(OSCommandTest, ResetCloseAndBackgroundRunTheCommand) {
  EXPECT_EQ(statement("SYSTEM \"touch " + file("r1") + "\" RESET"), 0);
  EXPECT_TRUE(exists("r1"));
  EXPECT_EQ(statement("SYSTEM \"touch " + file("c1") + "\" CLOSE"), 0);
  EXPECT_TRUE(exists("c1"));
  // BACKGROUND: the statement ends before the command does.
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(statement("SYSTEM \"sleep 1; touch " + file("b1") + "\" BACKGROUND"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
  EXPECT_FALSE(exists("b1"));
  for (int i = 0; i < 100 && !exists("b1"); ++i) usleep(50000);
  EXPECT_TRUE(exists("b1"));
}

// With the window screen active the command gets the terminal: windows
// redrawn and the cursor home before, the cursor on the last row, the display
// reset and the screen repainted after; 28 keeps the screen, BACKGROUND only
// leaves the cursor where it is.
TEST_F(OSCommandTest, TheWindowScreenGivesTheTerminalToTheCommand) {
  static std::vector<std::string> calls;
  InterpreterHooks &h = XSHooks();
  InterpreterHooks saved = h;
  h.windowScreen = [] { return true; };
  h.screenSize = [](int16_t *rows, int16_t *columns) { *rows = 30, *columns = 100; };
  h.redrawWindows = [] { calls.push_back("redraw"); };
  h.setCursor = [](int16_t row, int16_t column) { calls.push_back(std::to_string(row) + "," + std::to_string(column)); };
  h.resetDisplay = [] { calls.push_back("reset"); };
  h.repaintScreen = [] { calls.push_back("repaint"); };
  struct Case {
    const char *statement;
    std::vector<std::string> calls;
  } cases[] = {
      {"SYSTEM \"exit 0\"", {"redraw", "1,1", "30,1", "reset", "repaint"}},
      {"SYSTEM \"exit 0\" 28", {"reset", "repaint"}},
      {"SYSTEM \"true\" BACKGROUND", {"redraw", "1,1", "reset", "repaint"}},
      {"SYSTEM \"!\"", {"redraw", "1,1", "30,1", "reset", "repaint"}},
      {"HELP", {}},
      {"SLEEP 0", {}},
  };
  for (const Case &c : cases) {
    calls.clear();
    EXPECT_EQ(statement(c.statement), 0) << c.statement;
    EXPECT_EQ(calls, c.calls) << c.statement;
  }
  // Without the window screen none of it.
  h.windowScreen = nullptr;
  calls.clear();
  EXPECT_EQ(statement("SYSTEM \"exit 0\""), 0);
  EXPECT_TRUE(calls.empty());
  h = saved;
}

TEST_F(OSCommandTest, SleepPausesItsSeconds) {
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(statement("SLEEP 1"), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(990));
}

TEST_F(OSCommandTest, RefusedSessionRunsNothingButSleepAndHelpStillAct) {
  RTHooks().shellCommandAllowed = [] { return false; };
  EXPECT_EQ(codes("SYSTEM \"touch " + file("s1") + "\""), std::vector<int>{8011});
  EXPECT_EQ(codes("GRAPH \"" + file("g1") + "\""), std::vector<int>{8011});
  EXPECT_EQ(codes("SYSTEM \"touch " + file("s2") + "\" RESET"), std::vector<int>{8011});
  EXPECT_FALSE(exists("s1"));
  EXPECT_FALSE(exists("s2"));
  EXPECT_EQ(statement("SLEEP 0"), 0);
  EXPECT_EQ(statement("HELP"), 0);
  // An empty command starts nothing and is no refusal.
  EXPECT_EQ(codes("SYSTEM \"!\""), std::vector<int>{});
}

TEST_F(OSCommandTest, FailedForkRaises8012) {
  OSShellCalls().fork = [] { return pid_t(-1); };
  EXPECT_EQ(XSRunShell("exit 0"), -1);
  EXPECT_EQ(codes("SYSTEM \"exit 0\""), std::vector<int>{8012});
}

// The child's calls in order, written to a file by the replaced calls.
std::string &callLog() {
  static std::string path;
  return path;
}
void logCall(const char *what) {
  int fd = open(callLog().c_str(), O_WRONLY | O_APPEND | O_CREAT, 0660);
  if (fd >= 0) {
    (void)!write(fd, what, 1);
    close(fd);
  }
}

TEST_F(OSCommandTest, ChildSetsGroupBeforeUserAndEnds126WhenEitherFails) {
  callLog() = file("calls");
  OSShellCalls().setgid = [](gid_t g) { return logCall("g"), setgid(g); };
  OSShellCalls().setuid = [](uid_t u) { return logCall("u"), setuid(u); };
  EXPECT_EQ(OSExitCode(XSRunShell("exit 7")), 7);
  EXPECT_EQ(TempDir::read(callLog()), "gu");

  OSShellCalls().setgid = [](gid_t) { return logCall("G"), -1; };
  EXPECT_EQ(OSExitCode(XSRunShell(("touch " + file("never1")).c_str())), OS_SHELL_ID_FAILED);
  OSShellCalls() = saved_;
  OSShellCalls().setuid = [](uid_t) { return logCall("U"), -1; };
  EXPECT_EQ(OSExitCode(XSRunShell(("touch " + file("never2")).c_str())), OS_SHELL_ID_FAILED);
  EXPECT_EQ(TempDir::read(callLog()), "guGU");
  EXPECT_FALSE(exists("never1"));
  EXPECT_FALSE(exists("never2"));
}

TEST_F(OSCommandTest, ChildWithoutAShellEnds127) {
  const char *path = std::getenv("PATH");
  std::string kept = path ? path : "";
  setenv("PATH", file("nowhere").c_str(), 1);
  int status = XSRunShell("exit 0");
  setenv("PATH", kept.c_str(), 1);
  EXPECT_EQ(OSExitCode(status), OS_SHELL_NOT_RUN);
}

TEST(ShellProcess, ChildReadsDevNullOrItsPipeAndHoldsNoOtherDescriptor) {
  TempDir dir;
  // The process's own descriptor 0 is a pipe with data: the child never
  // reads it.
  int own[2];
  ASSERT_EQ(pipe(own), 0);
  ASSERT_EQ(write(own[1], "leak", 4), 4);
  close(own[1]);
  int saved0 = dup(0);
  ASSERT_EQ(dup2(own[0], 0), 0);
  close(own[0]);
  int extra = open(dir.file("x").c_str(), O_WRONLY | O_CREAT, 0660);
  ASSERT_GE(extra, 3);
  std::string command = "cat > " + dir.file("in0") + "; [ -e /proc/$$/fd/" + std::to_string(extra) + " ] && echo open > " +
                        dir.file("fd");
  pid_t pid = OSStartShell(command.c_str(), -1, -1);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(OSExitCode(OSWaitChild(pid)), 1);  // the test of the descriptor failed
  dup2(saved0, 0);
  close(saved0);
  close(extra);
  EXPECT_EQ(TempDir::read(dir.file("in0")), "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("fd")));

  // A pipe given as input and as output.
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  pid = OSStartShell("tr a-z A-Z", in[0], out[1]);
  ASSERT_GT(pid, 0);
  close(in[0]);
  close(out[1]);
  ASSERT_EQ(write(in[1], "piped\n", 6), 6);
  close(in[1]);
  char buffer[32] = {};
  ssize_t n = read(out[0], buffer, sizeof buffer - 1);
  close(out[0]);
  EXPECT_EQ(std::string(buffer, size_t(n > 0 ? n : 0)), "PIPED\n");
  EXPECT_EQ(OSExitCode(OSWaitChild(pid)), 0);
}

}  // namespace
