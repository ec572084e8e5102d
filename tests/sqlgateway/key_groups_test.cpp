// Key groups of server rows: their buffers in the tree pool, saving the
// key fields of a fetched row and loading them back, null groups, and the
// key rows of several members bound into the array key variables of the
// statements of a chain (in the real CPI arena).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_records.h"
#include "cpi_fixture.h"
#include "server_column_chains.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/keys/key_groups.h"
#include "sqlgateway/servers/srv_table.h"

namespace {

class KeyGroups : public CPITest {
 protected:
  void SetUp() override {
    CPITest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
  }

  // A key column of a field of the item (slot context * 20 + item) bound
  // to the buffer's bytes at offset (its state byte before them).
  TreePoolHandle keyColumn(int slot, uint8_t type, int16_t length, int offset, TreePoolHandle next) {
    FieldRefNode f;
    f.type = type;
    f.length = length;
    f.slot = int16_t(slot);
    f.address = PTRegister(record_ + offset, PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER, nullptr);
    ServerColumn c;
    c.expression = NDNew(f);
    c.next = next;
    return NDNew(c);
  }
  static TreePoolHandle statement(TreePoolHandle keys, TreePoolHandle next = TR_NULL_HANDLE, int server = 20) {
    ServerStatement s;
    s.server = uint8_t(server);
    s.keys = keys;
    s.next = next;
    return NDNew(s);
  }
  void setField(int offset, const void *bytes, int length) {
    record_[offset - 1] = VAL_STATE_VALUE;
    std::memcpy(record_ + offset, bytes, size_t(length));
  }
  static std::string bytesOf(const SQLKeyGroup &g, int length) {
    const uint8_t *p = NDPeek(g.buffer, length);
    return p ? std::string(reinterpret_cast<const char *>(p), size_t(length)) : "<none>";
  }

  alignas(8) uint8_t record_[128] = {};
  SQLKeyGroup entries_[SQL_KEY_GROUP_ITEMS];
  int16_t lengths_[SQL_KEY_GROUP_ITEMS] = {};
};

}  // namespace

// Group lengths: consecutive columns of an item form one group, varying
// texts take two bytes more, and a group takes at least 8 bytes, filled
// with '0' when it has exactly 8; flagged items get a plain 8-byte buffer.
TEST_F(KeyGroups, BuffersOfEachGroup) {
  // Item 1: an int (2) and a char of 3: 5 bytes. Item 2 (slot 22, context
  // 1): a varchar of 10: 12 bytes. The second statement: item 3, a longint.
  TreePoolHandle keys = keyColumn(1, VAL_INT, 2, 8, keyColumn(1, VAL_CHAR, 3, 16, keyColumn(22, VAL_VARCHAR, 10, 24,
                                                                                          TR_NULL_HANDLE)));
  TreePoolHandle second = statement(keyColumn(3, VAL_LONGINT, 4, 40, TR_NULL_HANDLE));
  TreePoolHandle first = statement(keys, second);
  uint8_t flags[SQL_KEY_GROUP_ITEMS] = {1, 0, 0, 0, 1};
  ASSERT_EQ(SQLAllocKeyBuffers(flags, first, 0, 5, entries_, lengths_), 0);
  std::vector<int16_t> lengths(lengths_, lengths_ + 5);
  EXPECT_EQ(lengths, (std::vector<int16_t>{8, 8, 12, 8, 8}));
  EXPECT_EQ(bytesOf(entries_[1], 8), "00000000");
  EXPECT_EQ(bytesOf(entries_[3], 8), "00000000");
  for (int i : {0, 1, 2, 3, 4}) EXPECT_NE(entries_[i].buffer, TR_NULL_HANDLE) << i;
  EXPECT_EQ(entries_[5].buffer, TR_NULL_HANDLE);
}

// A fetched row's key fields are saved into the group and loaded back; a
// row whose first key column is null saves state 2 and -2, no bytes, and
// loading it makes every key field of the group null.
TEST_F(KeyGroups, SaveAndLoadWithNullGroups) {
  TreePoolHandle keys = keyColumn(1, VAL_INT, 2, 8, keyColumn(1, VAL_CHAR, 3, 16, TR_NULL_HANDLE));
  TreePoolHandle s = statement(keys, TR_NULL_HANDLE, 21);
  ASSERT_EQ(SQLAllocKeyBuffers(nullptr, s, 0, 0, entries_, lengths_), 0);
  int16_t seven = 7;
  setField(8, &seven, 2);
  setField(16, "abc", 3);
  SQLSaveKeyValues(s, entries_);
  EXPECT_EQ(entries_[1].server, 21);
  EXPECT_EQ(entries_[1].state, SQL_KEY_PRESENT);
  EXPECT_EQ(bytesOf(entries_[1], 8), std::string("\x07\x00" "abc000", 8));
  SQLKeyGroup present = entries_[1];

  // Another row: the fields change, loading brings the saved key back.
  int16_t nine = 9;
  setField(8, &nine, 2);
  setField(16, "xyz", 3);
  SQLLoadKeyValues(s, entries_);
  EXPECT_EQ(std::memcmp(record_ + 8, &seven, 2), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(record_ + 16), 3), "abc");

  // A row whose first key column is null.
  SQLKeyGroup nullEntries[SQL_KEY_GROUP_ITEMS];
  nullEntries[1].buffer = TRAllocCopy("11111111", 8);
  record_[7] = VAL_STATE_NULL;
  setField(16, "qqq", 3);
  SQLSaveKeyValues(s, nullEntries);
  EXPECT_EQ(nullEntries[1].state, SQL_KEY_NULL);
  EXPECT_EQ(bytesOf(nullEntries[1], 8), "\xfe\xff\xff\xff" "1111");
  // Loading the null group nulls both fields; the present one restores them.
  SQLLoadKeyValues(s, nullEntries);
  EXPECT_EQ(record_[7], VAL_STATE_NULL);
  EXPECT_EQ(record_[15], VAL_STATE_NULL);
  entries_[1] = present;
  SQLLoadKeyValues(s, entries_);
  EXPECT_EQ(record_[7], VAL_STATE_VALUE);
  EXPECT_EQ(record_[15], VAL_STATE_VALUE);
}

