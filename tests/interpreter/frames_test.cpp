// Frames of local variables and parameters: opening and closing frames
// (the base frame reused), a call's arguments bound by reference to a
// variable, an array element and an output host variable or by value, the
// declarations IN, OUTPUT, INOUT and LOCAL, and their errors (6200, 6300,
// 6320, 6321, 6322). Also the assignment builder's copy of the texts given
// to program arguments and named parameters, and the condition statements
// over a set.
#include <string>
#include <vector>

#include "runtime/memory/allocator.h"
#include "compiler/compiler_hooks.h"
#include "interpreter/control/control_flow.h"
#include "interpreter/frames/frames.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/names/local_names.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/memory/pointer_table.h"
#include "set_fixture.h"
#include "interpreter/statement_exec.h"

namespace {

class FramesTest : public xs_fixture::SetTest {
 protected:
  static constexpr int32_t kArray = (2 << 16) | 9, kScalar = (2 << 16) | 10;
  static constexpr int kSlots = 4, kSize = 16;

  void SetUp() override {
    SetTest::SetUp();
    UTBufSetLimits(kSlots, kSize);
    ASSERT_EQ(UTBufInit(), 0);
    XSResetFrames();
    RTInstallControlFlow();
    host() = Host();
  }
  void TearDown() override {
    XSResetFrames();
    XSHooks().hostVarValue = nullptr;
    XSHooks().setHostVarNull = nullptr;
    UTBufSetLimits(20, 256);
    UTBufInit();
    SetTest::TearDown();
  }

  // Output host variable 1 of a fake client: a longint and its indicator.
  struct Host {
    alignas(8) uint8_t data[8] = {};
    std::vector<int> indicators;
  };
  static Host &host() {
    static Host h;
    return h;
  }
  static void installHost() {
    XSHooks().hostVarValue = [](ValueDescriptor *v, int, int n, int) {
      *v = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, n == 1 ? host().data : nullptr};
    };
    XSHooks().setHostVarNull = [](int n, int state, int) {
      if (n == 1) host().indicators.push_back(state);
    };
  }

  static TreePoolHandle parameter(int32_t id) {
    VarRefNode v;
    v.kind = EK_PARAMETER;
    v.type = VAL_CHAR;
    v.objectId = id;
    return NDNew(v);
  }
  static TreePoolHandle variable(int32_t id, TreePoolHandle subscript = TR_NULL_HANDLE, int16_t capacity = 0) {
    VarRefNode v;
    v.kind = subscript == TR_NULL_HANDLE ? EK_VARIABLE : EK_VAR_BY_NODE;
    v.type = VAL_INT;
    v.length = 2;
    v.objectId = id;
    v.target = subscript;
    v.word22 = capacity;
    return NDNew(v);
  }
  static TreePoolHandle list(const std::vector<TreePoolHandle> &elements) {
    NaryNode n;
    n.kind = EK_ARG_LIST;
    n.args = elements;
    return NDNew(n);
  }
  // A call node {35, 511, list of (slot i = argument i), 511}.
  static TreePoolHandle call(const std::vector<TreePoolHandle> &arguments) {
    std::vector<TreePoolHandle> pairs;
    for (size_t i = 0; i < arguments.size(); ++i)
      pairs.push_back(binary(EK_ASSIGN, parameter(XS_CURRENT_FRAME_ID + int32_t(i)), arguments[i]));
    const int16_t node[4] = {XS_CALL_ARGUMENTS, int16_t(TR_NULL_HANDLE), int16_t(list(pairs)),
                             int16_t(TR_NULL_HANDLE)};
    return TRAllocCopy(node, sizeof node);
  }
  static ValueDescriptor eval(TreePoolHandle node, uint8_t *scratch) {
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(node, &v);
    return v;
  }
  static int16_t asInt(const ValueDescriptor &v) {
    int16_t n = 0;
    ValueDescriptor out{VAL_INT, VAL_STATE_VALUE, 0, 2, reinterpret_cast<uint8_t *>(&n)};
    VALConvert(&v, &out);
    return n;
  }
  static uint8_t kindOf(int slot) { return XSCurrentFrame()->owned[slot]; }
  static SetEntry *storage(int32_t id, int16_t count) {
    int16_t rc = 0;
    SetEntry *e = XSVarStorageNew(id, VAL_INT, 2, 0, count, &rc);
    EXPECT_NE(e, nullptr) << rc;
    return e;
  }
};

