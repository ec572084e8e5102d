// Agent cursors over hand-built document-output statements on the set
// fixture's Emp, with the real multi-user layer: fetches in blocks of the
// fetch size up to the end of the set or the record limit, null columns,
// re-opening, closing, cursor ids, and a fetch made a deadlock victim. The
// client statement the cursors read and fill is a small one of this test,
// reached through the agent's hooks as the agent's own is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/dml/xs_cursor.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "set_fixture.h"

namespace {

// A client statement with two output variables (char 10 and int32, with
// indicators) for a number of rows.
struct Client {
  int32_t fetchSize = 10, rowTotal = 1, rowPosition = 0, fetched = 0, endOfData = 0, cursorId = -1;
  bool replyExpected = true;
  int rows = 10;
  std::vector<int16_t> indicators[2];
  std::vector<uint8_t> names, ages;

  void allocate(int n) {
    rows = n;
    for (auto &i : indicators) i.assign(size_t(n), 0);
    names.assign(size_t(10 * n), 0);
    ages.assign(size_t(4 * n), 0);
  }
  std::string name(int row) const {
    std::string s(reinterpret_cast<const char *>(names.data()) + 10 * row, 10);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  int32_t age(int row) const {
    int32_t a = 0;
    std::memcpy(&a, ages.data() + 4 * row, 4);
    return a;
  }
};

Client &client() {
  static Client c;
  return c;
}

void installClient() {
  client() = Client();
  client().allocate(10);
  InterpreterHooks &h = XSHooks();
  h.hostVarCount = [](int direction) { return direction == 2 ? 2 : 0; };
  h.hostVarValue = [](ValueDescriptor *v, int direction, int n, int row) {
    Client &c = client();
    v->state = VAL_STATE_NULL;
    if (direction != 2 || n < 1 || n > 2 || row < 0 || row >= c.rows) return;
    *v = n == 1 ? ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, 10, c.names.data() + 10 * row}
                : ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, c.ages.data() + 4 * row};
    if (c.indicators[n - 1][size_t(row)] != 0) v->state = VAL_STATE_NULL;
  };
  h.setHostVarNull = [](int n, int state, int row) {
    if (n >= 1 && n <= 2 && row >= 0 && row < client().rows)
      client().indicators[n - 1][size_t(row)] = state == VAL_STATE_VALUE ? 0 : -1;
  };
  h.setFetchedRows = [](int32_t n) { client().fetched = n; };
  h.fetchedRows = [] { return client().fetched; };
  h.fetchCapacity = [] { return client().fetchSize < client().rows ? client().fetchSize : client().rows; };
  h.rowPosition = [] { return client().rowPosition; };
  h.setRowPosition = [](int32_t n) { client().rowPosition = n; };
  h.rowTotal = [] { return client().rowTotal; };
  h.setRowTotal = [](int32_t n) { client().rowTotal = n; };
  h.isEndOfData = [] { return client().endOfData; };
  h.setEndOfData = [](int32_t m) { client().endOfData = m; };
  h.setCursorId = [](int32_t id) { client().cursorId = id; };
  h.replyExpected = [] { return client().replyExpected; };
}

class CursorTest : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    installClient();
    XSCursorCloseAll();
  }
  void TearDown() override {
    XSCursorCloseAll();
    XSHooks() = InterpreterHooks();
    SetTest::TearDown();
  }

  static TreePoolHandle column(TreePoolHandle expression, TreePoolHandle next = TR_NULL_HANDLE) {
    OutputColumn c;
    c.expression = expression;
    c.next = next;
    return NDNew(c);
  }
  // LIST <limit> Emp FORMAT name age (the age column may be another
  // expression).
  static TreePoolHandle list(int16_t limit, TreePoolHandle second = TR_NULL_HANDLE,
                             TreePoolHandle condition = TR_NULL_HANDLE) {
    TreePoolHandle eval = setEval({{kEmp, kEmpLength, empList()}});
    scan(eval, 0, condition);
    ListNode n;
    n.setEval = eval;
    n.count = intConst(limit);
    if (second == TR_NULL_HANDLE) second = field(0, kAge, VAL_INT, 2);
    n.columns = column(empName(0), column(second));
    TreePoolHandle h = NDNew(n);
    EXPECT_NE(h, TR_NULL_HANDLE);
    return h;
  }
  // Opens a cursor over the statement; its id.
  static int32_t open(TreePoolHandle statement) {
    XSCursor *c = XSCursorOpen(statement);
    EXPECT_NE(c, nullptr);
    return c ? c->id : -1;
  }
  // The names of the rows of the last fetch.
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int r = 0; r < client().fetched; ++r) out.push_back(client().name(r));
    return out;
  }
  // Emp gets members E00 to E(n-1) after its three.
  static void addMembers(int n) {
    for (int i = 0; i < n; ++i) {
      std::string name = "E" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      addEmp(name, "X", 20 + i, empList());
    }
  }
};

