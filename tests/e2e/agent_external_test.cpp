// External functions through the real vakdbagent on a database made by
// vakinit, with ZEVARUV naming the real stand-in program (tools/zevaruv):
// the values that travel and come back, one program per session, and the
// program and its queue gone at every end of the session.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <chrono>
#include <thread>

#include "document_fixture.h"

namespace {

class AgentExternalTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    enter([] { ASSERT_EQ(DWVariable("t1", "char    ", 10, DIRRootObject()), 0); });
  }

  std::unique_ptr<ProtoClient> startWith(const std::string &program) {
    return start(environment(home_.c_str(), {"ZEVARUV=" + program}));
  }
  static std::string standIn() { return std::string(VAK_TEST_BIN_DIR) + "/zevaruv"; }

  static std::string cut(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The one line of OUTPUT expression, trailing blanks cut.
  static std::string line(ProtoClient &c, const std::string &expression) {
    Outcome o = run(c, "OUTPUT " + expression);
    EXPECT_EQ(o.code, 0) << expression;
    EXPECT_EQ(o.lines.size(), 1u) << expression;
    return o.lines.size() == 1 ? cut(o.lines[0]) : "";
  }
  static std::string blanks(int n) { return "\"" + std::string(size_t(n), ' ') + "\""; }

  static bool queueExists(int id) {
    msqid_ds ds{};
    return ::msgctl(id, IPC_STAT, &ds) == 0;
  }
  static int queueMode(int id) {
    msqid_ds ds{};
    return ::msgctl(id, IPC_STAT, &ds) == 0 ? int(ds.msg_perm.mode & 0777) : -1;
  }
  // True when the process is gone within a few seconds.
  static bool processGone(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
      if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Starts a session, calls the program once and gives its queue and pid.
  std::unique_ptr<ProtoClient> running(int *queue, pid_t *pid) {
    auto c = startWith(standIn());
    expectSessionStarted(*c);
    *queue = std::atoi(line(*c, "$userfunction(" + blanks(12) + ", \"queue\")").c_str());
    *pid = pid_t(std::atoi(line(*c, "$userfunction(" + blanks(12) + ", \"pid\")").c_str()));
    EXPECT_GT(*pid, 0);
    EXPECT_TRUE(queueExists(*queue));
    return c;
  }
};

TEST_F(AgentExternalTest, CallsCarryTheirArgumentsAndResults) {
  auto c = startWith(standIn());
  expectSessionStarted(*c);
  EXPECT_EQ(line(*c, "$userfunction(" + blanks(10) + ", \"upper\", \"abc\")"), "ABC");
  EXPECT_EQ(line(*c, "$userfunction(" + blanks(10) + ", \"concat\", \"ab\", \"cd\")"), "abcd");
  // A null argument: state 2, length 0; a counted text of five characters:
  // five bytes, the counted bit cleared (type 1).
  EXPECT_EQ(line(*c, "$userfunction(" + blanks(40) + ", \"describe\", $tochr(256), $monthname(20200301))"),
            "1/1/40/0 1/1/8/0 1/2/0/0 1/1/5/0");
  // A reply longer than the capacity is cut to it.
  EXPECT_EQ(line(*c, "$userfunction(" + blanks(6) + ", \"oversize\")"), "xxxxxx");
  EXPECT_EQ(line(*c, "$ddefunction(" + blanks(10) + ", \"upper\", \"dde\")"), "DDE");
  // A variable as the first argument of $paintfunction carries its number
  // of elements in the scale field.
  EXPECT_EQ(run(*c, "LET t1 = \"\"").code, 0);
  EXPECT_EQ(line(*c, "$paintfunction(t1, \"describe\")").substr(0, 8), "1/1/10/1");
  EXPECT_EQ(line(*c, "$paintfunction(" + blanks(10) + ", \"upper\", \"paint\")"), "PAINT");
  // One program for the session, on a queue of mode 0600.
  std::string pid = line(*c, "$userfunction(" + blanks(12) + ", \"pid\")");
  EXPECT_EQ(line(*c, "$userfunction(" + blanks(12) + ", \"pid\")"), pid);
  int queue = std::atoi(line(*c, "$userfunction(" + blanks(12) + ", \"queue\")").c_str());
  EXPECT_EQ(queueMode(queue), 0600);
  endSession(*c);
  EXPECT_FALSE(queueExists(queue));
  EXPECT_TRUE(processGone(pid_t(std::atoi(pid.c_str()))));
}

TEST_F(AgentExternalTest, HangupEndsTheProgramAndRemovesTheQueue) {
  int queue = -1;
  pid_t pid = -1;
  auto c = running(&queue, &pid);
  ASSERT_EQ(::kill(c->child().pid(), SIGHUP), 0);
  EXPECT_EQ(exitStatus(*c), 98) << output();
  EXPECT_FALSE(queueExists(queue));
  EXPECT_TRUE(processGone(pid));
}

TEST_F(AgentExternalTest, AProgramThatDiesGives5126AndLeavesNothing) {
  int queue = -1;
  pid_t pid = -1;
  auto c = running(&queue, &pid);
  Outcome o = run(*c, "OUTPUT $userfunction(" + blanks(4) + ", \"exit\")");
  EXPECT_EQ(o.code, 5126);
  EXPECT_NE(lastErrorText(*c).find("zevaruv"), std::string::npos) << lastErrorText(*c);
  EXPECT_FALSE(queueExists(queue));
  EXPECT_TRUE(processGone(pid));
  // The next call starts the program again.
  EXPECT_EQ(line(*c, "$userfunction(" + blanks(10) + ", \"upper\", \"again\")"), "AGAIN");
  endSession(*c);
}

TEST_F(AgentExternalTest, ArgumentsBeyondTheSystemMessageSizeGive5126) {
  int max = std::atoi(TempDir::read("/proc/sys/kernel/msgmax").c_str());
  if (max <= 0) max = 8192;
  // The result space and the first argument each take half the limit.
  const int length = max / 2 + 100;
  if (length > 7000) GTEST_SKIP() << "msgmax " << max << " leaves no room for the case";
  auto c = startWith(standIn());
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "OUTPUT $userfunction(" + blanks(length) + ", \"upper\", \"x\")").code, 5126);
  EXPECT_EQ(line(*c, "$userfunction(" + blanks(10) + ", \"upper\", \"fits\")"), "FITS");
  endSession(*c);
}

TEST_F(AgentExternalTest, NoProgramGives5126AtOnce) {
  auto c = startWith(root_.path() + "/no-such-program");
  expectSessionStarted(*c);
  // Answered, not waited for: a wait would end the test's read unanswered.
  EXPECT_EQ(run(*c, "OUTPUT $userfunction(" + blanks(4) + ", \"upper\", \"x\")").code, 5126);
  endSession(*c);
}

}  // namespace
