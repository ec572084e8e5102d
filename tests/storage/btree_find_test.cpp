// Finding in B-tree indexes: every operator, scans in both directions,
// scans that go on across changes of their node, keys compared through the
// value comparison under the collating table, and a split that cannot be
// finished.
#include <array>
#include <cctype>
#include <cstring>

#include "btree_fixture.h"
#include "runtime/values/collate.h"
#include "runtime/start/fast_paths.h"
#include "storage/files/buffer_cache.h"

namespace {

using P = std::pair<int32_t, int32_t>;

class BTreeFindTest : public BTreeTest {
 protected:
  // Keys 10, 20, 20, 20, 30 at blocks 1..5 (the 20s at 2, 3, 4).
  void fill() {
    openIndex(VAL_LONGINT, 4);
    const int keys[] = {20, 10, 30, 20, 20};
    const int blocks[] = {3, 1, 5, 2, 4};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(BTAdd(&h, num(keys[i], at(blocks[i])), 0), 0);
  }
  // Find, then FindNext to the end: the entries met and the final code.
  std::vector<P> scan(int op, int32_t key, const BTKey *key2, int16_t *firstCode) {
    std::vector<P> out;
    BTCursor c;
    int16_t rc = BTFind(&h, num(key), op, key2, &c);
    *firstCode = rc;
    while (rc == 0) {
      out.push_back(numAt(c));
      rc = BTFindNext(&h, op, key2, &c);
    }
    EXPECT_EQ(rc, 2502);
    return out;
  }
};

TEST_F(BTreeFindTest, EveryOperator) {
  fill();
  BTKey upper = num(25);
  struct Case {
    int op;
    int32_t key;
    int16_t code;
    std::vector<P> met;
  } cases[] = {
      {VAL_OP_LESS, 5, 2502, {}},
      {VAL_OP_LESS, 20, 0, {{10, 1}}},
      {VAL_OP_LESS, 99, 0, {{30, 5}, {20, 4}, {20, 3}, {20, 2}, {10, 1}}},
      {VAL_OP_LESS_EQUAL, 20, 0, {{20, 4}, {20, 3}, {20, 2}, {10, 1}}},
      {VAL_OP_LESS_EQUAL, 9, 2502, {}},
      {VAL_OP_GREATER, 20, 0, {{30, 5}}},
      {VAL_OP_GREATER, 30, 2502, {}},
      {VAL_OP_GREATER_EQUAL, 20, 0, {{20, 2}, {20, 3}, {20, 4}, {30, 5}}},
      {VAL_OP_GREATER_EQUAL, 31, 2502, {}},
      {VAL_OP_EQUAL, 20, 0, {{20, 2}, {20, 3}, {20, 4}}},
      {VAL_OP_EQUAL, 25, 2502, {}},
      {VAL_OP_EQUAL, 10, 0, {{10, 1}}},
      {BT_OP_RANGE, 15, 0, {{20, 2}, {20, 3}, {20, 4}}},
      {BT_OP_RANGE, 26, 2502, {}},
      {VAL_OP_OUTER_LEFT, 20, 0, {{20, 2}, {20, 3}, {20, 4}}},
      {VAL_OP_OUTER_RIGHT, 30, 0, {{30, 5}}},
      {VAL_OP_OUTER_RIGHT, 11, 2502, {}},
  };
  for (const Case &c : cases) {
    int16_t first = -1;
    std::vector<P> met = scan(c.op, c.key, &upper, &first);
    EXPECT_EQ(first, c.code) << c.op << " " << c.key;
    EXPECT_EQ(met, c.met) << c.op << " " << c.key;
  }
  // A key that is not a value finds nothing; nor does a range without its bound.
  BTCursor c;
  BTKey none = num(20);
  none.value.state = VAL_STATE_NULL;
  EXPECT_EQ(BTFind(&h, none, VAL_OP_EQUAL, nullptr, &c), 2502);
  EXPECT_EQ(BTFind(&h, num(20), BT_OP_RANGE, &none, &c), 2502);
  EXPECT_EQ(BTFind(&h, num(20), BT_OP_RANGE, nullptr, &c), 2502);
}

TEST_F(BTreeFindTest, AFailedCheckLeavesTheCursorOnTheEntry) {
  fill();
  BTCursor c;
  ASSERT_EQ(BTFind(&h, num(10), VAL_OP_EQUAL, nullptr, &c), 0);
  EXPECT_EQ(BTFindNext(&h, VAL_OP_EQUAL, nullptr, &c), 2502);
  EXPECT_EQ(numAt(c), P(20, 2));
}

TEST_F(BTreeFindTest, ScanGoesOnAcrossSplitsAndDeletes) {
  openIndex(VAL_CHAR, 8);
  auto name = [](int i) {
    char b[16];
    std::snprintf(b, sizeof b, "n%05d", i);
    return std::string(b) + "  ";
  };
  // 50 even keys fill the root leaf.
  for (int i = 0; i < 100; i += 2) ASSERT_EQ(BTAdd(&h, text(name(i), at(i + 1)), 0), 0);
  BTCursor c;
  ASSERT_EQ(BTFind(&h, text(name(0)), VAL_OP_GREATER_EQUAL, nullptr, &c), 0);
  for (int i = 2; i <= 20; i += 2) {
    ASSERT_EQ(BTFindNext(&h, VAL_OP_GREATER_EQUAL, nullptr, &c), 0);
    ASSERT_EQ(textAt(c), name(i));
  }
  const int32_t before = c.block;
  // An odd key splits the node the cursor stands in; more odd keys before
  // and after it follow.
  for (int i = 1; i < 100; i += 4) ASSERT_EQ(BTAdd(&h, text(name(i), at(i + 1)), 0), 0);
  EXPECT_NE(BTNChange(node(before)), c.change);
  // The cursor's own entry and one after it are deleted as well.
  ASSERT_EQ(BTDelete(&h, text(name(20), at(21))), 0);
  ASSERT_EQ(BTDelete(&h, text(name(22), at(23))), 0);
  std::vector<std::string> got;
  int16_t rc;
  while ((rc = BTFindNext(&h, VAL_OP_GREATER_EQUAL, nullptr, &c)) == 0) got.push_back(textAt(c));
  EXPECT_EQ(rc, 2502);
  std::vector<std::string> want;
  for (int i = 21; i < 100; ++i)
    if (i != 22 && (i % 2 == 0 || i % 4 == 1)) want.push_back(name(i));
  EXPECT_EQ(got, want);
  expectSound();

  // Backward across a change too.
  ASSERT_EQ(BTFind(&h, text(name(60)), VAL_OP_LESS_EQUAL, nullptr, &c), 0);
  ASSERT_EQ(textAt(c), name(60));
  ASSERT_EQ(BTDelete(&h, text(name(57), at(58))), 0);
  ASSERT_EQ(BTFindNext(&h, VAL_OP_LESS_EQUAL, nullptr, &c), 0);
  EXPECT_EQ(textAt(c), name(58));
  ASSERT_EQ(BTFindNext(&h, VAL_OP_LESS_EQUAL, nullptr, &c), 0);
  EXPECT_EQ(textAt(c), name(56));
}

TEST_F(BTreeFindTest, AScanReadsEachNodeOnceAStepAndMeetsTheEntriesOfTheSlowPaths) {
  // 900 entries over many leaves and two levels, 30 of each key: runs of
  // one key cross leaves. The cache counts its reads.
  BIOTerm();
  start(30, 60, 40, 1, true);
  openIndex(VAL_LONGINT, 4);
  for (int i = 0; i < 900; ++i) ASSERT_EQ(BTAdd(&h, num((i * 7) % 30 * 10, at(i + 1)), 0), 0);
  BTKey upper = num(205);
  struct Case {
    int op;
    int32_t key;
    const BTKey *key2;
  } cases[] = {
      {VAL_OP_GREATER_EQUAL, 0, nullptr}, {VAL_OP_GREATER, 150, nullptr}, {VAL_OP_LESS, 290, nullptr},
      {VAL_OP_LESS_EQUAL, 100, nullptr},  {VAL_OP_EQUAL, 120, nullptr},   {BT_OP_RANGE, 45, &upper},
  };
  const int8_t was = rtFastPathsState;
  for (const Case &k : cases) {
    std::vector<P> met[2];
    int32_t reads[2];
    for (int fast = 0; fast < 2; ++fast) {
      rtFastPathsState = int8_t(fast);
      const int32_t before = BIOTotalLogicalReads();
      int16_t first = 0;
      met[fast] = scan(k.op, k.key, k.key2, &first);
      reads[fast] = BIOTotalLogicalReads() - before;
      EXPECT_EQ(first, 0) << k.op << " " << k.key;
    }
    EXPECT_EQ(met[1], met[0]) << k.op << " " << k.key;
    EXPECT_GE(met[1].size(), 30u) << k.op << " " << k.key;
    // Four reads of the node a step without the memo, one with it.
    EXPECT_LT(reads[1] * 2, reads[0]) << k.op << " " << k.key;
  }
  rtFastPathsState = was;
}

TEST_F(BTreeFindTest, AlphaKeysIgnoreCase) {
  openIndex(VAL_ALPHA, 6);
  ASSERT_EQ(BTAdd(&h, text("Gamma", at(1)), 0), 0);
  ASSERT_EQ(BTAdd(&h, text("alpha", at(2)), 0), 0);
  ASSERT_EQ(BTAdd(&h, text("BETA", at(3)), 0), 0);
  EXPECT_EQ(BTAdd(&h, text("beta", at(4)), 1), 2501);
  BTCursor c;
  ASSERT_EQ(BTFind(&h, text("ALPHA"), VAL_OP_GREATER_EQUAL, nullptr, &c), 0);
  std::vector<std::string> got{textAt(c)};
  while (BTFindNext(&h, VAL_OP_GREATER_EQUAL, nullptr, &c) == 0) got.push_back(textAt(c));
  EXPECT_EQ(got, (std::vector<std::string>{"alpha ", "BETA  ", "beta  ", "Gamma "}));
  // A case-sensitive search key is compared the index's way.
  ASSERT_EQ(BTFind(&h, text("gAMMA"), VAL_OP_EQUAL, nullptr, &c), 0);
  EXPECT_EQ(c.entry.address.TblockNum, 1);
  // A varchar key is stored blank-padded in the index's length.
  std::vector<uint8_t> counted = {4, 0, 'z', 'e', 't', 'a'};
  store.push_back(counted);
  BTKey v;
  v.value = ValueDescriptor{VAL_VARALPHA, VAL_STATE_VALUE, 0, 4, store.back().data()};
  v.address = at(9);
  ASSERT_EQ(BTAdd(&h, v, 0), 0);
  ASSERT_EQ(BTFind(&h, text("ZETA"), VAL_OP_EQUAL, nullptr, &c), 0);
  EXPECT_EQ(textAt(c), "zeta  ");
  EXPECT_EQ(BTDelete(&h, v), 0);
}

TEST_F(BTreeFindTest, CollatingTableOrdersTextKeys) {
  // A table that puts 'y' before 'x'.
  std::array<uint8_t, COLLATING_TABLE_SIZE> table;
  for (int i = 0; i < 256; ++i) {
    table[size_t(i)] = uint8_t(i);
    table[size_t(256 + i)] = uint8_t(std::tolower(i));
    table[size_t(512 + i)] = uint8_t(std::toupper(i));
  }
  std::swap(table['x'], table['y']);
  ASSERT_EQ(VALLoadCollatingTable(table.data(), table.size()), 0);
  openIndex(VAL_CHAR, 2);
  for (const char *s : {"x", "w", "y", "z"}) ASSERT_EQ(BTAdd(&h, text(s), 0), 0);
  BTCursor c;
  ASSERT_EQ(BTFind(&h, text("a"), VAL_OP_GREATER, nullptr, &c), 0);
  std::string order(1, textAt(c)[0]);
  while (BTFindNext(&h, VAL_OP_GREATER, nullptr, &c) == 0) order += textAt(c)[0];
  expectSound();
  VALClearCollatingTable();
  EXPECT_EQ(order, "wyxz");
}

// The plain path with MUNewBlock failing from the nth call on.
int newBlockCalls = 0, failFrom = 0;
BlockHandle *failingNewBlock(XFILE *file, int16_t *error, int extend) {
  if (++newBlockCalls >= failFrom) {
    *error = 1006;
    return nullptr;
  }
  return MUPlainNewBlock(file, error, extend);
}

TEST_F(BTreeFindTest, AFailedSplitLeavesTheNodeAsItWas) {
  openIndex(VAL_CHAR, 8);
  auto name = [](int i) { return "s" + std::to_string(1000 + i) + "  "; };
  for (int i = 0; i < 50; ++i) ASSERT_EQ(BTAdd(&h, text(name(i), at(i + 1)), 0), 0);
  BlockAccessPath failing = MUPlainPath();
  failing.newBlock = failingNewBlock;
  for (int from : {1, 2}) {
    // 1: the new left node cannot be taken; 2: the new root cannot.
    const int32_t r = root();
    std::array<uint8_t, 1024> before;
    std::memcpy(before.data(), node(r), 1024);
    newBlockCalls = 0;
    failFrom = from;
    MUSetBlockAccessPath(&failing);
    EXPECT_EQ(BTAdd(&h, text(name(25) + "x", at(99)), 0), 1006) << from;
    MUSetBlockAccessPath(nullptr);
    EXPECT_EQ(root(), r);
    EXPECT_EQ(0, std::memcmp(before.data(), node(r), 1024)) << from;
    expectSound();
  }
  BTCheckResult res;
  ASSERT_EQ(BTCheckTree(&h, &res), 0);
  EXPECT_EQ(res.entries, 50);
  // Without the failure the same add splits.
  ASSERT_EQ(BTAdd(&h, text(name(25) + "x", at(99)), 0), 0);
  ASSERT_EQ(BTCheckTree(&h, &res), 0);
  EXPECT_EQ(res.problem, "");
  EXPECT_EQ(res.entries, 51);
  EXPECT_EQ(res.height, 2);
}

}  // namespace
