// Sessions that end cleanly, through the stand-in daemon and real agents on
// a database made by vakinit: Ctrl-C (SIGINT to vakclient) breaks the
// running statement off and the session goes on, its read locks kept as
// after any statement until the session ends; a client killed during a long
// listing or a long count without output ends its agent, whose locks and
// work files go with it; the work files of an agent killed by SIGKILL are
// removed by the next agent's start-up; with statement transactions on, an
// idle reader's session does not hold a writer.
//
// The waits for an agent's answer are bounded by VAK_TEST_SESSION_END_MS
// (default 2000 ms, room for a loaded machine: an idle one answers a break
// within a few milliseconds; 1000 asks for an answer within a second); the
// end of an agent after a lost client gets twice as long.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "daemon_fixture.h"
#include "data_fixture.h"

namespace {

int answerBoundMs() {
  const char *v = std::getenv("VAK_TEST_SESSION_END_MS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 2000;
}

// Polls the condition every 10 ms for at most boundMs.
bool waitFor(const std::function<bool()> &condition, int boundMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A million lines, and a count of a billion rows that shows nothing while
// it runs; both read Big and keep its read locks.
const char kListing[] = "SELECT a.n, b.n FROM Big a, Big b";
const char kCounting[] = "SELECT COUNT(*) FROM Big a, Big b, Big c";
// A writer that needs Big's blocks.
const char kChange[] = "CHANGE Big WHERE n = 5 LET n = 1005";
// A row of the listing's first output block.
const char kFirstRows[] = "\n       0        5\n";
const char kBrokenOff[] = "vakclient: the statement was broken off\n";

// How often the text holds what (by default: its lines).
size_t lineCount(const std::string &text, const std::string &what = "\n") {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class SessionEndTest : public DataAgentTest {
 protected:
  void SetUp() override {
    DataAgentTest::SetUp();
    work_ = root_.path() + "/work";
    ::mkdir(work_.c_str(), 0770);
    writeFile(db_ + "/config.vak", "banner no\nwork path " + work_ + "\n");
    writeDictionary([&](DictObject *root) {
      DictObject *big = nullptr;
      ASSERT_EQ(DWEntitySet("Big", root, {DWField("n", "int     ")}, 1000, &big), 0);
      for (int n = 0; n < 1000; ++n) ASSERT_EQ(DWAddRecord(big, {{"n", std::to_string(n)}}), 0);
    });
  }

  void startDaemon() {
    ASSERT_TRUE(daemon_.start(db_, home_, root_.path() + "/daemon.log", root_.path() + "/daemon.out"))
        << daemon_.log();
  }

  // vakclient through the daemon with args; standard input from stdinFd
  // (-1: none); both output streams into clientOutput().
  ChildProcess client(const std::vector<std::string> &args, int stdinFd = -1) {
    ChildSpec spec;
    spec.program = std::string(VAK_TEST_BIN_DIR) + "/vakclient";
    spec.args = {"--port", std::to_string(daemon_.port())};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    spec.env = environment(home_.c_str());
    spec.cwd = root_.path();
    spec.stdinFd = stdinFd;
    spec.outputPath = root_.path() + "/client.out";
    return ChildProcess(spec);
  }
  std::string clientOutput() const { return TempDir::read(root_.path() + "/client.out"); }
  bool clientShows(const std::string &text, int boundMs) const {
    return waitFor([&] { return clientOutput().find(text) != std::string::npos; }, boundMs);
  }

  // The number of agents the daemon has started.
  size_t agentsStarted() const { return lineCount(daemon_.log(), " as process "); }
  // The agent the daemon started after the first `before` (waits for its log line).
  long newAgent(size_t before) {
    EXPECT_TRUE(waitFor([&] { return agentsStarted() > before; }, 10000)) << daemon_.log();
    return daemon_.agentPid();
  }

  // A long statement after its lead-in statements, and what the client shows
  // once they have run.
  struct LongStatement {
    const char *name;
    std::vector<std::string> statements;
    const char *shown;
  };
  // vakclient sends the texts of lead, then the statement through the
  // daemon with -c, then the texts of after; the client and its agent once
  // the agent is at work.
  struct Running {
    ChildProcess client;
    long agent = -1;
  };
  Running startLong(const LongStatement &k, const std::vector<std::string> &after = {},
                    const std::vector<std::string> &lead = {}) {
    std::remove((root_.path() + "/client.out").c_str());
    std::vector<std::string> args;
    for (const std::string &s : lead) args.insert(args.end(), {"-c", s});
    for (const std::string &s : k.statements) args.insert(args.end(), {"-c", s});
    for (const std::string &s : after) args.insert(args.end(), {"-c", s});
    size_t before = agentsStarted();
    Running r;
    r.client = client(args);
    EXPECT_TRUE(clientShows(k.shown, 30000)) << clientOutput();
    r.agent = newAgent(before);
    EXPECT_TRUE(busy(r.agent));
    return r;
  }
  bool agentEnded(long pid, int boundMs) const {
    return daemon_.waitForLog("process " + std::to_string(pid) + " ended with exit status 0", boundMs);
  }
  // The processor time the process has used, in clock ticks (-1 unknown).
  static long cpuTicks(long pid) {
    std::string stat = TempDir::read("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    // After the name: state, then fields 4 to 13, then utime and stime.
    std::istringstream fields(stat.substr(at + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    long user = -1, system = -1;
    fields >> user >> system;
    return user < 0 || system < 0 ? -1 : user + system;
  }
  // Waits until the agent has worked a while past the moment of the call:
  // it runs the statement the client sent last.
  static bool busy(long pid) {
    long from = cpuTicks(pid);
    return from >= 0 && waitFor([&] { return cpuTicks(pid) >= from + 30; }, 30000);
  }
  // The work files of the process in the work path.
  std::vector<std::string> workFilesOf(long pid) const {
    std::vector<std::string> names;
    std::string id = "." + std::to_string(pid);
    for (const auto &e : std::filesystem::directory_iterator(work_)) {
      std::string name = e.path().filename().string();
      size_t at = name.find(id);
      if (at != std::string::npos && (at + id.size() == name.size() || name.substr(at + id.size()) == "p"))
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // A session of its own with the lock time-out at one second, so that a
  // lock held by another session gives 2010 at once instead of a wait.
  std::unique_ptr<ProtoClient> writer() {
    auto w = start();
    expectSessionStarted(*w);
    EXPECT_EQ(run(*w, "SET LOCKTIMEOUT 1").code, 0);
    return w;
  }
  // The writer's change while another session holds Big's read locks:
  // the lock time-out, reason "time out".
  void expectChangeHeldOff(ProtoClient &w) {
    EXPECT_EQ(statusOf(run(w, kChange)), (Status{2010, 0, 0}));
    EXPECT_EQ(lastErrorText(w), "The transaction was ended: time out.");  // as the README names it
    EXPECT_EQ(number(w, "$DeadlockReason"), "1");
  }

  // The listing, and the count after a line of output.
  static std::vector<LongStatement> longStatements() {
    return {{"listing", {kListing}, kFirstRows},
            {"count", {"FIND Big", "OUTPUT \"counting\"", kCounting}, "counting\n"}};
  }

  StandInDaemon daemon_;
  std::string work_;
};

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  bool send(const std::string &line) {
    return ::write(write, line.data(), line.size()) == ssize_t(line.size());
  }
};


TEST_F(SessionEndTest, CtrlCBreaksTheListingOffAndTheSessionGoesOn) {
  startDaemon();
  Pipe in;
  ChildProcess c = client({}, in.read);
  in.closeRead();
  ASSERT_TRUE(in.send(std::string(kListing) + "\n"));
  ASSERT_TRUE(clientShows(kFirstRows, 30000)) << clientOutput();
  long agent = newAgent(0);
  ASSERT_TRUE(c.signal(SIGINT));
  ASSERT_TRUE(clientShows(kBrokenOff, answerBoundMs())) << clientOutput().substr(0, 2000);
  // The agent still serves the client.
  ASSERT_TRUE(in.send("OUTPUT \"still served\"\n"));
  ASSERT_TRUE(clientShows("\nstill served\n", answerBoundMs()));
  EXPECT_LT(lineCount(clientOutput()), 500000u);
  EXPECT_EQ(c.wait(0), -1) << "vakclient ended at Ctrl-C";

  // The broken statement's implicit transaction stays open with its read
  // locks until the session ends.
  auto w = writer();
  expectChangeHeldOff(*w);
  in.closeWrite();
  int status = c.wait(30000);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(agentEnded(agent, 10000)) << daemon_.log();
  EXPECT_EQ(run(*w, "SET LOCKTIMEOUT -1").code, 0);
  EXPECT_EQ(statusOf(run(*w, kChange)), (Status{0, 0, 1}));
  EXPECT_EQ(run(*w, "ENDTRANSACTION").code, 0);
  endSession(*w);
}

// From -c, Ctrl-C ends the run after the broken statement with status 1,
// also when the statement sends no output (the break request).
TEST_F(SessionEndTest, CtrlCEndsARunOfTheCommandLine) {
  startDaemon();
  for (const LongStatement &k : longStatements()) {
    SCOPED_TRACE(k.name);
    Running job = startLong(k, {"OUTPUT \"not run\""});
    ChildProcess &c = job.client;
    long agent = job.agent;
    ASSERT_TRUE(c.signal(SIGINT));
    // The agent answers the break within the bound; the end of the session
    // that follows takes what it takes.
    ASSERT_TRUE(clientShows(kBrokenOff, answerBoundMs())) << clientOutput().substr(0, 2000);
    int status = c.wait(30000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(clientOutput().find("not run"), std::string::npos);
    EXPECT_TRUE(agentEnded(agent, 10000)) << daemon_.log();
  }
}

// SIGKILL to vakclient during a long listing and during a long count
// without output: its agent ends within the bound, its open transaction
// rolled back, a writer waiting on its locks goes through, and no work file
// of it is left.
TEST_F(SessionEndTest, ALostClientEndsItsAgent) {
  startDaemon();
  for (const LongStatement &k : longStatements()) {
    SCOPED_TRACE(k.name);
    Running job = startLong(k, {}, {"CHANGE Big WHERE n = 7 LET n = 7007"});
    ChildProcess &c = job.client;
    long agent = job.agent;
    EXPECT_EQ(workFilesOf(agent), (std::vector<std::string>{"vakcomp." + std::to_string(agent),
                                                            "vaksetd." + std::to_string(agent),
                                                            "vaksett." + std::to_string(agent) + "p"}));
    auto w = start();
    expectSessionStarted(*w);
    ASSERT_TRUE(send(*w, kChange));  // waits for the reader's locks
    c.kill();
    EXPECT_TRUE(agentEnded(agent, 2 * answerBoundMs())) << daemon_.log();
    EXPECT_EQ(statusOf(outcome(*w)), (Status{0, 0, 1}));
    EXPECT_EQ(statusOf(run(*w, "FIND Big WHERE n = 7007")), (Status{0, 0, 0}));
    EXPECT_EQ(workFilesOf(agent), std::vector<std::string>{});
    if (HostNameIsLoopback()) {
      EXPECT_TRUE(daemon_.waitForLog("exit notice from process " + std::to_string(agent))) << daemon_.log();
    }
    EXPECT_EQ(run(*w, "QUITTRANSACTION").code, 0);
    endSession(*w);
  }
}

TEST_F(SessionEndTest, TheWorkFilesOfAKilledAgentGoAtTheNextStart) {
  auto a = start();
  expectSessionStarted(*a);
  long pid = a->child().pid();
  std::vector<std::string> made = workFilesOf(pid);
  EXPECT_EQ(made.size(), 3u);
  a->child().kill();
  EXPECT_EQ(workFilesOf(pid), made);
  auto b = start();
  expectSessionStarted(*b);
  EXPECT_EQ(workFilesOf(pid), std::vector<std::string>{});
  // The new agent's own files stay.
  EXPECT_EQ(workFilesOf(b->child().pid()).size(), 3u);
  endSession(*b);
  EXPECT_EQ(workFilesOf(b->child().pid()), std::vector<std::string>{});
}

// The README's example: without statement transactions the implicit
// transaction of a reading statement keeps its read locks until the end of
// the transaction; with them (SET STATEMENTTX ON) each statement commits at
// its end, so an idle reader holds no writer.
TEST_F(SessionEndTest, WithStatementTransactionsAnIdleReaderHoldsNoWriter) {
  auto w = writer();
  {
    auto r = start();
    expectSessionStarted(*r);
    EXPECT_EQ(run(*r, "FIND Big").code, 0);
    expectChangeHeldOff(*w);
    EXPECT_EQ(run(*r, "ENDTRANSACTION").code, 0);
    EXPECT_EQ(run(*r, "SET STATEMENTTX ON").code, 0);
    EXPECT_EQ(run(*r, "FIND Big").code, 0);
    EXPECT_EQ(statusOf(run(*w, kChange)), (Status{0, 0, 1}));
    EXPECT_EQ(run(*w, "ENDTRANSACTION").code, 0);
    endSession(*r);
  }
  endSession(*w);
}

}  // namespace
