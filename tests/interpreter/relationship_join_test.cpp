// Joins through a relationship without records of its own (kind 6), run in
// process: the relationship's stored condition relates the two sets, and in
// COMPLETE mode an item without related records comes with a null member
// whose record buffer holds the null mark 3 in every byte.
#include <vector>

#include "compiler/builders/stored_expressions.h"
#include "dictionary/definitions/creators.h"
#include "data_run_fixture.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "runtime/start/options.h"

namespace {

// One row of the member plan as the FIND statement runs it.
struct JoinRow {
  std::vector<uint8_t> dept;
  int empState = 0;  // state byte of the Emp item
  std::vector<uint8_t> emp;
};

std::vector<JoinRow> &capturedRows() {
  static std::vector<JoinRow> rows;
  return rows;
}

// Runs the FIND's member plan once more to read its buffers, then the
// statement itself.
int16_t captureThenRun(TreePoolHandle h) {
  FindNode n;
  if (NDLoad(h, n) == 0 && n.code == XS_FIND) {
    TreePoolHandle root = XSSetPrepare(n.setEval, nullptr);
    if (root != TR_NULL_HANDLE) {
      XSRequestAll(root);
      if (XSSetOpen(root) == 0) {
        while (XSSetRunOnce(root)) {
          JoinRow row;
          const uint8_t *dept = XSRecordBuffer(root, 0);
          row.dept.assign(dept, dept + XSRecordBufferLength(root, 0));
          row.empState = XSMemberItem(root, 1)[1];
          const uint8_t *emp = XSRecordBuffer(root, 1);
          row.emp.assign(emp, emp + XSRecordBufferLength(root, 1));
          capturedRows().push_back(row);
        }
      }
      XSSetRelease(root);
    }
  }
  TreePoolHandle out = TR_NULL_HANDLE;
  XSMemberCounter() = 0;
  XSExec(h, &out);
  return 0;
}

class RelationshipJoinTest : public DataRunTest {
 protected:
  void SetUp() override {
    DataRunTest::SetUp();
    CNFSetValue(OPT_MULTIUSER_CREATE, "yes");
    DDHooks().storeExpression = FCStoreExpression;
    DictObject *deptEmp = nullptr;
    ASSERT_EQ(DWRelationship("DeptEmp", root(), &deptEmp), 0);
    ASSERT_EQ(run({"! create$$ " + std::string(root()->name) + ".DeptEmp Dept.code = Emp.deptcode"}), PRS_PARSED);
    ASSERT_TRUE(reports().empty()) << reports()[0].code;
    for (const char *code : {"A", "C"}) ASSERT_EQ(DWAddRecord(dept, {{"code", code}, {"title", "T"}}), 0);
    add({{"name", "Ann"}, {"deptcode", "A"}});
    capturedRows().clear();
    CMPHooks().executeStatement = captureThenRun;
  }
  void TearDown() override {
    CNFSetValue(OPT_MULTIUSER_CREATE, "no");
    DataRunTest::TearDown();
  }
  static int offsetOf(DictObject *set, const char *name) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(field(set, name), 0, &code);
    return s ? BYTGet16LE(s->record + FD_OFFSET) : -1;
  }
  // The first letter of a row's Dept.code.
  std::string codeOf(const JoinRow &row) const {
    const int at = offsetOf(dept, "code");
    return at > 0 && at < int(row.dept.size()) ? std::string(1, char(row.dept[at])) : "?";
  }
};

TEST_F(RelationshipJoinTest, ACompleteJoinGivesADefinitionWithoutMembersANullMemberOfBytes3) {
  EXPECT_EQ(statement("FIND Dept(COMPLETE) DeptEmp Emp"), 0);
  EXPECT_EQ(EVCellInt32(SV_SET_COUNT), 2);
  ASSERT_EQ(capturedRows().size(), 2u);
  const JoinRow &related = capturedRows()[0], &alone = capturedRows()[1];
  EXPECT_EQ(codeOf(related), "A");
  EXPECT_NE(related.empState, 2);
  const int at = offsetOf(emp, "name");
  ASSERT_GT(at, 0);
  ASSERT_LT(at + 3, int(related.emp.size()));
  EXPECT_EQ(std::string(related.emp.begin() + at, related.emp.begin() + at + 3), "Ann");
  EXPECT_EQ(codeOf(alone), "C");
  EXPECT_EQ(alone.empState, 2);
  ASSERT_FALSE(alone.emp.empty());
  EXPECT_EQ(alone.emp[at], 3);
  for (size_t i = 0; i < alone.emp.size(); ++i) EXPECT_EQ(alone.emp[i], 3) << i;
}

TEST_F(RelationshipJoinTest, ANormalJoinLeavesADefinitionWithoutMembersOut) {
  EXPECT_EQ(statement("FIND Dept DeptEmp Emp"), 0);
  EXPECT_EQ(EVCellInt32(SV_SET_COUNT), 1);
  ASSERT_EQ(capturedRows().size(), 1u);
  EXPECT_EQ(codeOf(capturedRows()[0]), "A");
}

}  // namespace
