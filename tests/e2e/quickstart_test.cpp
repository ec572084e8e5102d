// tools/quickstart.sh on the test build: its sessions' lines against the
// golden text tests/e2e/golden/quickstart.txt, and the daemon's log of the
// three sessions it served.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "daemon_fixture.h"
#include "temp_dir.h"

namespace {

size_t countOf(const std::vector<std::string> &lines, const std::string &prefix) {
  size_t n = 0;
  for (const std::string &l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

TEST(QuickStartTest, TheMainJobPrintsItsSessionsAsTheGoldenText) {
  TempDir tmp;
  std::string out = tmp.path() + "/quickstart.out";
  ChildSpec spec;
  spec.program = std::string(VAK_TEST_SOURCE_DIR) + "/tools/quickstart.sh";
  spec.args = {VAK_TEST_BIN_DIR};
  spec.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + tmp.path()};
  spec.outputPath = out;
  ChildProcess p(spec);
  int status = p.wait(120000);
  std::string text = TempDir::read(out);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  std::vector<std::string> lines = TextLines(text);
  size_t log = 0;
  while (log < lines.size() && lines[log].rfind("== the daemon's log", 0) != 0) ++log;
  ASSERT_LT(log, lines.size()) << text;
  std::vector<std::string> sessions(lines.begin(), lines.begin() + long(log));
  EXPECT_EQ(sessions, TextLines(TempDir::read(std::string(VAK_TEST_SOURCE_DIR) + "/tests/e2e/golden/quickstart.txt")));
  // The daemon served three clients, each agent ended cleanly and sent its
  // exit notice (when this machine's host name is the loopback address the
  // daemon listens on), and nothing else was logged but the one line that
  // an agent wrote to its standard output, which is the daemon's log.
  std::vector<std::string> daemon(lines.begin() + long(log) + 1, lines.end() - 1);
  EXPECT_EQ(countOf(daemon, "   connection from 127.0.0.1:PORT"), 3u) << text;
  EXPECT_EQ(countOf(daemon, "   started vakdbagent as process N for 127.0.0.1:PORT"), 3u) << text;
  EXPECT_EQ(countOf(daemon, "   process N ended with exit status 0"), 3u) << text;
  size_t notices = HostNameIsLoopback() ? 3u : 0u;
  EXPECT_EQ(countOf(daemon, "   exit notice from process N"), notices) << text;
  EXPECT_EQ(countOf(daemon, "   2 selected."), 1u) << text;
  EXPECT_EQ(daemon.size(), 1 + 9 + notices + 1 + 1) << text;
  EXPECT_EQ(lines.back(), "quick start done");
  // The script removed its work folder: only its output is left.
  size_t entries = 0;
  for (const auto &e : std::filesystem::directory_iterator(tmp.path())) entries += e.path() != out;
  EXPECT_EQ(entries, 0u);
}

}  // namespace
