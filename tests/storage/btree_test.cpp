// B-tree indexes: node bytes, ordering with duplicates, the unique flag,
// the split of the worked example and its merge back, the emptied tree,
// key-length limits, damaged nodes and the work file.
#include <algorithm>
#include <cstring>

#include "btree_fixture.h"
#include "storage/files/file_names.h"
#include "storage/records/record_address.h"

namespace {

// Builds trees small enough to work out by hand and checks their bytes, shape and return codes.
// The tests look at a tree through its cached nodes, through the blocks on disk after a flush or
// close, and through BTCheckTree, which walks the whole of it. Tests that damage a node close the
// index and then the file before they write to the disk, and open the index again afterwards, so
// that the changed bytes are what the tree reads. The settings test reads its file before it
// creates an index.
TEST_F(BTreeTest, NodeBytesAfterThreeAdds) {
  openIndex(VAL_LONGINT, 4);
  ASSERT_EQ(BTAdd(&h, num(30, at(5)), 0), 0);
  ASSERT_EQ(BTAdd(&h, num(10, at(7, 2)), 0), 0);
  ASSERT_EQ(BTAdd(&h, num(20, at(6)), 0), 0);
  ASSERT_EQ(BIOFlushFile(h.file), 0);
  EXPECT_EQ(diskInt32(file, 0, DBH_FIRST_BLOCKS + 4 * 20), 1);

  // The expected block has the index number at 0, the change counter at 4, the entry count at 6
  // and the child pointers from 8, one more than there are entries and all -1 in a leaf. An entry
  // is a 4-byte key and an 8-byte address. The three end flush with the block, at 988, 1000 and
  // 1012, and the bytes between pointers and entries stay zero.
  uint8_t want[1024] = {};
  BYTPut16LE(want + 0, 20);
  BYTPut16LE(want + 4, 3);  // change counter: three insertions
  BYTPut16LE(want + 6, 3);
  for (int i = 0; i < 4; ++i) BYTPut32LE(want + 8 + 4 * i, uint32_t(-1));
  const int32_t keys[] = {10, 20, 30}, blocks[] = {7, 6, 5};
  const int16_t slots[] = {2, 0, 0};
  for (int i = 0; i < 3; ++i) {
    uint8_t *e = want + 1024 - 36 + 12 * i;
    BYTPut32LE(e, uint32_t(keys[i]));
    BYTPut32LE(e + 4, uint32_t(blocks[i]));
    BYTPut16LE(e + 8, uint16_t(slots[i]));
  }
  std::string got = diskBlock(file, 1);
  ASSERT_EQ(got.size(), 1024u);
  EXPECT_EQ(0, std::memcmp(got.data(), want, 1024));
}

TEST_F(BTreeTest, DuplicatesOrderByAddressAndTheUniqueFlag) {
  openIndex(VAL_LONGINT, 4);
  EXPECT_EQ(BTAdd(&h, num(7, at(5)), 1), 0);
  // With the unique flag a known key gives 2501, yet the entry is stored: the scan below meets it
  // as 7 at block 3.
  EXPECT_EQ(BTAdd(&h, num(7, at(3)), 1), 2501);
  EXPECT_EQ(BTAdd(&h, num(7, at(9)), 0), 0);
  EXPECT_EQ(BTAdd(&h, num(6, at(9)), 1), 0);
  // The same key at the same address is refused even without the flag; another slot in that block
  // makes it a new entry.
  EXPECT_EQ(BTAdd(&h, num(7, at(5)), 0), 2504);
  EXPECT_EQ(BTAdd(&h, num(7, at(5, 1)), 0), 0);
  using P = std::pair<int32_t, int32_t>;
  // The pair for block 5 appears twice because numAt leaves out the slot, which is 0 in one entry
  // and 1 in the other.
  std::vector<P> want = {{6, 9}, {7, 3}, {7, 5}, {7, 5}, {7, 9}};
  EXPECT_EQ(scanAll(), want);
  EXPECT_EQ(BTDelete(&h, num(7, at(4))), 2503);
  EXPECT_EQ(BTDelete(&h, num(7, at(5, 1))), 0);
  EXPECT_EQ(BTDelete(&h, num(7, at(5, 1))), 2503);
  // Null keys are neither added nor deleted.
  BTKey none = num(1);
  none.value.state = VAL_STATE_NULL;
  EXPECT_EQ(BTAdd(&h, none, 0), 0);
  EXPECT_EQ(BTDelete(&h, none), 0);
  EXPECT_EQ(scanAll().size(), 4u);
}

TEST_F(BTreeTest, SplitOfTheWorkedExampleAndMergeBack) {
  openIndex(VAL_CHAR, 8);
  EXPECT_EQ(BTNUnderflowLimit(8, 100), 10);
  EXPECT_EQ(BTNMergeLimit(8, 100), 40);
  auto name = [](int i) {
    char b[16];
    std::snprintf(b, sizeof b, "key%03d", i);
    return std::string(b);
  };
  // An 8-byte key takes 16 bytes with its address and 4 more for a child pointer. After the 8-byte
  // head and one extra pointer, 50 of them fit: 50 * 20 + 4 = 1004 of 1016 bytes.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(BTAdd(&h, text(name(i), at(i + 1)), 0), 0);
  const int32_t first = root();
  EXPECT_EQ(BTNCount(node(first)), 50);
  ASSERT_EQ(BTAdd(&h, text(name(50), at(51)), 0), 0);

  const int32_t top = root();
  EXPECT_NE(top, first);
  const uint8_t *r = node(top);
  ASSERT_EQ(BTNCount(r), 1);
  const int32_t left = BTNChild(r, 0), right = BTNChild(r, 1);
  // The old root stays in its block as the right node; the left node and the new root are the
  // blocks taken. The 51 entries divide into 25, the separator and 25.
  EXPECT_EQ(right, first);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(BTNEntry(r, 0, 1, 16)), 6), name(25));
  EXPECT_EQ(BTNCount(node(left)), 25);
  EXPECT_EQ(BTNCount(node(right)), 25);
  EXPECT_EQ(BTNChange(node(left)), 0);
  // The right node kept the old root's counter, which fifty adds and the splitting one brought to
  // 52, while the new left node starts at 0.
  EXPECT_EQ(BTNChange(node(right)), 52);
  expectSound();

  // Down to 10 entries the right node is only underfull; at 10 with 25 on
  // its left the two (and the separator) merge and the root goes.
  for (int i = 50; i > 36; --i) ASSERT_EQ(BTDelete(&h, text(name(i), at(i + 1))), 0);
  EXPECT_EQ(root(), top);
  EXPECT_EQ(BTNCount(node(right)), 11);
  // This delete leaves 10 entries on the right. Together with the left node's 25 that is 35,
  // within the merge limit of 40, and the separator makes the merged node 36.
  ASSERT_EQ(BTDelete(&h, text(name(36), at(37))), 0);
  EXPECT_EQ(root(), right);
  EXPECT_EQ(BTNCount(node(right)), 36);
  // A freed node has -1 where its index number stood.
  EXPECT_EQ(BYTGet16LE(node(left)), -1);
  EXPECT_EQ(BYTGet16LE(node(top)), -1);
  expectSound();
  BTCursor c;
  ASSERT_EQ(BTFind(&h, text(name(0)), VAL_OP_GREATER_EQUAL, nullptr, &c), 0);
  for (int i = 1; i < 36; ++i) {
    ASSERT_EQ(BTFindNext(&h, VAL_OP_GREATER_EQUAL, nullptr, &c), 0);
    EXPECT_EQ(textAt(c), name(i) + "  ");
  }
  EXPECT_EQ(BTFindNext(&h, VAL_OP_GREATER_EQUAL, nullptr, &c), 2502);
}

