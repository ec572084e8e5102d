// Control flow over the real lexer, parser and program runner: each error
// a source text can raise in IF, WHILE, labels, GOTO and ON handlers,
// reported at its line; the condition statements leave their truth in the
// keep flag; the nesting stays balanced over skipped source. The executor
// is the parser tests' recorder, with the condition codes 18 to 20 run by
// their real handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "interpreter/control/control_flow.h"
#include "compiler/dispatcher/dispatcher.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/lower_hooks.h"
#include "runtime/memory/tree_pool.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/stmt_codes.h"
#include "parser_fixture.h"
#include "interpreter/program_runner.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/memory/stmt_context.h"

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
      {{"ENDTRANSACTION", "LET <10> = 1"}, {4027, 2}, false},
      {{"lbl:", "LOCALPROCEDURE p()", "ENDPROCEDURE"}, {4330, 2}, false},
      {{"LOCALPROCEDURE p()", "ENDTRANSACTION"}, {4331, 2}, false},
      {{"LOCALPROCEDURE p()", "PROCEDURE q()", "ENDPROCEDURE"}, {4332, 2}, false},
      {{"LOCALPROCEDURE p()", "ENDPROCEDURE", "LOCALPROCEDURE p()", "ENDPROCEDURE"}, {4333, 3}, false},
      {{"LOCALPROCEDURE 12()", "ENDPROCEDURE"}, {4334, 1}, false},
      {{"ENDTRANSACTION", "LOCALPROCEDURE p()", "ENDPROCEDURE"}, {4482, 2}, false},
      {{"ON ERRORS", "LOCALPROCEDURE p()", "ENDON"}, {4364, 2}, false},
      {{"ON ERRORS", "ENDMETHOD", "ENDON"}, {4365, 2}, false},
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

// A condition whose evaluation raised an error is false, even where the
// failed operation left a value that compares equal ("a" + 1 leaves 1).
TEST_F(ControlFlowTest, ConditionStatementsLeaveTheirTruthInTheKeepFlag) {
  const struct {
    const char *condition;
    int16_t truth;
  } cases[] = {{"1 = 1", 1}, {"1 = 2", 0}, {"2 > 1", 1}, {"\"a\" + 1 = 1", 0}, {"\"a\" + 1 <> 1", 0}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.condition);
    dispatched().clear();
    runMain({std::string("IF ") + k.condition, "ENDIF"});
    ASSERT_FALSE(dispatched().empty());
    EXPECT_EQ(dispatched()[0].word(0), XS_IF);
    EXPECT_EQ(TRCurrentContext()->keepFlag, k.truth);
  }
}

