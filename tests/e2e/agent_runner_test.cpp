// The real vakdbagent on a database made by the real vakinit, running
// client commands through the program runner: the transaction opcodes,
// word errors and their message text, calls of Documents (RETURN, a
// missing file, RETURN TO, a procedure header, TRANSFORM, text blocks,
// excess arguments), STOP and BYE in a called program, the session
// programs "servprof" and "servbye", and a hang-up of an idle agent.
// Documents are entered in the root directory by the dictionary's fixture
// writer before the agent starts; their source files lie in the database
// folder.
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "document_fixture.h"

namespace {

class AgentRunnerTest : public DocumentAgentTest {
 protected:
  static std::vector<uint8_t> reply(ProtoClient &c) {
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body));
    return body;
  }
  // The code of a command's status reply.
  static int code(ProtoClient &c, const std::string &text) {
    EXPECT_TRUE(send(c, text));
    std::vector<uint8_t> body = reply(c);
    return body.size() >= 2 ? int16_t(body[0] << 8 | body[1]) : -1;
  }
};

TEST_F(AgentRunnerTest, TransactionOpcodesAndAWordError) {
  auto c = start();
  expectSessionStarted(*c);
  for (int16_t mode : {2, 1}) {
    ASSERT_TRUE(c->sendRequest(3, ProtoWriter().i16(mode).data()));
    EXPECT_EQ(reply(*c), status(0, 0));
  }
  for (int16_t opcode : {4, 5}) {
    ASSERT_TRUE(c->sendRequest(opcode));
    EXPECT_EQ(reply(*c), status(0, 0));
  }
  EXPECT_EQ(code(*c, "FIN Emp"), 4008);
  EXPECT_EQ(lastErrorText(*c), "FIN is not a keyword, a name or an object that can stand here.");
  endSession(*c);
}

TEST_F(AgentRunnerTest, CallsOfDocuments) {
  documents({
                {"PR", {"RETURN"}},
                {"PA", {"PB"}},
                {"PB", {"PC"}},
                {"PC", {"RETURN TO PD"}},
                {"PD", {"RETURN"}},
                {"P2", {"PROCEDURE P2()", "RETURN"}},
                {"PT", {"TRANSFORM PR", "FIN x"}},
                {"PX", {"<<", "any words", ">>", "RETURN"}},
                {"PY", {"<<", ">> x", "RETURN"}},
            },
            {"PM"});
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    std::string command;
    int code;
  };
  const Case cases[] = {
      {"PR", 0},
      {"PM", 1015},
      {"PA", 4453},
      {"P2", 4481},
      // A parenthesised list is parsed as expressions: the right number of
      // values passes the header, another number reports 4486, a list that
      // is no expression the parser's error.
      {"P2()", 0},
      {"P2(1 + 2)", 4486},
      {"P2(1 +)", 4001},
      {"PT", 0},
      {"PX", 0},
      {"PY", 4495},
      {"PR a b c d e f g h i " + std::string(300, 'x') + " FIN y", 4490},
  };
  for (const Case &k : cases) EXPECT_EQ(code(*c, k.command), k.code) << k.command.substr(0, 20);
  EXPECT_EQ(code(*c, "PM"), 1015);
  EXPECT_EQ(lastErrorText(*c), "The file ./PM.vak does not exist.");
  endSession(*c);
  // None of the excess argument text ran as a statement.
  EXPECT_EQ(serverLog().find("y is not a keyword"), std::string::npos) << serverLog();
}

TEST_F(AgentRunnerTest, ReturnGoesOnInTheCallerStopAndByeEndEveryCalledLevel) {
  documents({{"PR", {"RETURN"}},
             {"PS", {"STOP"}},
             {"PE", {"BYE"}},
             {"QR", {"PR", "FIN x"}},
             {"QS", {"PS", "FIN x"}},
             {"QE", {"PE", "FIN x"}}});
  auto c = start();
  expectSessionStarted(*c);
  // Each twice: no command's outcome depends on the commands before it.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(code(*c, "QR"), 4008);
    EXPECT_EQ(code(*c, "QS"), 0);
    EXPECT_EQ(code(*c, "QE"), 0);
  }
  endSession(*c);
}

TEST_F(AgentRunnerTest, SessionProgramsRunWhenTheDictionaryHoldsThem) {
  documents({{"servprof", {"FIN x"}}, {"servbye", {"FIN x"}}});
  auto c = start();
  expectSessionStarted(*c);  // a failing statement of servprof does not stop the session
  EXPECT_EQ(code(*c, "ENDTRANSACTION"), 0);
  endSession(*c);
  std::string log = serverLog();
  size_t profile = log.find("FIN is not a keyword, a name or an object that can stand here.");
  EXPECT_NE(profile, std::string::npos) << log;
  EXPECT_NE(log.find("(program servprof)", profile), std::string::npos) << log;
  EXPECT_NE(log.find("(program servbye)", profile), std::string::npos) << log;
}

TEST_F(AgentRunnerTest, SessionProgramsAreSkippedSilentlyWhenAbsent) {
  for (bool entered : {false, true}) {
    SCOPED_TRACE(entered);
    // Entered in the dictionary without a source file, or not entered at all.
    if (entered) documents({}, {"servprof", "servbye"});
    auto c = start();
    expectSessionStarted(*c);
    EXPECT_EQ(code(*c, "ENDTRANSACTION"), 0);
    endSession(*c);
    EXPECT_EQ(serverLog().find("E  "), std::string::npos) << serverLog();
  }
}

TEST_F(AgentRunnerTest, HangupOfAnIdleAgentEndsItWithStatus98) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(code(*c, "ENDTRANSACTION"), 0);
  ASSERT_EQ(::kill(c->child().pid(), SIGHUP), 0);
  EXPECT_EQ(exitStatus(*c), 98) << output();
  EXPECT_NE(serverLog().find("The session ends at once."), std::string::npos) << serverLog();
}

}  // namespace