TEST_F(FramesTest, TheBaseFrameClosedIsCurrentAgainAfterTheNextOpen) {
  ASSERT_EQ(XSFrameOpen(), 0);
  RecordBufferNode *base = UTBufChain();
  EXPECT_EQ(XSCurrentFrame(), base);
  ASSERT_EQ(XSFrameDeclare(XS_DECLARE_LOCAL, 0), 0);
  EXPECT_EQ(kindOf(0), XS_SLOT_OWNED);
  ASSERT_EQ(XSFrameOpen(), 0);
  RecordBufferNode *called = XSCurrentFrame();
  EXPECT_NE(called, base);
  EXPECT_EQ(XSCallingFrame(), base);
  EXPECT_EQ(XSFrameClose(), 0);
  EXPECT_EQ(XSCurrentFrame(), base);
  EXPECT_EQ(base->next, nullptr);
  EXPECT_EQ(XSFrameClose(), 0);
  EXPECT_EQ(XSCurrentFrame(), nullptr);
  EXPECT_EQ(base->owned[0], XS_SLOT_EMPTY);
  EXPECT_EQ(XSFrameClose(), 0);  // nothing to close
  ASSERT_EQ(XSFrameOpen(), 0);
  EXPECT_EQ(XSCurrentFrame(), base);
}

// The slot refers to the variable's set-table entry, so it reads and
// writes the element where the storage has moved to.
TEST_F(FramesTest, AnArrayElementPassedByReferenceFollowsTheArrayWhenItGrows) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  SetEntry *array = storage(kArray, 3);
  eval(binary(EK_ASSIGN, variable(kArray, intConst(2), 3), intConst(42)), scratch);
  ASSERT_EQ(XSFrameOpen(), 0);
  ASSERT_EQ(XSFrameBindArguments(call({variable(kArray, intConst(2), 3)})), 0);
  EXPECT_EQ(kindOf(0), XS_SLOT_ELEMENT);
  ASSERT_EQ(XSFrameDeclare(XS_DECLARE_INOUT, 0), 0);
  const uint8_t *before = array->elements;
  ASSERT_EQ(XSVarStorageGrow(array, 400), 0);
  ASSERT_NE(array->elements, before);
  ValueDescriptor v = eval(parameter(XS_CURRENT_FRAME_ID), scratch);
  ASSERT_EQ(v.state, VAL_STATE_VALUE);
  EXPECT_EQ(asInt(v), 42);
  eval(binary(EK_ASSIGN, parameter(XS_CURRENT_FRAME_ID), intConst(7)), scratch);
  EXPECT_EQ(asInt(eval(variable(kArray, intConst(2), 400), scratch)), 7);
}

// A whole variable by reference, an expression by value: the value is
// assigned into the slot's own buffer and the pair leaves no reference.
TEST_F(FramesTest, ReferencesAndValuesOfACall) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  storage(kScalar, 1);
  eval(binary(EK_ASSIGN, variable(kScalar), intConst(5)), scratch);
  ASSERT_EQ(XSFrameOpen(), 0);
  TreePoolHandle node = call({variable(kScalar), binary(EK_PLUS, intConst(1), intConst(2))});
  ASSERT_EQ(XSFrameBindArguments(node), 0);
  EXPECT_EQ(kindOf(0), XS_SLOT_VARIABLE);
  EXPECT_EQ(kindOf(1), XS_SLOT_OWNED);
  // Only the by-value pair stays in the list.
  TreePoolHandle pairs = TreePoolHandle(NDWord(node, 4));
  EXPECT_EQ(NDWord(pairs, NaryNode::kCount), 1);
  EXPECT_EQ(asInt(eval(parameter(XS_CURRENT_FRAME_ID + 1), scratch)), 3);
  // IN takes a private copy of the referenced value.
  ASSERT_EQ(XSFrameDeclare(XS_DECLARE_IN, 0), 0);
  EXPECT_EQ(kindOf(0), XS_SLOT_OWNED);
  eval(binary(EK_ASSIGN, parameter(XS_CURRENT_FRAME_ID), intConst(9)), scratch);
  EXPECT_EQ(asInt(eval(variable(kScalar), scratch)), 5);
  EXPECT_EQ(asInt(eval(parameter(XS_CURRENT_FRAME_ID), scratch)), 9);
  // A call from this frame passes the copy on as a reference to it.
  ASSERT_EQ(XSFrameOpen(), 0);
  ASSERT_EQ(XSFrameBindArguments(call({parameter(XS_CALLING_FRAME_ID)})), 0);
  EXPECT_EQ(kindOf(0), XS_SLOT_CALLER);
  eval(binary(EK_ASSIGN, parameter(XS_CURRENT_FRAME_ID), intConst(4)), scratch);
  ASSERT_EQ(XSFrameClose(), 0);
  EXPECT_EQ(asInt(eval(parameter(XS_CURRENT_FRAME_ID), scratch)), 4);
  // OUTPUT clears the caller's value.
  ASSERT_EQ(XSFrameOpen(), 0);
  ASSERT_EQ(XSFrameBindArguments(call({variable(kScalar)})), 0);
  ASSERT_EQ(XSFrameDeclare(XS_DECLARE_OUTPUT, 0), 0);
  EXPECT_EQ(eval(variable(kScalar), scratch).state, VAL_STATE_NULL);
}

