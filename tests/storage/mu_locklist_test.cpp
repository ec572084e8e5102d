// The lock list: sorted entries in nodes of 100, the 50/50 split, searching
// a file's first entry, stepping within a file and removing, searches that
// start near the last one. The list is the
// process's own bookkeeping, so one process shows it.
#include "mu_fixture.h"

namespace {

class MULockListTest : public MultiUserTest {
 protected:
  void SetUp() override {
    MultiUserTest::SetUp();
    configureDb("maximum read count 1000\nmaximum write count 1000\nmaximum locks 30000\n");
    ASSERT_EQ(MUAllocFileTable(20), 0);
    MUSetTransaction(2, MU_UPDATE_TRANSACTION);
    MUBeginLockState();
  }
  void TearDown() override {
    MUReleaseAll(0, 0);
    MUFreeFileTable();
    MultiUserTest::TearDown();
  }
  static PIPosition insert(XFILE *f, int32_t block, int32_t location = -1) {
    PIPosition pos, out;
    MULockListLocate(f->filenum, block, &pos);
    EXPECT_EQ(MULockListInsert(f, block, location, pos, &out), 0);
    return out;
  }
  static std::vector<int> nodeCounts() {
    std::vector<int> out;
    for (PINode *n = MULockListHead(); n; n = n->next) out.push_back(n->count);
    return out;
  }
  static bool sorted() {
    bool first = true;
    PIEntry last;
    for (PINode *n = MULockListHead(); n; n = n->next)
      for (int i = 0; i < n->count; ++i) {
        const PIEntry &e = n->entries[i];
        if (!first && !(last.FileNum < e.FileNum || (last.FileNum == e.FileNum && last.BlockNum < e.BlockNum)))
          return false;
        last = e;
        first = false;
      }
    return true;
  }
};

TEST_F(MULockListTest, FullNodeSplitsInHalvesAndPosition50StaysInTheFirst) {
  XFILE f = numberedFile(10);
  for (int b = 0; b < 200; b += 2) insert(&f, b);
  EXPECT_EQ(nodeCounts(), std::vector<int>{100});
  // Block 99 goes to position 50 of the full node: after the split it is
  // the last entry of the new first node.
  PIPosition at = insert(&f, 99);
  EXPECT_EQ(nodeCounts(), (std::vector<int>{51, 50}));
  EXPECT_EQ(at.node, MULockListHead());
  EXPECT_EQ(at.index, 50);
  EXPECT_EQ(MUFindFileEntry(10)->RCount, 101);
  // Fill the second node up and split it with a position above 50.
  for (int b = 201; b < 300; b += 2) insert(&f, b);
  EXPECT_EQ(nodeCounts(), (std::vector<int>{51, 100}));
  // Block 250 goes to position 75: after the split, 25 of the old node.
  at = insert(&f, 250);
  EXPECT_EQ(nodeCounts(), (std::vector<int>{51, 50, 51}));
  EXPECT_EQ(at.node, MULockListHead()->next->next);
  EXPECT_EQ(at.index, 25);
  EXPECT_EQ(MULockListAt(at)->BlockNum, 250);
  EXPECT_TRUE(sorted());
  EXPECT_EQ(MULockListCount(), 152);
}

TEST_F(MULockListTest, FileSearchStepsAndRemoval) {
  XFILE f7 = numberedFile(7), f9 = numberedFile(9), f12 = numberedFile(12);
  insert(&f12, 3);
  insert(&f7, 40, 5);
  insert(&f9, 8);
  insert(&f9, 2);
  insert(&f7, 1);
  insert(&f9, 30, 6);
  EXPECT_TRUE(sorted());
  EXPECT_EQ(MUFindFileEntry(7)->RCount, 1);
  EXPECT_EQ(MUFindFileEntry(7)->WCount, 1);

  PIPosition pos;
  ASSERT_TRUE(MULockListLocate(9, -1, &pos));
  std::vector<int> blocks;
  for (PIEntry *e = MULockListAt(pos); e; e = MULockListNext(&pos)) blocks.push_back(e->BlockNum);
  EXPECT_EQ(blocks, (std::vector<int>{2, 8, 30}));
  EXPECT_FALSE(MULockListLocate(8, -1, &pos));
  EXPECT_FALSE(MULockListLocate(9, 5, &pos));
  EXPECT_EQ(MULockListAt(pos)->BlockNum, 8);  // the insert position
  ASSERT_TRUE(MULockListLocate(7, 40, &pos));
  EXPECT_EQ(MULockListAt(pos)->Location, 5);

  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(MULockListLocate(MULockListHead()->entries[0].FileNum, -1, &pos));
    MULockListRemove(pos);
  }
  EXPECT_EQ(MULockListHead(), nullptr);
}

