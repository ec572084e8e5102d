// Set evaluation over fixture records: the nested loop with its join modes,
// records unpacked by the header's field list, record limits, releasing,
// the progress line, the key test of a key-range step, named-set scans,
// the list-item protocol and the executor's branch rules.
#include <tuple>

#include "runtime/memory/allocator.h"
#include "runtime/memory/pointer_table.h"
#include "interpreter/sets/set_internal.h"
#include "set_fixture.h"
#include "interpreter/sys_vars.h"

namespace {

// Dept (item 0) joined with Emp (item 1) on Emp.dept = Dept.code: Dept C
// has no Emp.
TreePoolHandle deptEmp(uint8_t joinMode) {
  TreePoolHandle eval = SetTest::setEval({{SetTest::kDept, SetTest::kDeptLength}, {SetTest::kEmp, SetTest::kEmpLength, SetTest::empList()}}, joinMode);
  SetTest::scan(eval, 0);
  TreePoolHandle related = SetTest::binary(EK_EQUAL, SetTest::field(1, SetTest::kDeptCode, VAL_CHAR, 3),
                                           SetTest::field(0, SetTest::kCode, VAL_CHAR, 3));
  SetTest::scan(eval, 1, related);
  return eval;
}

class SetEvalTest : public SetTest {};

TEST_F(SetEvalTest, JoinModesWithAnItemThatHasNoRelatedRecord) {
  const std::tuple<uint8_t, std::vector<std::string>> cases[] = {
      {ND_JOIN_NORMAL, v({"A,Ann", "A,Cid", "B,Bob"})},
      {ND_JOIN_COMPLETE, v({"A,Ann", "A,Cid", "B,Bob", "C,-"})},
      {ND_JOIN_UNRELATED, v({"C,-"})},
  };
  for (const auto &[mode, expected] : cases) EXPECT_EQ(runAll(deptEmp(mode)), expected) << int(mode);
}

TEST_F(SetEvalTest, ANullItemHasState2Block2AndARecordBufferOfBytes3) {
  TreePoolHandle root = XSSetPrepare(deptEmp(ND_JOIN_UNRELATED), nullptr);
  XSRequestAll(root);
  ASSERT_EQ(XSSetOpen(root), 0);
  ASSERT_TRUE(XSSetRunOnce(root));
  const uint8_t *item = XSMemberItem(root, 1);
  EXPECT_EQ(item[1], 2);
  EXPECT_EQ(int32_t(BYTGet32LE(item + 4)), -2);
  EXPECT_EQ(BYTGet16LE(item + 8), 0);
  const uint8_t *r = XSRecordBuffer(root, 1);
  for (int i = 0; i < kEmpLength; ++i) EXPECT_EQ(r[i], 3) << i;
  EXPECT_FALSE(XSSetRunOnce(root));
  XSSetRelease(root);
}

TEST_F(SetEvalTest, ARecordStoredBeforeAFieldWasAddedReadsThatFieldAsNull) {
  addEmp("Dan", "C", 50, packList({{kName, 10}, {kDeptCode, 3}}));
  TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
  scan(eval, 0, binary(EK_EQUAL, empName(0), textConst("Dan")));
  TreePoolHandle root = XSSetPrepare(eval, nullptr);
  ASSERT_EQ(XSSetOpen(root), 0);
  ASSERT_TRUE(XSSetRunOnce(root));
  const uint8_t *r = XSRecordBuffer(root, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(r + kName), 3), "Dan");
  EXPECT_EQ(r[kDeptCode - 1], VAL_STATE_VALUE);
  EXPECT_NE(r[kAge - 1], VAL_STATE_VALUE);
  EXPECT_FALSE(XSSetRunOnce(root));
  XSSetRelease(root);
}

TEST_F(SetEvalTest, RecordLimits) {
  XSSetRecordLimit(NDNewConstant(EK_NULL, VAL_INT, nullptr, 0, 0), 2147483647);
  EXPECT_EQ(XSRecordLimit(), 0);
  XSSetRecordLimit(intConst(-1), 1);
  EXPECT_EQ(XSRecordLimit(), 1);
  XSSetRecordLimit(intConst(-1), 2147483647);
  EXPECT_EQ(XSRecordLimit(), 2147483647);
  XSSetRecordLimit(intConst(7), 1);
  EXPECT_EQ(XSRecordLimit(), 7);
}

TEST_F(SetEvalTest, ReleasingASetNeverOpenedRaisesNothing) {
  TreePoolHandle root = XSSetPrepare(deptEmp(ND_JOIN_NORMAL), nullptr);
  ctx()->errorCode = 0;
  XSSetRelease(root);
  XSSetRelease(root);
  EXPECT_EQ(ctx()->errorCode, 0);
}