TEST_F(CursorTest, FetchesFillBlocksUpToTheEndOfTheSetOrTheRecordLimit) {
  addMembers(22);  // 25 members
  struct Case {
    const char *what;
    int16_t limit;
    std::vector<int> rows;  // rows of each fetch; the last fetch's code follows
    int16_t last;
  } cases[] = {
      {"the end of the set", 1000, {10, 10, 5}, XS_NO_MORE_ROWS},
      {"a record limit of 12", 12, {10, 2}, 0},
  };
  for (const Case &k : cases) {
    int32_t id = open(list(k.limit));
    EXPECT_EQ(client().rowTotal, k.limit) << k.what;
    for (size_t i = 0; i < k.rows.size(); ++i) {
      EXPECT_EQ(XSCursorFetch(id), 0) << k.what << " fetch " << i;
      EXPECT_EQ(client().fetched, k.rows[i]) << k.what << " fetch " << i;
    }
    EXPECT_EQ(XSCursorFetch(id), k.last) << k.what;
    EXPECT_EQ(client().fetched, 0) << k.what;
    EXPECT_EQ(XSCursorFetch(id), k.last) << k.what << ": again";
    EXPECT_EQ(XSCursorClose(id), 0);
    client().endOfData = 0;
  }
}

TEST_F(CursorTest, RowsHoldTheColumnValuesAndANullLeavesItsSlotAsItWas) {
  int32_t id = open(list(100, NDNewConstant(EK_NULL, VAL_INT, nullptr, 2, 0)));
  std::memset(client().ages.data(), 0xAB, client().ages.size());
  EXPECT_EQ(XSCursorFetch(id), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
  EXPECT_EQ(client().endOfData, 1);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(client().indicators[0][size_t(r)], 0);
    EXPECT_EQ(client().indicators[1][size_t(r)], -1);
    EXPECT_EQ(client().age(r), int32_t(0xABABABAB));
  }
  // The numbers of a second cursor over the same set.
  client().endOfData = 0;
  int32_t second = open(list(100));
  EXPECT_EQ(XSCursorFetch(second), 0);
  EXPECT_EQ(client().age(0), 30);
  EXPECT_EQ(client().age(1), 41);
  EXPECT_EQ(client().age(2), 25);
  EXPECT_EQ(EVCellInt32(SV_MEMBER_COUNT), 3);
}

