// The parser driven as the statement loop drives it: transaction
// statements, the results of the ends of a program, syntax errors by the
// failing token, the dictionary lock, the procedure header, PARSE, and the
// control-flow words through the runner's actions.
#include "parser_fixture.h"

#include "dictionary/changes/change_log.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/dictionary_hooks.h"
#include "compiler/nodes/compiler_flags.h"

namespace {

// One input line with the leading 16-bit words its statement node must hold. Words beyond the
// listed ones are not compared, so a case pins only the start of the node.
struct NodeCase {
  const char *line;
  std::vector<int16_t> words;
};

// Several spellings must build the same node: "commit work", "endtrans" and "endtransaction" all
// give 57, 511, 0. For code 56 the third word carries the mode: 3 after READ, 1 for a bare
// TRANSACTION or BEGIN WORK.
TEST_F(ParserTest, TransactionStatementsAreDispatchedToTheExecutor) {
  const NodeCase cases[] = {
      {"transaction read", {56, 511, 3}}, {"TRANSACTION", {56, 511, 1}},   {"begin work", {56, 511, 1}},
      {"endtransaction", {57, 511, 0}},   {"endtrans", {57, 511, 0}},      {"commit work", {57, 511, 0}},
      {"quittransaction", {58, 511, 0}},  {"rollback work", {58, 511, 0}},
  };
  for (const NodeCase &c : cases) {
    // The recorded list is static and grows with each run, so it is emptied here; otherwise the
    // size check of the second case would already see two entries.
    dispatched().clear();
    EXPECT_EQ(run({c.line}), PRS_PARSED) << c.line;
    ASSERT_EQ(dispatched().size(), 1u) << c.line;
    EXPECT_EQ(dispatched()[0].cls, 0) << c.line;
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(dispatched()[0].word(int(i)), c.words[i]) << c.line;
    EXPECT_EQ(TRCurrentContext()->stmtClass, 0);
  }
  EXPECT_TRUE(reports().empty());
}

// A keyword one letter short is not completed to the full word. It fails as an unknown first word
// with 4008, unlike "endtrans", which is a spelling of its own.
TEST_F(ParserTest, TransactionNeedsAllItsLetters) {
  EXPECT_EQ(run({"transactio"}), PRS_FAILED);
  EXPECT_TRUE(dispatched().empty());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 4008);
}

// While interpreting, these words build no node and reach no hook; the value returned by yyparse
// alone tells the statement loop which kind of end was met. RETURN TO also leaves its target's
// name in returnTo.
TEST_F(ParserTest, EndsOfAProgram) {
  EXPECT_EQ(run({"bye"}), PRS_BYE);
  EXPECT_EQ(run({"stop"}), PRS_STOP);
  EXPECT_EQ(run({"return"}), PRS_RETURN);
  EXPECT_EQ(run({"return to PB"}), PRS_RETURN_TO);
  EXPECT_STREQ(PRSParser().returnTo, "PB");
  EXPECT_TRUE(dispatched().empty());
  // Both lines are loaded at once and next() is called twice, so the blank line counts as a parsed
  // statement of its own and the second call takes up the commit.
  lx.memorySource({"   ", "commit work"});
  EXPECT_EQ(next(), PRS_PARSED);  // the empty line builds nothing
  EXPECT_TRUE(dispatched().empty());
  EXPECT_EQ(next(), PRS_PARSED);
  EXPECT_EQ(dispatched().size(), 1u);
  EXPECT_TRUE(reports().empty());
}

// With compileMode set, the same four lines return PRS_PARSED, so the loop goes on, and each end
// becomes a call to the runner: a code for the first three, the target's name for RETURN TO.
TEST_F(ParserTest, EndsOfAProgramInCompileModeGoToTheRunner) {
  CMPFlags().compileMode = true;
  EXPECT_EQ(run({"bye"}), PRS_PARSED);
  EXPECT_EQ(run({"stop"}), PRS_PARSED);
  EXPECT_EQ(run({"return"}), PRS_PARSED);
  EXPECT_EQ(run({"return to PB"}), PRS_PARSED);
  std::vector<ControlCall> want = {{"emit", 145, ""}, {"emit", 146, ""}, {"emit", 144, ""}, {"return", 135, "PB"}};
  EXPECT_EQ(calls(), want);
}

