// Control flow of Documents through the real vakdbagent on a database made
// by vakinit: IF, ELSEIF and ELSE, CASE with WHEN and OTHERWISE, WHILE with
// BREAK and CONTINUE, labels and GOTO, ON ERRORS handlers with ENDON and
// GOTO PREVIOUS, and the errors of each. v1 is a longint variable of the
// fixture writer (v2 another); every Document runs as a command of its own.
#include <signal.h>

#include <string>
#include <vector>

#include "document_fixture.h"

namespace {

class AgentControlFlowTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    enter([] {
      ASSERT_EQ(DWVariable("v1", "longint ", 0, DIRRootObject()), 0);
      ASSERT_EQ(DWVariable("v2", "longint ", 0, DIRRootObject()), 0);
    });
  }

  struct Case {
    std::string name;
    std::vector<std::string> source;
    std::vector<std::string> lines;  // the command's output lines
    int code;                        // its status
  };

  // Enters every case's Document, then runs each as a command of one session.
  void runCases(const std::vector<Case> &cases) {
    std::vector<Program> programs;
    for (const Case &k : cases) programs.push_back({k.name, k.source});
    documents(programs);
    auto c = start();
    expectSessionStarted(*c);
    for (const Case &k : cases) {
      Outcome o = run(*c, k.name);
      EXPECT_EQ(o.lines, k.lines) << k.name;
      EXPECT_EQ(o.code, k.code) << k.name;
    }
    endSession(*c);
  }

  // n copies of a line.
  static std::vector<std::string> repeat(const std::string &line, int n) { return std::vector<std::string>(n, line); }
  static std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(AgentControlFlowTest, BranchesOfIfAndCase) {
  auto ifChain = [](const std::string &value) {
    return std::vector<std::string>{"LET v1 = " + value, "IF v1 = 1",      "OUTPUT \"one\"", "ELSEIF v1 = 2",
                                    "OUTPUT \"two\"",    "ELSE",           "OUTPUT \"other\"", "ENDIF"};
  };
  auto caseChain = [](const std::string &value) {
    return std::vector<std::string>{"LET v1 = " + value, "CASE",           "WHEN v1 = 1", "OUTPUT \"one\"",
                                    "WHEN v1 = 2",       "OUTPUT \"two\"", "OTHERWISE",   "OUTPUT \"other\"",
                                    "ENDCASE"};
  };
  runCases({
      {"I1", ifChain("1"), {"one"}, 0},
      {"I2", ifChain("2"), {"two"}, 0},
      {"I3", ifChain("3"), {"other"}, 0},
      {"C1", caseChain("1"), {"one"}, 0},
      {"C2", caseChain("2"), {"two"}, 0},
      {"C3", caseChain("3"), {"other"}, 0},
      // A false IF skips a whole IF ... ELSE ... ENDIF inside its branch as one.
      {"NI",
       {"LET v1 = 0", "IF v1 = 1", "IF v1 = 0", "OUTPUT \"a\"", "ELSE", "OUTPUT \"b\"", "ENDIF", "OUTPUT \"c\"",
        "ELSE", "OUTPUT \"d\"", "ENDIF", "OUTPUT \"e\""},
       {"d", "e"},
       0},
      // The statements after the IF's end run on the true path too.
      {"IT", {"LET v1 = 1", "IF v1 = 1", "OUTPUT \"a\"", "ENDIF", "OUTPUT \"b\""}, {"a", "b"}, 0},
      {"IE", {"IF 1 = 2", "OUTPUT \"a\""}, {}, 4023},
  });
}

