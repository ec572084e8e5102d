// The parser driven as the statement loop drives it: transaction
// statements, the results of the ends of a program, syntax errors by the
// failing token, the dictionary lock, the procedure header, PARSE, and the
// control-flow words through the runner's actions.
#include "parser_fixture.h"

#include "dir_table.h"
#include "nodes/compiler_flags.h"

namespace {

struct NodeCase {
  const char *line;
  std::vector<int16_t> words;
};

TEST_F(ParserTest, TransactionStatementsAreDispatchedToTheExecutor) {
  const NodeCase cases[] = {
      {"transaction read", {56, 511, 3}}, {"TRANSACTION", {56, 511, 1}},   {"begin work", {56, 511, 1}},
      {"endtransaction", {57, 511, 0}},   {"endtrans", {57, 511, 0}},      {"commit work", {57, 511, 0}},
      {"quittransaction", {58, 511, 0}},  {"rollback work", {58, 511, 0}},
  };
  for (const NodeCase &c : cases) {
    dispatched().clear();
    EXPECT_EQ(run({c.line}), PRS_PARSED) << c.line;
    ASSERT_EQ(dispatched().size(), 1u) << c.line;
    EXPECT_EQ(dispatched()[0].cls, 0) << c.line;
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(dispatched()[0].word(int(i)), c.words[i]) << c.line;
    EXPECT_EQ(TRCurrentContext()->stmtClass, 0);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(ParserTest, TransactionNeedsAllItsLetters) {
  EXPECT_EQ(run({"transactio"}), PRS_FAILED);
  EXPECT_TRUE(dispatched().empty());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 4008);
}

TEST_F(ParserTest, EndsOfAProgram) {
  EXPECT_EQ(run({"bye"}), PRS_BYE);
  EXPECT_EQ(run({"stop"}), PRS_STOP);
  EXPECT_EQ(run({"return"}), PRS_RETURN);
  EXPECT_EQ(run({"return to PB"}), PRS_RETURN_TO);
  EXPECT_STREQ(PRSParser().returnTo, "PB");
  EXPECT_TRUE(dispatched().empty());
  lx.memorySource({"   ", "commit work"});
  EXPECT_EQ(next(), PRS_PARSED);  // the empty line builds nothing
  EXPECT_TRUE(dispatched().empty());
  EXPECT_EQ(next(), PRS_PARSED);
  EXPECT_EQ(dispatched().size(), 1u);
  EXPECT_TRUE(reports().empty());
}

TEST_F(ParserTest, EndsOfAProgramInCompileModeGoToTheRunner) {
  CMPFlags().compileMode = true;
  EXPECT_EQ(run({"bye"}), PRS_PARSED);
  EXPECT_EQ(run({"stop"}), PRS_PARSED);
  EXPECT_EQ(run({"return"}), PRS_PARSED);
  EXPECT_EQ(run({"return to PB"}), PRS_PARSED);
  std::vector<ControlCall> want = {{"emit", 145, ""}, {"emit", 146, ""}, {"emit", 144, ""}, {"return", 135, "PB"}};
  EXPECT_EQ(calls(), want);
}

TEST_F(ParserTest, ReturnToAnObjectThatIsNoDocument) {
  EXPECT_EQ(run({"return to Emp"}), PRS_FAILED);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 7505);
  EXPECT_EQ(reports()[0].arg2, "Emp");
  EXPECT_TRUE(dispatched().empty());
  EXPECT_TRUE(calls().empty());
}

struct ErrorCase {
  const char *line;
  int code;
  const char *arg2;
  bool arg1Empty;
};

TEST_F(ParserTest, SyntaxErrorsByTheFailingToken) {
  const ErrorCase cases[] = {
      {"FIN Emp", 4008, "FIN", true},
      {"begin", 4010, "", false},
      {"transaction Emp", 4013, "Emp", false},
      {"transaction Salary", 4017, "Salary", false},
      {"transaction Rate", 4017, "Rate", false},
      {"transaction PB", 4012, "PB", false},
      {"transaction Main", 4059, "Main", false},
      {"transaction 5", 4001, "5", false},
      {"transaction MaxRows", 4001, "MaxRows", false},
      {"Emp", 4013, "Emp", true},
  };
  for (const ErrorCase &c : cases) {
    reports().clear();
    EXPECT_EQ(run({c.line}), PRS_FAILED) << c.line;
    ASSERT_EQ(reports().size(), 1u) << c.line;
    EXPECT_EQ(reports()[0].code, c.code) << c.line;
    if (c.code != 4010) {
      EXPECT_EQ(reports()[0].arg2, c.arg2) << c.line;
    }
    if (c.arg1Empty) {
      EXPECT_EQ(reports()[0].arg1, "") << c.line;
    } else {
      EXPECT_NE(reports()[0].arg1, "") << c.line;
    }
  }
  EXPECT_TRUE(dispatched().empty());
}

TEST_F(ParserTest, ASyntaxErrorLeavesTheRestOfItsLineUnread) {
  lx.memorySource({"transaction 5 commit work", "commit work"});
  EXPECT_EQ(next(), PRS_FAILED);
  EXPECT_EQ(next(), PRS_PARSED);
  ASSERT_EQ(dispatched().size(), 1u);
  EXPECT_EQ(dispatched()[0].word(0), 57);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4001});
}

