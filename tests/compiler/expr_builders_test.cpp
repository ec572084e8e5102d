// The expression builders on their own: stored bytes of each layout class,
// the checks of targets and object variables, LET target lists, chain
// pairs and the numbers of constants.
#include "compiler/builders/expr_builders.h"
#include "expression_fixture.h"
#include "runtime/memory/tree_pool.h"

namespace {

// Each test starts with the constants 1 and 2 in the tree pool and a variable A, calls the
// builders directly, and checks the stored words, the returned handle or code, and the codes
// reported.
class BuilderTest : public ExpressionTest {
 protected:
  TreePoolHandle one = TR_NULL_HANDLE, two = TR_NULL_HANDLE;
  DictObject *a = nullptr;
  void SetUp() override {
    ExpressionTest::SetUp();
    a = variable("A", 3, 2);
    one = CMPDoubleConstant(1, 0);
    two = CMPDoubleConstant(2, 0);
  }
  // Reads a node back as little-endian 16-bit words, so word 0 is the kind and handles compare as
  // plain numbers. A null from NDPeek gives an empty vector, which makes a comparison fail. The
  // 511 in the expected words is the null handle.
  static std::vector<int16_t> words(TreePoolHandle h, int count) {
    std::vector<int16_t> out;
    const uint8_t *p = NDPeek(h, 2 * count);
    for (int i = 0; p && i < count; ++i) out.push_back(int16_t(BYTGet16LE(p + 2 * i)));
    return out;
  }
};

TEST_F(BuilderTest, NodesHaveTheSizesOfTheirLayoutClass) {
  struct Case {
    const char *what;
    TreePoolHandle (*build)(TreePoolHandle, TreePoolHandle);
    int size;
    std::vector<int16_t> tail;  // the words after the kind and the operands
  } cases[] = {
      {"binary", [](TreePoolHandle x, TreePoolHandle y) { return CMPBinaryNode(EK_PLUS, x, y); }, 8, {511}},
      {"unary", [](TreePoolHandle x, TreePoolHandle) { return CMPUnaryNode(EK_TRIM, x); }, 6, {511}},
      {"aggregate", [](TreePoolHandle x, TreePoolHandle) { return CMPUnaryNode(EK_MAX, x); }, 8, {511, 511}},
      {"range", [](TreePoolHandle x, TreePoolHandle y) { return CMPTernaryNode(EK_RANGE, x, y, y); }, 8, {}},
      {"three-argument",
       [](TreePoolHandle x, TreePoolHandle y) { return CMPFunction3Node(EK_SUBSTRING, x, y, y, TR_NULL_HANDLE); }, 10,
       {511}},
      {"target value", [](TreePoolHandle x, TreePoolHandle) { return CMPUnaryNode(EK_TARGET_VALUE, x); }, 6, {}},
  };
  for (const Case &c : cases) {
    // The front of region 1 is read first because the new node must land exactly there: a builder
    // that allocated something else before it would return a different handle.
    TreePoolHandle before = TRGetFront(1);
    TreePoolHandle h = c.build(one, two);
    ASSERT_NE(h, TR_NULL_HANDLE) << c.what;
    EXPECT_EQ(h, before) << c.what;
    int operands = NDExprLayout(NDWord(h, 0)).childCount;
    std::vector<int16_t> w = words(h, c.size / 2);
    // Skips the kind word and as many words as the layout has children. An aggregate of 8 bytes
    // has 4 words: kind, one operand, then two empty slots. A target value has two children in its
    // 6 bytes, so nothing is left over.
    std::vector<int16_t> tail(w.begin() + 1 + operands, w.end());
    EXPECT_EQ(tail, c.tail) << c.what;
    EXPECT_EQ(NDExprLayout(w[0]).size, c.size) << c.what;
  }
  // A kind of the binary class built as a ternary keeps the binary layout.
  EXPECT_EQ(words(CMPTernaryNode(EK_TOCHARACTER, one, two, two), 4), (std::vector<int16_t>{71, int16_t(one), int16_t(two), 511}));
  // A null operand passes through as a null result without a report of its own.
  EXPECT_EQ(CMPUnaryNode(EK_TRIM, TR_NULL_HANDLE), TR_NULL_HANDLE);
  EXPECT_TRUE(reports().empty());
}

TEST_F(BuilderTest, TargetsAndObjectVariables) {
  // A field defined by an expression cannot take a value.
  FieldRefNode derived;
  derived.expression = one;
  TreePoolHandle field = NDNew(derived);
  EXPECT_EQ(CMPUnaryNode(EK_TARGET_VALUE, field), TR_NULL_HANDLE);
  FieldRefNode stored;
  TreePoolHandle plain = NDNew(stored);
  // The second child of a target value stays empty when the node is built.
  EXPECT_EQ(words(CMPUnaryNode(EK_TARGET_VALUE, plain), 3), (std::vector<int16_t>{169, int16_t(plain), 511}));
  // Object variables: "$objdestroy" and the object list functions.
  TreePoolHandle variable = CMPVariableNode(a, EK_VARIABLE);
  EXPECT_EQ(CMPCheckObjectVariable(variable), 0);
  EXPECT_NE(CMPUnaryNode(EK_OBJDESTROY, variable), TR_NULL_HANDLE);
  EXPECT_EQ(CMPUnaryNode(EK_OBJDESTROY, one), TR_NULL_HANDLE);
  // For the object list functions the check applies to the first argument, here a constant.
  EXPECT_EQ(CMPNaryNode(EK_OBJRUNMETHOD, CMPPersistPair(one, TR_NULL_HANDLE)), TR_NULL_HANDLE);
  // Reports come in call order: 5033 for the derived field, then 5040 for each of the two
  // constants. The accepted calls add none.
  EXPECT_EQ(reportedCodes(), (std::vector<int>{5033, 5040, 5040}));
}

TEST_F(BuilderTest, LetTargetListsTakeTheirValuesInOrder) {
  TreePoolHandle chain = TR_NULL_HANDLE;
  std::vector<TreePoolHandle> nodes;
  for (int i = 0; i < 3; ++i) {
    // The right operand is left null here; the fill calls below store it later.
    nodes.push_back(CMPBinaryNode(EK_ASSIGN, CMPVariableNode(a, EK_VARIABLE), TR_NULL_HANDLE));
    chain = CMPPersistPair(nodes.back(), chain);
  }
  // Chain pairs live in the persistent region.
  EXPECT_EQ(TRHandlePage(chain), 127);
  EXPECT_EQ(CMPChainLength(chain), 3);
  // Sets the position that each CMPFillNextValue call then moves on by one assignment, so it has
  // to come before the first of them.
  CMPStartValueFill(chain);
  EXPECT_EQ(CMPFillNextValue(TR_NULL_HANDLE, one), 0);
  TreePoolHandle other = CMPVariableNode(a, EK_VARIABLE);
  EXPECT_EQ(CMPFillNextValue(other, TR_NULL_HANDLE), 0);  // a target replaces the second's target
  EXPECT_EQ(CMPFillNextValue(TR_NULL_HANDLE, two), 0);
  // Word 1 of an assignment is its target and word 2 its value. The first call reaches the node
  // created first, although later nodes were added to the chain after it.
  EXPECT_EQ(words(nodes[0], 4)[2], one);
  EXPECT_EQ(words(nodes[1], 4)[1], other);
  // Replacing the target uses up the second position but leaves its value empty, so the next value
  // goes to the third node.
  EXPECT_EQ(words(nodes[1], 4)[2], 511);
  EXPECT_EQ(words(nodes[2], 4)[2], two);
  // A fourth call on three assignments finds none left: the code is both returned and reported.
  EXPECT_EQ(CMPFillNextValue(TR_NULL_HANDLE, two), 5050);
  EXPECT_EQ(reportedCodes(), std::vector<int>{5050});
}

TEST_F(BuilderTest, NumbersOfConstants) {
  struct Case {
    TreePoolHandle node;
    int16_t code;
    double number;
  } cases[] = {
      {CMPDoubleConstant(2.5, 1), 0, 2.5},
      {CMPTextNode("12.5", 4), 0, 12.5},
      {CMPTextNode(" 7 ", 3), 0, 7},
      {CMPTextNode("x1", 2), 5035, 0},
      {CMPVariableNode(a, EK_VARIABLE), 5035, 0},
      {CMPNullNode(), 5035, 0},
  };
  for (const Case &c : cases) {
    double x = -1;
    EXPECT_EQ(CMPConstNumber(c.node, &x), c.code);
    // The number is compared only on success; a failing conversion promises nothing about x.
    if (c.code == 0) {
      EXPECT_DOUBLE_EQ(x, c.number);
    }
  }
  // A null constant has a data handle of no bytes.
  ConstNode null;
  ASSERT_EQ(NDLoad(CMPNullNode(), null), 0);
  EXPECT_EQ(null.kind, 0);
  EXPECT_EQ(null.length, 0);
  EXPECT_NE(null.data, TR_NULL_HANDLE);
}

}  // namespace

