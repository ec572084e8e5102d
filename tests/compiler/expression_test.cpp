// Expressions and conditions compiled through the parser: precedence,
// prefix tests, lists, literals, built-in function calls, compile-time
// object functions and host variables, as trees and golden dumps.
#include "expression_fixture.h"

#include "dictionary/directory/dir_table.h"
#include "runtime/values/values.h"
#include "dictionary/directory/directory.h"

namespace {

// Compiles short texts through value() and condition() and compares the stored tree with the
// one-line text of tree(). A, B and C are variables of type 3 and X is a text of type 1, all in
// the root, where the lower-case words of the tests find them.
class ExpressionGrammar : public ExpressionTest {
 protected:
  void SetUp() override {
    // The base SetUp has to come first: it empties the recorded runner calls and installs the
    // hooks whose records value() and condition() read back.
    ExpressionTest::SetUp();
    variable("A", 3, 2);
    variable("B", 3, 2);
    variable("C", 3, 2);
    // Length 10 and type 1 matter later: the prefix test needs a text variable, and the closing
    // null of a braces list is checked against them.
    variable("X", 1, 10);
  }
};

// A source text and the line tree() must give for it; the nesting of the parentheses shows which
// operator bound tighter.
struct TreeCase {
  const char *text;
  const char *tree;
};

TEST_F(ExpressionGrammar, PrecedenceOfOperators) {
  const TreeCase values[] = {
      {"-a^b", "power(negate(A), B)"},
      {"a^b^c", "power(power(A, B), C)"},
      {"a**b", "power(A, B)"},
      {"a+b*c", "plus(A, times(B, C))"},
      {"a*b+c", "plus(times(A, B), C)"},
      {"a-b-c", "minus(minus(A, B), C)"},
      {"a/b*c", "times(divide(A, B), C)"},
      {"+a", "A"},
      {"a + b where c = 1", "where-value(equal(C, 1), plus(A, B))"},
      {"a where b = 1 and c = 2", "where-value(and(equal(B, 1), equal(C, 2)), A)"},
  };
  // value() puts the text between parentheses after "output", so these rows also rely on a single
  // value in parentheses being just that value.
  for (const TreeCase &c : values) EXPECT_EQ(tree(value(c.text)), c.tree) << c.text;
  // The outermost name is the operator applied last: in "not a = 1 and b = 1" it is "and", so
  // "not" takes the first comparison alone. Two-character operators may be written with a blank
  // between, and "a < = b" gives the same node as "a <= b".
  const TreeCase conditions[] = {
      {"not a = 1 and b = 1", "and(not(equal(A, 1)), equal(B, 1))"},
      {"a = 1 or b = 1 and c = 1", "or(equal(A, 1), and(equal(B, 1), equal(C, 1)))"},
      {"a = 1 or b = 1 xor c = 1", "xor(or(equal(A, 1), equal(B, 1)), equal(C, 1))"},
      {"(a = 1 or b = 1) and c = 1", "and(or(equal(A, 1), equal(B, 1)), equal(C, 1))"},
      {"a < = b", "less-equal(A, B)"},
      {"a <= b", "less-equal(A, B)"},
      {"a > = b", "greater-equal(A, B)"},
      {"a < > b", "not-equal(A, B)"},
      {"a * = b", "star-equal(A, B)"},
      {"a = * b", "equal-star(A, B)"},
      {"a < b + 1", "less(A, plus(B, 1))"},
      {"a like 'x%'", "like(A, 'x%')"},
      {"a not like 'x%'", "not(like(A, 'x%'))"},
      {"a is null", "is-null(A)"},
      {"a is not null", "not(is-null(A))"},
  };
  for (const TreeCase &c : conditions) EXPECT_EQ(tree(condition(c.text)), c.tree) << c.text;
  // value() and condition() clear the runner's records but not the reports, so this one check
  // covers both loops.
  EXPECT_TRUE(reports().empty());
}

TEST_F(ExpressionGrammar, NamesWithoutSetContexts) {
  // A word that is no variable is its text; so is the name of a field while
  // no set is open.
  EXPECT_EQ(tree(value("a + nosuch")), "plus(A, 'nosuch')");
  // The name of a field gives a text constant here, not a field node, and no report.
  EXPECT_EQ(tree(value("salary")), "'salary'");
  // The switch adds a report but leaves the result alone: the text still compiles to the constant.
  // That 4409 is the only code also shows that the two lookups before it reported nothing.
  CMPSwitches().bareWordWarning = true;
  EXPECT_EQ(tree(value("nosuch")), "'nosuch'");
  ASSERT_EQ(reportedCodes(), std::vector<int>{4409});
}

TEST_F(ExpressionGrammar, LocalNamesComeFirst) {
  // A parameter "a" hides the dictionary variable A; kind 5 entries give
  // node kind 14.
  ASSERT_EQ(SYMInsert(&lx.program.localNames, "a", 1, 3, nullptr, 0, nullptr, 0, 0, nullptr), 0);
  ASSERT_EQ(SYMInsert(&lx.program.localNames, "obj", 5, 4, nullptr, 0, nullptr, 0, 0, nullptr), 0);
  struct Case {
    const char *text;
    int kind;
    int32_t id;
  } cases[] = {{"a", 5, 32202}, {"obj", 14, 32203}};
  for (const Case &c : cases) {
    // Loading the node itself is needed here, because tree() prints names and would not show the
    // node kind or the number that tell a local name from the dictionary variable.
    VarRefNode v;
    ASSERT_EQ(NDLoad(value(c.text), v), 0) << c.text;
    EXPECT_EQ(v.kind, c.kind) << c.text;
    EXPECT_EQ(v.objectId, c.id) << c.text;
  }
  // Holds the name compiled last, so it is checked before value("b") compiles another one.
  EXPECT_STREQ(CMPNames().lastVariable, "obj");
  // A name without a local entry still reaches the dictionary.
  EXPECT_EQ(tree(value("b")), "B");
  EXPECT_TRUE(reports().empty());
}

TEST_F(ExpressionGrammar, PrefixTest) {
  // A "?" behind an equality makes a range node whose low bound is the pattern and whose high
  // bound stays empty.
  TreePoolHandle h = condition("x = 'AB' ?");
  // shape() drops the handles, which depend on the pool, and the object number is looked up
  // instead of being written into the expected text.
  EXPECT_EQ(shape(h),
            "range\n"
            "  value: variable type=1 length=10 decimals=0 object=" + std::to_string(DIRFindByName("X", root(), nullptr)->id) +
                " attributes=0\n"
            "  low: constant type=1 length=2 decimals=0 value=\"AB\"\n");
  TernaryNode t;
  ASSERT_EQ(NDLoad(h, t), 0);
  // The missing high bound is a null handle; tree() prints it as "-" in the checks that follow.
  EXPECT_EQ(t.c, TR_NULL_HANDLE);
  // With the pattern on the left the operands change places: the variable is the value of the
  // range either way.
  EXPECT_EQ(tree(condition("'AB' ? = x")), "range(X, 'AB', -)");
  // A number as pattern: its text with the decimals as written.
  EXPECT_EQ(tree(condition("x = 1.50 ?")), "range(X, '1.50', -)");
  EXPECT_EQ(tree(condition("x = 12 ?")), "range(X, '12', -)");
  EXPECT_TRUE(reports().empty());
  // The prefix test goes with equality alone. run() is called directly so that the parse result
  // itself is checked, where condition() would only give a null handle.
  for (const char *other : {"x > 'AB' ?", "x < 'AB' ?", "x <= 'AB' ?"}) {
    reports().clear();
    EXPECT_EQ(run({std::string("if ") + other}), PRS_FAILED) << other;
    EXPECT_EQ(reportedCodes(), std::vector<int>{4423}) << other;
  }
  // A pattern that is a variable of another type than text.
  reports().clear();
  EXPECT_EQ(run({"if x = a ?"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{5034});
}

TEST_F(ExpressionGrammar, Lists) {
  // Parentheses around one value vanish, even when doubled; from two values on they make a
  // block-list.
  EXPECT_EQ(tree(value("(a)")), "A");
  EXPECT_EQ(tree(value("((a + b))")), "plus(A, B)");
  EXPECT_EQ(tree(value("(a, b)")), "block-list(A, B)");
  EXPECT_EQ(tree(value("(a, b, 1)")), "block-list(A, B, 1)");
  EXPECT_EQ(tree(condition("a in (1, 2)")), "in(A, in-list(1, 2))");
  // A single value after "in" keeps its in-list, unlike "(a)", so the right operand of an "in"
  // node has the same shape for one value and for two.
  EXPECT_EQ(tree(condition("a in (1)")), "in(A, in-list(1))");
  EXPECT_EQ(tree(condition("a not in (1, 2)")), "not(in(A, in-list(1, 2)))");
  EXPECT_EQ(tree(condition("a between 1 and 2")), "range(A, 1, 2)");
  EXPECT_EQ(tree(condition("a not between 1 and 2")), "not(range(A, 1, 2))");
  // The first "and" belongs to "between" and separates its bounds; the second joins two
  // conditions.
  EXPECT_EQ(tree(condition("a between 1 and 2 and b = 1")), "and(range(A, 1, 2), equal(B, 1))");
  EXPECT_EQ(tree(value("(let a = b + 1)")), "assign(A, plus(B, 1))");
  // A subscript compiles to a variable reference that carries the index as an expression of its
  // own.
  EXPECT_EQ(tree(value("x[a + 1]")), "X[plus(A, 1)]");
  EXPECT_TRUE(reports().empty());
}

TEST_F(ExpressionGrammar, NumericLiterals) {
  // The rows stand on both sides of two limits. Fifteen digits pass and sixteen give 5038,
  // wherever the point is: "1234567890.123456" has 10 + 6. Fourteen decimals pass and fifteen give
  // 5037, although ".123456789012345" has only fifteen digits.
  struct Case {
    const char *text;
    int code;      // 0: compiles
    int decimals;  // of the constant
  } cases[] = {
      {"12", 0, 0},
      {"1.50", 0, 2},
      {".5", 0, 1},
      {"123456789012345", 0, 0},
      {"1.2345678901234", 0, 13},
      {".12345678901234", 0, 14},
      {".123456789012345", 5037, 0},
      {"1234567890123456", 5038, 0},
      {"1234567890.123456", 5038, 0},
  };
  for (const Case &c : cases) {
    reports().clear();
    TreePoolHandle h = value(c.text);
    if (c.code) {
      EXPECT_EQ(h, TR_NULL_HANDLE) << c.text;
      ASSERT_EQ(reportedCodes(), std::vector<int>{c.code}) << c.text;
      // The report carries the literal as it was written.
      EXPECT_EQ(reports()[0].arg2, c.text);
      continue;
    }
    ConstNode k;
    ASSERT_EQ(NDLoad(h, k), 0) << c.text;
    EXPECT_EQ(k.type, 6) << c.text;
    EXPECT_EQ(k.length, 8) << c.text;
    // The number is stored as an 8-byte double, which loses trailing zeros, so the decimals as
    // written are kept beside it: 2 for "1.50".
    EXPECT_EQ(k.decimals, c.decimals) << c.text;
    EXPECT_DOUBLE_EQ(BYTGetDoubleLE(NDConstData(k)), std::strtod(c.text, nullptr)) << c.text;
    EXPECT_TRUE(reports().empty()) << c.text;
  }
}

TEST_F(ExpressionGrammar, FunctionCalls) {
  // A $concat of one argument is that argument, with no call node left; $max below keeps its node
  // with one argument.
  EXPECT_EQ(tree(value("$concat(a)")), "A");
  EXPECT_EQ(tree(value("$concat(a, 'x', b)")), "$concat(A, 'x', B)");
  EXPECT_EQ(tree(value("$trim(x)")), "$trim(X)");
  EXPECT_EQ(tree(value("$position('a', x)")), "$position('a', X)");
  EXPECT_EQ(tree(value("$tocharacter(a, 10)")), "$tocharacter(A, 10)");
  // A negative argument is a negate node over the constant 1, not a constant -1.
  EXPECT_EQ(tree(value("$tocharacter(a, -1)")), "$tocharacter(A, negate(1))");
  EXPECT_EQ(tree(value("$mask(a, '99.9')")), "$mask(A, '99.9')");
  EXPECT_EQ(tree(value("$substring(x, 1, 2)")), "$substring(X, 1, 2)");
  EXPECT_EQ(tree(value("$max(a)")), "$max(A)");
  // The star becomes a constant of one blank, so the call still has an argument.
  EXPECT_EQ(tree(value("count(*)")), "$count(' ')");
  EXPECT_EQ(tree(value("$total(distinct a)")), "$total($distinct(A))");
  EXPECT_EQ(tree(value("$printersetup()")), "$printersetup('')");
  // The first value of a list.
  TreePoolHandle h = value("$value(a, b)");
  ASSERT_NE(h, TR_NULL_HANDLE);
  // Ten bytes are the five 16-bit words compared below: the node kind, the argument count, the
  // word 511 and the two argument handles. NaryNode would hide this stored order.
  const uint8_t *p = NDPeek(h, 10);
  ASSERT_NE(p, nullptr);
  VarRefNode a, b;
  NaryNode n;
  ASSERT_EQ(NDLoad(h, n), 0);
  ASSERT_EQ(n.args.size(), 2u);
  ASSERT_EQ(NDLoad(n.args[0], a), 0);
  ASSERT_EQ(NDLoad(n.args[1], b), 0);
  const int16_t words[] = {240, 2, 511, int16_t(n.args[0]), int16_t(n.args[1])};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(int16_t(BYTGet16LE(p + 2 * i)), words[i]) << i;
  EXPECT_EQ(tree(h), "first-value(A, B)");
  // "$currentmember" gets the blank text while no set is current.
  EXPECT_EQ(tree(value("$currentmember(a)")), "$currentmember(A, ' ')");
  EXPECT_TRUE(reports().empty());
  // Argument counts.
  for (const char *wrong : {"$fill('abc', 1, 2)", "$replace(x, 'a', 'b')", "$messagebox('a', 'b', 'c')"}) {
    reports().clear();
    EXPECT_EQ(value(wrong), TR_NULL_HANDLE) << wrong;
    EXPECT_EQ(reportedCodes(), std::vector<int>{5036}) << wrong;
  }
  reports().clear();
  // The count that was missing above: three arguments of $fill are refused, four compile.
  EXPECT_EQ(tree(value("$fill('abc', 1, 2, 3)")), "$fill('abc', 1, 2, 3)");
  // A second DISTINCT in one selection.
  EXPECT_EQ(value("$total(distinct a) + $max(distinct b)"), TR_NULL_HANDLE);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4421});
}

TEST_F(ExpressionGrammar, BracesLists) {
  // Conditional values only: a null of the last value's type closes the list.
  TreePoolHandle h = value("{a where b = 1, x where b = 2}");
  // Both values are conditional, so neither may apply; the null is then the third argument and
  // counts as one.
  EXPECT_EQ(tree(h), "first-value(where-value(equal(B, 1), A), where-value(equal(B, 2), X), null)");
  NaryNode n;
  ASSERT_EQ(NDLoad(h, n), 0);
  ASSERT_EQ(n.args.size(), 3u);
  ConstNode null;
  ASSERT_EQ(NDLoad(n.args[2], null), 0);
  EXPECT_EQ(null.kind, 0);
  // Type 1 and length 10 are those of X, the last value, not those of A.
  EXPECT_EQ(null.type, 1);
  EXPECT_EQ(null.length, 10);
  // A plain last value keeps the count.
  EXPECT_EQ(tree(value("{a where b = 1, c}")), "first-value(where-value(equal(B, 1), A), C)");
  EXPECT_TRUE(reports().empty());
}

TEST_F(ExpressionGrammar, ObjectFunctions) {
  DictObject *own = salesDirectory();
  ASSERT_NE(own, nullptr);
  DictObject *item = make("Item", DD_KIND_ENTITY_SET, own);
  ASSERT_NE(item, nullptr);
  // The function is worked out while compiling: the tree holds a constant of type 4 and no call.
  TreePoolHandle h = value("$sysdirid(item)");
  ConstNode c;
  ASSERT_EQ(NDLoad(h, c), 0);
  EXPECT_EQ(c.type, 4);
  EXPECT_EQ(c.length, 2);
  ASSERT_NE(NDConstData(c), nullptr);
  // The upper 16 bits of an object number are the number of its directory, here the 7 that
  // salesDirectory() gives; $sysseqno below yields the lower 16 bits.
  EXPECT_EQ(int16_t(BYTGet16LE(NDConstData(c))), item->id >> 16);
  EXPECT_EQ(item->id >> 16, 7);
  // A later change of the dictionary leaves the compiled constant as it was.
  ASSERT_EQ(DIRDeleteObject(item), 0);
  EXPECT_EQ(int16_t(BYTGet16LE(NDConstData(c))), 7);
  ConstNode seq;
  ASSERT_EQ(NDLoad(value("$sysseqno(emp)"), seq), 0);
  EXPECT_EQ(seq.type, 5);
  EXPECT_EQ(int32_t(BYTGet32LE(NDConstData(seq))), emp->id & 0xffff);
  // "$exist$": text constants.
  std::string rootName = root()->name;
  // Kind 0 asks for the kind of the object and gets 4 for Emp. A given kind asks whether the
  // object is of that kind: 4 answers 1 and 5 answers 0. An unknown name also answers 0.
  EXPECT_EQ(tree(value("$exist$('" + rootName + "', 'Emp', 0)")), "'4'");
  EXPECT_EQ(tree(value("$exist$('" + rootName + "', 'Emp', 4)")), "'1'");
  EXPECT_EQ(tree(value("$exist$('" + rootName + "', 'Emp', 5)")), "'0'");
  EXPECT_EQ(tree(value("$exist$('" + rootName + "', 'Nothing', 0)")), "'0'");
  EXPECT_EQ(tree(value("$exist$('', 'Emp', 4)")), "'" + rootName + "'");
  EXPECT_TRUE(reports().empty());
  reports().clear();
  // Reports pile up over the five refusals, so the one list below checks the code of each and
  // their order: an unknown directory, a variable where a text constant is needed, a kind given as
  // text, and two kinds above 32767.
  EXPECT_EQ(value("$exist$('NoDir', 'Emp', 0)"), TR_NULL_HANDLE);
  EXPECT_EQ(value("$exist$(a, 'Emp', 0)"), TR_NULL_HANDLE);
  EXPECT_EQ(value("$exist$('', 'Emp', '4')"), TR_NULL_HANDLE);
  // A kind beyond 16 bits names no object kind.
  EXPECT_EQ(value("$exist$('', 'x', 49134)"), TR_NULL_HANDLE);
  EXPECT_EQ(value("$exist$('', 'x', 32768)"), TR_NULL_HANDLE);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{5032, 5030, 5031, 5031, 5031}));
  reports().clear();
  // The largest kind that fits a signed 16-bit word is accepted and simply matches nothing.
  EXPECT_EQ(tree(value("$exist$('" + rootName + "', 'Emp', 32767)")), "'0'");
  // "$dirpath": the open directories as an alpha constant.
  reports().clear();
  ConstNode path;
  ASSERT_EQ(NDLoad(value("$dirpath()"), path), 0);
  EXPECT_EQ(path.type, 65);
  int length = 0;
  // The caller owns the list and frees it with delete[]; its length comes back through the
  // argument.
  char *list = DIROpenList(&length);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(NDConstData(path)), size_t(path.length)),
            std::string(list, size_t(length)));
  delete[] list;
  EXPECT_TRUE(reports().empty());
}