// Emp exists but is an entity set, so the refusal is about its kind: 7505 names the object in
// argument 2, and no return is recorded.
TEST_F(ParserTest, ReturnToAnObjectThatIsNoDocument) {
  EXPECT_EQ(run({"return to Emp"}), PRS_FAILED);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 7505);
  EXPECT_EQ(reports()[0].arg2, "Emp");
  EXPECT_TRUE(dispatched().empty());
  EXPECT_TRUE(calls().empty());
}

// An expected report. arg1Empty marks the cases whose failing token is the statement's first:
// next() pushes that token as argument 1, yet the report must show it empty there.
struct ErrorCase {
  const char *line;
  int code;
  const char *arg2;
  bool arg1Empty;
};

// The error code follows the kind of the token that does not fit. After TRANSACTION an entity set
// gives 4013, a field or variable 4017, a Document 4012 and a menu 4059, while the Constant
// MaxRows gets the same 4001 as the literal 5.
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
    // For 4010 the statement ends too early and no offending word is listed, so the table's empty
    // arg2 is only a filler and is not compared.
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

// The unclosed string is reported once, as the lexer's 4000; the parser fails without adding a
// syntax error of its own.
TEST_F(ParserTest, ALexerErrorStopsTheStatement) {
  EXPECT_EQ(run({"transaction \"open"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4000});
  EXPECT_TRUE(dispatched().empty());
}

TEST_F(ParserTest, TheTopRuleReleasesTheSharedDictionaryLockBeforeDispatching) {
  CNFSetValue(OPT_MULTIUSER_CREATE, "yes");
  // Static so that the captureless lambda can write it. It starts at -1, a value that cannot pass
  // for the expected 0 if the hook is never called.
  static int lockSeen = -1;
  CMPHooks().executeStatement = [](TreePoolHandle) {
    lockSeen = DIRTable().lockState;
    return int16_t(0);
  };
  // The steps of next() are written out because the lock has to be taken between the first yylex
  // and yyparse. COMMIT WORK names no object, so the test takes the lock itself.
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

// The number recorded with a name is its mode: IN gives 1, OUTPUT 2 and LOCAL 4. Locals do not
// count as parameters, hence a parameterCount of 2 for three names. A second header in the same
// program is refused with 4482.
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

// The header's name has 19 letters, a to s. It is cut to the 18 letters a to r, which then equal
// the program's name, so 7779 is reported but the parse still succeeds and no 4487 follows.
TEST_F(ParserTest, ProcedureNamesAreCutTo18Characters) {
  std::snprintf(lx.program.name, sizeof lx.program.name, "%s", "abcdefghijklmnopqr");
  EXPECT_EQ(run({"PROCEDURE abcdefghijklmnopqrs(x)"}), PRS_PARSED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{7779});
  EXPECT_STREQ(PRSParser().lastName, "abcdefghijklmnopqr");
}

// An empty source proves where BYE comes from, as only the pending text can supply it. parseOnly
// is still set afterwards, so the second PARSE is refused with 4406 and leaves nothing pending.
TEST_F(ParserTest, ParseMakesTheStringTheNextStatement) {
  EXPECT_EQ(run({"parse \"BYE\""}), PRS_PARSED);
  EXPECT_EQ(RTRunner().pending, "BYE");
  EXPECT_TRUE(CMPFlags().parseOnly);
  EXPECT_EQ(run({}), PRS_BYE);  // the pending statement is read first
  EXPECT_EQ(run({"parse \"STOP\""}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4406});
  EXPECT_EQ(RTRunner().pending, "");
}

TEST_F(ParserTest, ParseOfAProgramMakesItsFullNameTheNextStatement) {
  static std::vector<std::pair<int32_t, int>> begun;
  begun.clear();
  DDHooks().depBeginProgram = [](int32_t id, int mode) { return begun.push_back({id, mode}), int16_t(0); };
  EXPECT_EQ(run({"parse PB"}), PRS_PARSED);
  EXPECT_EQ(RTRunner().pending, std::string(root()->name) + ".PB");
  EXPECT_TRUE(CMPFlags().parseOnly);
  EXPECT_EQ(begun, (std::vector<std::pair<int32_t, int>>{{doc->id, 1}}));
  // A compiled program records no dependencies now.
  CMPFlags().parseOnly = false;
  RTRunner().pending.clear();
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(doc, 2, &code);
  ASSERT_NE(slot, nullptr) << code;
  // Word 28 of the Document's descriptor marks it as compiled. The change counts only once the
  // descriptor is written back, after which the dependency hook must stay silent.
  BYTPut16LE(slot->record + 28, 1);
  ASSERT_EQ(DIRWriteDescriptor(slot), 0);
  begun.clear();
  std::string full = std::string(root()->name) + ".PB";
  EXPECT_EQ(run({"parse " + full}), PRS_PARSED);  // the qualified name
  EXPECT_EQ(RTRunner().pending, full);
  EXPECT_TRUE(begun.empty());
  EXPECT_TRUE(reports().empty());
  // The hook table outlives this test, so the recorder is taken out again.
  DDHooks().depBeginProgram = nullptr;
}

// Each case sets up the flags it needs and checks that the refusal changes nothing: no pending
// text, and parseOnly as it was. Compile mode refuses both the program form and the string form
// with 4440.
TEST_F(ParserTest, ParseRefusals) {
  struct Case {
    const char *line;
    bool compileMode, parseOnly;
    int code;
  } cases[] = {
      {"parse Emp", false, false, 7505},
      {"parse PB", false, true, 4406},
      {"parse PB", true, false, 4440},
      {"parse \"BYE\"", true, false, 4440},
  };
  for (const Case &c : cases) {
    reports().clear();
    RTRunner().pending.clear();
    CMPFlags().compileMode = c.compileMode;
    CMPFlags().parseOnly = c.parseOnly;
    EXPECT_EQ(run({c.line}), PRS_FAILED) << c.line;
    EXPECT_EQ(reportedCodes(), std::vector<int>{c.code}) << c.line;
    EXPECT_EQ(RTRunner().pending, "") << c.line;
    EXPECT_EQ(CMPFlags().parseOnly, c.parseOnly) << c.line;
  }
}

// For a call in parentheses the header must declare as many parameters as there are arguments. One
// argument against (a, b) reports 4486 and ends the program with PRS_RETURN; two arguments match,
// and the local c is not counted.
TEST_F(ParserTest, AProgramCalledWithArgumentsDeclaresAsManyParameters) {
  std::snprintf(lx.program.name, sizeof lx.program.name, "%s", "P1");
  lx.program.parenthesisedCall = 1;
  lx.program.argumentCount = 1;
  EXPECT_EQ(run({"PROCEDURE P1(a, b)"}), PRS_RETURN);
  ASSERT_EQ(reportedCodes(), std::vector<int>{4486});
  EXPECT_EQ(reports()[0].arg2, "P1");
  // Allows a second header in this same program; without the reset it would be taken for a
  // repeated one, which is error 4482.
  lx.program.bodyOpen = 0;
  lx.program.argumentCount = 2;
  reports().clear();
  EXPECT_EQ(run({"PROCEDURE P1(a, b) LOCAL (c)"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  // Compiling, the call is not known.
  lx.program.bodyOpen = 0;
  lx.program.argumentCount = 0;
  CMPFlags().compileMode = true;
  EXPECT_EQ(run({"PROCEDURE P1(a)"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
}

// The name has to reach the runner before the parameters, so the order of the two calls matters.
// It is sent only when compiling; the parameterless L2, interpreted, makes no call at all.
TEST_F(ParserTest, ALocalProcedureCompiledBeginsWithItsName) {
  CMPFlags().compileMode = true;
  EXPECT_EQ(run({"LOCALPROCEDURE L1(x)"}), PRS_PARSED);
  std::vector<ControlCall> want = {{"named", 181, "L1"}, {"parameter", 1, "x"}};
  EXPECT_EQ(calls(), want);
  // Interpreted, the name is not emitted; a local procedure may have any name.
  CMPFlags().compileMode = false;
  lx.program.bodyOpen = 0;
  calls().clear();
  EXPECT_EQ(run({"LOCALPROCEDURE L2()"}), PRS_PARSED);
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(reports().empty());
}

TEST_F(ParserTest, AHeaderWhileABodyIsSkippedEndsTheParse) {
  lx.program.skipProcedure = 1;
  EXPECT_EQ(run({"PROCEDURE prog(x)"}), PRS_RETURN);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4493});
  EXPECT_TRUE(calls().empty());
}

struct HalfMadeCase {
  const char *line;
  const char *multiuserCreate;
  bool erased;
};

// An object registered with PRSSetDefinitionObject is erased when its statement fails, whichever
// of parser, action or lexer raised the error. It stays when the statement succeeds, or when the
// multiuser-create option is "no".
TEST_F(ParserTest, AStatementStoppedByAnErrorErasesItsHalfMadeDefinition) {
  const HalfMadeCase cases[] = {
      {"transaction 5", "yes", true},   // a syntax error
      {"return to Emp", "yes", true},   // an action's error, met at the next step
      {"transaction \"open", "yes", true},  // the lexer's error
      {"commit work", "yes", false},
      {"transaction 5", "no", false},   // definitions may not be changed
  };
  int made = 0;
  for (const HalfMadeCase &c : cases) {
    // Names run from Half1 to Half5, because the objects of all cases go into the same dictionary.
    DictObject *half = make(("Half" + std::to_string(++made)).c_str(), DD_KIND_VARIABLE);
    ASSERT_NE(half, nullptr);
    CNFSetValue(OPT_MULTIUSER_CREATE, c.multiuserCreate);
    lx.memorySource({c.line});
    CMPResetStatementPool();
    ERRResetArgs();
    PRSResetStatement(0);
    int first = yylex();
    // Has to come after PRSResetStatement, which forgets the registered object. The last part of
    // the test relies on that: Kept is registered before run(), so the later failure does not
    // erase it.
    PRSSetDefinitionObject(half);
    yyparse(first);
    EXPECT_EQ(half->state, c.erased ? DD_ERASED : DD_PRESENT) << c.line << " " << c.multiuserCreate;
    DIRReleaseShared();
    PRSLexer().dictionaryLocked = false;
  }
  // The object belongs to its statement only.
  CNFSetValue(OPT_MULTIUSER_CREATE, "yes");
  DictObject *kept = make("Kept", DD_KIND_VARIABLE);
  PRSSetDefinitionObject(kept);
  EXPECT_EQ(run({"commit work"}), PRS_PARSED);
  EXPECT_EQ(run({"transaction 5"}), PRS_FAILED);
  EXPECT_EQ(kept->state, DD_PRESENT);
}

// Synonyms share an action and code, as ELSE and OTHERWISE do. CONTINUE goes through the
// end-of-loop action with 140 instead of 139. GOTO PREVIOUS and GOTO NEXT have codes of their own;
// another word is passed on as a label with 174.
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

// Replacing the table drops the fixture's fakes. A missing action is then reported like a syntax
// error, with the keyword itself in argument 2.
TEST_F(ParserTest, AnUnsetRunnerActionFailsAtItsKeyword) {
  CMPHooks().control = ControlFlowHooks();
  EXPECT_EQ(run({"endif"}), PRS_FAILED);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 4001);
  EXPECT_EQ(reports()[0].arg2, "endif");
}

}  // namespace
