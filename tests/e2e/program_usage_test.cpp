// The command-line manners of the three programs, run as real processes:
// "-h" and "--help" print the usage on standard output and exit 0, an
// unknown switch prints it on standard error and exits 2; vakrun refuses a
// VAK that names no directory.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

// Runs a program of the build with the arguments, VAK set to vak, standard
// input from /dev/null.
ProgramRun runProgram(const std::string &program, const std::vector<std::string> &args, const std::string &vak) {
  TempDir dir;
  const std::string out = dir.path() + "/out", err = dir.path() + "/err";
  std::vector<std::string> argvText = {std::string(VAK_TEST_BIN_DIR) + "/" + program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string env = "VAK=" + vak;
  char *envp[] = {env.data(), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  ProgramRun r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = TempDir::read(out);
  r.err = TempDir::read(err);
  return r;
}

TEST(ProgramUsage, HelpAndUnknownSwitches) {
  struct Case {
    const char *program;
    std::vector<std::string> args;
    int status;
    bool usageOnOut;  // else on standard error
  };
  const Case cases[] = {
      {"vakinit", {"-h"}, 0, true},          {"vakinit", {"--help"}, 0, true},
      {"vakinit", {"-x"}, 2, false},         {"vakdbagent", {"-h"}, 0, true},
      {"vakdbagent", {"--help"}, 0, true},   {"vakdbagent", {"--port=5"}, 2, false},
      {"vakrun", {"-h"}, 0, true},           {"vakrun", {"--help"}, 0, true},
      {"vakrun", {"-q"}, 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    ProgramRun r = runProgram(c.program, c.args, VAK_TEST_HOME_DIR);
    EXPECT_EQ(r.status, c.status);
    const std::string usage = std::string("Usage: ") + c.program;
    const std::string &shown = c.usageOnOut ? r.out : r.err;
    const std::string &other = c.usageOnOut ? r.err : r.out;
    if (c.usageOnOut) {
      EXPECT_EQ(shown.find(usage), 0u) << shown;
    }
    EXPECT_NE(shown.find(usage), std::string::npos) << shown;
    EXPECT_NE(shown.find("VAK"), std::string::npos);
    EXPECT_NE(shown.find("Exit status"), std::string::npos);
    EXPECT_EQ(other, "");
    // vakrun runs sessions now; its usage no longer says it does not.
    EXPECT_EQ(shown.find("does not run sessions"), std::string::npos) << shown;
    if (!c.usageOnOut) {
      EXPECT_NE(r.err.find("unknown switch " + c.args[0]), std::string::npos) << r.err;
    }
  }
}

// The key of vakinit may begin with "-": only the first argument is a switch.
TEST(ProgramUsage, AVakinitKeyThatBeginsWithADashIsNoSwitch) {
  TempDir dir;
  ProgramRun r = runProgram("vakinit", {dir.path() + "/db", "-h"}, dir.path() + "/nohome");
  EXPECT_EQ(r.out.find("Usage:"), std::string::npos);
  EXPECT_EQ(r.err.find("unknown switch"), std::string::npos);
}

TEST(ProgramUsage, VakrunRefusesAVakThatIsNoDirectory) {
  TempDir dir;
  const std::string file = dir.path() + "/plain";
  std::FILE *f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  for (const std::string &vak : {dir.path() + "/missing", file}) {
    ProgramRun r = runProgram("vakrun", {}, vak);
    EXPECT_EQ(r.status, 1) << vak;
    EXPECT_NE(r.err.find("is not a directory"), std::string::npos) << r.err;
  }
  ProgramRun home = runProgram("vakrun", {}, VAK_TEST_HOME_DIR);
  EXPECT_EQ(home.err.find("is not a directory"), std::string::npos) << home.err;
}

}  // namespace