// An IF, ELSEIF, WHEN or WHILE whose condition does not compile (4001 at
// its line, the only error) opens its block and passes it whole: nothing
// in any of its branches or its loop runs, what follows it does.
TEST_F(ControlFlowTest, AnOpenerWhoseConditionDoesNotCompileRunsNoneOfItsBlock) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<int> runs;  // the executor's codes other than conditions
    int line;               // of the failed condition
  };
  const Case cases[] = {
      {{"IF nosuch(1) = 1", "QUITTRANSACTION", "ELSEIF 1 = 1", "QUITTRANSACTION", "ELSE", "QUITTRANSACTION", "ENDIF",
        "ENDTRANSACTION"},
       {XS_END_TRANSACTION},
       1},
      {{"IF 1 = 1", "ENDTRANSACTION", "ELSEIF nosuch(1) = 1", "QUITTRANSACTION", "ELSE", "QUITTRANSACTION", "ENDIF"},
       {XS_END_TRANSACTION},
       3},
      {{"IF 1 = 2", "QUITTRANSACTION", "ELSEIF nosuch(1) = 1", "QUITTRANSACTION", "ELSEIF 1 = 1", "QUITTRANSACTION",
        "ENDIF", "ENDTRANSACTION"},
       {XS_END_TRANSACTION},
       3},
      {{"CASE", "WHEN nosuch(1) = 1", "QUITTRANSACTION", "OTHERWISE", "QUITTRANSACTION", "ENDCASE", "ENDTRANSACTION"},
       {XS_END_TRANSACTION},
       2},
      {{"WHILE nosuch(1) = 1", "IF 1 = 1", "QUITTRANSACTION", "ENDIF", "ENDWHILE", "ENDTRANSACTION"},
       {XS_END_TRANSACTION},
       1},
      {{"WHILE", "IF nosuch(1) = 1", "QUITTRANSACTION", "ENDIF", "ENDTRANSACTION", "BREAK", "ENDWHILE",
        "ENDTRANSACTION"},
       {XS_END_TRANSACTION, XS_END_TRANSACTION},
       2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines[size_t(c.line - 1)]);
    dispatched().clear();
    raised().clear();
    runMain(c.lines);
    EXPECT_EQ(raised(), (std::vector<Raised>{{4001, c.line}}));
    std::vector<int> runs;
    for (int code : runCodes())
      if (code != XS_IF && code != XS_ELSEIF && code != XS_WHILE) runs.push_back(code);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(RTRunner().current, nullptr);
  }
  // In syntax-check mode the blocks are opened and closed without skipping.
  raised().clear();
  runMain({"IF nosuch(1) = 1", "ENDIF", "WHILE nosuch(1) = 1", "ENDWHILE"}, true);
  EXPECT_EQ(raised(), (std::vector<Raised>{{4001, 1}, {4001, 3}}));
}

}  // namespace