TEST_F(AgentControlFlowTest, LoopsWithBreakAndContinue) {
  std::vector<std::string> eleven = join(repeat("WHILE", 11), {"OUTPUT $ErrCode", "RETURN"});
  runCases({
      {"W1",
       {"LET v1 = 0", "WHILE v1 < 3", "LET v1 = v1 + 1", "IF v1 = 2", "CONTINUE", "ENDIF",
        "OUTPUT $tocharacter(v1, 1)", "ENDWHILE", "OUTPUT \"done\""},
       {"1", "3", "done"},
       0},
      // A loop without condition is left by a BREAK inside an IF.
      {"W2",
       {"LET v1 = 0", "WHILE", "LET v1 = v1 + 1", "IF v1 = 4", "BREAK", "ENDIF", "ENDWHILE",
        "OUTPUT $tocharacter(v1, 1)"},
       {"4"},
       0},
      // The inner loop runs in full on every pass of the outer one.
      {"W3",
       {"LET v1 = 0", "WHILE v1 < 2", "LET v1 = v1 + 1", "LET v2 = 0", "WHILE v2 < 3", "LET v2 = v2 + 1",
        "OUTPUT $tocharacter(v1 * 10 + v2, 2)", "ENDWHILE", "ENDWHILE"},
       {"11", "12", "13", "21", "22", "23"},
       0},
      // A loop whose condition is false at once skips its body.
      {"W4", {"WHILE 1 = 2", "OUTPUT \"in\"", "ENDWHILE", "OUTPUT \"out\""}, {"out"}, 0},
      {"W5", eleven, {right("4036", 12)}, 0},
      {"W6", {"WHILE 1 = 2", "OUTPUT \"in\""}, {}, 4022},
  });
}

// A condition that fails on every evaluation ends its loop as a false one
// would: the body does not run, the statements after ENDWHILE do, and the
// error is the loop statement's, also where the failed operation leaves a
// value that would make the condition true ("a" + 1 leaves 1). A body that
// makes the condition fail on its second pass ends the loop there; an IF
// over such a condition takes its ELSE branch. Should a loop not end, the
// body's BREAK after three passes keeps the test from running for ever.
TEST_F(AgentControlFlowTest, AConditionThatFailsEndsItsLoop) {
  auto guarded = [](const std::string &condition, const std::vector<std::string> &body) {
    std::vector<std::string> source = {"LET v1 = 0", "LET v2 = 1", "WHILE " + condition};
    source.insert(source.end(), body.begin(), body.end());
    return join(source, {"LET v1 = v1 + 1", "IF v1 > 3", "BREAK", "ENDIF", "ENDWHILE",
                         "OUTPUT $tocharacter(v1, 1)", "OUTPUT $LastErrCode"});
  };
  std::vector<std::string> handler = {"ON ERRORS", "OUTPUT \"handler\"", "ENDON"};
  runCases({
      {"E1", guarded("1 / 0 = 1", {"OUTPUT \"in\""}), {"0", right("5505", 12)}, 0},
      {"E2", guarded("\"a\" + 1 = 1", {"OUTPUT \"in\""}), {"0", right("5502", 12)}, 0},
      {"E3", guarded("\"a\" + v2 = v2", {"OUTPUT \"in\""}), {"0", right("5502", 12)}, 0},
      {"E4", guarded("1 / v2 = 1", {"OUTPUT \"in\"", "LET v2 = 0"}), {"in", "1", right("5505", 12)}, 0},
      {"E5", join(handler, guarded("\"a\" + 1 = 1", {"OUTPUT \"in\""})), {"handler", "0", right("5502", 12)},
       0},
      {"E6", {"IF \"a\" + 1 = 1", "OUTPUT \"then\"", "ELSE", "OUTPUT \"else\"", "ENDIF"}, {"else"}, 0},
      // A failing operand in parentheses, and a bare word that is no number.
      {"E7", guarded("(1 / 0) = 1", {"OUTPUT \"in\""}), {"0", right("5505", 12)}, 0},
      {"E8", guarded("undefinedword > 1", {"OUTPUT \"in\""}), {"0", right("5502", 12)}, 0},
  });
}

