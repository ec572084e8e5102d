// The index keys of the data-manipulation statements over a real database
// file: two indexes on one record sub-file (a unique text key and an
// integer key), descriptors whose key expressions are field references
// bound to a record buffer, and the trees read back with BTFind and the
// tree checker.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../storage/storage_fixture.h"
#include "storage/btree/btree.h"
#include "storage/btree/btree_check.h"
#include "interpreter/dml/index_keys.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output_settings.h"
#include "storage/records/record_store.h"
#include "temp_dir.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/errors/errors.h"

namespace {

constexpr int kName = 1, kAge = 12, kRecordLength = 16;  // data offsets; the state bytes sit before them

class IndexKeysTest : public StorageTest {
 protected:
  std::string file;
  ScopedChdir *cd = nullptr;
  alignas(8) uint8_t record[kRecordLength] = {};
  alignas(8) uint8_t old[kRecordLength] = {};
  uint8_t item[XS_MEMBER_ITEM_SIZE] = {};
  uint8_t *items[1] = {item};

  void SetUp() override {
    StorageTest::SetUp();
    writeMessages(
        "0000ELBError &99 has no message in this installation.\n"
        "2501WLBduplicate &02\n"
        "2503ELBno entry &02\n"
        "2505ELBno index &06 in &05\n");
    startErrors();
    start(30, 60, 40, 1);
    BTSetPageUsage();
    cd = new ScopedChdir(db.path());
    // Named as the statements name it (the cache keys files by name).
    makeFile("vak0007");
    file = "vak0007";
    ValueDescriptor text{VAL_CHAR, VAL_STATE_VALUE, 0, 10, nullptr}, number{VAL_INT, VAL_STATE_VALUE, 0, 2, nullptr};
    ASSERT_EQ(BTCreate(file.c_str(), 20, &text), 0);
    ASSERT_EQ(BTCreate(file.c_str(), 21, &number), 0);
    ASSERT_EQ(TRInitPool(), 0);
    TRCurrentContext()->user = 0;
    TRCurrentContext()->group = 0;
    XSSettingsDefaults();
  }
  void TearDown() override {
    delete cd;
    StorageTest::TearDown();
  }

  // A field reference of item 0 bound to buffer.
  static TreePoolHandle field(uint8_t type, int16_t length, int16_t offset, uint8_t *buffer) {
    FieldRefNode f;
    f.type = type;
    f.length = length;
    f.recordOffset = offset;
    TreePoolHandle h = NDNew(f);
    uint8_t *slots[1] = {buffer};
    EVBindNode(h, nullptr, 0, slots, nullptr, 1);
    return h;
  }
  // The chain {name: index 20 unique, age: index 21 (unique when asked)};
  // the old keys read the old record.
  TreePoolHandle chain(bool ageUnique = true, int16_t nameIndex = 20) {
    IndexUpdateRecord age, name;
    age.fileNumber = name.fileNumber = 7;
    age.indexNumber = 21;
    age.keyMode = ageUnique ? FieldRefNode::kKeyUnique : FieldRefNode::kKeyOther;
    age.field = field(VAL_INT, 2, kAge, record);
    age.second = field(VAL_INT, 2, kAge, old);
    TreePoolHandle second = NDNew(age);
    name.indexNumber = nameIndex;
    name.keyMode = FieldRefNode::kKeyUnique;
    name.field = field(VAL_CHAR, 10, kName, record);
    name.second = field(VAL_CHAR, 10, kName, old);
    name.next = second;
    return NDNew(name);
  }
  void fill(uint8_t *buffer, const char *name, int age) {
    std::memset(buffer, 2, kRecordLength);
    buffer[kName - 1] = 1;
    std::memset(buffer + kName, ' ', 10);
    std::memcpy(buffer + kName, name, std::strlen(name));
    buffer[kAge - 1] = 1;
    BYTPut16LE(buffer + kAge, uint16_t(age));
  }
  void at(int32_t block, int16_t slot) {
    std::memset(item, 0, sizeof item);
    item[0] = 1;
    item[1] = 1;
    RecordAddress a;
    a.TblockNum = block;
    a.TOffset = slot;
    RAPut(item + XS_ITEM_ADDRESS, a);
  }

