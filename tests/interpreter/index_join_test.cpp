// Joins through an index of the inner item: Dept (item 0) joined with Emp
// (item 1) through an index on Emp.dept, under the join modes and the
// outer-join equality, with the records each way reads.
#include "storage/btree/btree.h"
#include "compiler/nodes/dml_nodes.h"
#include "set_fixture.h"
#include "interpreter/sets/index_lookup.h"

namespace {

constexpr int kDeptIndex = 20;

class IndexJoinTest : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    // The index of Emp.dept over the fixture's three records.
    std::string name = fileName(kEmp);
    ValueDescriptor type{VAL_CHAR, VAL_STATE_VALUE, 0, 3, nullptr};
    ASSERT_EQ(BTCreate(name.c_str(), kDeptIndex, &type), 0);
    BTHandle h;
    ASSERT_EQ(BTOpen(name.c_str(), kDeptIndex, type, 2, &h), 0);
    const char *depts[] = {"A  ", "B  ", "A  "};
    for (size_t i = 0; i < emp.size(); ++i) {
      BTKey key;
      key.value = ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, 3,
                                  reinterpret_cast<uint8_t *>(const_cast<char *>(depts[i]))};
      key.address = emp[i];
      ASSERT_EQ(BTAdd(&h, key, 0), 0);
    }
    ASSERT_EQ(BTClose(&h), 0);
  }
  static TreePoolHandle empDept() { return field(1, kDeptCode, VAL_CHAR, 3); }
  static TreePoolHandle deptCode() { return field(0, kCode, VAL_CHAR, 3); }
  // The key-range record of Emp.dept compared by op with Dept.code.
  static TreePoolHandle keyRange(int16_t op) {
    IndexUpdateRecord r;
    r.fileNumber = kEmp;
    r.indexNumber = kDeptIndex;
    r.position = 1;
    r.field = empDept();
    r.second = r.field;
    r.directory = 1;
    KeyRangeRecord k;
    k.indexUpdate = NDNew(r);
    k.keyNode = binary(op, empDept(), deptCode());
    return NDNew(k);
  }
  // The plan, through the index or with the comparison on each record.
  static TreePoolHandle plan(uint8_t mode, bool indexed, int16_t op = EK_EQUAL) {
    TreePoolHandle eval = setEval({{kDept, kDeptLength}, {kEmp, kEmpLength, empList()}}, mode);
    scan(eval, 0);
    if (indexed) scan(eval, 1, TR_NULL_HANDLE, keyRange(op));
    else scan(eval, 1, binary(op, empDept(), deptCode()));
    return eval;
  }
};

TEST_F(IndexJoinTest, JoinModesThroughTheIndexGiveTheMembersOfAScanReadingFewerRecords) {
  const std::tuple<uint8_t, std::vector<std::string>> cases[] = {
      {ND_JOIN_NORMAL, v({"A,Ann", "A,Cid", "B,Bob"})},
      // An outer record without a match comes once with the inner item null.
      {ND_JOIN_COMPLETE, v({"A,Ann", "A,Cid", "B,Bob", "C,-"})},
      // Only the outer records without a match.
      {ND_JOIN_UNRELATED, v({"C,-"})},
  };
  for (const auto &[mode, expected] : cases) {
    int64_t before = XSRecordsRead();
    EXPECT_EQ(runAll(plan(mode, false)), expected) << int(mode);
    int64_t scanned = XSRecordsRead() - before;
    before = XSRecordsRead();
    EXPECT_EQ(runAll(plan(mode, true)), expected) << int(mode);
    int64_t indexed = XSRecordsRead() - before;
    EXPECT_LT(indexed, scanned) << int(mode);
  }
  // Dept's three records, then each Emp record of its department once.
  int64_t before = XSRecordsRead();
  runAll(plan(ND_JOIN_NORMAL, true));
  EXPECT_EQ(XSRecordsRead() - before, 6);
}

TEST_F(IndexJoinTest, TheOuterJoinEqualityMarksItsEntryAndAnItemWithoutMatchComesNull) {
  const uint8_t outer = ND_JOIN_NORMAL | ND_JOIN_OUTER;
  std::vector<std::string> expected = v({"A,Ann", "A,Cid", "B,Bob", "C,-"});
  EXPECT_EQ(runAll(plan(outer, false, EK_EQUAL_STAR)), expected);
  EXPECT_EQ(runAll(plan(outer, true, EK_EQUAL_STAR)), expected);
  // The mirrored equality: the null-extended item on its right.
  TreePoolHandle eval = setEval({{kDept, kDeptLength}, {kEmp, kEmpLength, empList()}}, outer);
  scan(eval, 0);
  scan(eval, 1, binary(EK_STAR_EQUAL, deptCode(), empDept()));
  EXPECT_EQ(runAll(eval), expected);
  // Without the outer-join bit the equality only joins.
  EXPECT_EQ(runAll(plan(ND_JOIN_NORMAL, false, EK_EQUAL_STAR)), v({"A,Ann", "A,Cid", "B,Bob"}));
}

TEST_F(IndexJoinTest, AnEqualityOnAUniqueIndexDeliversOneRecordPerOuterRecord) {
  // The same index marked unique: the second A is never reached.
  TreePoolHandle eval = setEval({{kDept, kDeptLength}, {kEmp, kEmpLength, empList()}});
  scan(eval, 0);
  TreePoolHandle range = keyRange(EK_EQUAL);
  TreePoolHandle descriptor = TreePoolHandle(NDWord(range, KeyRangeRecord::kIndexUpdate));
  BYTPut16LE(NDPeek(descriptor, IndexUpdateRecord::kSize) + IndexUpdateRecord::kKeyMode, FieldRefNode::kKeyUnique);
  scan(eval, 1, TR_NULL_HANDLE, range);
  EXPECT_EQ(runAll(eval), v({"A,Ann", "B,Bob"}));
}

}  // namespace
