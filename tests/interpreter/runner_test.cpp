// The program runner over the real lexer, parser and dispatcher: calls of
// Documents, RETURN, RETURN TO, STOP, BYE, TRANSFORM, text blocks, the
// procedure header check, excess arguments, missing program files and the
// re-reading of a statement that asks for a retry. The executor is the
// parser tests' recorder: each dispatched statement's code is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_fixture.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "compiler/compiler_switches.h"
#include "interpreter/lower_hooks.h"
#include "runtime/memory/tree_pool.h"
#include "compiler/nodes/compiler_flags.h"
#include "interpreter/program_runner.h"
#include "runtime/memory/stmt_context.h"

namespace {

class RunnerTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    RTGlobals() = RunnerGlobals();
    RTSetRunDepth(0);
  }
  void TearDown() override {
    RTRunner().current = &lx.program;
    ParserTest::TearDown();
  }

  // A Document whose source file in the database folder holds the lines.
  DictObject *program(const char *name, const std::vector<std::string> &lines) {
    std::string file = std::string(name) + ".vak";
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    db.write(file, text);
    std::string path = "\"" + file;
    return document(name, path.c_str());
  }

  // Runs the file main.vak holding the lines as a command runs its text:
  // at depth 0, from the console path of the runner's buffers.
  int16_t runMain(const std::vector<std::string> &lines, int16_t *result = nullptr) {
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    std::string path = db.write("main.vak", text);
    RunnerGlobals &g = RTGlobals();
    std::snprintf(g.name, sizeof g.name, "%s", "main");
    std::snprintf(g.path, sizeof g.path, "%s", path.c_str());
    RTRunner().current = nullptr;
    char *arguments[PRG_ARGUMENTS] = {};
    int16_t ignored = 0;
    RTSetRunDepth(0);
    return RTRunProgram(0, 0, 0, 0, arguments, result ? result : &ignored, nullptr);
  }

  // The codes reported, without the where-message 9999 that follows each
  // error of a program.
  std::vector<int> errors() const {
    std::vector<int> out;
    for (int code : reportedCodes())
      if (code != 9999) out.push_back(code);
    return out;
  }

  // Runs the lines as a client command runs its text: the line file
  // "$$memfile$$" as the program of that name, at depth 0, leaving -2.
  int16_t runCommand(const std::vector<std::string> &lines) {
    lx.memorySource(lines);
    CHNClose(&lx.source);
    RunnerGlobals &g = RTGlobals();
    std::snprintf(g.name, sizeof g.name, "%s", "$$memfile$$");
    std::snprintf(g.path, sizeof g.path, "%s", "$$memfile$$");
    RTRunner().current = nullptr;
    char *arguments[PRG_ARGUMENTS] = {};
    int16_t result = 0;
    RTSetRunDepth(0);
    int16_t rc = RTRunProgram(0, 0, 0, 0, arguments, &result, nullptr);
    RTSetRunDepth(-2);
    return rc;
  }

  std::vector<int> runCodes() const {
    std::vector<int> out;
    for (const Dispatched &d : dispatched()) out.push_back(d.word(0));
    return out;
  }
};

TEST_F(RunnerTest, CallReturnsAndTheCallerGoesOn) {
  program("PR", {"RETURN"});
  EXPECT_EQ(runMain({"PR", "ENDTRANSACTION"}), 0);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(runCodes(), (std::vector<int>{XS_END_TRANSACTION}));
  EXPECT_EQ(RTRunDepth(), 0);
  EXPECT_EQ(RTRunner().current, nullptr);
}

TEST_F(RunnerTest, ACommandsSecondLineRunsAfterACallUnlessItSaysBye) {
  program("PR", {"RETURN"});
  program("PS", {"STOP"});
  program("PE", {"BYE"});
  struct Case {
    const char *call;
    std::vector<int> codes;
  };
  const Case cases[] = {{"PR", {XS_END_TRANSACTION}}, {"PS", {XS_END_TRANSACTION}}, {"PE", {}}};
  // Three commands in a row: each runs as the first would.
  for (int round = 0; round < 3; ++round)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.call) + " round " + std::to_string(round));
      dispatched().clear();
      runCommand({c.call, "ENDTRANSACTION"});
      EXPECT_EQ(runCodes(), c.codes);
      EXPECT_EQ(RTRunDepth(), -2);
    }
  EXPECT_TRUE(errors().empty());
}

