// LET, INPUT, OUTPUT, the conditions of IF, ELSEIF, CASE, WHEN and WHILE,
// a program call's argument list and text-block lines, as the runner's
// statement builders receive them.
#include "expression_fixture.h"

#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"

namespace {

class StatementForms : public ExpressionTest {
 protected:
  // The tests rely on A and B existing. Statements write them in lower case while the expected
  // trees print A and B, so each match also shows that names are found whatever their case.
  void SetUp() override {
    ExpressionTest::SetUp();
    variable("A", 3, 2);
    variable("B", 3, 2);
  }
  void TearDown() override {
    // The call state is reached through a shared reference, so an inCall flag or count left by one
    // test would otherwise still be set in the next.
    PRSCallArguments() = CallArgumentState();
    ExpressionTest::TearDown();
  }

  // The arguments of an n-ary list node, each as a tree.
  static std::vector<std::string> arguments(TreePoolHandle list, int16_t *kind = nullptr) {
    NaryNode n;
    std::vector<std::string> out;
    // A list that cannot be loaded gives an empty result and leaves kind untouched, which is why
    // callers start kind at 0 before comparing it with 241.
    if (NDLoad(list, n) != 0) return out;
    if (kind) *kind = n.kind;
    for (TreePoolHandle a : n.args) out.push_back(tree(a));
    return out;
  }

  // One text-block line as the statement loop hands it over.
  static void blockLine() {
    CMPResetStatementPool();
    ERRResetArgs();
    PRSResetStatement(1);
    // One token is scanned before the block-line routine is called, so that routine starts with
    // the scanner already on the line.
    yylex();
    PRSTextBlockLine();
  }

