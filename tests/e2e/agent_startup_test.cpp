// The real vakdbagent's start-up and end: the session status, the messages
// and exit statuses of the failures, the banner, the database path, the
// server log lines and the exit notice to the daemon.
#include <fcntl.h>

#include "agent_fixture.h"

namespace {

// The final session status 9268, 0.
const std::vector<uint8_t> kFinalStatus = {0x24, 0x34, 0, 0};

// An ordinary session from first reply to exit. The start and end lines in the server log and the
// exit notice must all carry the pid of this very child.
TEST_F(AgentTest, SessionStartsServesAndEnds) {
  auto c = start();
  uint8_t raw[8];
  // The reply is read raw so that its length prefix is checked too: 00 00 00 08 counts its own
  // four bytes, which leaves a four-byte body holding the 16-bit values 0 and 1.
  ASSERT_TRUE(c->readExact(raw, 8));
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 8), (std::vector<uint8_t>{0, 0, 0, 8, 0, 0, 0, 1}));
  int pid = c->child().pid();
  endSession(*c);
  std::string log = serverLog();
  EXPECT_NE(log.find(" I  [Vak Agent, ] Process ID=" + std::to_string(pid) + " has started.\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find(" I  [Vak Agent, ] Process ID=" + std::to_string(pid) + " terminated.\n"), std::string::npos)
      << log;
  // This compares positions only. A missing "terminated." would give npos and still pass, so the
  // two searches above have to come first.
  EXPECT_LT(log.find("has started."), log.find("terminated."));
  if (listener_.active()) {
    EXPECT_EQ(listener_.noticePid(), pid);
  } else {
    std::cout << "[ NOTE ] exit notice not checked: this machine's host name cannot be listened on\n";
  }
  EXPECT_EQ(output(), "");
}

// Without VAK the agent stops before it speaks to the client: not even the final status 9268
// arrives, no log is written and no exit notice is sent.
TEST_F(AgentTest, VakUnsetEndsWithStatus1AndNothingElse) {
  auto c = start(environment(nullptr));
  std::vector<uint8_t> body;
  EXPECT_FALSE(c->readReply(&body, 5000));
  EXPECT_EQ(exitStatus(*c), 1);
  EXPECT_EQ(output(), "*** Error *** The VAK Environment Variable must be set to run VAK.\n");
  // The 67 bytes include the newline at the end.
  EXPECT_EQ(output().size(), 67u);
  EXPECT_EQ(TempDir::read(db_ + "/vaksvlog.vak"), "");
  EXPECT_EQ(serverLog(), "");
  if (listener_.active()) {
    // Here -1 means that no notice came.
    EXPECT_EQ(listener_.noticePid(300), -1);
  }
}

// Each damaged header must give the client one final status and nothing more, exit status 255, and
// exactly the expected message on the output. The log line and the exit notice still come, so the
// failure goes through the normal end steps.
TEST_F(AgentTest, HeaderCheckFailuresSendOnlyTheFinalStatus) {
  // Three cases share this tail. It has no newline at its end, and the output is compared whole.
  const std::string corrupt = "\") appears to be corrupt.\n              Use the ZUVIZE utility to repair it.";
  struct Case {
    const char *what;
    std::string bytes;  // empty: no file
    std::string message;
  } cases[] = {
      {"missing file", "",
       "*** ERROR *** Unable to open file vak0099, RC=1015.\nCheck that your current directory or database path is "
       "correct.\n"},
      {"shorter than 992 bytes", AgentHeader().substr(0, 991), "*** ERROR *** Unable to read file vak0099.\n"},
      {"corrupt marker", AgentHeader(0), "*** ERROR *** This Database File (\"vak0099" + corrupt},
      {"kind byte 3", AgentHeader(-1, 3), "*** ERROR *** This Database File (\"vak0099" + corrupt},
      {"block size 2048", AgentHeader(-1, 2, 4, 2048), "*** ERROR *** This Database File (\"vak0099" + corrupt},
      {"version byte 3", AgentHeader(-1, 2, 3),
       "*** ERROR *** This Database was created with DBIO version 3 of VAK.\n              Use the appropriate "
       "conversion program before using\n              this version of VAK.\n"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ::unlink((db_ + "/vak0099").c_str());
    ::unlink(outputPath().c_str());
    ::unlink((home_ + "/vaksvlog.vak").c_str());
    // For the missing-file case nothing is written, so the file deleted above stays away.
    if (!k.bytes.empty()) writeFile(db_ + "/vak0099", k.bytes);
    // Each case has a listener of its own, and its port must be in the configuration before the
    // agent starts, or the notice would go elsewhere.
    NoticeListener listener;
    writeFile(home_ + "/zivaroro.cfg", "Port number " + std::to_string(listener.port()) + "\n");
    auto c = start();
    int pid = c->child().pid();
    std::vector<uint8_t> body;
    ASSERT_TRUE(c->readReply(&body));
    EXPECT_EQ(body, kFinalStatus);
    // A second read must fail: nothing follows the final status.
    EXPECT_FALSE(c->readReply(&body, 5000));
    EXPECT_EQ(exitStatus(*c), 255);
    EXPECT_EQ(output(), k.message);
    EXPECT_NE(serverLog().find("Process ID=" + std::to_string(pid) + " terminated."), std::string::npos);
    if (listener.active()) {
      EXPECT_EQ(listener.noticePid(), pid);
    }
  }
}

TEST_F(AgentTest, BannerOnlyWhenYes) {
  // The capital letter matters: "Yes" has to work as well as "yes".
  writeFile(db_ + "/config.vak", "banner Yes\n");
  auto c = start();
  expectSessionStarted(*c);
  endSession(*c);
  std::string out = output();
  // The title has 38 characters, and 21 blanks before it centre it in 80 columns (21 + 38 + 21).
  // The 17 characters of the next line get 31.
  EXPECT_NE(out.find(std::string(21, ' ') + "Vak-Database Agent Version 7.12 - UNIX\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string(31, ' ') + "(Multi-User Mode)\n"), std::string::npos) << out;

  ::unlink(outputPath().c_str());
  writeFile(db_ + "/config.vak", "banner no\n");
  auto d = start();
  expectSessionStarted(*d);
  endSession(*d);
  // The first session's output was deleted, so any text found here would come from the second one.
  EXPECT_EQ(output(), "");
}

TEST_F(AgentTest, DatabasePathFromTheStartDirectory) {
  std::string startDir = root_.path() + "/start";
  ::mkdir(startDir.c_str(), 0770);
  // The agent starts outside the database and learns its place only from this file. The path ends
  // in a slash, which must do no harm.
  writeFile(startDir + "/config.vak", "banner no\ndatabase path " + db_ + "/\n");
  auto c = start(environment(home_.c_str()), startDir);
  expectSessionStarted(*c);
  endSession(*c);
  // The sequence file of the session is made in the database path.
  EXPECT_EQ(::access((db_ + "/sequence.vak").c_str(), F_OK), 0);
}

TEST_F(AgentTest, DatabasePathThatCannotBeEnteredEndsWithAFailureStatus) {
  writeFile(db_ + "/config.vak", "banner no\ndatabase path " + root_.path() + "/nowhere\n");
  auto c = start();
  int pid = c->child().pid();
  std::vector<uint8_t> body;
  ASSERT_TRUE(c->readReply(&body));
  EXPECT_EQ(body, kFinalStatus);
  // Only a status other than 0 is required here, while the header failures are held to 255.
  EXPECT_NE(exitStatus(*c), 0);
  EXPECT_EQ(output(), "VAK: Unable to CHDIR to database path " + root_.path() + "/nowhere, RC = 1015.\n");
  EXPECT_NE(serverLog().find("Process ID=" + std::to_string(pid) + " terminated."), std::string::npos);
  if (listener_.active()) {
    EXPECT_EQ(listener_.noticePid(), pid);
  }
}

TEST_F(AgentTest, VakWithBlanksIsUsedWithoutThem) {
  std::string padded = "  " + home_ + "   ";
  auto c = start(environment(padded.c_str()));
  int pid = c->child().pid();
  expectSessionStarted(*c);
  endSession(*c);
  // A start line in the log shows that the home was found although VAK had two blanks before it
  // and three behind.
  EXPECT_NE(serverLog().find("Process ID=" + std::to_string(pid) + " has started."), std::string::npos);
}

TEST_F(AgentTest, ClientThatClosesAtOnceStillGetsTheShutdownSteps) {
  auto c = start();
  int pid = c->child().pid();
  // The client leaves without reading the session status. That counts as a normal end, hence exit
  // status 0.
  c->close();
  EXPECT_EQ(exitStatus(*c), 0);
  std::string log = serverLog();
  EXPECT_NE(log.find("Process ID=" + std::to_string(pid) + " has started."), std::string::npos) << log;
  EXPECT_NE(log.find("Process ID=" + std::to_string(pid) + " terminated."), std::string::npos) << log;
  if (listener_.active()) {
    EXPECT_EQ(listener_.noticePid(), pid);
  }
}

TEST_F(AgentTest, DescriptorZeroNotASocketFailsCleanly) {
  // The child is built by hand because this test must not give it a socket as descriptor 0.
  ChildSpec spec;
  spec.program = std::string(VAK_TEST_BIN_DIR) + "/vakdbagent";
  spec.env = environment(home_.c_str());
  spec.cwd = db_;
  spec.outputPath = outputPath();
  ChildProcess child(spec);
  int status = child.wait(10000);
  // The agent must exit by itself; death by a signal would fail here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(output().find("descriptor 0 is not a socket"), std::string::npos) << output();
  EXPECT_EQ(serverLog(), "");
}

}  // namespace