namespace {

TEST_F(BuilderTest, TrimmedTextsAreKeptOnlyWhileCollected) {
  ColumnBuildState &s = GSColumns();
  // With collecting off the call still returns 0, so only the empty list shows that the text was
  // dropped.
  EXPECT_EQ(GSAddTrimmedText("  left out ", 11), 0);
  EXPECT_EQ(s.trimmedHead, nullptr);
  s.collectTrimmed = true;
  EXPECT_EQ(GSAddTrimmedText("  two words  ", 13), 0);
  // A text of blanks only still gets an entry, an empty string placed after the earlier one.
  EXPECT_EQ(GSAddTrimmedText("   ", 3), 0);
  ASSERT_NE(s.trimmedHead, nullptr);
  EXPECT_STREQ(s.trimmedHead->text, "two words");
  ASSERT_NE(s.trimmedHead->next, nullptr);
  EXPECT_STREQ(s.trimmedHead->next->text, "");
  EXPECT_EQ(GSGenNameDesc("Total", 5), 0);
  EXPECT_STREQ(s.lastDescriptor, "NoSetName:Total:CHAR:0:0:READONLY");
  GSFreeConnectDescs();
  EXPECT_EQ(s.trimmedHead, nullptr);
  EXPECT_EQ(s.head, nullptr);
  EXPECT_EQ(s.descriptorId, 0);
  // The flag belongs to the state shared with the GS functions, so it is put back for tests that
  // run later.
  s.collectTrimmed = false;
}

}  // namespace