  // The text of the column's constant and the line-end flag of the last
  // output node; "" and -1 when there is none.
  static std::pair<std::string, int> lastOutput() {
    const RunnerCall *c = last("output");
    if (!c) return {"", -1};
    if (c->handle == TR_NULL_HANDLE) return {"", c->code};
    OutputColumn column;
    ConstNode k;
    // A node that fails to load gives "?" instead of an empty text, so it cannot pass for an empty
    // output line. Only the first column of the chain is read.
    if (NDLoad(c->handle, column) != 0 || NDLoad(column.expression, k) != 0) return {"?", c->code};
    return {std::string(reinterpret_cast<const char *>(NDConstData(k)), size_t(k.length)), c->code};
  }
};

using Args = std::vector<std::string>;

// Targets may be separated by commas or blanks, and a new target list may follow the values. "let
// a, b = 1, 2 b = 3" thus gives three assignments in one list, with B assigned twice in the order
// written.
TEST_F(StatementForms, LetGivesTheValuesToTheTargetsInOrder) {
  struct Case {
    const char *line;
    Args assignments;
  } cases[] = {
      {"let a = 1", {"assign(A, 1)"}},
      {"let a, b = 1, 2", {"assign(A, 1)", "assign(B, 2)"}},
      {"let a b = 1, 2", {"assign(A, 1)", "assign(B, 2)"}},
      {"let a = 1 b = a + 1", {"assign(A, 1)", "assign(B, plus(A, 1))"}},
      {"let a, b = 1, 2 b = 3", {"assign(A, 1)", "assign(B, 2)", "assign(B, 3)"}},
      {"let <2> = 'x'", {"assign(argument-number(), 'x')"}},
  };
  for (const Case &c : cases) {
    // Without this, last("assign") could return the previous case's call when the current line
    // builds nothing.
    runner().clear();
    EXPECT_EQ(run({c.line}), PRS_PARSED) << c.line;
    const RunnerCall *r = last("assign");
    ASSERT_NE(r, nullptr) << c.line;
    EXPECT_EQ(r->code, 16) << c.line;
    int16_t kind = 0;
    EXPECT_EQ(arguments(r->handle, &kind), c.assignments) << c.line;
    EXPECT_EQ(kind, 241) << c.line;
  }
  EXPECT_TRUE(reports().empty());
  // LET reaches the runner's assign builder without passing a node to the dispatcher, unlike
  // OUTPUT further down.
  EXPECT_TRUE(dispatched().empty());
}

TEST_F(StatementForms, LetErrors) {
  DictObject *own = salesDirectory();
  ASSERT_NE(own, nullptr);
  variable("Dup", 1, 4);
  // A second Dup in another directory makes the bare name ambiguous, which the last case expects
  // as 4031 instead of the 4405 of a name that is no variable.
  ASSERT_NE(variable("Dup", 1, 4, 0, -1, own), nullptr);
  struct Case {
    const char *line;
    int code;
    const char *arg2;
  } cases[] = {
      {"let a, b = 1, 2, 3", 5050, ""},
      {"let nosuch = 1", 4405, "nosuch"},
      {"let salary = 1", 4405, "salary"},
      {"let dup = 1", 4031, "dup"},
  };
  for (const Case &c : cases) {
    reports().clear();
    runner().clear();
    EXPECT_EQ(run({c.line}), PRS_FAILED) << c.line;
    // The comparison is with the whole list, so a second report for the same mistake fails too. It
    // must stop the test on a mismatch because the next line reads the first report.
    ASSERT_EQ(reportedCodes(), std::vector<int>{c.code}) << c.line;
    EXPECT_EQ(reports()[0].arg2, c.arg2) << c.line;
    EXPECT_TRUE(runner().empty()) << c.line;
  }
}

TEST_F(StatementForms, InputTargets) {
  EXPECT_EQ(run({"input a, <3> <pname>"}), PRS_PARSED);
  const RunnerCall *r = last("input");
  ASSERT_NE(r, nullptr);
  int16_t kind = 0;
  EXPECT_EQ(arguments(r->handle, &kind),
            (Args{"target-value(A, -)", "target-value(argument-number(), -)", "target-value(name-tree(), -)"}));
  EXPECT_EQ(kind, 241);
  // The printed tree shows argument-number() without its number, so the nodes are loaded one by
  // one to check that <3> really kept the 3.
  NaryNode list;
  ASSERT_EQ(NDLoad(r->handle, list), 0);
  UnaryNode target;
  ASSERT_EQ(NDLoad(list.args[1], target), 0);
  ArgNumberNode argument;
  ASSERT_EQ(NDLoad(target.operand, argument), 0);
  EXPECT_EQ(argument.argument, 3);
  ASSERT_EQ(NDLoad(list.args[2], target), 0);
  EXPECT_EQ(NDWord(target.operand, 0), 8);
  EXPECT_TRUE(reports().empty());
  // The old form of an argument number warns and refers to the argument.
  runner().clear();
  EXPECT_EQ(run({"input 2"}), PRS_PARSED);
  // 4050 is reported although the statement still parses, so a report alone does not mean failure.
  EXPECT_EQ(reportedCodes(), std::vector<int>{4050});
  ASSERT_NE(last("input"), nullptr);
  // A named parameter cannot be compiled.
  reports().clear();
  // The flag is shared state. The checks up to its reset are EXPECTs, which do not leave the test
  // early, so the reset is reached even when one of them fails.
  CMPFlags().compileMode = true;
  EXPECT_EQ(run({"input <pname>"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4442});
  CMPFlags().compileMode = false;
}

TEST_F(StatementForms, OutputBuildsAColumnChain) {
  EXPECT_EQ(run({"output 1, 2"}), PRS_PARSED);
  const RunnerCall *r = last("output");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->code, 1);
  const std::string d1 = "NoSetName:Column001:CHAR:0:0:READONLY", d2 = "NoSetName:Column002:CHAR:0:0:READONLY";
  // The pattern strips pool handles such as " @3.120" from the dump, as they depend on where nodes
  // were allocated and would make the text unstable.
  std::string dump = std::regex_replace(NDDumpStatement(r->node), std::regex(" @[0-9]+\\.[0-9]+"), "");
  EXPECT_EQ(dump,
            "OUTPUT line-end=1\n"
            "  columns: column width=-1 heading=\"\"\n"
            "    expression: constant type=6 length=8 decimals=0 value=1\n"
            "  column width=-1 heading=\"\"\n"
            "    expression: constant type=6 length=8 decimals=0 value=2\n");
  // The heading texts: no heading, a zero byte, "w", the descriptor, a zero byte.
  OutputColumn first, second;
  ASSERT_EQ(NDLoad(r->handle, first), 0);
  ASSERT_EQ(NDLoad(first.next, second), 0);
  EXPECT_EQ(second.next, TR_NULL_HANDLE);
  const std::pair<OutputColumn *, std::string> columns[] = {{&first, d1}, {&second, d2}};
  for (const auto &[column, descriptor] : columns) {
    EXPECT_EQ(column->marker, ND_COLUMN_MARKER);
    EXPECT_EQ(column->width, -1);
    EXPECT_EQ(column->headingLength, 0);
    // The wanted text contains zero bytes, so it is built and compared by length; a plain C string
    // comparison would stop at the first one, before the descriptor.
    std::string want = std::string(1, '\0') + "w" + descriptor + std::string(1, '\0');
    const uint8_t *text = NDPeek(column->heading, int(want.size()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(text), want.size()), want);
  }
  // The descriptor list.
  std::vector<std::string> list;
  for (ColumnDescRecord *d = GSColumns().head; d; d = d->next) list.push_back(d->text);
  EXPECT_EQ(list, (std::vector<std::string>{d1, d2}));
  EXPECT_EQ(GSColumns().tail->id, 2);
  EXPECT_STREQ(GSColumns().head->dataTag, "DATA");
  // The dispatcher ran the node.
  ASSERT_EQ(dispatched().size(), 1u);
  EXPECT_EQ(dispatched()[0].word(0), 17);

  // The next statement numbers its columns from 1 again; ';' ends without a line end.
  EXPECT_EQ(run({"output 'x' headings 'Label' 3;"}), PRS_PARSED);
  r = last("output");
  EXPECT_EQ(r->code, 0);
  list.clear();
  for (ColumnDescRecord *d = GSColumns().head; d; d = d->next) list.push_back(d->text);
  // The label replaces the generated name but its column still counts, so the unlabelled 3 in
  // second place is Column002, not Column001.
  EXPECT_EQ(list, (std::vector<std::string>{"NoSetName:Label:CHAR:0:0:READONLY", "NoSetName:Column002:CHAR:0:0:READONLY"}));
  ASSERT_EQ(NDLoad(r->handle, first), 0);
  EXPECT_EQ(first.headingLength, 5);
  // Seven bytes cover the five letters of Label, the zero byte and the "w" that starts the
  // descriptor part.
  const uint8_t *text = NDPeek(first.heading, 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(text), 7), std::string("Label\0w", 7));
  // A variable takes its display width and its name as heading; no descriptor.
  variable("Price", 2, 8, 2, 12);
  EXPECT_EQ(run({"output price"}), PRS_PARSED);
  ASSERT_EQ(NDLoad(last("output")->handle, first), 0);
  // The width 12 is the last value given when Price was created, not its length of 8; a constant
  // column has -1 instead.
  EXPECT_EQ(first.width, 12);
  EXPECT_EQ(first.headingLength, 5);
  // An empty list here also shows that the descriptors of the previous OUTPUT were dropped.
  EXPECT_EQ(GSColumns().head, nullptr);
  // OUTPUT alone writes an empty line.
  EXPECT_EQ(run({"output"}), PRS_PARSED);
  EXPECT_EQ(last("output")->handle, TR_NULL_HANDLE);
  EXPECT_TRUE(reports().empty());

