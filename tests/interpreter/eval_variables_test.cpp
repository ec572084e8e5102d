// Variables through the evaluator: storage made at the first reference and
// kept by the set table, assignments converting into the variable's type,
// a changed definition (5128), array elements and their subscripts (5125),
// local references that name no variable (8003).
#include "set_fixture.h"
#include "runtime/errors/errors.h"

namespace {

// The helpers build expression nodes and evaluate them directly. References made by variable()
// share one id, so separately built nodes of a test meet in the same storage; a test changes only
// the type, length, kind or subscript around it.
class EvalVariablesTest : public SetTest {
 protected:
  // High half 2 marks an ordinary variable, as opposed to an event variable (high half 1); 7 is
  // its number within that half.
  static constexpr int32_t kId = (2 << 16) | 7;

  // The subscript node and the element capacity matter for EK_VAR_BY_NODE; the defaults describe a
  // plain scalar reference.
  static TreePoolHandle variable(uint8_t type, int16_t length, int16_t kind = EK_VARIABLE,
                                 TreePoolHandle subscript = TR_NULL_HANDLE, int16_t capacity = 0) {
    VarRefNode v;
    v.kind = kind;
    v.type = type;
    v.length = length;
    v.objectId = kId;
    v.target = subscript;
    v.word22 = capacity;
    return NDNew(v);
  }
  static TreePoolHandle doubleConst(double value) {
    uint8_t bytes[8];
    BYTPutDoubleLE(bytes, value);
    return NDNewConstant(EK_CONST, VAL_DOUBLE, bytes, 8, 1);
  }
  // Evaluates the node; the raised code lands in the statement's context.
  static ValueDescriptor eval(TreePoolHandle node, uint8_t *scratch) {
    ValueDescriptor v{};
    // The result may lie in the caller's scratch, so it must be read before the same buffer serves
    // another evaluation.
    v.data = scratch;
    EVEvalNode(node, &v);
    return v;
  }
};

TEST_F(EvalVariablesTest, AnAssignmentStoresTheConvertedValueForLaterReferences) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ctx()->errorCode = 0;
  eval(binary(EK_ASSIGN, variable(VAL_LONGINT, 4), doubleConst(2.5)), scratch);
  // A newly built node, so the value can only come from the storage kept under the id, not from
  // the assignment's own node.
  ValueDescriptor v = eval(variable(VAL_LONGINT, 4), scratch);
  ASSERT_EQ(v.state, VAL_STATE_VALUE);
  // 2.5 becomes 3: the conversion to an integer rounds here, where truncation would give 2.
  EXPECT_EQ(int32_t(BYTGet32LE(v.data)), 3);
  EXPECT_EQ(ctx()->errorCode, 0);
  // Null is stored as the state byte.
  eval(binary(EK_ASSIGN, variable(VAL_LONGINT, 4), NDNewConstant(EK_NULL, VAL_INT, nullptr, 0, 0)), scratch);
  EXPECT_EQ(eval(variable(VAL_LONGINT, 4), scratch).state, VAL_STATE_NULL);
  // The assign switch off: the target is evaluated, nothing stored.
  EVSetAssignMode(0);
  eval(binary(EK_ASSIGN, variable(VAL_LONGINT, 4), doubleConst(9)), scratch);
  // The switch outlasts the evaluation; left off, later assignments would store nothing.
  EVSetAssignMode(1);
  EXPECT_EQ(eval(variable(VAL_LONGINT, 4), scratch).state, VAL_STATE_NULL);
}

TEST_F(EvalVariablesTest, AChangedDefinitionRaises5128OnceAndWorksWithTheNewStorage) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  eval(binary(EK_ASSIGN, variable(VAL_CHAR, 4), textConst("abcd")), scratch);
  ctx()->errorCode = 0;
  // The storage was made with length 4; the same id with length 6 is a different definition, and
  // the old "abcd" is not carried over.
  ValueDescriptor v = eval(variable(VAL_CHAR, 6), scratch);
  EXPECT_EQ(ctx()->errorCode, EV_ERR_VARIABLE_CHANGED);
  EXPECT_EQ(v.state, VAL_STATE_NULL);
  // Cleared so that the check below proves the second use of the new definition raises nothing.
  ctx()->errorCode = 0;
  eval(binary(EK_ASSIGN, variable(VAL_CHAR, 6), textConst("abcdef")), scratch);
  v = eval(variable(VAL_CHAR, 6), scratch);
  EXPECT_EQ(ctx()->errorCode, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(v.data), 6), "abcdef");
  int16_t rc = 0;
  EXPECT_EQ(XSVarFind(kId, &rc)->elementLength, 6);
}

