// vakclient against the real agent: started by the stand-in daemon for a
// TCP connection, or by vakclient itself on a socket pair; statements from
// -c, a file and standard input, output lines on standard output, messages
// of failed statements on standard error, and the exit statuses.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "agent_fixture.h"
#include "daemon_fixture.h"
#include "data_fixture.h"
#include "pty_typist.h"
#include "vakclient_fixture.h"

namespace {

class VakClientTest : public AgentTest {
 protected:
  VakClientRun client(const std::vector<std::string> &args, const std::string &input = "") {
    return RunVakClient(root_, environment(home_.c_str()), db_, args, input);
  }
};

TEST_F(VakClientTest, StatementsOfTheCommandLineRunInAnAgentItStartsItself) {
  VakClientRun r = client({"--agent", db_, "--echo", "-c", "OUTPUT \"a\", \"b\"", "-c", "OUTPUT (7 / 2)"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "> OUTPUT \"a\", \"b\"\na b\n> OUTPUT (7 / 2)\n" + std::string(16, ' ') + "4\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(VakClientTest, AFailedStatementPrintsItsMessageAndTheRestStillRuns) {
  // Standard input: a continued line, an empty line, a syntax error, and a
  // statement after it.
  VakClientRun r = client({"--agent", db_}, "OUTPUT \"x\" \\\n, \"y\"\n\nOUTPUT (1 / 0\nOUTPUT \"after\"\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "x y\nafter\n");
  EXPECT_EQ(r.err, "error 4010: The statement ends where more is needed.\n");
}

TEST_F(VakClientTest, StatementsOfAFileAndTheUsage) {
  writeFile(root_.path() + "/statements", "OUTPUT \"one\"\nOUTPUT \"two\"\n");
  VakClientRun r = client({"--agent", db_, root_.path() + "/statements"});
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
  VakClientRun r = client({"--port", std::to_string(daemon.port()), "-c", "OUTPUT \"served\""});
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

// A LOGIN without the password on the command line: from a file given by
// --login-file, or typed on the terminal without echo for --login.
class VakClientLoginTest : public DataAgentTest {
 protected:
  void SetUp() override {
    DataAgentTest::SetUp();
    // super gets a password.
    VakClientRun r = client({"-c", "LOGIN \"super\"", "-c", "PASSWORD \"Secret1\"", "-c", "ENDTRANSACTION"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  VakClientRun client(const std::vector<std::string> &args, int stdinFd = -1) {
    std::vector<std::string> all = {"--agent", db_};
    all.insert(all.end(), args.begin(), args.end());
    return RunVakClient(root_, environment(home_.c_str()), db_, all, "", stdinFd);
  }
  // What only super may do (9985 for another user, 9979 without a login).
  static constexpr const char *kSuperOnly = "@setdlog 500";
};

TEST_F(VakClientLoginTest, TheLoginOfAFile) {
  writeFile(root_.path() + "/login", "super\nSecret1\n");
  VakClientRun r = client({"--login-file", root_.path() + "/login", "--echo", "-c", kSuperOnly});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("> ") + kSuperOnly + "\n");  // the LOGIN is not echoed
  writeFile(root_.path() + "/login", "super\nwrong\n");
  r = client({"--login-file", root_.path() + "/login", "-c", "OUTPUT \"not run\""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("error 9980: "), std::string::npos) << r.err;
  // A quote would end the statement's text early: refused before anything is sent.
  writeFile(root_.path() + "/login", "super\nSe\"cret\n");
  r = client({"--login-file", root_.path() + "/login", "-c", "OUTPUT 1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("may not be empty (the name) or hold a quote"), std::string::npos) << r.err;
  r = client({"--login-file", root_.path() + "/missing", "-c", "OUTPUT 1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot read the login file"), std::string::npos) << r.err;
  // No password anywhere in the server log.
  EXPECT_EQ(serverLog().find("Secret1"), std::string::npos);
}

TEST_F(VakClientLoginTest, ThePasswordTypedOnTheTerminalIsNotEchoed) {
  PtyTypist terminal;
  ASSERT_TRUE(terminal.open());
  terminal.type("Secret1\n");
  VakClientRun r = client({"--login", "super", "-c", kSuperOnly}, terminal.slave());
  EXPECT_TRUE(terminal.finish());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(terminal.shown().find("Password for super: "), std::string::npos) << terminal.shown();
  EXPECT_EQ(terminal.shown().find("Secret1"), std::string::npos) << terminal.shown();
  EXPECT_TRUE(terminal.echoes());
}

}  // namespace
