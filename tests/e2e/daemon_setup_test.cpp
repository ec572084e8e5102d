// The daemon's set-up as the README gives it, run as written (its block of
// shell lines, with the build folder, the user's home and a free port of
// the test's own): 50 sessions through the daemon all end with the agents'
// exit notices at the daemon, no "Connect failed" in the server log of the
// installation home, and the agents' output in the daemon's one log.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "daemon_fixture.h"
#include "temp_dir.h"

namespace {

// The README's set-up: the indented lines from the one that sets B.
std::vector<std::string> readmeSetup() {
  std::istringstream in(TempDir::read(std::string(VAK_TEST_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> lines;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line.rfind("    B=\"$PWD/build\"", 0) == 0) inside = true;
    if (!inside) continue;
    if (line.rfind("    ", 0) != 0) break;
    lines.push_back(line.substr(4));
  }
  return lines;
}

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string replaced(std::string s, const std::string &from, const std::string &to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(DaemonSetup, FiftySessionsThroughTheDaemonSetUpAsTheReadmeSays) {
  std::vector<std::string> setup = readmeSetup();
  ASSERT_GE(setup.size(), 3u) << "the README's set-up block was not found";
  ASSERT_NE(setup.back().find("vakclient"), std::string::npos) << setup.back();
  setup.pop_back();  // the sessions are the test's
  TempDir user;
  const std::string vak = user.path() + "/vak";
  int port = PickLoopbackPort();
  std::string script = "set -e\n";
  for (const std::string &l : setup) {
    std::string line = replaced(l, "B=\"$PWD/build\"", "B=\"" + std::string(VAK_TEST_BIN_DIR) + "\"");
    line = replaced(line, "Port number 5001", "Port number " + std::to_string(port));
    script += line + "\n";
    if (line.find("vakdaemon") != std::string::npos) script += "echo $! >\"$HOME/daemon.pid\"\n";
  }
  ChildSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", script};
  spec.env = {"HOME=" + user.path(), "PATH=/usr/bin:/bin"};
  spec.cwd = user.path();
  spec.outputPath = user.file("setup.out");
  ChildProcess sh(spec);
  int st = sh.wait(60000);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << script << TempDir::read(user.file("setup.out"));
  const std::string daemonLog = vak + "/vakdaemon.log";
  ASSERT_TRUE(TempDir::waitForText(daemonLog, "listening on 127.0.0.1:" + std::to_string(port)))
      << TempDir::read(daemonLog) << TempDir::read(user.file("setup.out"));
  long daemonPid = std::stol(TempDir::read(user.file("daemon.pid")));

  const int sessions = 50;
  for (int i = 0; i < sessions; ++i) {
    ChildSpec c;
    c.program = std::string(VAK_TEST_BIN_DIR) + "/vakclient";
    // The first session writes a message to the agent's output.
    c.args = {"-c", i == 0 ? "FIND ents" : "OUTPUT \"hello\""};
    c.env = {"HOME=" + user.path(), "PATH=/usr/bin:/bin", "VAK=" + vak};
    c.cwd = user.path();
    c.outputPath = user.file("client.out");
    ChildProcess client(c);
    int cs = client.wait(60000);
    ASSERT_TRUE(WIFEXITED(cs) && WEXITSTATUS(cs) == 0) << i << TempDir::read(user.file("client.out"));
  }
  EXPECT_EQ(count(TempDir::read(user.file("client.out")), "hello\n"), size_t(sessions - 1));
  if (HostNameIsLoopback()) {
    EXPECT_TRUE(TempDir::waitForText(daemonLog, "0 selected."));
    // The 50th notice.
    for (int waited = 0; count(TempDir::read(daemonLog), "exit notice from process ") < size_t(sessions) &&
                         waited < 30000;
         waited += 20)
      ::usleep(20000);
    std::string log = TempDir::read(daemonLog);
    EXPECT_EQ(count(log, "exit notice from process "), size_t(sessions)) << log;
    EXPECT_EQ(count(log, "(not started here)"), 0u) << log;
  }
  std::string serverLog = TempDir::read(vak + "/vaksvlog.vak");
  EXPECT_EQ(serverLog.find("Connect failed"), std::string::npos) << serverLog;
  EXPECT_EQ(count(serverLog, " terminated."), size_t(sessions)) << serverLog;
  // One log of the daemon: no file per session beside it.
  for (const auto &e : std::filesystem::directory_iterator(user.path() + "/vakrun"))
    EXPECT_EQ(e.path().filename().string().find(".log"), std::string::npos) << e.path();
  ::kill(pid_t(daemonPid), SIGTERM);
  EXPECT_TRUE(TempDir::waitForText(daemonLog, "stopping;"));
}

}  // namespace