TEST_F(ExpressionGrammar, HostVariables) {
  // Static, because the lambda below captures nothing and can still reach it.
  static ValueDescriptor inputs[2] = {{1, 1, 0, 12, nullptr}, {4, 1, 2, 2, nullptr}};
  // Direction 1 is "!" and direction 2 is "@". A number that is not known leaves *out as it came,
  // and the variable then compiles to a null of type 1 and length 0.
  CMPHooks().hostVariable = [](int direction, int n, ValueDescriptor *out) {
    if (direction == 1 && n >= 1 && n <= 2) *out = inputs[n - 1];
    if (direction == 2 && (n == 5 || n == 32468)) *out = ValueDescriptor{6, 1, 0, 8, nullptr};
  };
  struct Case {
    const char *text;
    int kind, type, length, decimals;
  } cases[] = {
      {"!1", 1, 1, 12, -101},
      {"!2", 1, 4, 2, -102},
      {"@5", 1, 6, 8, -305},
      {"!3", 0, 1, 0, 0},  // the client sent two input variables
      {"@1", 0, 1, 0, 0},
  };
  for (const Case &c : cases) {
    ConstNode k;
    ASSERT_EQ(NDLoad(value(c.text), k), 0) << c.text;
    EXPECT_EQ(k.kind, c.kind) << c.text;
    EXPECT_EQ(k.type, c.type) << c.text;
    EXPECT_EQ(k.length, c.length) << c.text;
    // The decimals mark the variable: -100 - n for "!n" and -300 - n for "@n", so "!2" gives -102
    // and "@5" gives -305.
    EXPECT_EQ(k.decimals, c.decimals) << c.text;
    // A host variable has no data in the tree, while the null constants do have a data node.
    EXPECT_EQ(k.data == TR_NULL_HANDLE, c.kind == 1) << c.text;
  }
  EXPECT_TRUE(reports().empty());
  // Numbers whose marker would not fit or would read as another variable.
  for (const char *wrong : {"!0", "!201", "@0", "@32469"}) {
    reports().clear();
    EXPECT_EQ(value(wrong), TR_NULL_HANDLE) << wrong;
    ASSERT_EQ(reportedCodes(), std::vector<int>{4001}) << wrong;
    EXPECT_EQ(reports()[0].arg2, wrong);
  }
  reports().clear();
  ConstNode k;
  ASSERT_EQ(NDLoad(value("@32468"), k), 0);
  // The last number that fits: -300 - 32468 is exactly the lowest 16-bit value.
  EXPECT_EQ(k.decimals, -32768);
  // The hook sits in the shared table of CMPHooks(), so it is taken out again at the end.
  CMPHooks().hostVariable = nullptr;
}

TEST_F(ExpressionGrammar, DeepNestingOverflowsTheParserStack) {
  // 150 open parentheses are more than the parser stack holds, while the 40 further down fit.
  std::string deep = "output " + std::string(150, '(') + "1" + std::string(150, ')');
  EXPECT_EQ(run({deep}), PRS_FAILED);
  ASSERT_EQ(reportedCodes(), std::vector<int>{4003});
  EXPECT_EQ(reports()[0].arg2, "yacc stack overflow");
  // The parse fails before the output node is built, so the runner was given nothing.
  EXPECT_TRUE(runner().empty());
  reports().clear();
  std::string fine = "output " + std::string(40, '(') + "1" + std::string(40, ')');
  EXPECT_EQ(run({fine}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
}

}  // namespace