TEST_F(EvalVariablesTest, ArrayElementsBySubscript) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  // Subscripts count from 1: with a capacity of 3, elements 1 to 3 exist, and 0 and 4 lie just
  // outside.
  eval(binary(EK_ASSIGN, variable(VAL_INT, 2, EK_VAR_BY_NODE, intConst(2), 3), intConst(42)), scratch);
  ValueDescriptor v = eval(variable(VAL_INT, 2, EK_VAR_BY_NODE, intConst(2), 3), scratch);
  ASSERT_EQ(v.state, VAL_STATE_VALUE);
  EXPECT_EQ(BYTGet16LE(v.data), 42);
  // Element 1 was never assigned, so it is null although its neighbour holds 42.
  EXPECT_EQ(eval(variable(VAL_INT, 2, EK_VAR_BY_NODE, intConst(1), 3), scratch).state, VAL_STATE_NULL);
  for (int16_t outside : {0, 4}) {
    // Reset on each pass, or the error left by subscript 0 would satisfy the check for 4.
    ctx()->errorCode = 0;
    EXPECT_EQ(eval(variable(VAL_INT, 2, EK_VAR_BY_NODE, intConst(outside), 3), scratch).state, VAL_STATE_NULL);
    EXPECT_EQ(ctx()->errorCode, EV_ERR_SUBSCRIPT) << outside;
  }
}

// A form's variable is declared with one element; the counter of the
// form's item (its occurrence) reaches its own element, which it makes.
TEST_F(EvalVariablesTest, ACounterSubscriptBeyondTheElementsMakesRoomForItsElement) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  uint8_t counter[2] = {};
  // All slots point at the one counter buffer, so each node must be evaluated before the next call
  // overwrites the occurrence.
  auto byCounter = [&](int16_t occurrence) {
    BYTPut16LE(counter, uint16_t(occurrence));
    SetSlotNode slot;
    slot.address = PTRegister(counter, PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER, nullptr);
    return variable(VAL_INT, 2, EK_VAR_BY_NODE, NDNew(slot), 1);
  };
  for (int16_t occurrence : {1, 2, 3}) {
    ctx()->errorCode = 0;
    eval(binary(EK_ASSIGN, byCounter(occurrence), intConst(int16_t(10 * occurrence))), scratch);
    EXPECT_EQ(ctx()->errorCode, 0) << occurrence;
  }
  int16_t rc = 0;
  EXPECT_EQ(XSVarFind(kId, &rc)->elementCount, 3);
  for (int16_t occurrence : {1, 2, 3}) {
    // Reading back 10, 20 and 30 shows that growing the storage kept the elements stored earlier.
    ValueDescriptor v = eval(variable(VAL_INT, 2, EK_VAR_BY_NODE, intConst(occurrence), 3), scratch);
    ASSERT_EQ(v.state, VAL_STATE_VALUE) << occurrence;
    EXPECT_EQ(BYTGet16LE(v.data), 10 * occurrence);
  }
}

// LET over a set: {16, 511, assignment, set description} through the
// executor; over a set without members the item reads as null.
TEST_F(EvalVariablesTest, LetOverASetTakesItsFirstMemberOrNullItems) {
  struct Case {
    const char *name;
    int16_t isNull;
  };
  const Case cases[] = {{"Bob", 0}, {"Nobody", 1}};
  for (const Case &k : cases) {
    TreePoolHandle plan = setEval({{kEmp, kEmpLength, empList()}});
    // No employee is called "Nobody", so that set stays empty, the name reads as null and the
    // assignment stores 1; for "Bob" it stores 0.
    scan(plan, 0, binary(EK_EQUAL, empName(0), textConst(k.name)));
    UnaryNode isNull;
    isNull.kind = EK_IS_NULL;
    isNull.operand = empName(0);
    TreePoolHandle assign = binary(EK_ASSIGN, variable(VAL_INT, 2), NDNew(isNull));
    const int16_t node[4] = {XS_LET, int16_t(TR_NULL_HANDLE), int16_t(assign), int16_t(plan)};
    TreePoolHandle out = TR_NULL_HANDLE;
    XSExec(TRAllocCopy(node, sizeof node), &out);
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v = eval(variable(VAL_INT, 2), scratch);
    ASSERT_EQ(v.state, VAL_STATE_VALUE) << k.name;
    EXPECT_EQ(int16_t(BYTGet16LE(v.data)), k.isNull) << k.name;
    SetView view;
    ASSERT_TRUE(view.load(plan));
    // The scan opened to fetch the member is not left open after the statement.
    EXPECT_EQ(view.opened[0], 0) << k.name;
  }
}

TEST_F(EvalVariablesTest, ALocalReferenceTakesTheTypeOfTheVariableItNames) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ctx()->errorCode = 0;
  // Nothing in this test has yet made storage for the id, so the local reference has no type to
  // take.
  EXPECT_EQ(eval(variable(VAL_CHAR, 0, EK_LOCAL_VAR), scratch).state, VAL_STATE_NULL);
  EXPECT_EQ(ctx()->errorCode, EC_NO_VALUE_STORAGE);
  eval(binary(EK_ASSIGN, variable(VAL_LONGINT, 4), intConst(5)), scratch);
  // VAL_CHAR and length 0 are placeholders; evaluation replaces them with the LONGINT definition
  // found under the id.
  TreePoolHandle local = variable(VAL_CHAR, 0, EK_LOCAL_VAR);
  ValueDescriptor v = eval(local, scratch);
  ASSERT_EQ(v.state, VAL_STATE_VALUE);
  EXPECT_EQ(v.type, VAL_LONGINT);
  EXPECT_EQ(int32_t(BYTGet32LE(v.data)), 5);
  // Evaluation rewrites the node itself, turning the local reference into an ordinary variable
  // reference.
  EXPECT_EQ(NDWord(local, 0), EK_VARIABLE);
}

}  // namespace