  // Every entry of index n as (key text, block).
  std::vector<std::pair<std::string, int32_t>> entries(int n, uint8_t type, int16_t length) {
    BTHandle h;
    ValueDescriptor key{type, VAL_STATE_VALUE, 0, length, nullptr};
    EXPECT_EQ(BTOpen(file.c_str(), n, key, 0, &h), 0);
    BTCheckResult check;
    EXPECT_EQ(BTCheckTree(&h, &check, true), 0);
    EXPECT_EQ(check.problem, "");
    std::vector<std::pair<std::string, int32_t>> out;
    for (const std::vector<uint8_t> &e : check.ordered) {
      std::string k(e.begin(), e.end() - RECORD_ADDRESS_SIZE);
      if (type == VAL_INT) k = std::to_string(int16_t(BYTGet16LE(e.data())));
      else while (!k.empty() && k.back() == ' ') k.pop_back();
      out.emplace_back(k, RAGet(e.data() + e.size() - RECORD_ADDRESS_SIZE).TblockNum);
    }
    BTClose(&h);
    return out;
  }
  using Entries = std::vector<std::pair<std::string, int32_t>>;
};

TEST_F(IndexKeysTest, KeysOfRecordsGoInAndADuplicateInTheSecondIndexTakesOutTheFirstKeyAgain) {
  TreePoolHandle c = chain();
  ASSERT_EQ(XSIndexOpen(c, nullptr, 1, false), 0);
  fill(record, "Ann", 30);
  at(1, 0);
  EXPECT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 0);
  fill(record, "Bob", 41);
  at(1, 1);
  EXPECT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 0);
  // Cid has Ann's age: the age index refuses him, his name goes out again.
  fill(record, "Cid", 30);
  at(1, 2);
  clearOutcome();
  EXPECT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), EC_DUPLICATE_KEY);
  EXPECT_EQ(lastRaised(), EC_DUPLICATE_KEY);
  EXPECT_STREQ(ERRLastMessage(), "duplicate 30");
  EXPECT_EQ(XSIndexClose(c), 0);
  EXPECT_EQ(entries(20, VAL_CHAR, 10), (Entries{{"Ann", 1}, {"Bob", 1}}));
  EXPECT_EQ(entries(21, VAL_INT, 2), (Entries{{"30", 1}, {"41", 1}}));
}

TEST_F(IndexKeysTest, ARefusedTextKeyIsTheArgumentAndAKeyThatWasThereBeforeStays) {
  TreePoolHandle c = chain();
  ASSERT_EQ(XSIndexOpen(c, nullptr, 1, false), 0);
  fill(record, "Ann", 30);
  at(1, 0);
  ASSERT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 0);
  fill(record, "Ann", 50);
  at(1, 1);
  EXPECT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), EC_DUPLICATE_KEY);
  EXPECT_STREQ(ERRLastMessage(), "duplicate Ann       ");
  // The same record's keys once more: both entries exist (2504), nothing is taken out.
  fill(record, "Ann", 30);
  at(1, 0);
  EXPECT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 2504);
  EXPECT_EQ(XSIndexClose(c), 0);
  EXPECT_EQ(entries(20, VAL_CHAR, 10), (Entries{{"Ann", 1}}));
  EXPECT_EQ(entries(21, VAL_INT, 2), (Entries{{"30", 1}}));
}

TEST_F(IndexKeysTest, AChangeMovesOnlyTheKeysThatChangeAndDeletingAMissingKeyIsRaised) {
  TreePoolHandle c = chain(false);
  ASSERT_EQ(XSIndexOpen(c, nullptr, 1, false), 0);
  fill(record, "Ann", 30);
  at(3, 4);
  ASSERT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 0);
  // The change: the age moves, the name stays.
  fill(old, "Ann", 30);
  fill(record, "Ann", 31);
  XSIndexMarkUnchanged(c);
  EXPECT_EQ(XSIndexDeleteKeys(c, items, 1, XS_ALL_ITEMS, XS_KEY_OLD), 0);
  EXPECT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 0);
  // Had the name been deleted and added, a second add would now be refused.
  XSIndexClearUnchanged(c);
  EXPECT_EQ(entries(20, VAL_CHAR, 10), (Entries{{"Ann", 3}}));
  EXPECT_EQ(entries(21, VAL_INT, 2), (Entries{{"31", 3}}));
  // A key that is not there: 2503 raised, the other key still goes.
  fill(old, "Zed", 31);
  clearOutcome();
  EXPECT_EQ(XSIndexDeleteKeys(c, items, 1, XS_ALL_ITEMS, XS_KEY_OLD), 2503);
  EXPECT_STREQ(ERRLastMessage(), "no entry Zed       ");
  EXPECT_EQ(XSIndexClose(c), 0);
  EXPECT_EQ(entries(21, VAL_INT, 2), (Entries{}));
}