TEST_F(SetEvalTest, TheProgressLineAtEachIntervalAndAtTheEnd) {
  XSSettings().showProcessed = true;
  XSSettings().processedInterval = 100;
  testing::internal::CaptureStdout();
  XSResetProcessed();
  for (int i = 1; i <= 250; ++i) {
    EVSetCellInt32(SV_MEMBER_COUNT, i);
    XSShowProcessed(false);
  }
  XSShowProcessed(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\r  100 processed.\r\r  200 processed.\r\r  250 processed.\r\n");
}

TEST_F(SetEvalTest, AKeyRangeStepTestsItsKeyOnEveryRecord) {
  TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
  KeyRangeRecord range;
  range.keyNode = binary(EK_EQUAL, empName(0), textConst("Bob"));
  scan(eval, 0, TR_NULL_HANDLE, NDNew(range));
  EXPECT_EQ(runAll(eval), v({"Bob"}));
  // With a condition of its own, the key test joins it.
  eval = setEval({{kEmp, kEmpLength, empList()}});
  range.keyNode = binary(EK_EQUAL, field(0, kDeptCode, VAL_CHAR, 3), textConst("A"));
  scan(eval, 0, binary(EK_GREATER, field(0, kAge, VAL_INT, 2), intConst(26)), NDNew(range));
  EXPECT_EQ(runAll(eval), v({"Ann"}));
}

TEST_F(SetEvalTest, ConditionOverASetWithoutMembersSeesEveryItemNull) {
  TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
  scan(eval, 0, binary(EK_GREATER, field(0, kAge, VAL_INT, 2), intConst(100)));
  UnaryNode isNull;
  isNull.kind = EK_IS_NULL;
  isNull.operand = empName(0);
  TreePoolHandle expression = NDNew(isNull);
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor value{};
  value.data = scratch;
  XSSetCondition(expression, eval, &value);
  EXPECT_EQ(EVTruth(&value), 1);
  // And a set with a member sees its record.
  eval = setEval({{kEmp, kEmpLength, empList()}});
  scan(eval, 0);
  value.data = scratch;
  XSSetCondition(NDNew(isNull), eval, &value);
  EXPECT_EQ(EVTruth(&value), 0);
}

// A buffer longer than a page lives until the statement that took it has
// ended (its pointer-table scope), whatever preparations come before.
TEST_F(SetEvalTest, ALongRecordBufferGoesWithItsStatement) {
  XSFreeEndedRecordBuffers();
  ASSERT_EQ(XSHeapRecordBufferCount(), 0u);
  auto plan = [&] {
    TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}, {kDept, 20000}});
    scan(eval, 0);
    scan(eval, 1);
    return eval;
  };
  auto prepare = [&] { return XSSetPrepare(plan(), nullptr); };
  TreePoolHandle root = prepare();
  ASSERT_NE(root, TR_NULL_HANDLE);
  uint8_t *buffer = XSRecordBuffer(root, 1);
  ASSERT_NE(buffer, nullptr);
  std::memset(buffer, 7, 20000);
  ASSERT_NE(prepare(), TR_NULL_HANDLE);
  EXPECT_EQ(XSHeapRecordBufferCount(), 2u);
  EXPECT_EQ(buffer[19999], 7);
  PTEndScope(PT_SCOPE_STATEMENT);
  XSFreeEndedRecordBuffers();
  EXPECT_EQ(XSHeapRecordBufferCount(), 0u);
  // A refused buffer fails the preparation with 6003. The pages that the
  // preparation fills are made beforehand, so the heap buffer is the first
  // system allocation it asks for.
  TreePoolHandle eval = plan();
  TreePoolHandle mark = TRGetFront(1);
  for (int i = 0; i < 3; ++i) TRAllocCopy(nullptr, 3000);
  TRSetFront(1, mark);
  ctx()->errorCode = 0;
  MEMTestFailNext(1);
  EXPECT_EQ(XSSetPrepare(eval, nullptr), TR_NULL_HANDLE);
  EXPECT_EQ(ctx()->errorCode, EC_NO_MEMORY);
  EXPECT_EQ(XSHeapRecordBufferCount(), 0u);
}