// A block opener whose condition does not compile (an unknown function
// gives 4001, an unknown qualifier 4018) opens its block all the same and
// takes none of its branches: no THEN, ELSEIF, WHEN, ELSE or OTHERWISE
// branch runs, a WHILE's body never runs, the statements after the block
// do, and its ENDIF or ENDWHILE reports nothing. The error stays the
// statement's ($LastErrCode); the program's status is its last statement's.
TEST_F(AgentControlFlowTest, AConditionThatDoesNotCompileTakesNoBranch) {
  const std::string code4001 = right("4001", 12);
  auto ifElse = [](const std::string &condition) {
    return std::vector<std::string>{"OUTPUT \"before\"", "IF " + condition, "OUTPUT \"then\"", "ELSE",
                                    "OUTPUT \"else\"",   "ENDIF",           "OUTPUT \"after\"", "OUTPUT $LastErrCode"};
  };
  // IF v1 = <first> ... ELSEIF <second> ... ELSEIF v1 = 0 ... ELSE ... ENDIF
  auto elseIf = [](const std::string &first, const std::string &second) {
    return std::vector<std::string>{"LET v1 = 0",       "IF v1 = " + first, "OUTPUT \"one\"",  "ELSEIF " + second,
                                    "OUTPUT \"two\"",   "ELSEIF v1 = 0",    "OUTPUT \"three\"", "ELSE",
                                    "OUTPUT \"other\"", "ENDIF",            "OUTPUT \"after\""};
  };
  runCases({
      {"F1", ifElse("nosuch(1) = 1"), {"before", "after", code4001}, 0},
      {"F2", ifElse("nosuch.v1 = 1"), {"before", "after", right("4018", 12)}, 0},
      // The branch before the failed ELSEIF ran: the rest are passed.
      {"F3", elseIf("0", "nosuch(1) = 1"), {"one", "after"}, 0},
      // The branch before was false: neither the failed ELSEIF's branch
      // nor a true one after it runs.
      {"F4", elseIf("1", "nosuch(1) = 1"), {"after"}, 0},
      {"F5",
       {"LET v1 = 1", "CASE", "WHEN nosuch(v1) = 1", "OUTPUT \"one\"", "WHEN v1 = 1", "OUTPUT \"also\"",
        "OTHERWISE", "OUTPUT \"other\"", "ENDCASE", "OUTPUT \"after\""},
       {"after"},
       0},
      {"F6",
       {"LET v1 = 2", "CASE", "WHEN v1 = 1", "OUTPUT \"one\"", "WHEN nosuch(v1) = 2", "OUTPUT \"two\"",
        "OTHERWISE", "OUTPUT \"other\"", "ENDCASE", "OUTPUT \"after\""},
       {"after"},
       0},
      {"F7",
       {"WHILE nosuch(1) = 1", "OUTPUT \"in\"", "ENDWHILE", "OUTPUT \"after\"", "OUTPUT $LastErrCode"},
       {"after", code4001},
       0},
      // Inside a true IF: the lines after the failed block and after the
      // outer ENDIF run.
      {"F8",
       {"LET v1 = 1", "IF v1 = 1", "IF nosuch(1) = 1", "OUTPUT \"a\"", "ELSE", "OUTPUT \"b\"", "ENDIF",
        "OUTPUT \"c\"", "ENDIF", "OUTPUT \"d\"", "OUTPUT $LastErrCode"},
       {"c", "d", code4001},
       0},
      // Inside a loop, on every pass: the loop's IF levels stay balanced.
      {"F9",
       {"LET v1 = 0", "WHILE v1 < 2", "LET v1 = v1 + 1", "IF nosuch(1) = 1", "OUTPUT \"in\"", "ENDIF",
        "WHILE nosuch(1) = 1", "OUTPUT \"inner\"", "ENDWHILE", "OUTPUT $tocharacter(v1, 1)", "ENDWHILE",
        "OUTPUT \"done\"", "OUTPUT $LastErrCode"},
       {"1", "2", "done", code4001},
       0},
      // A failed opener is the statement's error: the ON ERRORS handler runs
      // and ENDON goes on after the passed block.
      {"FA",
       {"ON ERRORS", "OUTPUT \"handler\"", "ENDON", "IF nosuch(1) = 1", "OUTPUT \"then\"", "ENDIF",
        "OUTPUT \"after\""},
       {"handler", "after"},
       0},
      // A label that cannot be recorded fails the IF it stands before.
      {"FB", {"twice:", "twice: IF 1 = 1", "OUTPUT \"in\"", "ENDIF", "OUTPUT \"after\""}, {"after"}, 0},
      // Its block ends at the end of the program: the open IF is reported.
      {"FC", {"IF nosuch(1) = 1", "OUTPUT \"then\""}, {}, 4023},
  });
}