TEST_F(BTreeTest, EmptiedTreeIsAnEmptyRootLeaf) {
  openIndex(VAL_LONGINT, 4);
  std::vector<int> keys;
  // 7919 and 600 share no factor, so each key from 0 to 599 comes up once, in scattered order: 0,
  // 119, 238 and so on.
  for (int i = 0; i < 600; ++i) keys.push_back((i * 7919) % 600);
  for (int k : keys) ASSERT_EQ(BTAdd(&h, num(k, at(k + 1)), 0), 0);
  BTCheckResult r;
  ASSERT_EQ(BTCheckTree(&h, &r), 0);
  EXPECT_GE(r.height, 2);
  const size_t nodes = r.nodes.size();
  std::reverse(keys.begin(), keys.end());
  for (int k : keys) ASSERT_EQ(BTDelete(&h, num(k, at(k + 1))), 0);
  ASSERT_EQ(BTCheckTree(&h, &r), 0);
  EXPECT_EQ(r.problem, "");
  EXPECT_EQ(r.entries, 0);
  ASSERT_EQ(r.nodes.size(), 1u);
  const uint8_t *n = node(r.nodes[0]);
  EXPECT_EQ(BTNCount(n), 0);
  EXPECT_EQ(BTNChild(n, 0), -1);
  // Every other node went back to the free list.
  int freeBlocks = 0;
  // The chain starts in block 0, and each free block holds the next number at the same offset,
  // down to -1.
  for (int32_t b = BYTGet32LE(node(0) + DBH_FREE_HEAD); b != -1; b = BYTGet32LE(node(b) + DBH_FREE_HEAD)) ++freeBlocks;
  EXPECT_EQ(size_t(freeBlocks), nodes - 1);
  BTCursor c;
  EXPECT_EQ(BTFind(&h, num(0), VAL_OP_GREATER_EQUAL, nullptr, &c), 2502);
  EXPECT_EQ(BTFind(&h, num(0), VAL_OP_LESS_EQUAL, nullptr, &c), 2502);
}

