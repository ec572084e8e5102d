// The sort keys a server applies: field keys with their id and item, the
// limit of twenty per context.
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "gateway_fixture.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/select/sel_select.h"

namespace {

class SortKeysTest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    SQLAnalysis() = ServerAnalysis();
    SQLResetSortKeyCounter();
  }
  void TearDown() override {
    SQLAnalysis() = ServerAnalysis();
    GatewayTest::TearDown();
  }
  // A field reference of the field id in slot (context * 20 + item).
  static TreePoolHandle field(int32_t id, int16_t slot) {
    FieldRefNode f;
    f.type = VAL_CHAR;
    f.length = 10;
    f.slot = slot;
    f.objectId = id;
    return NDNew(f);
  }
};

}  // namespace

TEST_F(SortKeysTest, FieldKeysKeepIdItemAndDirection) {
  TreePoolHandle a = field(0x10005, 3), b = field(0x10009, 21);
  ASSERT_EQ(SQLAddSortKey(0, a, 1), 0);
  ASSERT_EQ(SQLAddSortKey(0, b, 2), 0);
  ServerSortKey *keys = SQLSortKeys(0);
  ASSERT_NE(keys, nullptr);
  ASSERT_EQ(SQLContextState(0)->sortKeys, 2);
  EXPECT_EQ(keys[0].keyId, 0x10005);
  EXPECT_EQ(keys[0].item, 3);
  EXPECT_EQ(keys[0].direction, 1);
  EXPECT_EQ(keys[0].expression, a);
  EXPECT_EQ(keys[0].spare, -1);
  EXPECT_EQ(keys[1].keyId, 0x10009);
  EXPECT_EQ(keys[1].item, 1);  // slot 21: item 1 of context 1
  EXPECT_EQ(keys[1].direction, 0);
  // The other context is apart.
  EXPECT_EQ(SQLContextState(1)->sortKeys, 0);
  EXPECT_EQ(SQLSortKeys(2), nullptr);
}

TEST_F(SortKeysTest, TheTwentyFirstKeyIsRefused) {
  for (int i = 0; i < 20; ++i) ASSERT_EQ(SQLAddSortKey(1, field(i + 1, 20), 1), 0);
  EXPECT_EQ(SQLAddSortKey(1, field(99, 20), 1), SQL_SORT_KEY_REFUSED);
  EXPECT_EQ(SQLContextState(1)->sortKeys, 20);
  // The keys are consumed by setting the count back.
  SQLContextState(1)->sortKeys = 0;
  EXPECT_EQ(SQLAddSortKey(1, field(99, 20), 1), 0);
}