TEST_F(AgentControlFlowTest, LabelsAndGoto) {
  runCases({
      {"G1", {"LET v1 = 0", "top:", "LET v1 = v1 + 1", "IF v1 < 3", "GOTO top", "ENDIF", "OUTPUT $tocharacter(v1, 1)"},
       {"3"},
       0},
      // Each GOTO restores the loop stack recorded with the label: twelve
      // jumps out of an open loop leave no loop open.
      {"G2",
       {"LET v1 = 0", "top:", "LET v1 = v1 + 1", "WHILE", "IF v1 < 12", "GOTO top", "ENDIF", "BREAK", "ENDWHILE",
        "OUTPUT $tocharacter(v1, 2)"},
       {"12"},
       0},
      {"G3", {"GOTO later", "OUTPUT \"skipped\"", "later:", "OUTPUT \"here\""}, {"here"}, 0},
      {"G4", {"GOTO nosuch", "OUTPUT \"after\""}, {}, 4383},
      {"G5", {"abcdefghijklmnopqrs:"}, {}, 4380},
      {"G6", {"twice:", "OUTPUT \"a\"", "twice:"}, {"a"}, 4381},
  });
}

// A GOTO whose label the program does not hold answers 4383 with the
// label's name, also when statements follow it, and so does one that a
// client sends as its command (read once, with no label to reach).
TEST_F(AgentControlFlowTest, AGotoWithoutItsLabelAnswers4383) {
  documents({{"N1", {"GOTO nowhere", "OUTPUT \"after\""}},
             {"N2", {"OUTPUT \"before\"", "IF 1 = 1", "GOTO nowhere", "ENDIF", "OUTPUT \"after\""}}});
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    const char *command;
    std::vector<std::string> lines;
  } cases[] = {{"N1", {}}, {"N2", {"before"}}, {"GOTO nowhere", {}}};
  for (const Case &k : cases) {
    Outcome o = run(*c, k.command);
    EXPECT_EQ(o.lines, k.lines) << k.command;
    EXPECT_EQ(o.code, 4383) << k.command;
    EXPECT_EQ(lastErrorText(*c), "There is no label nowhere in the program.") << k.command;
  }
  endSession(*c);
}

TEST_F(AgentControlFlowTest, OnErrorsHandlers) {
  runCases({
      {"O1", {"ON ERRORS", "OUTPUT \"handler\"", "ENDON", "OUTPUT \"one\"", "LET v1 = 1 / 0", "OUTPUT \"two\""},
       {"one", "handler", "two"},
       0},
      // GOTO PREVIOUS runs the failed statement again.
      {"O2",
       {"ON ERRORS", "LET v1 = 2", "GOTO PREVIOUS", "ENDON", "LET v1 = 0", "LET v1 = 6 / v1",
        "OUTPUT $tocharacter(v1, 1)"},
       {"3"},
       0},
      {"O3", {"OUTPUT \"a\"", "ON ERRORS", "ENDON"}, {"a"}, 4351},
      {"O4", {"ON ERRORS", "ENDON", "ON ERRORS", "ENDON"}, {}, 4352},
      {"O5", {"ON ERRORS", "OUTPUT \"x\""}, {}, 4358},
      // SET EXCEPTION enters the handler of its class; the statement after it runs next.
      {"O6", {"ON ERRORS", "OUTPUT \"handler\"", "ENDON", "SET EXCEPTION ERRORS", "OUTPUT \"after\""},
       {"handler", "after"},
       0},
      {"O7", {"ON ERRORS", "ENDON", "SET EXCEPTION WARNINGS", "OUTPUT \"after\""}, {}, 4354},
      {"O8", {"SET EXCEPTION ERRORS"}, {}, 4354},
      // Inside a handler neither ON nor a label may stand.
      {"O9", {"ON ERRORS", "ON WARNINGS", "ENDON"}, {}, 4360},
      {"OA", {"ON ERRORS", "inside:", "ENDON"}, {}, 4363},
  });
}