TEST_F(BTreeTest, IndexNumbersAndKeyLengths) {
  ValueDescriptor k8{VAL_CHAR, VAL_STATE_VALUE, 0, 8, nullptr};
  EXPECT_EQ(BTCreate(file.c_str(), 220, &k8), 2506);
  EXPECT_EQ(BTCreate(file.c_str(), 19), 2506);
  EXPECT_EQ(BTOpen(file.c_str(), 220, k8, 2, &h), 2506);
  // Index 21 has a valid number but was not created in this file, hence 2505 instead of 2506.
  EXPECT_EQ(BTOpen(file.c_str(), 21, k8, 2, &h), 2505);
  EXPECT_EQ(h.file, nullptr);

  // Two entries with their pointers must fit into 1016 bytes. Length 494 gives 2 * (494 + 8 + 4) +
  // 4 = 1016 and just fits; 495 gives 1018. VAL_INT passes with length 200 because its key length
  // is fixed at 2.
  struct Case {
    uint8_t type;
    int16_t length;
    int16_t code;
  } cases[] = {
      {VAL_CHAR, 497, 2508},    {VAL_CHAR, 496, 2508},  // 496 and 495 leave no room for two entries
      {VAL_CHAR, 495, 2508},    {VAL_CHAR, 494, 0},     {VAL_VARCHAR, 494, 0},
      {VAL_CHAR, 0, 2508},      {VAL_PACKED, 8, 2508},  {VAL_DATETIME, 19, 2508},
      {VAL_OBJECT, 4, 2508},    {VAL_INT, 200, 0},      {VAL_DATE, 3, 0},
  };
  for (const Case &c : cases) {
    ValueDescriptor key{c.type, VAL_STATE_VALUE, 0, c.length, nullptr};
    // Index 22 is created anew for each accepted case, so a number already in use is no error
    // here.
    EXPECT_EQ(BTCreate(file.c_str(), 22, &key), c.code) << int(c.type) << " " << c.length;
    if (c.code == 0) {
      EXPECT_EQ(BTOpen(file.c_str(), 22, key, 2, &h), 0);
      BTClose(&h);
    }
  }
  EXPECT_EQ(BTKeyLength(VAL_INT, 99), 2);
  EXPECT_EQ(BTKeyLength(VAL_LONGINT, 99), 4);
  EXPECT_EQ(BTKeyLength(VAL_VASTINT, 1), 8);
  EXPECT_EQ(BTKeyLength(VAL_DOUBLE, 1), 8);
  EXPECT_EQ(BTKeyLength(VAL_VARALPHA, 30), 30);
  EXPECT_EQ(BTKeyLength(VAL_NUMTEXT, 12), 12);
}