// A run prepared again in the same pool generation: every reader of its
// view sees the new member buffer, as its root names it, not the one kept
// from before.
TEST_F(SetEvalTest, ARunPreparedAgainIsReadThroughItsNewBuffers) {
  // The record buffer of item i that the root's words name.
  auto named = [](TreePoolHandle root, int i) -> const uint8_t * {
    const uint8_t *r = XSBytes(root, SetEvalNode::kSize);
    const uint8_t *mb = r ? XSBytes(TreePoolHandle(BYTGet16LE(r + XS_ROOT_MEMBERS)), XS_MB_SIZE) : nullptr;
    const uint8_t *words = mb ? XSBytes(TreePoolHandle(BYTGet16LE(mb + XS_MB_RECORDS)), 2 * (i + 1)) : nullptr;
    return words ? XSBytes(TreePoolHandle(BYTGet16LE(words + 2 * i)), 1) : nullptr;
  };
  // A scan without a condition: nothing is bound again (which would move
  // the generation on).
  TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
  scan(eval, 0);
  TreePoolHandle root = XSSetPrepare(eval, nullptr);
  ASSERT_NE(root, TR_NULL_HANDLE);
  const uint8_t *before = XSRecordBuffer(root, 0);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before, named(root, 0));
  // The pages the second preparation fills are made beforehand, so that
  // it makes none.
  TreePoolHandle mark = TRGetFront(1);
  for (int i = 0; i < 3; ++i) TRAllocCopy(nullptr, 3000);
  TRSetFront(1, mark);
  const uint32_t generation = TRGeneration();
  ASSERT_EQ(XSRecordBuffer(root, 0), before);
  ASSERT_EQ(XSSetPrepare(eval, nullptr), root);
  ASSERT_EQ(TRGeneration(), generation);
  const uint8_t *after = XSRecordBuffer(root, 0);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, named(root, 0));
  XSRequestAll(root);
  ASSERT_EQ(XSSetOpen(root), 0);
  ASSERT_TRUE(XSSetRunOnce(root));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(named(root, 0)) + kName, 3), "Ann");
  XSSetRelease(root);
}

// The list-item node {0, 511, set} dispatched with the keep flag 1.
TreePoolHandle listItem(TreePoolHandle eval) {
  const int16_t node[3] = {XS_MEMBER_RESULT, int16_t(TR_NULL_HANDLE), int16_t(eval)};
  return TRAllocCopy(node, sizeof node);
}

std::string nameOf(const uint8_t *record) { return std::string(reinterpret_cast<const char *>(record + 1), 3); }

// Records longer than a page of the tree pool: Note (title char 10, body
// char of the rest), two records per length in a file of its own, joined
// after Emp so that the run holds buffers of both sizes at once.
TEST_F(SetEvalTest, ARecordLongerThanAPoolPageIsReadWhole) {
  constexpr int kTitle = 1, kBody = 12;
  int16_t file = 8;
  for (int length : {TR_PAGE_SIZE - TR_PAGE_HEADER, TR_PAGE_SIZE + 1, 32767}) {
    SCOPED_TRACE(length);
    char name[AR_NAME_SIZE];
    ASSERT_EQ(ARDbFileName(name, file, 1), 0);
    ASSERT_EQ(XFCreate(name), 0);
    const int bodyLength = length - kBody;
    TreePoolHandle list = packList({{kTitle, 10}, {kBody, bodyLength}});
    std::vector<uint8_t> r(size_t(length), 0);
    for (const char *title : {"Ann", "Bob"}) {
      text(r.data() + kTitle, title, 10);
      text(r.data() + kBody, std::string(size_t(bodyLength - 1), title[0]) + "!", bodyLength);
      store(file, r.data(), length, list);
    }
    TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}, {file, int16_t(length), list}});
    scan(eval, 0);
    scan(eval, 1, binary(EK_EQUAL, field(1, kTitle, VAL_CHAR, 10), empName(0)));
    TreePoolHandle root = XSSetPrepare(eval, nullptr);
    ASSERT_NE(root, TR_NULL_HANDLE);
    XSRequestAll(root);
    ASSERT_EQ(XSSetOpen(root), 0);
    std::vector<std::string> got;
    while (XSSetRunOnce(root)) {
      const uint8_t *note = XSRecordBuffer(root, 1);
      std::string body(reinterpret_cast<const char *>(note + kBody), size_t(bodyLength));
      got.push_back(nameOf(XSRecordBuffer(root, 0)) + "," + body.substr(0, 2) + body.substr(body.size() - 2));
    }
    XSSetRelease(root);
    EXPECT_EQ(got, v({"Ann,AAA!", "Bob,BBB!"}));
    ++file;
  }
}

