// Codes 46, 47 and 89 on hand-built nodes: a numbered entry stored and
// replaced beside a variable of the same key; each present expression's
// value as a 16-bit integer in its slot, absent ones (511) left alone,
// every reference of a list evaluated, and code 89 followed by the node
// that reads its values.
#include <vector>

#include "runtime/values/bytes.h"
#include "data_run_fixture.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/parameter_values.h"
#include "interpreter/sets/set_table.h"

namespace {

// Lays out nodes byte by byte in the tree pool, runs them through XSExec and reads their value
// slots back from the same nodes. The slots start out holding this marker, so one that was skipped
// can be told from one that received a value, zero included. The numbered entries of code 46 are
// looked up in the set table instead, since their result is stored there and not in the node.
constexpr uint16_t kUntouchedValue = 0x7777;

class ParameterValuesTest : public DataRunTest {
protected:
  void SetUp() override {
    DataRunTest::SetUp();
    // The tests expect reports() to be empty after a run, so whatever it held before is dropped.
    reports().clear();
  }
  static TreePoolHandle intConst(int16_t value) {
    return NDNewConstant(EK_CONST, VAL_INT, &value, 2, 0);
  }
  static TreePoolHandle doubleConst(double value) {
    return NDNewConstant(EK_CONST, VAL_DOUBLE, &value, 8, 0);
  }
  static TreePoolHandle bytes(const std::vector<uint8_t> &b) {
    return TRAllocCopy(b.data(), int32_t(b.size()));
  }
  // A node of `size` bytes {code, next, expressions..., values untouched}.
  static TreePoolHandle node(int size, int16_t code, TreePoolHandle next,
                             const std::vector<TreePoolHandle> &words, int at,
                             int values, int count) {
    std::vector<uint8_t> n(size_t(size), 0);
    // A reference is built with code 0: it has no code and next handle in front, and its
    // expressions begin at offset 0, where a header would be overwritten.
    if (code != 0) {
      BYTPut16LE(n.data(), uint16_t(code));
      BYTPut16LE(n.data() + 2, next);
    }
    for (size_t i = 0; i < words.size(); ++i)
      BYTPut16LE(n.data() + at + 2 * i, words[i]);
    // The marker differs from every value the tests expect to be stored.
    for (int i = 0; i < count; ++i)
      BYTPut16LE(n.data() + values + 2 * i, kUntouchedValue);
    return bytes(n);
  }
  static TreePoolHandle reference(const std::vector<TreePoolHandle> &subscripts,
                                  TreePoolHandle next) {
    // Three expression handles lie at offsets 0, 2 and 4, their values at 6, 8 and 10, and the
    // handle of the next reference at 12.
    TreePoolHandle r = node(XS_REFERENCE_BYTES, 0, 0, subscripts, 0, 6, 3);
    BYTPut16LE(NDPeek(r, XS_REFERENCE_BYTES) + 12, next);
    return r;
  }
  static std::vector<int16_t> values(TreePoolHandle n, int at, int count,
                                     int size) {
    std::vector<int16_t> v;
    // Without a node pointer the vector stays empty, so the comparison fails instead of reading
    // through null.
    const uint8_t *p = NDPeek(n, size);
    for (int i = 0; p && i < count; ++i)
      v.push_back(int16_t(BYTGet16LE(p + at + 2 * i)));
    return v;
  }
};

// The marker in the signed type that values() returns, for use in the expected lists.
constexpr int16_t U = int16_t(kUntouchedValue);

TEST_F(ParameterValuesTest, CoordinatesOfEveryReferenceOfTheList) {
  // The list is built from its tail, because a reference needs the handle of its successor. The
  // double 7.0 has to arrive as the integer 7.
  TreePoolHandle second = reference(
      {doubleConst(7.0), TR_NULL_HANDLE, intConst(-3)}, TR_NULL_HANDLE);
  TreePoolHandle first =
      reference({intConst(1), intConst(2), TR_NULL_HANDLE}, second);
  // The head of the list is at offset 4. With a count of 0 no marker is written, as offset 6 is
  // already the end of this node.
  TreePoolHandle n = node(6, 47, TR_NULL_HANDLE, {first}, 4, 6, 0);
  TreePoolHandle out = 0;
  XSExec(n, &out);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(values(first, 6, 3, XS_REFERENCE_BYTES),
            (std::vector<int16_t>{1, 2, U}));
  EXPECT_EQ(values(second, 6, 3, XS_REFERENCE_BYTES),
            (std::vector<int16_t>{7, U, -3}));
}

TEST_F(ParameterValuesTest, EmptyReferenceListDoesNothing) {
  TreePoolHandle out = 0;
  XSExec(node(6, 47, TR_NULL_HANDLE, {TR_NULL_HANDLE}, 4, 6, 0), &out);
  EXPECT_TRUE(reports().empty());
}

TEST_F(ParameterValuesTest, ParametersThenTheNextNodeRuns) {
  // The next node is a code 47 whose reference shows that it ran too.
  TreePoolHandle ref =
      reference({intConst(9), TR_NULL_HANDLE, TR_NULL_HANDLE}, TR_NULL_HANDLE);
  TreePoolHandle after = node(6, 47, TR_NULL_HANDLE, {ref}, 4, 6, 0);
  // The gaps at the second and fifth place show that values keep their position and do not move
  // up; -1 and 32767 check the sign and the top of the 16-bit range.
  std::vector<TreePoolHandle> expressions = {
      intConst(10), TR_NULL_HANDLE, doubleConst(25.0),
      intConst(-1), TR_NULL_HANDLE, intConst(32767)};
  // Six two-byte handles from offset 4 fill the node up to 16, where the values start.
  TreePoolHandle params = node(XS_PARAMETER_NODE_BYTES, 89, after, expressions,
                               4, 16, XS_PARAMETER_COUNT);
  TreePoolHandle out = 0;
  XSExec(params, &out);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(values(params, 16, 6, XS_PARAMETER_NODE_BYTES),
            (std::vector<int16_t>{10, U, 25, -1, U, 32767}));
  EXPECT_EQ(values(ref, 6, 1, XS_REFERENCE_BYTES), (std::vector<int16_t>{9}));

  // At the end of a chain it only evaluates.
  TreePoolHandle alone = node(XS_PARAMETER_NODE_BYTES, 89, TR_NULL_HANDLE,
                              {intConst(4), TR_NULL_HANDLE, TR_NULL_HANDLE,
                               TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE},
                              4, 16, XS_PARAMETER_COUNT);
  XSExec(alone, &out);
  EXPECT_EQ(values(alone, 16, 2, XS_PARAMETER_NODE_BYTES),
            (std::vector<int16_t>{4, U}));
}

} // namespace