TEST_F(BTreeTest, PageUsageFromADefaultsFileShrinksNodes) {
  std::string def = work.write("config.def", "index page usage 30\n");
  CNFReadConfigFile(def.c_str(), 0);
  BTSetPageUsage();
  ASSERT_EQ(BTPageUsage(), 30);
  // 30 % of 1016 is 304 whole bytes. Two entries of length 138 need 2 * (138 + 8 + 4) + 4 = 304,
  // and of length 139 they need 306.
  EXPECT_EQ(BTCheckKeyLength(138), 0);
  EXPECT_EQ(BTCheckKeyLength(139), 2508);
  openIndex(VAL_LONGINT, 4);
  // 30 % of 1016 bytes: 18 entries of 16 bytes pass the room test.
  for (int i = 0; i < 18; ++i) ASSERT_EQ(BTAdd(&h, num(i, at(i + 1)), 0), 0);
  EXPECT_EQ(BTNCount(node(root())), 18);
  // A 19th entry would need 19 * 16 + 4 = 308 of the 304 bytes, so the leaf splits and the new
  // root holds one separator.
  ASSERT_EQ(BTAdd(&h, num(18, at(19)), 0), 0);
  EXPECT_EQ(BTNCount(node(root())), 1);
  expectSound();
}

TEST_F(BTreeTest, DamagedNodesGive2509) {
  openIndex(VAL_LONGINT, 4);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(BTAdd(&h, num(i), 0), 0);
  const int32_t r = root();
  BTClose(&h);
  ASSERT_EQ(XFCloseByName(file.c_str()), 0);
  // The cases are a count beyond what a node can hold, a negative count, the number of another
  // index, and the -1 of a freed node.
  struct Case {
    int offset;
    int16_t value;
  } cases[] = {{BTN_COUNT, 2000}, {BTN_COUNT, -1}, {BTN_INDEX, 21}, {BTN_INDEX, -1}};
  for (const Case &c : cases) {
    std::string saved = diskBlock(file, r);
    std::string v(2, '\0');
    BYTPut16LE(reinterpret_cast<uint8_t *>(v.data()), uint16_t(c.value));
    poke(file, long(r) * 1024 + c.offset, v);
    ValueDescriptor key{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, nullptr};
    // Opening still succeeds; the damage comes to light when an operation reads the node.
    ASSERT_EQ(BTOpen(file.c_str(), 20, key, 2, &h), 0);
    BTCursor cur;
    EXPECT_EQ(BTFind(&h, num(2), VAL_OP_EQUAL, nullptr, &cur), 2509);
    EXPECT_EQ(BTAdd(&h, num(9), 0), 2509);
    EXPECT_EQ(BTDelete(&h, num(2)), 2509);
    BTClose(&h);
    ASSERT_EQ(XFCloseByName(file.c_str()), 0);
    // Putting the saved block back leaves each case with its own damage alone.
    poke(file, long(r) * 1024, saved);
  }
}