TEST_F(AgentControlFlowTest, ControlWordsTypedAlone) {
  auto c = start();
  expectSessionStarted(*c);
  struct Alone {
    std::string command;
    int code;
  };
  const Alone cases[] = {
      {"ENDIF", 4025}, {"ELSE", 4024},     {"ENDWHILE", 4026},      {"CONTINUE", 4039},
      {"BREAK", 4040}, {"ENDON", 4356},    {"GOTO PREVIOUS", 4384}, {"PAUSE", 0},
  };
  for (const Alone &k : cases) EXPECT_EQ(run(*c, k.command).code, k.code) << k.command;
  // No break in this session.
  EXPECT_EQ(run(*c, "OUTPUT $BreakFlag").lines, std::vector<std::string>{"0"});
  endSession(*c);
}

// PARSE of a Document checks its syntax and runs none of it: an IF left
// open is reported, and the OUTPUT line writes nothing. A condition that
// does not compile is reported with its own error, not as an ENDIF or
// ENDWHILE without its opener; run, the program takes none of its blocks.
TEST_F(AgentControlFlowTest, ParseOfADocumentReportsAnOpenIfAndRunsNothing) {
  documents({{"PB", {"IF 1 = 1", "OUTPUT \"x\""}},
             {"PF", {"IF nosuch(1) = 1", "OUTPUT \"then\"", "ENDIF", "WHILE nosuch(1) = 1", "OUTPUT \"in\"",
                     "ENDWHILE", "OUTPUT \"after\""}}});
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "PARSE PB");
  EXPECT_EQ(o.lines, std::vector<std::string>{});
  EXPECT_EQ(o.code, 4023);
  o = run(*c, "PARSE PF");
  EXPECT_EQ(o.lines, std::vector<std::string>{});
  EXPECT_EQ(o.code, 4001);
  o = run(*c, "PF");
  EXPECT_EQ(o.lines, std::vector<std::string>{"after"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(run(*c, "OUTPUT \"next\"").lines, std::vector<std::string>{"next"});
  endSession(*c);
}

TEST_F(AgentControlFlowTest, AHeaderOfAnotherArgumentCountEndsTheProgram) {
  documents({{"P3", {"PROCEDURE P3()", "OUTPUT \"ran\"", "ENDPROCEDURE"}}});
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "P3(1)");
  EXPECT_EQ(o.lines, std::vector<std::string>{});
  EXPECT_EQ(o.code, 4486);
  o = run(*c, "P3()");
  EXPECT_EQ(o.lines, std::vector<std::string>{"ran"});
  EXPECT_EQ(o.code, 0);
  endSession(*c);
}

// A local procedure's body is skipped where it stands and runs where it
// is called; the caller goes on after the call.
TEST_F(AgentControlFlowTest, LocalProceduresWithoutParameters) {
  runCases({
      {"L1",
       {"LOCALPROCEDURE hello()", "OUTPUT \"in\"", "ENDPROCEDURE", "OUTPUT \"a\"", "hello()", "OUTPUT \"b\"",
        "hello", "OUTPUT \"c\""},
       {"a", "in", "b", "in", "c"},
       0},
      {"L2", {"OUTPUT \"a\"", "LOCALPROCEDURE p()", "ENDPROCEDURE"}, {"a"}, 4482},
      {"L3", {"lbl:", "LOCALPROCEDURE p()", "ENDPROCEDURE"}, {}, 4330},
      {"L4", {"LOCALPROCEDURE p()", "ENDPROCEDURE", "LOCALPROCEDURE p()", "ENDPROCEDURE"}, {}, 4333},
      {"L5", {"LOCALPROCEDURE p()", "OUTPUT \"x\""}, {}, 4331},
  });
}

