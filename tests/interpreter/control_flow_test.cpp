// Control flow over the real lexer, parser and program runner: each error
// a source text can raise in IF, WHILE, labels, GOTO and ON handlers,
// reported at its line; the condition statements leave their truth in the
// keep flag; the nesting stays balanced over skipped source. The executor
// is the parser tests' recorder, with the condition codes 18 to 20 run by
// their real handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control_flow.h"
#include "executor_dispatch.h"
#include "interpreter_standin.h"
#include "nodes/compiler_flags.h"
#include "nodes/stmt_codes.h"
#include "parser_fixture.h"
#include "program_runner.h"
#include "runtime_hooks.h"
#include "stmt_context.h"

namespace {

// A reported code and the statement line it was raised at.
struct Raised {
  int code;
  int line;
  bool operator==(const Raised &o) const { return code == o.code && line == o.line; }
};
std::ostream &operator<<(std::ostream &out, const Raised &r) { return out << r.code << "@" << r.line; }

std::vector<Raised> &raised() {
  static std::vector<Raised> list;
  return list;
}

class ControlFlowTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    RTGlobals() = RunnerGlobals();
    RTSetRunDepth(0);
    RTInstallCompilerServices();
    raised().clear();
    RTHooks().messageOutput = [](const char *, int) {
      int code = ERRArgBuffer().code;
      if (code != 9999) raised().push_back({code, TRCurrentContext()->lineNumber});
    };
    CMPHooks().executeStatement = [](TreePoolHandle h) {
      record(h, 0);
      int16_t code = NDWord(h, 0);
      TreePoolHandle out = TR_NULL_HANDLE;
      if (code >= XS_IF && code <= XS_ELSEIF) XSConditionStatement(h, &out);
      return int16_t(0);
    };
  }
  void TearDown() override {
    CMPFlags().parseOnly = false;
    RTRunner().current = &lx.program;
    ParserTest::TearDown();
  }

  // Runs the lines as the program "main" from its file; with check set in
  // syntax-check mode.
  void runMain(const std::vector<std::string> &lines, bool check = false) {
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    std::string path = db.write("main.vak", text);
    RunnerGlobals &g = RTGlobals();
    std::snprintf(g.name, sizeof g.name, "%s", "main");
    std::snprintf(g.path, sizeof g.path, "%s", path.c_str());
    RTRunner().current = nullptr;
    CMPFlags().parseOnly = check;
    char *arguments[PRG_ARGUMENTS] = {};
    int16_t result = 0;
    RTSetRunDepth(0);
    RTRunProgram(0, 0, 0, 0, arguments, &result, nullptr);
    CMPFlags().parseOnly = false;
  }

  // The statement codes the executor was given, conditions among them.
  std::vector<int> runCodes() const {
    std::vector<int> out;
    for (const Dispatched &d : dispatched()) out.push_back(d.word(0));
    return out;
  }
};

TEST_F(ControlFlowTest, EachErrorOfASourceTextIsReportedAtItsLine) {
  struct Case {
    std::vector<std::string> lines;
    Raised expected;
    bool check;
  };
  std::vector<std::string> eleven(11, "WHILE");
  const Case cases[] = {
      {{"WHILE 1 = 2", "ENDTRANSACTION"}, {4022, 2}, false},
      {{"IF 1 = 2", "ENDTRANSACTION"}, {4023, 2}, false},
      {{"ENDTRANSACTION", "ELSE"}, {4024, 2}, false},
      {{"ELSEIF 1 = 1"}, {4024, 1}, true},
      {{"ENDTRANSACTION", "ENDIF"}, {4025, 2}, false},
      {{"ENDWHILE"}, {4026, 1}, false},
      {{"CONTINUE"}, {4039, 1}, false},
      {{"ENDTRANSACTION", "BREAK"}, {4040, 2}, false},
      {eleven, {4036, 11}, false},
      {{"WHILE", "IF 1 = 1", "ENDWHILE"}, {4042, 3}, true},
      {{"ENDTRANSACTION", "ON ERRORS", "ENDON"}, {4351, 2}, false},
      {{"ON ERRORS", "ENDON", "ON ERRORS", "ENDON"}, {4352, 3}, false},
      {{"SET EXCEPTION BREAK"}, {4354, 1}, false},
      {{"ON ERRORS", "ENDON", "SET EXCEPTION DEADLOCK"}, {4354, 3}, false},
      {{"ENDON"}, {4356, 1}, false},
      {{"ON ERRORS", "ENDTRANSACTION"}, {4358, 2}, false},
      {{"ON ERRORS", "SET EXCEPTION ERRORS", "ENDON", "SET EXCEPTION ERRORS"}, {4359, 2}, false},
      {{"ON ERRORS", "ON BREAK", "ENDON"}, {4360, 2}, false},
      {{"ON ERRORS", "WHILE", "ENDON", "SET EXCEPTION ERRORS"}, {4361, 3}, false},
      {{"WHILE 1 = 2", "ENDON", "ENDWHILE"}, {4361, 2}, false},
      {{"ON ERRORS", "IF 1 = 1", "ENDON", "SET EXCEPTION ERRORS"}, {4362, 3}, false},
      {{"ON ERRORS", "inside:", "ENDON"}, {4363, 3}, false},
      {{"ON ERRORS", "PROCEDURE main", "ENDON"}, {4364, 2}, false},
      {{"ON ERRORS", "ENDPROCEDURE", "ENDON"}, {4365, 2}, false},
      {{"ENDTRANSACTION", "abcdefghijklmnopqrs:"}, {4380, 2}, false},
      {{"twice:", "ENDTRANSACTION", "twice:"}, {4381, 3}, false},
      {{"GOTO nosuch", "ENDTRANSACTION"}, {4383, 2}, false},
      {{"GOTO PREVIOUS"}, {4384, 1}, false},
      {{"GOTO NEXT"}, {4384, 1}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines[c.expected.line - 1 < int(c.lines.size()) ? c.expected.line - 1 : 0]);
    raised().clear();
    runMain(c.lines, c.check);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised()[0], c.expected);
  }
}