// A child pointer of a damaged two-level tree that leads back to the root,
// or to the node beside it, makes the sibling of an underfull node the node
// itself or its parent: the delete that would merge them gives 2509 and
// leaves the root as it was.
TEST_F(BTreeTest, MergeWithASiblingThatIsTheNodeOrItsParentGives2509) {
  auto name = [](int i) {
    char b[16];
    std::snprintf(b, sizeof b, "key%03d", i);
    return std::string(b);
  };
  struct Case {
    const char *what, *file;
    bool toRoot;  // the left child pointer names the root, else the right node
  } cases[] = {{"left child is the root", "vak0031", true},
               {"both children are the right node", "vak0032", false}};
  for (const Case &c : cases) {
    // Each case gets a new file, since the deletes before the failing one change the tree for
    // good.
    std::string fresh = makeFile(c.file);
    ValueDescriptor key{VAL_CHAR, VAL_STATE_VALUE, 0, 8, nullptr};
    ASSERT_EQ(BTCreate(fresh.c_str(), 20, &key), 0);
    ASSERT_EQ(BTOpen(fresh.c_str(), 20, key, 2, &h), 0);
    for (int i = 0; i < 51; ++i) ASSERT_EQ(BTAdd(&h, text(name(i), at(i + 1)), 0), 0);
    const int32_t top = root();
    ASSERT_EQ(BTNCount(node(top)), 1) << c.what;
    const int32_t right = BTNChild(node(top), 1);
    BTClose(&h);
    ASSERT_EQ(XFCloseByName(fresh.c_str()), 0);
    std::string child(4, '\0');
    BYTPut32LE(reinterpret_cast<uint8_t *>(child.data()), uint32_t(c.toRoot ? top : right));
    poke(fresh, long(top) * 1024 + BTN_CHILDREN, child);
    // Taken after the poke, so the comparison at the end is with the damaged root and not with the
    // sound one.
    const std::string rootBefore = diskBlock(fresh, top);

    ASSERT_EQ(BTOpen(fresh.c_str(), 20, key, 2, &h), 0);
    // Down to 11 entries the right node is only underfull; the next delete
    // looks for a sibling to merge with.
    for (int i = 50; i > 36; --i) ASSERT_EQ(BTDelete(&h, text(name(i), at(i + 1))), 0) << c.what << " " << i;
    // The right node falls to 10 entries and turns to its left neighbour, which the changed
    // pointer makes the root or the node itself. Merging would free a block still in use.
    EXPECT_EQ(BTDelete(&h, text(name(36), at(37))), 2509) << c.what;
    EXPECT_EQ(root(), top) << c.what;
    EXPECT_EQ(BTNCount(node(top)), 1) << c.what;
    EXPECT_EQ(BTNIndex(node(top)), 20) << c.what;
    BTClose(&h);
    ASSERT_EQ(XFCloseByName(fresh.c_str()), 0);
    EXPECT_EQ(diskBlock(fresh, top), rootBefore) << c.what;
  }
}

TEST_F(BTreeTest, WorkFileWithItsIndexes) {
  ScopedChdir cd(db.path());
  EXPECT_EQ(BTCreateWorkFile(41, 23), 0);
  char name[AR_NAME_SIZE];
  ASSERT_EQ(ARDbFileName(name, 41, 0), 0);
  // The first character of the name is not part of the file's name on disk, so it is skipped.
  std::string path = db.file(name + 1);
  // The second argument is the highest index to create: 20 to 23 each have a first block, and 24
  // has none.
  for (int n = 20; n <= 23; ++n) EXPECT_GT(diskInt32(path, 0, DBH_FIRST_BLOCKS + 4 * n), 0) << n;
  EXPECT_EQ(diskInt32(path, 0, DBH_FIRST_BLOCKS + 4 * 24), -1);
  // Cleared so that lastRaised can report nothing but the refused call below.
  clearOutcome();
  EXPECT_EQ(BTCreateWorkFile(39, 20), 7512);
  EXPECT_EQ(lastRaised(), 7512);
}

}  // namespace