TEST_F(RunnerTest, MissingProgramFileReportsItsPath) {
  document("PM", "\"missing.vak");
  EXPECT_EQ(runMain({"PM", "ENDTRANSACTION"}), 0);
  EXPECT_EQ(errors(), (std::vector<int>{1015}));
  // The error of a call does not end the caller.
  EXPECT_EQ(runCodes(), (std::vector<int>{XS_END_TRANSACTION}));
}

TEST_F(RunnerTest, StopEndsTheCalledProgramOnlyByeEndsEveryLevel) {
  struct Case {
    const char *word;
    std::vector<int> codes;
    int16_t result;
  };
  const Case cases[] = {
      {"STOP", {XS_END_TRANSACTION}, 0},
      {"BYE", {}, RT_RESULT_BYE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    dispatched().clear();
    std::string name = std::string("P") + c.word;
    program(name.c_str(), {c.word, "QUITTRANSACTION"});
    int16_t result = -7;
    runMain({name, "ENDTRANSACTION"}, &result);
    EXPECT_EQ(runCodes(), c.codes);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(errors().empty());
  }
}

TEST_F(RunnerTest, ReturnToAProgramThatIsNotRunningReports4453) {
  program("QA", {"QB", "QUITTRANSACTION"});
  program("QB", {"QC", "QUITTRANSACTION"});
  program("QC", {"RETURN TO QD", "QUITTRANSACTION"});
  program("QD", {"RETURN"});
  runMain({"QA", "ENDTRANSACTION"});
  ASSERT_EQ(errors(), (std::vector<int>{4453}));
  EXPECT_EQ(reports()[0].arg2, "QD");
  // Every called level was left; the command itself goes on at depth 1.
  EXPECT_EQ(runCodes(), (std::vector<int>{XS_END_TRANSACTION}));
}

TEST_F(RunnerTest, ReturnToARunningProgramContinuesIt) {
  program("QA", {"QB", "ENDTRANSACTION"});
  program("QB", {"QC", "QUITTRANSACTION"});
  program("QC", {"RETURN TO QA", "QUITTRANSACTION"});
  runMain({"QA"});
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(runCodes(), (std::vector<int>{XS_END_TRANSACTION}));
}

TEST_F(RunnerTest, ProcedureHeaderNeedsAParenthesisedCall) {
  program("P2", {"PROCEDURE P2()", "RETURN"});
  runMain({"P2"});
  EXPECT_EQ(errors(), (std::vector<int>{4481}));
}

TEST_F(RunnerTest, TransformNeverReturns) {
  program("PR", {"RETURN"});
  program("PT", {"TRANSFORM PR", "FIN x"});
  EXPECT_EQ(runMain({"PT"}), 0);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(RTRunDepth(), 0);
}

TEST_F(RunnerTest, TransformWithoutAProcedureReports4492) {
  runMain({"TRANSFORM nothing"});
  EXPECT_EQ(errors(), (std::vector<int>{4492}));
}

TEST_F(RunnerTest, TextBlocksAreSkippedAndMustEndTheirStatement) {
  program("PX", {"<<", "any words", "ENDTRANSACTION", ">>", "RETURN"});
  runMain({"PX", "QUITTRANSACTION"});
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(runCodes(), (std::vector<int>{XS_QUIT_TRANSACTION}));
  program("PY", {"<<", ">> x", "RETURN"});
  runMain({"PY"});
  EXPECT_EQ(errors(), (std::vector<int>{4495}));
}

TEST_F(RunnerTest, ExcessArgumentTextIsRefusedAndNoneOfItRuns) {
  program("PR", {"ENDTRANSACTION"});
  std::string call = "PR a b c d e f g h i " + std::string(300, 'x') + " ENDTRANSACTION";
  runMain({call});
  EXPECT_EQ(errors(), (std::vector<int>{4490}));
  EXPECT_TRUE(runCodes().empty());
}

TEST_F(RunnerTest, ArgumentsReachTheCalledProgram) {
  program("PR", {"#<1>"});
  runMain({"PR ENDTRANSACTION"});
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(runCodes(), (std::vector<int>{XS_END_TRANSACTION}));
}

// A parenthesised argument list is parsed as expressions: its values are
// assigned to the callee's parameter slots (code 35) inside the frame
// opened for the call (codes 32 and 33 around it), and the callee's
// procedure header must declare as many parameters as values were given.
TEST_F(RunnerTest, ParenthesisedArgumentsAreExpressions) {
  RTInstallCompilerServices();
  program("P0", {"PROCEDURE P0()", "ENDTRANSACTION", "ENDPROCEDURE"});
  struct Case {
    const char *call;
    std::vector<int> codes;
    std::vector<int> errors;
  };
  const Case cases[] = {
      {"P0()", {XS_END_TRANSACTION, XS_QUIT_TRANSACTION}, {}},
      // Two values where the header declares none: the header reports it
      // and the body does not run.
      {"P0(1 + 2, $left(\"abc\", 2))", {XS_CALL_ARGUMENTS, XS_QUIT_TRANSACTION}, {4486}},
      // A broken list, or text after it: the program is not called.
      {"P0(1 +)", {XS_QUIT_TRANSACTION}, {4001}},
      {"P0(1) ENDTRANSACTION", {XS_CALL_ARGUMENTS, XS_QUIT_TRANSACTION}, {4001}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    dispatched().clear();
    reports().clear();
    runMain({c.call, "QUITTRANSACTION"});
    EXPECT_EQ(runCodes(), c.codes);
    EXPECT_EQ(errors(), c.errors);
    EXPECT_EQ(RTRunDepth(), 0);
  }
  // The list's assignments: value i to parameter slot 32200 + i.
  dispatched().clear();
  runMain({"P0(7, \"x\")"});
  ASSERT_FALSE(dispatched().empty());
  const Dispatched &d = dispatched()[0];
  ASSERT_EQ(d.word(0), XS_CALL_ARGUMENTS);
  NaryNode list;
  ASSERT_EQ(NDLoad(TreePoolHandle(uint16_t(d.word(2))), list), 0);
  ASSERT_EQ(list.args.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    BinaryNode assign;
    ASSERT_EQ(NDLoad(list.args[size_t(i)], assign), 0);
    VarRefNode slot;
    ASSERT_EQ(NDLoad(assign.left, slot), 0);
    EXPECT_EQ(slot.objectId, 32200 + i);
  }
}

// Argument words give the program its argument texts; a parenthesised list
// gives none (its values go to the parameter slots).
TEST_F(RunnerTest, OnlyWordArgumentsBecomeArgumentTexts) {
  RTInstallCompilerServices();
  program("PR", {"#<1>", "QUITTRANSACTION"});
  runMain({"PR ENDTRANSACTION"});
  EXPECT_EQ(runCodes(), (std::vector<int>{XS_END_TRANSACTION, XS_QUIT_TRANSACTION}));
  dispatched().clear();
  runMain({"PR(1)"});
  EXPECT_EQ(runCodes(), (std::vector<int>{XS_CALL_ARGUMENTS, XS_QUIT_TRANSACTION}));
  EXPECT_TRUE(errors().empty());
}

// The marks the loop sets for the compiler before a statement is parsed,
// as the statement's execution or its first report finds them.
TEST_F(RunnerTest, StatementMarksForTheCompiler) {
  RTInstallCompilerServices();
  static std::vector<std::pair<bool, bool>> seen;
  static auto note = [] { seen.emplace_back(CMPFlags().changeOrDelete, CMPFlags().noArrayFetch); };
  CMPHooks().executeStatement = [](TreePoolHandle) { return note(), int16_t(0); };
  RTHooks().messageOutput = [](const char *, int) { note(); };
  struct Case {
    const char *statement;
    int16_t serverMode;
    bool changeOrDelete, noArrayFetch;
  };
  const Case cases[] = {
      {"OUTPUT 1", 2, false, true},     {"L1: OUTPUT 1", 2, false, true},
      {"LET Rate = 1", 2, false, true}, {"ENDTRANSACTION", 2, false, false},
      {"CHANGE x", 2, true, false},     {"DELETE x", 3, true, false},
      {"DELETE x", 1, false, false},    {"IF", 2, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    seen.clear();
    CMPSwitches().serverModeInterpret = c.serverMode;
    runMain({c.statement});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], std::make_pair(c.changeOrDelete, c.noArrayFetch));
  }
  CMPResetSwitches();
}

TEST_F(RunnerTest, RetryReadsTheStatementAgainAtTheSameLine) {
  static int runs = 0;
  static std::vector<int> lines;
  runs = 0;
  lines.clear();
  CMPHooks().executeStatement = [](TreePoolHandle) -> int16_t {
    lines.push_back(TRCurrentContext()->lineNumber);
    if (++runs <= 2) TRCurrentContext()->retryFlag = 1;
    return 0;
  };
  runMain({"ENDTRANSACTION", "QUITTRANSACTION"});
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(lines, (std::vector<int>{1, 1, 1, 2}));
}

}  // namespace