TEST_F(CursorTest, ReopenRestartsAtTheFirstMemberAndLeavesTheMark) {
  client().fetchSize = 2;
  int32_t id = open(list(100));
  EXPECT_EQ(XSCursorFetch(id), 0);
  EXPECT_EQ(XSCursorFetch(id), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Cid"}));
  EXPECT_EQ(client().endOfData, 1);
  EXPECT_EQ(XSCursorReopen(id), 0);
  EXPECT_EQ(client().endOfData, 1);
  EXPECT_EQ(client().rowPosition, 0);
  EXPECT_EQ(XSCursorFetch(id), XS_NO_MORE_ROWS);
  client().endOfData = 0;
  EXPECT_EQ(XSCursorFetch(id), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Bob"}));
}

TEST_F(CursorTest, UnknownIdsChangeNothingAndIdsCountFromZeroInEachSession) {
  client().fetchSize = 1;
  EXPECT_EQ(open(list(100)), 0);
  int32_t id = open(list(100));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(client().cursorId, 1);
  EXPECT_EQ(XSCursorClose(99), XS_ERR_NO_CURSOR);
  EXPECT_EQ(XSCursorFetch(99), XS_ERR_NO_CURSOR);
  EXPECT_EQ(XSCursorReopen(99), XS_ERR_NO_CURSOR);
  EXPECT_EQ(XSCursorCount(), 2);
  EXPECT_EQ(XSCursorFetch(id), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
  // What the cursors' trees use outside the pool goes with them.
  int live = PTLiveCount();
  EXPECT_EQ(XSCursorClose(id), 0);
  EXPECT_LT(PTLiveCount(), live);
  EXPECT_EQ(XSCursorFind(id), nullptr);
  XSCursorCloseAll();
  EXPECT_EQ(XSCursorCount(), 0);
  EXPECT_EQ(open(list(100)), 0);
}

TEST_F(CursorTest, CursorKeepsItsTreesAcrossStatementResets) {
  client().fetchSize = 1;
  int32_t id = open(list(100));
  // The next requests start with an empty statement region.
  for (const char *expected : {"Ann", "Bob", "Cid"}) {
    TRFreeUnusedPages();
    PTEndScope(PT_SCOPE_STATEMENT);
    TRAllocCopy(std::string(200, 'x').data(), 200);
    EXPECT_EQ(XSCursorFetch(id), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{expected}));
  }
}

TEST_F(CursorTest, SingleRowForAClientThatExpectsNoRowsReplyIsNullWithoutAMember) {
  client().replyExpected = false;
  client().fetchSize = 1;
  // A condition that no member meets.
  TreePoolHandle statement = list(100, TR_NULL_HANDLE, binary(EK_GREATER, field(0, kAge, VAL_INT, 2), intConst(99)));
  TreePoolHandle out = TR_NULL_HANDLE;
  EXPECT_EQ(XSDocumentStatement(statement, &out), XS_GROUP1);
  EXPECT_EQ(client().fetched, 0);
  EXPECT_EQ(client().indicators[0][0], -1);
  EXPECT_EQ(client().indicators[1][0], -1);
  EXPECT_EQ(client().cursorId, -1);
  EXPECT_EQ(XSCursorCount(), 0);
}

TEST_F(CursorTest, FetchMadeADeadlockVictimEndsItsTransactionAtOnce) {
  XSTransactions().statementTransactions = true;
  XSSettings().retryAllowed = true;
  XSTransactions().retryLimit = -1;
  client().fetchSize = 1;
  run(XS_TRANSACTION, MU_UPDATE_TRANSACTION);
  ASSERT_NE(XSTransactions().number, 0);
  bool owns = false;
  TreePoolHandle out = TR_NULL_HANDLE;
  XSTransactionControl(XS_CODE_FETCH, TR_NULL_HANDLE, &owns, &out);
  int32_t id = open(list(100));
  EXPECT_EQ(XSCursorFetch(id), 0);
  EXPECT_EQ(XSEndStatement(owns), 0);
  // The next fetch's read: the layer aborts the transaction under it.
  XSTransactionControl(XS_CODE_FETCH, TR_NULL_HANDLE, &owns, &out);
  touchBlockZero("vak0005", false);
  XSTestReplaceHandler(XS_SCAN_STEP, [](TreePoolHandle node, TreePoolHandle *) -> int16_t {
    MUAbortTransaction();
    return XSScanNext(node);
  });
  XSCursorFetch(id);
  XSTestReplaceHandler(XS_SCAN_STEP, nullptr);
  EXPECT_EQ(XSEndStatement(owns), 2010);
  EXPECT_EQ(ctx()->errorCode, 2010);
  EXPECT_EQ(ctx()->severity, 3);
  EXPECT_EQ(ctx()->retryFlag, 0);
  EXPECT_EQ(attempts(), 0);
  EXPECT_EQ(XSTransactions().number, 0);
  EXPECT_EQ(MUCurrentTransaction(), 0);
  EXPECT_EQ(inTransaction(), '0');
}

}  // namespace