TEST_F(ParserTest, ALexerErrorStopsTheStatement) {
  EXPECT_EQ(run({"transaction \"open"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4000});
  EXPECT_TRUE(dispatched().empty());
}

TEST_F(ParserTest, TheTopRuleReleasesTheSharedDictionaryLockBeforeDispatching) {
  CNFSetValue(OPT_MULTIUSER_CREATE, "yes");
  static int lockSeen = -1;
  CMPHooks().executeStatement = [](TreePoolHandle) {
    lockSeen = DIRTable().lockState;
    return int16_t(0);
  };
  lx.memorySource({"commit work"});
  CMPResetStatementPool();
  ERRResetArgs();
  PRSResetStatement(0);
  int first = yylex();
  // The lock as the lexer takes it at the statement's first object.
  ASSERT_EQ(DIRLockShared(), 0);
  PRSLexer().dictionaryLocked = true;
  ASSERT_EQ(DIRTable().lockState, 2);
  EXPECT_EQ(yyparse(first), PRS_PARSED);
  EXPECT_EQ(lockSeen, 0);
  EXPECT_FALSE(PRSLexer().dictionaryLocked);
}

TEST_F(ParserTest, ProcedureHeaderEntersItsNames) {
  std::snprintf(lx.program.name, sizeof lx.program.name, "%s", "P1");
  EXPECT_EQ(run({"PROCEDURE P1(IN a, OUTPUT b) LOCAL (c)"}), PRS_PARSED);
  std::vector<ControlCall> want = {{"parameter", 1, "a"}, {"parameter", 2, "b"}, {"local", 4, "c"}};
  EXPECT_EQ(calls(), want);
  EXPECT_EQ(PRSParser().parameterCount, 2);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(run({"PROCEDURE P1()"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4482});
}

TEST_F(ParserTest, ProcedureHeaderOfAnotherProgram) {
  EXPECT_EQ(run({"PROCEDURE Q7(x)"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4487});
  EXPECT_TRUE(calls().empty());
}

TEST_F(ParserTest, ProcedureNamesAreCutTo18Characters) {
  std::snprintf(lx.program.name, sizeof lx.program.name, "%s", "abcdefghijklmnopqr");
  EXPECT_EQ(run({"PROCEDURE abcdefghijklmnopqrs(x)"}), PRS_PARSED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{7779});
  EXPECT_STREQ(PRSParser().lastName, "abcdefghijklmnopqr");
}

TEST_F(ParserTest, ParseMakesTheStringTheNextStatement) {
  EXPECT_EQ(run({"parse \"BYE\""}), PRS_PARSED);
  EXPECT_EQ(RTRunner().pending, "BYE");
  EXPECT_TRUE(CMPFlags().parseOnly);
  EXPECT_EQ(run({}), PRS_BYE);  // the pending statement is read first
  EXPECT_EQ(run({"parse \"STOP\""}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4406});
  EXPECT_EQ(RTRunner().pending, "");
}

TEST_F(ParserTest, ControlFlowWordsCallTheRunner) {
  const char *lines[] = {"else",     "otherwise", "endif",  "endcase",    "while",     "endwhile",
                         "continue", "breakable", "pause",  "on errors",  "on warnings", "on break",
                         "on deadlock", "endon",  "goto previous", "goto next", "goto here"};
  for (const char *line : lines) EXPECT_EQ(run({line}), PRS_PARSED) << line;
  std::vector<ControlCall> want = {
      {"else", 137, ""},     {"else", 137, ""},    {"endif", 0, ""},      {"endif", 0, ""},
      {"while", 511, ""},    {"endwhile", 139, ""}, {"endwhile", 140, ""}, {"exit", 141, ""},
      {"pause", 41, ""},     {"on", 1, ""},        {"on", 2, ""},         {"on", 3, ""},
      {"on", 0, ""},         {"endon", 171, ""},   {"goto", 175, ""},     {"goto", 176, ""},
      {"goto", 174, "here"},
  };
  EXPECT_EQ(calls(), want);
  EXPECT_TRUE(dispatched().empty());
  EXPECT_TRUE(reports().empty());
}

TEST_F(ParserTest, AnUnsetRunnerActionFailsAtItsKeyword) {
  CMPHooks().control = ControlFlowHooks();
  EXPECT_EQ(run({"endif"}), PRS_FAILED);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 4001);
  EXPECT_EQ(reports()[0].arg2, "endif");
}

}  // namespace
