// SET statements that set up a session, through the real vakdbagent on a
// database made by vakinit: delimited output and the null text, values and
// words of options, the message switches against the agent's output and
// the server log, transaction trace lines and lock limits, the lock
// time-out line, break keys under SIGINT, date validation, the required
// check after SET RESTORE and SET RESET, and a field named like an option
// word. v1 (longint), t1 (char 10) and d1 (date) are variables of the
// fixture writer; Tasks has the field progress.
#include <signal.h>

#include <string>
#include <vector>

#include "users_fixture.h"

namespace {

class AgentSetSessionTest : public UsersAgentTest {
 protected:
  void SetUp() override {
    UsersAgentTest::SetUp();
    writeDictionary([&](DictObject *root) {
      ASSERT_EQ(DWVariable("v1", "longint ", 0, root), 0);
      ASSERT_EQ(DWVariable("t1", "char    ", 10, root), 0);
      ASSERT_EQ(DWVariable("d1", "date    ", 0, root), 0);
      DictObject *tasks = nullptr;
      ASSERT_EQ(DWEntitySet("Tasks", root, {DWField("progress", "int     ")}, 10, &tasks), 0);
      ASSERT_EQ(DWAddRecord(tasks, {{"progress", "7"}}), 0);
    });
  }

  struct Step {
    std::string command;
    int code;
    std::vector<std::string> lines;
  };
  // Runs the steps in one session; the session is left open.
  static void runSteps(ProtoClient &c, const std::vector<Step> &steps) {
    for (const Step &s : steps) {
      Outcome o = run(c, s.command);
      EXPECT_EQ(o.code, s.code) << s.command;
      EXPECT_EQ(o.lines, s.lines) << s.command;
    }
  }
};

TEST_F(AgentSetSessionTest, DelimitedOutputAndNullText) {
  auto c = session();
  const std::vector<std::string> quoted = {"\"Ann\",30", "\"Bob\",41", "\"Cid\",25"};
  const std::vector<std::string> starred = {"*Ann*;30", "*Bob*;41", "*Cid*;25"};
  runSteps(*c, {
                   {"SET HEADINGS OFF", 0, {}},
                   {"SET OUTPUT FORMAT 32", 0, {}},
                   {"LIST ALL Emp FORMAT name age", 0, quoted},
                   {"SET DELIMITER \";\"", 0, {}},
                   {"SET ENCLOSURE \"*\"", 0, {}},
                   {"LIST ALL Emp FORMAT name age", 0, starred},
                   // Refused formats leave the output as it was.
                   {"SET OUTPUT FORMAT 33", 4810, {}},
                   {"SET DOCUMENT FORMAT 3", 4811, {}},
                   {"LIST ALL Emp FORMAT name age", 0, starred},
                   {"SET RESET", 0, {}},
                   {"SET NULLTEXT \"-\"", 0, {}},
                   {"LET v1 = NULL", 0, {}},
                   // The null text stands right-aligned in the 12 places of a longint.
                   {"OUTPUT v1", 0, {std::string(11, ' ') + "-"}},
               });
  endSession(*c);
}

TEST_F(AgentSetSessionTest, ValuesAndWordsOfOptions) {
  auto c = session();
  runSteps(*c, {
                   {"LET t1 = \" ON\"", 0, {}},
                   {"SET HEADINGS t1", 0, {}},
                   {"SET HEADINGS \"yes\"", 4803, {}},
                   {"SET PAGESIZE t1", 4802, {}},
                   {"SET ECHO v1", 4804, {}},
                   {"SET NOSUCH ON", 4805, {}},
                   {"SET WRITE ON", 4805, {}},
                   {"SET LOCAL HEADINGS ON", 4806, {}},
                   {"SET SERVERMODE 4", 4807, {}},
               });
  endSession(*c);
}

// SET MESSAGES OFF silences the count lines and the error messages; SET
// ERRORS ON afterwards gives back only the error messages.
TEST_F(AgentSetSessionTest, MessageSwitchesAgainstOutputAndServerLog) {
  auto c = session();
  runSteps(*c, {
                   {"FIND 2 Emp", 0, {}},
                   {"SET MESSAGES OFF", 0, {}},
                   {"FIND 2 Emp -> TWO", 0, {}},
                   {"FUN x", 4008, {}},
                   {"SET ERRORS ON", 0, {}},
                   {"FIN x", 4008, {}},
                   {"FIND Emp", 0, {}},
               });
  endSession(*c);
  EXPECT_EQ(output(), "2 selected.\n");
  std::string log = serverLog();
  EXPECT_EQ(log.find("FUN is not"), std::string::npos) << log;
  EXPECT_NE(log.find("FIN is not a keyword"), std::string::npos) << log;
}

TEST_F(AgentSetSessionTest, TransactionTraceLockLimitsAndTimeOut) {
  auto c = session();
  runSteps(*c, {
                   {"SET TRANSACTION DEFAULTTYPE READ", 0, {}},
                   {"SET TRANSACTION FLOW ON", 0, {}},
                   // The implicit transaction of the FIND is a read transaction.
                   {"FIND Emp", 0, {"===> Transaction READ start."}},
                   {"ENDTRANSACTION", 0, {"<=== Transaction commit."}},
                   {"TRANSACTION", 0, {"===> Transaction start."}},
                   {"SET READLOCKS 10", 8846, {}},
                   {"SET LOCKLIMIT 10", 8846, {}},
                   {"ENDTRANSACTION", 0, {"<=== Transaction commit."}},
                   {"SET READLOCKS 10", 0, {}},
                   {"SET LOCKLIMIT 10", 0, {}},
                   {"SET TRANSACTION FLOW OFF", 0, {}},
                   {"TRANSACTION", 0, {}},
                   {"ENDTRANSACTION", 0, {}},
                   {"SET LOCKTIMEOUT 5", 0, {}},
                   {"SET LOCKTIMEOUT -2", 4809, {}},
               });
  endSession(*c);
  EXPECT_EQ(output(), "3 selected.\nMUTime=5 460 merged/vsetopt\n");
}

TEST_F(AgentSetSessionTest, DateValidation) {
  auto c = session();
  runSteps(*c, {
                   {"LET d1 = 20200230", 0, {}},
                   {"SET VALIDDATE ON", 0, {}},
                   {"LET d1 = 20200230", 5518, {}},
                   {"LET d1 = 20200229", 0, {}},
                   {"SET VALIDDATE OFF", 0, {}},
                   {"LET d1 = 20200230", 0, {}},
               });
  endSession(*c);
}

// With break keys off, SIGINT every 10 ms changes nothing in a loop of 2000
// passes; with them on again it breaks an endless loop.
TEST_F(AgentSetSessionTest, BreakKeysOffAndOn) {
  documents({{"PL", {"WHILE", "ENDWHILE"}},
             {"PA", {"LET v1 = 0", "WHILE v1 < 2000", "LET v1 = v1 + 1", "ENDWHILE", "OUTPUT v1"}}});
  auto c = session();
  ASSERT_EQ(run(*c, "SET BREAKABLE OFF").code, 0);
  ASSERT_TRUE(send(*c, "PA"));
  std::vector<uint8_t> body;
  int sent = 0;
  while (!c->readReply(&body, 10)) {
    ASSERT_LT(sent, 6000) << "the loop never ended";
    ASSERT_EQ(::kill(c->child().pid(), SIGINT), 0);
    ++sent;
  }
  EXPECT_GT(sent, 0);
  ProtoReader r(body);
  r.i16();
  ASSERT_EQ(r.i16(), 1) << "no output block";
  r.i16();
  ASSERT_EQ(r.i16(), 1);
  r.i16();
  EXPECT_EQ(r.str(), right("2000", 12));
  ASSERT_TRUE(c->sendMessage(ProtoWriter().i16(51).data()));
  ASSERT_TRUE(c->readReply(&body));
  EXPECT_EQ(body, status(0, 0));
  EXPECT_EQ(run(*c, "OUTPUT $BreakFlag").lines, std::vector<std::string>{"0"});

  ASSERT_EQ(run(*c, "SET BREAKABLE ON").code, 0);
  ASSERT_TRUE(send(*c, "PL"));
  for (int waits = 0; !c->readReply(&body, 50); ++waits) {
    ASSERT_LT(waits, 1200) << "the loop never ended";
    ASSERT_EQ(::kill(c->child().pid(), SIGINT), 0);
  }
  EXPECT_EQ(run(*c, "OUTPUT $BreakFlag").lines, std::vector<std::string>{"1"});
  endSession(*c);
}

// The required check (REQUIREDCHECK) comes back with SET RESTORE and with
// SET RESET: a record without its NONULLS name is refused again.
TEST_F(AgentSetSessionTest, RequiredCheckRestoredAndReset) {
  auto c = session();
  runSteps(*c, {
                   {"LET t1 = NULL", 0, {}},
                   {"SET SAVE", 0, {}},
                   {"SET REQUIREDCHECK OFF", 0, {}},
                   {"SET RESTORE", 0, {}},
                   {"ADD Emp LET name = t1 dept = \"X\"", 8007, {}},
                   {"SET REQUIREDCHECK OFF", 0, {}},
                   {"SET RESET", 0, {}},
                   {"ADD Emp LET name = t1 dept = \"Y\"", 8007, {}},
                   {"SET REQUIREDCHECK OFF", 0, {}},
                   {"ADD Emp LET name = t1 dept = \"Z\"", 0, {}},
               });
  endSession(*c);
}

// An option word is looked up only where the SET grammar expects one: the
// field progress of Tasks is listed and changed as a field.
TEST_F(AgentSetSessionTest, FieldNamedLikeAnOptionWord) {
  auto c = session();
  runSteps(*c, {
                   {"SET HEADINGS OFF", 0, {}},
                   {"SET OUTPUT FORMAT 32", 0, {}},
                   {"LIST ALL Tasks FORMAT progress", 0, {"7"}},
                   {"CHANGE ALL Tasks LET progress = progress + 1", 0, {}},
                   {"LIST ALL Tasks FORMAT progress", 0, {"8"}},
                   {"SET PROGRESS ON", 0, {}},
                   {"SET PROGRESS OFF", 0, {}},
               });
  endSession(*c);
}

}  // namespace