  // A heading must be a constant.
  runner().clear();
  dispatched().clear();
  EXPECT_EQ(run({"output 1 headings a"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4063});
  EXPECT_TRUE(dispatched().empty());
}

// IF and the first WHEN after a bare CASE give code 18, while ELSEIF, a later WHEN and a CASE with
// its own condition give 20. WHILE has its own builder and code 19.
TEST_F(StatementForms, ConditionsOfTheControlFlowStatements) {
  struct Case {
    std::vector<std::string> lines;
    const char *what;
    int code;
    const char *condition;
  } cases[] = {
      {{"if a = 1"}, "if", 18, "equal(A, 1)"},
      {{"elseif a > 1 and b < 2"}, "if", 20, "and(greater(A, 1), less(B, 2))"},
      {{"case", "when a = 3"}, "if", 18, "equal(A, 3)"},
      {{"when a = 4"}, "if", 20, "equal(A, 4)"},
      {{"case a = 5"}, "if", 20, "equal(A, 5)"},
      {{"while a < 10"}, "while", 19, "less(A, 10)"},
  };
  for (const Case &c : cases) {
    runner().clear();
    EXPECT_EQ(run(c.lines), PRS_PARSED) << c.lines[0];
    // Exactly one call is expected even for the two-line case, so a CASE without a condition must
    // hand nothing to the runner.
    ASSERT_EQ(runner().size(), 1u) << c.lines[0];
    EXPECT_EQ(runner()[0].what, c.what) << c.lines[0];
    EXPECT_EQ(runner()[0].code, c.code) << c.lines[0];
    EXPECT_EQ(tree(runner()[0].handle), c.condition) << c.lines[0];
  }
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(dispatched().empty());
  // A condition is needed: a value alone is none.
  EXPECT_EQ(run({"if a"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4010});
}

// Inside a program call a parenthesised list is built as assignments to numbered slots through the
// same assign builder as LET, but with code 35 instead of 16.
TEST_F(StatementForms, ArgumentListOfAProgramCall) {
  PRSCallArguments().inCall = true;
  EXPECT_EQ(run({"(1, \"x\")"}), PRS_PARSED);
  const RunnerCall *r = last("assign");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->code, 35);
  NaryNode list;
  ASSERT_EQ(NDLoad(r->handle, list), 0);
  EXPECT_EQ(list.kind, 241);
  ASSERT_EQ(list.args.size(), 2u);
  const char *values[] = {"1", "'x'"};
  for (int i = 0; i < 2; ++i) {
    BinaryNode assign;
    ASSERT_EQ(NDLoad(list.args[i], assign), 0);
    EXPECT_EQ(assign.kind, 76);
    EXPECT_EQ(assign.result, TR_NULL_HANDLE);
    VarRefNode slot;
    ASSERT_EQ(NDLoad(assign.left, slot), 0);
    EXPECT_EQ(slot.kind, 5);
    // Slots are numbered from 32200 in list order, so 1 goes to 32200 and 'x' to 32201.
    EXPECT_EQ(slot.objectId, 32200 + i);
    EXPECT_EQ(tree(assign.right), values[i]);
  }
  EXPECT_EQ(PRSCallArguments().count, 2);
  EXPECT_TRUE(reports().empty());
  // More values than "maximum parameters".
  CNFSetValue(OPT_MAXIMUM_PARAMETERS, "2");
  runner().clear();
  EXPECT_EQ(run({"(1, 2, 3)"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4488});
  EXPECT_TRUE(runner().empty());
  // Outside a program call.
  reports().clear();
  PRSCallArguments().inCall = false;
  EXPECT_EQ(run({"(1)"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4489});
  EXPECT_TRUE(runner().empty());
}

// A backslash makes the next $, # or backslash literal, and an unescaped $ matters only as the
// last character, where it suppresses the line end. An unescaped #<1> is replaced by the
// argument's text, giving "value XY.", while the escaped form stays as "value #<1>."
TEST_F(StatementForms, TextBlockLines) {
  struct Case {
    const char *line;
    std::string text;
    int lineEnd;  // -1: nothing is output
  } cases[] = {
      {"Hello world", "Hello world", 1},
      {"Cost \\$5, \\\\ and \\# here", "Cost $5, \\ and # here", 1},
      {"no line end$", "no line end", 0},
      {"a $ inside", "a $ inside", 1},
      {"<<", "", -1},
      {"<< first line", " first line", 1},
      {"value #<1>.", "value XY.", 1},
      {"value \\#<1>.", "value #<1>.", 1},
  };
  lx.argument(1, "XY");
  for (const Case &c : cases) {
    // The "<<" case expects -1, which lastOutput gives only when no output call is recorded, so
    // calls from earlier lines must be gone.
    runner().clear();
    dispatched().clear();
    lx.memorySource({c.line});
    blockLine();
    std::pair<std::string, int> out = lastOutput();
    EXPECT_EQ(out.first, c.text) << c.line;
    EXPECT_EQ(out.second, c.lineEnd) << c.line;
    EXPECT_EQ(dispatched().size(), c.lineEnd < 0 ? 0u : 1u) << c.line;
    // Any report counts as a failure and is shown with its line; the list is then cleared so that
    // one bad line is not blamed on the following ones.
    for (const Report &r : reports()) ADD_FAILURE() << c.line << ": " << r.code << " " << r.arg2;
    reports().clear();
  }
}

}  // namespace