TEST_F(FramesTest, AnOutputHostVariableAsArgumentGetsItsIndicator) {
  installHost();
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ConstNode c;
  c.kind = EK_CONST;
  c.type = VAL_LONGINT;
  c.length = 4;
  c.decimals = -301;  // output host variable 1
  c.data = TR_NULL_HANDLE;
  ASSERT_EQ(XSFrameOpen(), 0);
  ASSERT_EQ(XSFrameBindArguments(call({NDNew(c)})), 0);
  EXPECT_EQ(kindOf(0), XS_SLOT_HOST);
  ASSERT_EQ(XSFrameDeclare(XS_DECLARE_INOUT, 0), 0);
  eval(binary(EK_ASSIGN, parameter(XS_CURRENT_FRAME_ID), intConst(12)), scratch);
  EXPECT_EQ(int32_t(BYTGet32LE(host().data)), 12);
  eval(binary(EK_ASSIGN, parameter(XS_CURRENT_FRAME_ID), NDNewConstant(EK_NULL, VAL_INT, nullptr, 0, 0)), scratch);
  ASSERT_EQ(XSFrameDeclare(XS_DECLARE_OUTPUT, 0), 0);
  EXPECT_EQ(host().indicators, (std::vector<int>{VAL_STATE_VALUE, VAL_STATE_NULL, VAL_STATE_NULL}));
  // The parameter reads the host variable's own value.
  BYTPut32LE(host().data, 77);
  ValueDescriptor v = eval(parameter(XS_CURRENT_FRAME_ID), scratch);
  EXPECT_EQ(v.state, VAL_STATE_VALUE);
  EXPECT_EQ(asInt(v), 77);
}

TEST_F(FramesTest, TheErrorsOfFrames) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ASSERT_EQ(XSFrameOpen(), 0);
  // Slots at or past "maximum parameters".
  EXPECT_EQ(XSFrameDeclare(XS_DECLARE_IN, kSlots), XS_ERR_SLOT_RANGE);
  TreePoolHandle past = TRAllocCopy(nullptr, 8);
  {
    const int16_t node[4] = {XS_CALL_ARGUMENTS, int16_t(TR_NULL_HANDLE),
                             int16_t(list({binary(EK_ASSIGN, parameter(XS_CURRENT_FRAME_ID + kSlots), intConst(1))})),
                             int16_t(TR_NULL_HANDLE)};
    std::memcpy(NDPeek(past, 8), node, 8);
  }
  EXPECT_EQ(XSFrameBindArguments(past), XS_ERR_SLOT_RANGE);
  // A target that is no parameter.
  TreePoolHandle wrong = TRAllocCopy(nullptr, 8);
  {
    const int16_t node[4] = {XS_CALL_ARGUMENTS, int16_t(TR_NULL_HANDLE),
                             int16_t(list({binary(EK_ASSIGN, variable(kScalar), intConst(1))})),
                             int16_t(TR_NULL_HANDLE)};
    std::memcpy(NDPeek(wrong, 8), node, 8);
  }
  EXPECT_EQ(XSFrameBindArguments(wrong), XS_ERR_NOT_A_PARAMETER);
  // A slot declared before it was given a value: made, empty.
  EXPECT_EQ(XSFrameDeclare(XS_DECLARE_INOUT, 1), XS_ERR_SLOT_UNSET);
  EXPECT_EQ(kindOf(1), XS_SLOT_OWNED);
  EXPECT_EQ(eval(parameter(XS_CURRENT_FRAME_ID + 1), scratch).state, VAL_STATE_NULL);
  // A value of its own where a reference is required: slot + 1 as argument 5.
  ERRResetArgs();
  EXPECT_EQ(XSFrameDeclare(XS_DECLARE_INOUT, 1), XS_ERR_NOT_A_REFERENCE);
  ASSERT_EQ(ERRArgBuffer().used > 0, true);
  ASSERT_EQ(XSFrameBindArguments(call({intConst(3)})), 0);
  EXPECT_EQ(XSFrameDeclare(XS_DECLARE_OUTPUT, 0), XS_ERR_NOT_A_REFERENCE);
  EXPECT_EQ(eval(parameter(XS_CURRENT_FRAME_ID), scratch).state, VAL_STATE_NULL);
  // No memory for a frame node or a by-value buffer.
  MEMTestFailNext(1);
  EXPECT_EQ(XSFrameOpen(), EC_NO_RECORD_BUFFER);
  RecordBufferNode *frame = XSCurrentFrame();
  TreePoolHandle byValue = call({intConst(3)});
  MEMTestFailNext(1);
  EXPECT_EQ(XSFrameBindArguments(byValue), EC_NO_RECORD_BUFFER);
  EXPECT_EQ(XSCurrentFrame(), frame);
  MEMTestFailNext(0);
}