// Parameters by reference (INOUT, OUTPUT) and by value (IN, no mode, an
// expression), recursion through the calling frame, LOCAL names, and the
// errors of local procedure definitions.
TEST_F(AgentControlFlowTest, LocalProceduresWithParameters) {
  auto inc = [](const std::string &mode, const std::string &argument) {
    return std::vector<std::string>{"LOCALPROCEDURE inc(" + mode + "x)", "LET x = x + 1", "ENDPROCEDURE",
                                    "LET v1 = 1", "inc(" + argument + ")", "OUTPUT $tocharacter(v1, 1)"};
  };
  runCases({
      {"P1", inc("INOUT ", "v1"), {"2"}, 0},
      {"P2", inc("IN ", "v1"), {"1"}, 0},
      {"P3", inc("", "v1"), {"1"}, 0},
      // OUTPUT clears the caller's value before the body runs.
      {"P5",
       {"LOCALPROCEDURE wipe(OUTPUT x)", "ENDPROCEDURE", "LET v1 = 1", "wipe(v1)", "IF v1 IS NULL",
        "OUTPUT \"null\"", "ENDIF"},
       {"null"},
       0},
      // Each call passes its own value of n and the caller's reference r on.
      {"P6",
       {"LOCALPROCEDURE fact(IN n, INOUT r)", "IF n > 1", "LET r = r * n", "fact(n - 1, r)", "ENDIF",
        "ENDPROCEDURE", "LET v1 = 1", "fact(5, v1)", "OUTPUT $tocharacter(v1, 3)"},
       {"120"},
       0},
      {"P7",
       {"LOCALPROCEDURE p() LOCAL (c)", "IF c IS NULL", "OUTPUT \"null\"", "ENDIF", "LET c = \"set\"",
        "OUTPUT c", "ENDPROCEDURE", "p()", "p()"},
       {"null", "set", "null", "set"},
       0},
      // Two parameters by reference; the second call's frame is a new one.
      {"P8",
       {"LOCALPROCEDURE swap(INOUT a, INOUT b) LOCAL (t)", "LET t = a", "LET a = b", "LET b = t", "ENDPROCEDURE",
        "LET v1 = 1",
        "LET v2 = 2", "swap(v1, v2)", "OUTPUT $tocharacter(v1 * 10 + v2, 2)"},
       {"21"},
       0},
      {"P9", {"LOCALPROCEDURE p()", "LOCALPROCEDURE q()", "ENDPROCEDURE", "ENDPROCEDURE"}, {}, 4332},
  });
}

// A Document called as a command with a parenthesised list; a local
// procedure that calls itself without end reports 4301 and the session
// goes on.
TEST_F(AgentControlFlowTest, ProcedureCallsAndRunawayRecursion) {
  documents({{"PA", {"PROCEDURE PA(IN a, INOUT b)", "LET b = a + 1", "ENDPROCEDURE"}},
             {"PR", {"LOCALPROCEDURE again()", "again()", "ENDPROCEDURE", "again()"}},
             {"PI", {"LOCALPROCEDURE inc(INOUT x)", "ENDPROCEDURE", "inc(1 + 1)"}}});
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "PA(41, v1)").code, 0);
  EXPECT_EQ(run(*c, "OUTPUT $tocharacter(v1, 2)").lines, std::vector<std::string>{"42"});
  // An expression where a reference is required: the parameter's number.
  EXPECT_EQ(run(*c, "PI").code, 6320);
  EXPECT_EQ(lastErrorText(*c),
            "Parameter 1 of the procedure must refer to a value of its caller, but it holds a value of its own.");
  Outcome o = run(*c, "PR");
  EXPECT_EQ(o.code, 4301);
  EXPECT_EQ(run(*c, "OUTPUT \"next\"").lines, std::vector<std::string>{"next"});
  endSession(*c);
}