TEST_F(IndexKeysTest, AnItemWithoutRecordAndAFilterOfAnotherItemTouchNothing) {
  TreePoolHandle c = chain();
  ASSERT_EQ(XSIndexOpen(c, nullptr, 1, false), 0);
  fill(record, "Ann", 30);
  at(-2, 0);
  item[1] = 2;
  EXPECT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 0);
  at(1, 0);
  EXPECT_EQ(XSIndexAddKeys(c, items, 1, 1), 0);
  EXPECT_EQ(XSIndexClose(c), 0);
  EXPECT_EQ(entries(20, VAL_CHAR, 10), (Entries{}));
}

TEST_F(IndexKeysTest, AMissingIndexIsRaisedOnceAndLeftOutForTheStatement) {
  TreePoolHandle c = chain(true, 22);
  clearOutcome();
  EXPECT_EQ(XSIndexOpen(c, nullptr, 1, false), 0);
  EXPECT_EQ(lastRaised(), EC_NO_SUCH_INDEX);
  EXPECT_STREQ(ERRLastMessage(), "no index 22 in vak0007");
  IndexUpdateRecord first;
  ASSERT_EQ(NDLoad(c, first), 0);
  EXPECT_EQ(first.indexNumber, 0);
  fill(record, "Ann", 30);
  at(1, 0);
  EXPECT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 0);
  EXPECT_EQ(XSIndexClose(c), 0);
  EXPECT_EQ(entries(21, VAL_INT, 2), (Entries{{"30", 1}}));
}

TEST_F(IndexKeysTest, TheCreateFlagMakesAnEmptyIndexAndCodeTenDropsIt) {
  fill(record, "Ann", 30);
  at(1, 0);
  TreePoolHandle c = chain();
  ASSERT_EQ(XSIndexOpen(c, nullptr, 1, false), 0);
  ASSERT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 0);
  ASSERT_EQ(XSIndexClose(c), 0);
  // Building anew: the old keys are gone.
  ASSERT_EQ(XSIndexOpen(c, nullptr, 1, true), 0);
  fill(record, "Bob", 41);
  ASSERT_EQ(XSIndexAddKeys(c, items, 1, XS_ALL_ITEMS), 0);
  ASSERT_EQ(XSIndexClose(c), 0);
  EXPECT_EQ(entries(20, VAL_CHAR, 10), (Entries{{"Bob", 1}}));
  // Code 10 on index 20 of file 7: its blocks freed and its root cleared.
  BTHandle h;
  ValueDescriptor text{VAL_CHAR, VAL_STATE_VALUE, 0, 10, nullptr};
  ASSERT_EQ(BTOpen(file.c_str(), 20, text, 0, &h), 0);
  BTCheckResult before;
  ASSERT_EQ(BTCheckTree(&h, &before), 0);
  BTClose(&h);
  ASSERT_FALSE(before.nodes.empty());
  uint8_t drop[10] = {};
  BYTPut16LE(drop, XS_INDEX_WORK);
  BYTPut16LE(drop + 2, TR_NULL_HANDLE);
  BYTPut16LE(drop + 4, 7);
  BYTPut16LE(drop + 6, 20);
  TreePoolHandle node = TRAlloc(1, sizeof drop, &TRCurrentPool()->front1);
  std::memcpy(NDPeek(node, sizeof drop), drop, sizeof drop);
  TreePoolHandle out = TR_NULL_HANDLE;
  EXPECT_EQ(XSDropIndex(node, &out), XS_GROUP1);
  EXPECT_EQ(BTOpen(file.c_str(), 20, text, 0, &h), EC_NO_SUCH_INDEX);
  // Its blocks are on the free list: a new index takes one of them.
  ASSERT_EQ(BTCreate(file.c_str(), 23, &text), 0);
  ASSERT_EQ(BTOpen(file.c_str(), 23, text, 0, &h), 0);
  BTCheckResult reused;
  ASSERT_EQ(BTCheckTree(&h, &reused), 0);
  BTClose(&h);
  ASSERT_EQ(reused.nodes.size(), 1u);
  EXPECT_NE(std::find(before.nodes.begin(), before.nodes.end(), reused.nodes[0]), before.nodes.end());
}

}  // namespace