// The position a search gives, found by walking every node from the head.
struct Walked {
  PIPosition pos;
  bool found = false;
};
Walked walkFromHead(int16_t f, int32_t b, int16_t dir = 0) {
  const int16_t d = b == -1 ? int16_t(INT16_MIN) : dir;
  auto below = [&](const PIEntry &e) {
    if (e.FileNum != f) return e.FileNum < f;
    if (e.Dir != d) return e.Dir < d;
    return e.BlockNum < b;
  };
  Walked w;
  PINode *prev = nullptr, *n = MULockListHead();
  for (; n && below(n->entries[n->count - 1]); prev = n, n = n->next) {
  }
  if (!n) {
    w.pos = prev ? PIPosition{prev, prev->count} : PIPosition{};
    return w;
  }
  const PIEntry &first = n->entries[0];
  const bool atFirst = first.FileNum == f && first.Dir == d && first.BlockNum == b;
  if (below(first) || atFirst || (b == -1 && f == first.FileNum)) {
    int i = 0;
    while (i < n->count && below(n->entries[i])) ++i;
    w.pos = {n, i};
    if (i < n->count) {
      const PIEntry &e = n->entries[i];
      w.found = b == -1 ? e.FileNum == f : (e.FileNum == f && e.Dir == d && e.BlockNum == b);
    }
  } else if (prev && prev->count < MU_NODE_ENTRIES) {
    w.pos = {prev, prev->count};
  } else {
    w.pos = {n, 0};
  }
  return w;
}

// Searches that start at the tail or at the node of the search before give
// the positions of a walk from the head, while entries come and go over
// many nodes and files.
TEST_F(MULockListTest, SearchesNearTheLastOneGiveThePositionsOfAWalkFromTheHead) {
  XFILE files[3] = {numberedFile(4), numberedFile(6), numberedFile(9)};
  uint32_t r = 12345;
  auto next = [&] { return r = r * 1103515245u + 12345u, (r >> 8) % 4000; };
  auto probe = [&](int16_t f, int32_t b) {
    PIPosition pos;
    const bool found = MULockListLocate(f, b, &pos);
    const Walked w = walkFromHead(f, b);
    EXPECT_EQ(found, w.found) << f << " " << b;
    EXPECT_EQ(pos.node, w.pos.node) << f << " " << b;
    EXPECT_EQ(pos.index, w.pos.index) << f << " " << b;
  };
  for (int step = 0; step < 3000; ++step) {
    XFILE &f = files[next() % 3];
    const int32_t b = int32_t(step % 3 == 0 ? 4000 + step : next());  // rising blocks and scattered ones
    PIPosition pos;
    if (MULockListLocate(f.filenum, b, &pos)) {
      if (step % 5 == 0) MULockListRemove(pos);
    } else {
      insert(&f, b);
    }
    probe(f.filenum, b);
    probe(f.filenum, b + 1);
    probe(f.filenum, int32_t(next()));
    probe(int16_t(1 + next() % 12), -1);
  }
  EXPECT_TRUE(sorted());
  EXPECT_GT(nodeCounts().size(), 20u);
}

TEST_F(MULockListTest, ReadLocksOfAFileWithAFileLockAreNotRecorded) {
  XFILE f = numberedFile(10);
  insert(&f, 1);
  int16_t err = 0;
  MUFileEntryFor(10, &err)->FileLock = MU_FILE_LOCK_SHARED;
  PIPosition pos, out;
  MULockListLocate(10, 2, &pos);
  EXPECT_EQ(MULockListInsert(&f, 2, -1, pos, &out), 0);
  EXPECT_EQ(out.node, nullptr);
  EXPECT_EQ(MULockListCount(), 1);
  // A shadow copy is still recorded.
  insert(&f, 2, 9);
  EXPECT_EQ(MULockListCount(), 2);
}

TEST_F(MULockListTest, FullFileTableGivesNoFreeFileEntry) {
  int16_t err = 0;
  for (int16_t f = 1; f <= 20; ++f) ASSERT_NE(MUFileEntryFor(f, &err), nullptr);
  EXPECT_EQ(MUFileEntryFor(21, &err), nullptr);
  EXPECT_EQ(err, 2010);
  EXPECT_STREQ(MULockReasonText(MULockReason()), "no free file entry");
  // The same file again is found, and transaction begin frees the table.
  EXPECT_NE(MUFileEntryFor(20, &err), nullptr);
  MUBeginLockState();
  EXPECT_EQ(MUFindFileEntry(20), nullptr);
  EXPECT_NE(MUFileEntryFor(21, &err), nullptr);
}

}  // namespace
