// The executor's dispatch: the walk of a chain, the processed count posted
// after a handled node, a failing group-2 handler, and the codes it runs
// itself (25, 30, 134, 300), and the rows of its table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../storage/storage_fixture.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/stmt_codes.h"
#include "stderr_capture.h"
#include "runtime/memory/tree_pool.h"

namespace {

class DispatchTest : public StorageTest {
 protected:
  static std::vector<int32_t> &posted() {
    static std::vector<int32_t> list;
    return list;
  }
  void SetUp() override {
    StorageTest::SetUp();
    start();
    ASSERT_EQ(TRInitPool(), 0);
    posted().clear();
    XSHooks().setFetchedRows = [](int32_t n) { posted().push_back(n); };
    XSMemberCounter() = 0;
  }
  void TearDown() override {
    XSHooks().setFetchedRows = nullptr;
    StorageTest::TearDown();
  }
  // A chain of nodes {code, next, words...}; the first node's handle.
  static TreePoolHandle chain(const std::vector<std::vector<int16_t>> &nodes) {
    TreePoolHandle next = TR_NULL_HANDLE;
    for (size_t i = nodes.size(); i-- > 0;) {
      std::vector<int16_t> n = nodes[i];
      n.insert(n.begin() + 1, int16_t(next));
      next = TRAllocCopy(n.data(), int32_t(n.size() * 2));
    }
    return next;
  }
  static TreePoolHandle pathNode(int16_t code, const std::string &path) {
    std::vector<uint8_t> bytes(4 + path.size() + 1, 0);
    bytes[0] = uint8_t(code);
    bytes[1] = uint8_t(code >> 8);
    bytes[2] = uint8_t(TR_NULL_HANDLE & 0xFF);
    bytes[3] = uint8_t(TR_NULL_HANDLE >> 8);
    std::copy(path.begin(), path.end(), bytes.begin() + 4);
    return TRAllocCopy(bytes.data(), int32_t(bytes.size()));
  }
};

TEST_F(DispatchTest, AnEmptyChainReturnsAtOnce) {
  TreePoolHandle out = 7;
  XSExec(TR_NULL_HANDLE, &out);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  EXPECT_TRUE(posted().empty());
}

TEST_F(DispatchTest, HandledNodesPostTheCountOthersAreWalked) {
  XSMemberCounter() = 5;
  TreePoolHandle out = 7;
  // Argument texts (39) are handled: the count goes to the client statement.
  XSExec(chain({{39}, {39}}), &out);
  EXPECT_EQ(posted(), (std::vector<int32_t>{5}));
  EXPECT_EQ(out, TR_NULL_HANDLE);
  // Call nodes of compiled code are walked to the end without effect.
  posted().clear();
  XSExec(chain({{200}, {201}, {143}}), &out);
  EXPECT_TRUE(posted().empty());
}

TEST_F(DispatchTest, AFailingGroupTwoHandlerIsRaisedAndPostsNothing) {
  XSTestReplaceHandler(45, [](TreePoolHandle, TreePoolHandle *) -> int16_t { return 6200; });
  TreePoolHandle out;
  XSExec(chain({{45}}), &out);
  XSTestReplaceHandler(45, nullptr);
  EXPECT_EQ(lastRaised(), 6200);
  EXPECT_TRUE(posted().empty());
}

// The table's rows: the code's group and whether a handler of the
// interpreter stands in it, with no wiring at all.
TEST(DispatchTable, EachCodeHasItsGroupAndHandlerWithoutWiring) {
  struct Case {
    int code;
    XSDispatchGroup group;
    bool handled;
  };
  const Case cases[] = {
      {XS_LIST_FILL_RUN, XS_GROUP_NOTHING, true}, {XS_MEMBER_RESULT, XS_GROUP_NOTHING, true},
      {XS_ADD, XS_GROUP_NOTHING, true},           {XS_SORT, XS_GROUP_ERROR, true},
      {XS_LOGIN, XS_GROUP_ERROR, true},           {XS_OUTPUT, XS_GROUP_NOTHING, true},
      {XS_IF, XS_GROUP_NOTHING, true},            {XS_SCAN_STEP, XS_PLAN_STEP, true},
      {XS_FILTER, XS_PLAN_STEP, true},            {XS_DOCUMENT_STEP, XS_PLAN_STEP, true},
      {XS_CALL_BEGIN, XS_GROUP_ERROR, true},      {XS_INPUT, XS_GROUP_NOTHING, false},
      {XS_SET, XS_GROUP_NOTHING, true},           {XS_WRITE_PAGE, XS_GROUP_ERROR, true},
      {XS_STORE_MENU, XS_GROUP_ERROR, true},      {XS_WINDOW_WORK, XS_WALK_ON, true},
      {XS_SYSTEM, XS_GROUP_NOTHING, true},        {XS_REMOTE_EXEC, XS_GROUP_ERROR, true},
      {XS_XML_ROW_ELEMENT, XS_GROUP_NOTHING, true}, {XS_COLUMN_VALUES, XS_GROUP_NOTHING, true},
      {XS_INIT_PERUSER, XS_GROUP_NOTHING, true},
      // Control and call nodes of compiled code, and codes beyond the table.
      {XS_PROCEDURE_END, XS_WALK_ON, false},      {XS_CALL, XS_WALK_ON, false},
      {XS_REMOTE_PROC, XS_WALK_ON, false},        {-7, XS_WALK_ON, false},
      {301, XS_WALK_ON, false},
  };
  for (const Case &c : cases) {
    XSDispatchRow row = XSDispatchRowOf(c.code);
    EXPECT_EQ(row.group, c.group) << "code " << c.code;
    EXPECT_EQ(row.handler != nullptr, c.handled) << "code " << c.code;
  }
}

TEST_F(DispatchTest, OrderMarkerWritesToStandardError) {
  TreePoolHandle out;
  StderrCapture err(work.file("stderr.txt"));
  XSExec(chain({{25}}), &out);
  EXPECT_EQ(err.text(), "XSExec: XSORDERBY encountered. Should not happen!!!\n");
  EXPECT_EQ(posted().size(), 1u);
}

// SET SEQUENCENUMBER: the interpreter checks the slot, then evaluates the
// value (a null handle here: the evaluator's own failure, not the sequence
// file's 4814); a slot that cannot be used is refused before its value is
// looked at.
TEST_F(DispatchTest, SequenceNumbersCheckTheSlotThenTheValue) {
  TreePoolHandle out;
  XSExec(chain({{134, 3, int16_t(TR_NULL_HANDLE)}}), &out);
  EXPECT_EQ(lastRaised(), 5010);
  clearOutcome();
  XSExec(chain({{134, 9999, int16_t(TR_NULL_HANDLE)}}), &out);
  EXPECT_EQ(lastRaised(), 8285);
}

TEST_F(DispatchTest, WorkFilesAreCreatedForTheirNumbersOnly) {
  // Temporary work files are named in the current directory: make it the
  // test's own folder.
  ScopedChdir cd(db.path());
  TreePoolHandle out;
  XSExec(chain({{300, 12, 20}}), &out);
  EXPECT_EQ(lastRaised(), 7512);
  clearOutcome();
  XSExec(chain({{300, 40, 21}}), &out);
  EXPECT_EQ(lastRaised(), 0);
  EXPECT_EQ(access(path("vak0040 ").c_str(), F_OK), 0);
}

TEST_F(DispatchTest, DeleteFileRemovesTheDatabaseFile) {
  std::string file = path("gone.vak");
  ASSERT_EQ(XFCreate(file.c_str()), 0);
  TreePoolHandle out;
  XSExec(pathNode(30, file), &out);
  EXPECT_EQ(lastRaised(), 0);
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  EXPECT_EQ(posted().size(), 1u);
  // A file that is not there: the failure is raised, no count posted.
  XSExec(pathNode(30, file), &out);
  EXPECT_NE(lastRaised(), 0);
  EXPECT_EQ(posted().size(), 1u);
}

}  // namespace