// The condition's truth decides which statements run; the nesting of
// skipped IF, CASE and WHILE blocks is balanced, so nothing is left open.
TEST_F(ControlFlowTest, ConditionsChooseTheBranchThatRuns) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<int> runs;  // the executor's codes other than conditions
  };
  // QUITTRANSACTION stands where nothing may run.
  const Case cases[] = {
      {{"IF 1 = 2", "QUITTRANSACTION", "ELSEIF 1 = 1", "ENDTRANSACTION", "ELSE", "QUITTRANSACTION", "ENDIF"},
       {XS_END_TRANSACTION}},
      {{"IF 1 = 2", "QUITTRANSACTION", "ELSEIF 2 = 3", "QUITTRANSACTION", "ELSE", "ENDTRANSACTION", "ENDIF"},
       {XS_END_TRANSACTION}},
      {{"CASE", "WHEN 1 = 2", "QUITTRANSACTION", "WHEN 1 = 1", "ENDTRANSACTION", "OTHERWISE", "QUITTRANSACTION",
        "ENDCASE"},
       {XS_END_TRANSACTION}},
      // A skipped branch holds a CASE block, a loop and a text block.
      {{"IF 1 = 2", "CASE", "WHEN 1 = 1", "QUITTRANSACTION", "ENDCASE", "WHILE", "ENDWHILE", "<<", "ENDIF", ">>",
        "ENDIF", "ENDTRANSACTION"},
       {XS_END_TRANSACTION}},
      {{"WHILE 1 = 2", "IF 1 = 1", "QUITTRANSACTION", "ENDIF", "ENDWHILE", "ENDTRANSACTION"}, {XS_END_TRANSACTION}},
      {{"WHILE", "ENDTRANSACTION", "IF 1 = 1", "BREAK", "ENDIF", "ENDWHILE", "ENDTRANSACTION"},
       {XS_END_TRANSACTION, XS_END_TRANSACTION}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines[0] + " ... " + c.lines.back());
    dispatched().clear();
    raised().clear();
    runMain(c.lines);
    EXPECT_EQ(raised(), std::vector<Raised>{});
    std::vector<int> runs;
    for (int code : runCodes())
      if (code != XS_IF && code != XS_ELSEIF && code != XS_WHILE) runs.push_back(code);
    EXPECT_EQ(runs, c.runs);
  }
}

TEST_F(ControlFlowTest, ConditionStatementsLeaveTheirTruthInTheKeepFlag) {
  for (const char *condition : {"1 = 1", "1 = 2", "2 > 1"}) {
    SCOPED_TRACE(condition);
    dispatched().clear();
    runMain({std::string("IF ") + condition, "ENDIF"});
    ASSERT_FALSE(dispatched().empty());
    EXPECT_EQ(dispatched()[0].word(0), XS_IF);
    EXPECT_EQ(TRCurrentContext()->keepFlag, std::string(condition) == "1 = 2" ? 0 : 1);
  }
}

}  // namespace