// Argument references: '<n>' as a target gives program argument n a new
// text, which "#<n>" on a later line reads.
TEST_F(AgentControlFlowTest, ArgumentReferences) {
  documents({{"PR", {"LET <2> = \"zz\"", "OUTPUT \"#<2>\""}}, {"PE", {"LET <10> = 1"}}});
  auto c = start();
  expectSessionStarted(*c);
  Outcome o = run(*c, "PR a b");
  EXPECT_EQ(o.lines, std::vector<std::string>{"zz"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(run(*c, "PE").code, 4027);
  endSession(*c);
}

// The client breaks the first output block (answer 57): the loop's
// statement ends with a break, which enters the ON BREAK handler, and the
// handler's GOTO leads to the program's last line.
TEST_F(AgentControlFlowTest, AClientBreakEntersTheBreakHandler) {
  documents({{"PK", {"ON BREAK", "GOTO done", "ENDON", "WHILE", "OUTPUT \"x\"", "ENDWHILE", "done:",
                     "OUTPUT \"caught\""}}});
  auto c = start();
  expectSessionStarted(*c);
  ASSERT_TRUE(send(*c, "PK"));
  std::vector<std::string> lines;
  int code = -1;
  bool broken = false;
  for (;;) {
    std::vector<uint8_t> body;
    ASSERT_TRUE(c->readReply(&body));
    ProtoReader r(body);
    int16_t first = r.i16();
    int16_t second = r.i16();
    if (body.size() >= 8 && second == 1 && (first == 0 || first == 9276)) {
      r.i16();
      int16_t n = r.i16();
      for (int i = 0; i < n && r.ok(); ++i) {
        r.i16();
        lines.push_back(r.str());
      }
      ASSERT_TRUE(c->sendMessage(ProtoWriter().i16(broken ? 51 : 57).data()));
      broken = true;
      continue;
    }
    code = first;
    break;
  }
  EXPECT_TRUE(broken);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "caught");
  EXPECT_EQ(code, 0);
  endSession(*c);
}

// SIGINT and SIGQUIT break the running statement: an endless loop ends,
// the program with it, $BreakFlag is "1" and the session answers the next
// command. SIGALRM changes nothing.
TEST_F(AgentControlFlowTest, InterruptSignalsBreakAnEndlessLoop) {
  documents({{"PL", {"WHILE", "ENDWHILE", "OUTPUT \"after\""}},
             {"PA", {"LET v1 = 0", "WHILE v1 < 2000", "LET v1 = v1 + 1", "ENDWHILE", "OUTPUT \"last\""}}});
  auto c = start();
  expectSessionStarted(*c);
  for (int signal : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    ASSERT_TRUE(send(*c, "PL"));
    std::vector<uint8_t> body;
    // A signal every 50 ms until the loop ends; a minute without an answer fails.
    for (int waits = 0; !c->readReply(&body, 50); ++waits) {
      ASSERT_LT(waits, 1200) << "the loop never ended";
      ASSERT_EQ(::kill(c->child().pid(), signal), 0);
    }
    ProtoReader r(body);
    r.i16();
    EXPECT_NE(r.i16(), 1) << "an output block";
    EXPECT_EQ(run(*c, "OUTPUT $BreakFlag").lines, std::vector<std::string>{"1"});
  }
  ASSERT_TRUE(send(*c, "PA"));
  std::vector<uint8_t> body;
  int sent = 0;
  while (!c->readReply(&body, 10)) {
    ASSERT_LT(sent, 6000) << "the loop never ended";
    ASSERT_EQ(::kill(c->child().pid(), SIGALRM), 0);
    ++sent;
  }
  EXPECT_GT(sent, 0);
  ProtoReader r(body);
  int16_t first = r.i16();
  EXPECT_EQ(r.i16(), 1) << first;  // the output block of "last"
  r.i16();
  EXPECT_EQ(r.i16(), 1);
  r.i16();
  EXPECT_EQ(r.str(), "last");
  ASSERT_TRUE(c->sendMessage(ProtoWriter().i16(51).data()));
  ASSERT_TRUE(c->readReply(&body));
  EXPECT_EQ(body, status(0, 0));
  endSession(*c);
}

}  // namespace