// The executor raises a declaration's error and empties the error
// arguments; a parameter without a slot raises 5102.
TEST_F(FramesTest, TheExecutorRaisesTheErrorsOfDeclarations) {
  ASSERT_EQ(run(XS_CALL_BEGIN), 0);
  const int16_t declare[4] = {XS_LOCAL, int16_t(TR_NULL_HANDLE), XS_DECLARE_IN, 1};
  TreePoolHandle h = TRAllocCopy(declare, sizeof declare);
  TRCurrentContext()->statement = h;
  XSExecuteStatement(h);
  EXPECT_EQ(ctx()->errorCode, XS_ERR_SLOT_UNSET);
  EXPECT_EQ(ERRArgBuffer().used, 0);
  XSResetFrames();
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ctx()->errorCode = 0;
  eval(parameter(XS_CURRENT_FRAME_ID), scratch);
  EXPECT_EQ(ctx()->errorCode, EV_ERR_PARAMETER);
}

// LET and INPUT copy the texts their targets of kinds 7 and 8 received into
// the program's arguments and the named parameters; an empty value leaves
// the slot without text.
TEST_F(FramesTest, AssignmentsCopyTheirTextsIntoArgumentsAndNamedParameters) {
  CMPHooks().executeStatement = XSExecuteStatement;
  auto argument = [](int n) {
    ArgNumberNode a;
    a.argument = int16_t(n);
    return NDNew(a);
  };
  for (int n : {2, 3, 4}) {
    program.arguments[n] = static_cast<char *>(MEMAlloc(4));
    std::strcpy(program.arguments[n], "old");
  }
  TreePoolHandle named = CMPNameNode("pname");
  ASSERT_NE(named, TR_NULL_HANDLE);
  TreePoolHandle assignments = list({binary(EK_ASSIGN, argument(2), textConst("zz")),
                                     binary(EK_ASSIGN, argument(3), textConst("")),
                                     binary(EK_ASSIGN, named, textConst("yy"))});
  EXPECT_EQ(RTRunAssignNode(XS_LET, assignments, TR_NULL_HANDLE, 0), 0);
  EXPECT_STREQ(program.arguments[2], "zz");
  EXPECT_EQ(program.arguments[3], nullptr);
  EXPECT_STREQ(program.arguments[4], "old");
  DDNameNode *entry = DDInternName("pname", 5, false);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(static_cast<const char *>(entry->value), "yy");
  // INPUT's targets got no text here: the slot is left without one.
  UnaryNode input;
  input.kind = EK_TARGET_VALUE;
  input.operand = argument(4);
  EXPECT_EQ(RTSetArguments(list({NDNew(input)})), 0);
  EXPECT_EQ(program.arguments[4], nullptr);
  for (char *&text : program.arguments) {
    MEMFree(text);
    text = nullptr;
  }
  MEMFree(entry->value);
  entry->value = nullptr;
  CMPHooks().executeStatement = nullptr;
}

// Codes 18 to 20 leave the condition's truth in the keep flag; over a set
// without members every item is null, so "name IS NULL" holds.
TEST_F(FramesTest, ConditionStatementsOverASet) {
  for (int16_t code : {XS_IF, XS_WHILE, XS_ELSEIF}) {
    SCOPED_TRACE(code);
    for (bool members : {true, false}) {
      TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
      scan(eval, 0, members ? TR_NULL_HANDLE : binary(EK_GREATER, field(0, kAge, VAL_INT, 2), intConst(100)));
      UnaryNode isNull;
      isNull.kind = EK_IS_NULL;
      isNull.operand = empName(0);
      const int16_t node[4] = {code, int16_t(TR_NULL_HANDLE), int16_t(NDNew(isNull)), int16_t(eval)};
      TreePoolHandle h = TRAllocCopy(node, sizeof node);
      ctx()->keepFlag = 7;
      TreePoolHandle out = TR_NULL_HANDLE;
      XSExec(h, &out);
      EXPECT_EQ(ctx()->keepFlag, members ? 0 : 1);
    }
  }
}

}  // namespace