namespace {

// A procedure header with more parameters and LOCAL names than "maximum
// parameters" allows reports 4488 at the first one beyond.
TEST_F(ControlFlowTest, MoreLocalsThanMaximumParameters) {
  std::string names;
  for (int i = 1; i <= 21; ++i) names += (i > 1 ? ", n" : "n") + std::to_string(i);
  // A program called with a parenthesised list may begin with its header.
  std::string path = db.write("main.vak", "PROCEDURE main() LOCAL (" + names + ")\nENDPROCEDURE\n");
  RunnerGlobals &g = RTGlobals();
  std::snprintf(g.name, sizeof g.name, "%s", "main");
  std::snprintf(g.path, sizeof g.path, "%s", path.c_str());
  RTRunner().current = nullptr;
  char *arguments[PRG_ARGUMENTS] = {};
  int16_t result = 0;
  RTRunProgram(0, 0, 0, 1, arguments, &result, nullptr);
  ASSERT_FALSE(raised().empty());
  EXPECT_EQ(raised()[0], (Raised{4488, 1}));
}

// In compile mode the actions only emit their nodes, in source order, to
// the code file (here a recorder); nothing runs.
TEST_F(ControlFlowTest, CompileModeEmitsTheControlNodes) {
  static std::vector<std::vector<int16_t>> compiled;
  compiled.clear();
  // Each node as its code and next handle, then the class of 170 and 171
  // or the characters of a name.
  CGSetCompileObserver([](TreePoolHandle h) {
    std::vector<int16_t> words{NDWord(h, 0), NDWord(h, 2)};
    int16_t code = words[0];
    if (code == XS_ON || code == XS_ENDON) words.push_back(NDWord(h, 4));
    // RETURN TO is a call node: its name at 6, as in every call message.
    const int at = code == XS_RETURN_VALUE ? 6 : 4;
    if (code == XS_LOCAL_PROCEDURE_NAME || code == XS_LABEL || code == XS_GOTO || code == XS_RETURN_VALUE)
      for (const char *c = reinterpret_cast<const char *>(NDPeek(h, at + 19) + at); *c; ++c) words.push_back(*c);
    compiled.push_back(words);
    return int16_t(0);
  });
  CMPFlags().compileMode = true;
  runMain({"LOCALPROCEDURE lp()", "ENDPROCEDURE"});
  CMPFlags().compileMode = true;
  runMain({"ON ERRORS", "GOTO PREVIOUS", "ENDON", "IF 1 = 1", "ELSEIF 1 = 2", "ELSE", "ENDIF", "WHILE", "BREAK",
           "CONTINUE", "ENDWHILE", "top:", "GOTO top", "PAUSE", "RETURN", "RETURN TO PB"});
  // A failed opener emits its node without a condition: each end finds its block.
  CMPFlags().compileMode = true;
  raised().clear();
  runMain({"IF nosuch(1) = 1", "ENDIF", "WHILE nosuch(1) = 1", "ENDWHILE"});
  EXPECT_EQ(raised(), (std::vector<Raised>{{4001, 1}, {4001, 3}}));
  CMPFlags().compileMode = true;
  raised().clear();
  runMain({"LET <1> = 2"});
  CMPFlags().compileMode = false;
  CGSetCompileObserver(nullptr);
  auto named = [](int16_t code, const std::string &name) {
    std::vector<int16_t> w{code, int16_t(TR_NULL_HANDLE)};
    for (char c : name) w.push_back(int16_t(c));
    return w;
  };
  auto plain = [](int16_t code) { return std::vector<int16_t>{code, int16_t(TR_NULL_HANDLE)}; };
  auto classed = [](int16_t code, int16_t handlerClass) {
    return std::vector<int16_t>{code, int16_t(TR_NULL_HANDLE), handlerClass};
  };
  // The procedure bookkeeping's own nodes aside.
  std::erase_if(compiled, [](const std::vector<int16_t> &w) {
    return w[0] == XS_PROCEDURE_BEGIN || w[0] == XS_LOCAL_PROCEDURE_END || w[0] == XS_LOCAL_PROCEDURE_BEGIN;
  });
  std::vector<std::vector<int16_t>> expected{named(XS_LOCAL_PROCEDURE_NAME, "lp"), classed(XS_ON, RT_ON_ERRORS),
                                             plain(XS_GOTO_PREVIOUS), classed(XS_ENDON, -1), plain(XS_IF),
                                             plain(XS_ELSEIF), plain(XS_ELSE), plain(XS_ENDIF),
                                             plain(XS_WHILE_ALWAYS), plain(XS_BREAK), plain(XS_CONTINUE),
                                             plain(XS_ENDWHILE), named(XS_LABEL, "top"), named(XS_GOTO, "top"),
                                             plain(XS_END_MARKER), plain(XS_RETURN),
                                             named(XS_RETURN_VALUE, "PB"), plain(XS_IF), plain(XS_ENDIF),
                                             plain(XS_WHILE), plain(XS_ENDWHILE)};
  EXPECT_EQ(compiled, expected);
  for (const Dispatched &d : dispatched()) ADD_FAILURE() << "ran code " << d.word(0);
  ASSERT_FALSE(raised().empty());
  EXPECT_EQ(raised()[0].code, 4442);
}

}  // namespace

namespace {

// Every code that control flow and the frames raise has its line in the
// installation's messages file.
TEST(ControlFlowMessages, EveryCodeHasItsLine) {
  std::ifstream in(std::string(VAK_TEST_SOURCE_DIR) + "/vakhome/errors.vak");
  std::set<int> codes;
  for (std::string line; std::getline(in, line);)
    if (line.size() > 4) codes.insert(std::atoi(line.substr(0, 4).c_str()));
  std::vector<int> raised = {4027, 4044, 4301, 4442, 4482, 4488, 5102, 6200, 6300, 6320, 6321, 6322};
  for (int code : {4022, 4023, 4024, 4025, 4026, 4036, 4039, 4040, 4041, 4042}) raised.push_back(code);
  for (int code = 4330; code <= 4335; ++code) raised.push_back(code);
  for (int code = 4351; code <= 4365; ++code)
    if (code != 4353) raised.push_back(code);
  for (int code = 4380; code <= 4384; ++code) raised.push_back(code);
  for (int code : raised) EXPECT_TRUE(codes.count(code)) << "no line for " << code;
}

}  // namespace