namespace {

TEST_F(ParameterValuesTest, NumberedEntryStoredAndReplaced) {
  // A code 46 node has its next handle at offset 2, the 32-bit number at 4 and the 16-bit value at
  // 8.
  auto numbered = [](int32_t number, int16_t value) {
    std::vector<uint8_t> n(10);
    BYTPut16LE(n.data(), 46);
    BYTPut16LE(n.data() + 2, TR_NULL_HANDLE);
    BYTPut32LE(n.data() + 4, uint32_t(number));
    BYTPut16LE(n.data() + 8, uint16_t(value));
    return TRAllocCopy(n.data(), 10);
  };
  // A variable of the same 32-bit key is a different entry.
  int16_t rc = 0;
  ASSERT_NE(XSVarStorageNew(0x00050007, VAL_INT, 2, 0, 1, &rc), nullptr);
  int before = XSSetTableCount(XS_ENTRY_NUMBERED);
  TreePoolHandle out = 0;
  XSExec(numbered(0x00050007, 3), &out);
  XSExec(numbered(0x00050008, 4), &out);
  XSExec(numbered(0x00050007, 9), &out);
  EXPECT_TRUE(reports().empty());
  // Three runs with two different numbers add two entries: the third run replaces the 3 stored
  // under 0x00050007 with 9.
  EXPECT_EQ(XSSetTableCount(XS_ENTRY_NUMBERED), before + 2);
  SetEntry *e = XSSetFindNumbered(0x00050007, &rc);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->numberedValue, 9);
  e = XSSetFindNumbered(0x00050008, &rc);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->numberedValue, 4);
  // A number that was not stored gives null and sets the code to 8003.
  EXPECT_EQ(XSSetFindNumbered(0x00050009, &rc), nullptr);
  EXPECT_EQ(rc, 8003);
  // The variable is still found under the shared key with its own kind, so storing the numbered
  // entry has not displaced it.
  SetEntry *v = XSVarFind(0x00050007, &rc);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->kind, XS_ENTRY_VARIABLE);
}

} // namespace