// No room in the statement region of the tree pool gives 6003.
TEST_F(KeyGroups, NoRoomGives6003) {
  TreePoolHandle s = statement(keyColumn(1, VAL_LONGINT, 4, 8, TR_NULL_HANDLE));
  for (int guard = 0; guard < 100000 && TRAlloc(1, 1000, &TRCurrentPool()->front1) != TR_NULL_HANDLE; ++guard) {
  }
  while (TRAlloc(1, 8, &TRCurrentPool()->front1) != TR_NULL_HANDLE) {
  }
  EXPECT_EQ(SQLAllocKeyBuffers(nullptr, s, 0, 0, entries_, lengths_), 6003);
  uint8_t flags[SQL_KEY_GROUP_ITEMS] = {1};
  EXPECT_EQ(SQLAllocKeyBuffers(flags, TR_NULL_HANDLE, 0, 1, entries_, lengths_), 6003);
}

// Three members and two statements (items 0 and 1, int keys, batches of
// 4): a statement skips a member whose group is null, its array takes the
// members it bound and then repeats its last good key; each descriptor
// gets the saved-row count 3 and its fetch flag. Without a present group
// nothing is bound: 0, and the fetch flag 0.
TEST_F(KeyGroups, KeyRowsOfMembersFillTheKeyArrays) {
  start();
  SQLGatewayState &g = SQLState();
  g.cpiStarted = true;
  g.status = status;
  g.front = SQL_ARENA_FRONT;
  auto intColumn = [&](int slot, int offset, int32_t indicator) {
    TreePoolHandle h = keyColumn(slot, VAL_INT, 2, offset, TR_NULL_HANDLE);
    ServerColumn c;
    EXPECT_EQ(NDLoad(h, c), 0);
    c.valueType = VAL_INT;
    c.cpiType = 8;
    c.valueLength = 2;
    c.elementSize = 2;
    c.indicator = indicator;
    EXPECT_EQ(NDStore(h, c), 0);
    return h;
  };
  auto chainStatement = [&](int slot, int offset, TreePoolHandle next) {
    ServerStatement s;
    s.server = 20;
    s.kind = SRV_KIND_POSTGRES;
    s.planned = ServerStatement::kPlannedMark;
    s.batch = 4;
    s.outputs = intColumn(slot, offset, 0);
    s.keys = intColumn(slot, offset, 0);
    s.next = next;
    return NDNew(s);
  };
  TreePoolHandle second = chainStatement(1, 16, TR_NULL_HANDLE);
  TreePoolHandle first = chainStatement(0, 8, second);
  ASSERT_EQ(SQLBuildDescriptor(first, SQL_PURPOSE_CHAIN_SELECT), 0);
  ASSERT_EQ(SQLBuildDescriptor(second, SQL_PURPOSE_CHAIN_SELECT), 0);
  // Members as a set holds them: per item a header {server, state} and an
  // 8-byte key group (the int key in its first two bytes).
  const int16_t lengths[2] = {8, 8};
  struct Item {
    uint8_t state;
    int16_t key;
  };
  auto members = [](std::vector<std::pair<Item, Item>> rows) {
    std::vector<uint8_t> out;
    for (auto [a, b] : rows)
      for (Item i : {a, b}) {
        uint8_t bytes[12] = {20, i.state, 0, 0};
        std::memcpy(bytes + 4, &i.key, 2);
        out.insert(out.end(), bytes, bytes + 12);
      }
    return out;
  };
  auto array = [](TreePoolHandle statement) {
    ServerColumn key = loadColumns(loadStatement(statement).keys)[0];
    std::vector<int> out;
    for (int e = 0; e < 4; ++e) out.push_back(CPIGet16(key.indicator + e * 2));
    return out;
  };
  std::vector<uint8_t> rows = members({{{1, 11}, {1, 21}}, {{1, 12}, {2, 0}}, {{2, 0}, {1, 23}}});
  ASSERT_EQ(SQLBindKeyRows(first, rows.data(), 24, lengths, 0, 2, 3), 1);
  EXPECT_EQ(array(first), (std::vector<int>{11, 12, 12, 12}));
  EXPECT_EQ(array(second), (std::vector<int>{21, 23, 23, 23}));
  for (TreePoolHandle h : {first, second}) {
    int32_t d = loadStatement(h).descriptor;
    EXPECT_EQ(CPIGet16(d + CPI_D_SAVED_ROWS), 3);
    EXPECT_EQ(CPIGet16(d + CPI_D_FETCH_FLAG), 1);
  }
  // The fields the keys were put into are back as they were.
  EXPECT_EQ(record_[7], 0);
  EXPECT_EQ(record_[15], 0);
  rows = members({{{2, 0}, {2, 0}}});
  EXPECT_EQ(SQLBindKeyRows(first, rows.data(), 24, lengths, 0, 2, 1), 0);
  EXPECT_EQ(CPIGet16(loadStatement(first).descriptor + CPI_D_FETCH_FLAG), 0);
}
