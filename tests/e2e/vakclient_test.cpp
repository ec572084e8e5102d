// vakclient against the real agent: started by the stand-in daemon for a
// TCP connection, or by vakclient itself on a socket pair; statements from
// -c, a file and standard input, output lines on standard output, messages
// of failed statements on standard error, and the exit statuses.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "agent_fixture.h"
#include "daemon_fixture.h"
#include "vakclient_fixture.h"

namespace {

class VakClientTest : public AgentTest {
 protected:
  using Run = VakClientRun;
  Run client(const std::vector<std::string> &args, const std::string &input = "") {
    return RunVakClient(root_, environment(home_.c_str()), db_, args, input);
  }
};

TEST_F(VakClientTest, StatementsOfTheCommandLineRunInAnAgentItStartsItself) {
  Run r = client({"--agent", db_, "--echo", "-c", "OUTPUT \"a\", \"b\"", "-c", "OUTPUT (7 / 2)"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "> OUTPUT \"a\", \"b\"\na b\n> OUTPUT (7 / 2)\n" + std::string(16, ' ') + "4\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(VakClientTest, AFailedStatementPrintsItsMessageAndTheRestStillRuns) {
  // Standard input: a continued line, an empty line, a syntax error, and a
  // statement after it.
  Run r = client({"--agent", db_}, "OUTPUT \"x\" \\\n, \"y\"\n\nOUTPUT (1 / 0\nOUTPUT \"after\"\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "x y\nafter\n");
  EXPECT_EQ(r.err, "error 4010: The statement ends where more is needed.\n");
}

TEST_F(VakClientTest, StatementsOfAFileAndTheUsage) {
  writeFile(root_.path() + "/statements", "OUTPUT \"one\"\nOUTPUT \"two\"\n");
  Run r = client({"--agent", db_, root_.path() + "/statements"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "one\ntwo\n");
  r = client({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: vakclient ", 0), 0u) << r.out;
  r = client({"--bogus"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown switch --bogus"), std::string::npos) << r.err;
  r = client({"--agent", db_, root_.path() + "/missing"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot read " + root_.path() + "/missing"), std::string::npos) << r.err;
}

TEST_F(VakClientTest, ThroughTheDaemonAndWithoutOne) {
  StandInDaemon daemon;
  ASSERT_TRUE(daemon.start(db_, home_, root_.path() + "/daemon.log", outputPath())) << daemon.log();
  Run r = client({"--port", std::to_string(daemon.port()), "-c", "OUTPUT \"served\""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "served\n");
  ASSERT_TRUE(daemon.waitForLog("started ")) << daemon.log();
  if (HostNameIsLoopback()) {
    ASSERT_TRUE(daemon.waitForLog("exit notice from process ")) << daemon.log();
    // The notice is logged as a notice, not as a second client connection.
    std::string log = daemon.log();
    size_t connections = 0;
    for (size_t at = log.find("connection from"); at != std::string::npos; at = log.find("connection from", at + 1))
      ++connections;
    EXPECT_EQ(connections, 1u) << log;
  }
  // A port where nothing listens: no session, status 2 and the reason.
  r = client({"--port", std::to_string(PickLoopbackPort()), "-c", "OUTPUT 1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("vakclient: no session with the agent through the daemon at 127.0.0.1:"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