TEST_F(SetEvalTest, ListItemProtocolHoldsTheSetForItsCaller) {
  TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
  scan(eval, 0);
  TreePoolHandle node = listItem(eval);
  ctx()->keepFlag = 1;
  TreePoolHandle out = TR_NULL_HANDLE;
  XSExec(node, &out);
  ASSERT_NE(out, TR_NULL_HANDLE);
  const uint8_t *pair = NDPeek(out, 8);
  EXPECT_EQ(BYTGet32LE(pair), 0u);
  auto *record = static_cast<uint8_t *>(PTGet(PtrIndex(BYTGet32LE(pair + 4))));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(nameOf(record), "Ann");
  BYTPut16LE(NDPeek(node, 2), XS_OPEN_QUERY);
  for (const char *name : {"Bob", "Cid"}) {
    XSExec(node, &out);
    EXPECT_EQ(out, node);
    EXPECT_EQ(nameOf(record), name);
  }
  XSExec(node, &out);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  SetView view;
  ASSERT_TRUE(view.load(TreePoolHandle(NDWord(node, 2))));
  for (int i = 0; i < view.n; ++i) EXPECT_EQ(view.opened[i], 0);
}

TEST_F(SetEvalTest, ReleaseNodeClosesAHeldSetEarly) {
  TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
  scan(eval, 0);
  TreePoolHandle node = listItem(eval);
  ctx()->keepFlag = 1;
  TreePoolHandle out = TR_NULL_HANDLE;
  XSExec(node, &out);
  TreePoolHandle root = TreePoolHandle(NDWord(node, 2));
  SetView view;
  ASSERT_TRUE(view.load(root));
  EXPECT_EQ(view.opened[0], 1);
  const int16_t release[3] = {XS_CLOSE_QUERY, int16_t(TR_NULL_HANDLE), int16_t(root)};
  XSExec(TRAllocCopy(release, sizeof release), &out);
  EXPECT_EQ(view.opened[0], 0);
}

TEST_F(SetEvalTest, ASetEvaluationWithoutMembersReleasesTheSetAndLeavesTheOutHandleNull) {
  TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
  scan(eval, 0, binary(EK_EQUAL, empName(0), textConst("Nobody")));
  ctx()->keepFlag = 1;
  TreePoolHandle out = 0;
  XSExec(listItem(eval), &out);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  SetView view;
  ASSERT_TRUE(view.load(eval));
  EXPECT_EQ(view.opened[0], 0);
}

TEST_F(SetEvalTest, APendingDeadlockEndsTheSetAtTheNextExhaustedBranch) {
  TreePoolHandle eval = deptEmp(ND_JOIN_NORMAL);
  XSTransactions().deadlockCode = EC_DEADLOCK;
  EXPECT_EQ(runAll(eval), v({"A,Ann", "A,Cid"}));
  XSTransactions().deadlockCode = 0;
}

// A document step that delivers one line per outer record: it pushes
// itself when it starts and is exhausted on the next call.
int16_t oneLine(TreePoolHandle node, TreePoolHandle *) {
  uint8_t *p = NDPeek(node, RetrievalStep::kDocumentSize);
  SetView v;
  if (!v.load(TreePoolHandle(BYTGet16LE(p + RetrievalStep::kSetEval)))) return 2;
  if (p[4] != 1) {
    v.push(node);
    p[4] = 1;
    return 1;
  }
  p[4] = 2;
  return 2;
}

TEST_F(SetEvalTest, APendingDeadlockDoesNotEndADocumentStep) {
  XSTestReplaceHandler(XS_DOCUMENT_STEP, oneLine);
  TreePoolHandle eval = setEval({{kDept, kDeptLength}, {-2, 0}});
  scan(eval, 0);
  RetrievalStep d;
  d.code = XS_DOCUMENT_STEP;
  d.firstSlot = 1;
  d.setEval = eval;
  step(eval, NDNew(d));
  XSTransactions().deadlockCode = EC_DEADLOCK;
  std::vector<std::string> got = runAll(eval);
  XSTransactions().deadlockCode = 0;
  XSTestReplaceHandler(XS_DOCUMENT_STEP, nullptr);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].substr(0, 2), "C,");
}

TEST_F(SetEvalTest, AFilterStepSkipsCombinationsItsGuardRefuses) {
  TreePoolHandle eval = setEval({{kDept, kDeptLength}, {kEmp, kEmpLength, empList()}});
  scan(eval, 0);
  scan(eval, 1);
  FilterNode f;
  f.condition = binary(EK_AND,
                       binary(EK_EQUAL, field(1, kDeptCode, VAL_CHAR, 3), field(0, kCode, VAL_CHAR, 3)),
                       binary(EK_GREATER, field(1, kAge, VAL_INT, 2), intConst(26)));
  f.setEval = eval;
  step(eval, NDNew(f));
  EXPECT_EQ(runAll(eval), v({"A,Ann", "B,Bob"}));
}

}  // namespace
