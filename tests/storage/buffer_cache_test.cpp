// The buffer cache: pools, the hash, reuse by least recent use that never
// takes a pinned buffer, write-back on reuse, flush and close, the write
// counter, dropping, peeking and copying, failed write-backs.
#include <cstring>
#include <random>

#include "storage/files/block_access.h"
#include "storage/files/buffer_hash.h"
#include "storage_fixture.h"

namespace {

// Gives the cache tests short helpers over the open and read calls. A test calls start() or
// BIOInit() first, because the pool sizes decide which buffer a read takes. Many tests then follow
// the recency order by hand from that state.
class CacheTest : public StorageTest {
 protected:
  // The fourth argument of XFOpen asks for the header check, which reads block 0 through the
  // cache. A file opened here therefore already occupies one buffer of its pool, and the tests
  // with two or three buffers count on that. A failed open is reported but still returns null to
  // the caller.
  XFILE *openFile(const std::string &p, int mode = XF_READ_WRITE, int pool = 0) {
    int16_t err = 0;
    XFILE *f = XFOpen(p.c_str(), mode, &err, 1, pool);
    EXPECT_NE(f, nullptr) << err;
    return f;
  }
  // The error code goes to errOut when the caller passes one. It is stored on success too, so a
  // variable reused across calls does not keep an old code.
  BIOBuffer *read(XFILE *f, int32_t block, int mode = BIO_READ_ONLY, int16_t *errOut = nullptr) {
    int16_t err = 0;
    BIOBuffer *b = BIORead(f, block, mode, &err);
    if (errOut) *errOut = err;
    return b;
  }
  // Changes byte 100 of a block and marks it dirty.
  void change(XFILE *f, int32_t block, uint8_t value) {
    // The pin keeps the buffer from being reused while its data is changed. BIOMarkDirty also
    // releases the pin, so no BIOUnpin follows, and a changed block can be reused afterwards.
    BIOBuffer *b = read(f, block, BIO_PIN);
    ASSERT_NE(b, nullptr);
    b->data[100] = value;
    BIOMarkDirty(b);
  }
};

TEST_F(CacheTest, HashSizesFollowTheNumberOfBuffers) {
  // The node count follows the sum of both pools, and the cases sit on both sides of each step: 30
  // buffers give 64 nodes and 31 give 128, 60 and 61 straddle 128 and 256, 130 and 131 straddle
  // 256 and 512, 300 and 301 straddle 512 and 1024.
  const struct {
    int buffers, runtime, nodes, bits;
  } cases[] = {{15, 15, 64, 6},   {16, 15, 128, 7},   {30, 30, 128, 7},  {31, 30, 256, 8},  {65, 65, 256, 8},
               {66, 65, 512, 9}, {150, 150, 512, 9}, {151, 150, 1024, 10}, {512, 400, 1024, 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.buffers + c.runtime);
    start(30, c.buffers, c.runtime);
    EXPECT_EQ(BIOHashSize(), c.nodes);
    EXPECT_EQ(BIOHashBits(), c.bits);
    // On a fresh table the free list runs from node 0 to the last node, so no node is in use yet.
    EXPECT_EQ(BIOHashFreeHead(), 0);
    EXPECT_EQ(BIOHashFreeTail(), c.nodes - 1);
  }
}

TEST_F(CacheTest, HashFunctionValues) {
  // The result depends on the table size as well as on slot and block. Both pools get the same
  // number of buffers, so 10 means 20 in total and 64 nodes, and 400 means 800 and 1024 nodes.
  // Block -1 must hash to a valid node too.
  const struct {
    int slot;
    int32_t block;
    int buffers, expected;
  } cases[] = {{0, 0, 10, 5},        {0, 1, 10, 44},       {0, -1, 10, 30},
               {3, 100, 20, 94},     {1, 0, 40, 140},      {29, 2147483646, 100, 166},
               {999, 123456, 400, 826}};
  for (const auto &c : cases) {
    start(30, c.buffers, c.buffers);
    EXPECT_EQ(BIOHash(c.slot, c.block), c.expected) << c.slot << "/" << c.block;
  }
}

TEST_F(CacheTest, RuntimeBuffersAreClampedSoTheHashHoldsEveryBuffer) {
  configure("buffers 512\nruntime buffers 5000\nfiles 7\nfile extend 3\nfile statistics yes\n");
  ASSERT_EQ(BIOInit(), 0);
  EXPECT_EQ(BIOPoolSize(0), 512);
  // The 5000 asked for is cut to 400. With 512 in the other pool that makes 912 buffers, which
  // still fit in 1024 nodes.
  EXPECT_EQ(BIOPoolSize(1), 400);
  EXPECT_EQ(XFSlotCount(), 7);
  EXPECT_EQ(BIOCurrentSettings().fileExtend, 3);
  EXPECT_TRUE(BIOCurrentSettings().statistics);
  EXPECT_GT(BIOHashSize(), BIOBufferCount());
  // A negative size becomes an empty pool. The first pool is not named here, and it comes out as
  // 40 instead of keeping the earlier 512.
  configure("runtime buffers -3\n");
  ASSERT_EQ(BIOInit(), 0);
  EXPECT_EQ(BIOPoolSize(0), 40);
  EXPECT_EQ(BIOPoolSize(1), 0);
}

TEST_F(CacheTest, EmptyPoolAnswers1004) {
  start(30, 4, 0);
  std::string p = makeFile("code", 3);
  int16_t err = 0;
  // Opening with the header check cannot read block 0 in the empty pool.
  EXPECT_EQ(XFOpen(p.c_str(), XF_READ, &err, 1, 1), nullptr);
  EXPECT_EQ(err, 1025);
  // Without the header check the open needs no buffer, so it succeeds and the empty pool shows up
  // in the read and in BIONew instead.
  XFILE *f = XFOpen(p.c_str(), XF_READ, &err, 0, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read(f, 0, BIO_READ_ONLY, &err), nullptr);
  EXPECT_EQ(err, 1004);
  EXPECT_EQ(BIONew(f, 0, &err), nullptr);
  EXPECT_EQ(err, 1004);
}

TEST_F(CacheTest, PoolsAreSeparate) {
  start(30, 2, 3);
  std::string p = makeFile("data", 4);
  std::string q = makeFile("code", 4);
  XFILE *f = openFile(p);
  XFILE *c = openFile(q, XF_READ_WRITE, 1);
  BIOBuffer *b = read(c, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pool, 1);
  // Both pools share one array with pool 0 first, so here indexes 0 and 1 belong to pool 0 and 2
  // to 4 to pool 1.
  EXPECT_GE(b->index, 2);
  BIOBuffer *d = read(f, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pool, 0);
  EXPECT_LT(d->index, 2);
}

TEST_F(CacheTest, RecencyListStartsInArrayOrder) {
  start(30, 3, 3);
  EXPECT_EQ(BIOPoolMRU(0)->index, 0);
  EXPECT_EQ(BIOPoolLRU(0)->index, 2);
  EXPECT_EQ(BIOPoolMRU(1)->index, 3);
  EXPECT_EQ(BIOPoolLRU(1)->index, 5);
  // From the least recently used end, next leads towards the most recently used one: buffer 2,
  // then 1, then 0.
  EXPECT_EQ(BIOPoolLRU(0)->next->index, 1);
  std::string p = makeFile("a", 3);
  XFILE *f = openFile(p);  // block 0 goes into the least recently used buffer
  EXPECT_EQ(BIOFind(f, 0)->index, 2);
  EXPECT_EQ(BIOPoolMRU(0)->index, 2);
}

TEST_F(CacheTest, AllBuffersPinnedGives1004AndLeavesThemAlone) {
  start(30, 2, 3);
  std::string p = makeFile("a", 4);
  XFILE *f = openFile(p);
  // Block 0 from the open is not pinned, so its buffer can be taken and the two pins fill the
  // pool.
  BIOBuffer *b1 = read(f, 1, BIO_PIN);
  BIOBuffer *b2 = read(f, 2, BIO_PIN);
  ASSERT_TRUE(b1 && b2);
  int16_t err = 0;
  EXPECT_EQ(read(f, 3, BIO_READ_ONLY, &err), nullptr);
  EXPECT_EQ(err, 1004);
  EXPECT_EQ(b1->block, 1);
  EXPECT_EQ(b2->block, 2);
  EXPECT_EQ(b1->flags, BIO_HOLDS | BIO_PINNED);
  EXPECT_EQ(b2->flags, BIO_HOLDS | BIO_PINNED);
  EXPECT_EQ(BIOFind(f, 1), b1);
  EXPECT_EQ(BIOFind(f, 2), b2);
  BIOUnpin(b1);
  BIOBuffer *b3 = read(f, 3);
  EXPECT_EQ(b3, b1);  // the one unpinned buffer is reused
  EXPECT_EQ(BIOFind(f, 1), nullptr);
}

TEST_F(CacheTest, BlockOutsideTheFileGives1024WithoutTouchingTheCache) {
  start(30, 3, 3);
  std::string p = makeFile("a");
  XFILE *f = openFile(p);
  // Taken after the open, so that the comparison at the end shows the refused reads moved no
  // buffer. The read of block 0 is a hit and does not move one either.
  BIOBuffer *lru = BIOPoolLRU(0);
  BIOBuffer *mru = BIOPoolMRU(0);
  EXPECT_NE(read(f, 0), nullptr);
  int16_t err = 0;
  EXPECT_EQ(read(f, 1, BIO_READ_ONLY, &err), nullptr);
  EXPECT_EQ(err, 1024);
  EXPECT_EQ(read(f, -1, BIO_READ_ONLY, &err), nullptr);
  EXPECT_EQ(err, 1024);
  EXPECT_EQ(BIOPoolLRU(0), lru);
  EXPECT_EQ(BIOPoolMRU(0), mru);
}

TEST_F(CacheTest, DirtyBufferIsWrittenBeforeReuse) {
  start(30, 2, 3);
  std::string p = makeFile("a", 5);
  XFILE *f = openFile(p);
  change(f, 1, 0xA1);
  EXPECT_EQ(uint8_t(diskBlock(p, 1)[100]), 1);  // not yet written
  // This read takes the buffer of block 0, the least recently used one, which leaves block 1 next
  // in line.
  read(f, 2);
  read(f, 3);  // takes block 1's buffer
  EXPECT_EQ(BIOFind(f, 1), nullptr);
  EXPECT_EQ(uint8_t(diskBlock(p, 1)[100]), 0xA1);
  EXPECT_EQ(read(f, 1)->data[100], 0xA1);
}

TEST_F(CacheTest, ReadsDoNotReorderButReleasesDo) {
  start(30, 3, 3);
  std::string p = makeFile("a", 6);
  XFILE *f = openFile(p);   // block 0 in buffer 2
  BIOBuffer *b1 = read(f, 1);  // buffer 1
  BIOBuffer *b2 = read(f, 2);  // buffer 0
  // The order is now block 2, block 1, block 0, from most to least recently used. If a hit moved
  // its buffer, the next read would take block 1's buffer instead of block 0's.
  read(f, 0);                  // a hit: no move
  BIOBuffer *b3 = read(f, 3);  // reuses the least recently used: block 0's
  EXPECT_EQ(BIOFind(f, 0), nullptr);
  // Block 1 is next to go at this point. The release moves its buffer to the front even though it
  // was not pinned, so block 2 becomes the victim.
  BIOUnpin(b1);                // makes block 1 most recently used
  read(f, 4);                  // takes block 2's buffer
  EXPECT_EQ(BIOFind(f, 2), nullptr);
  EXPECT_EQ(BIOFind(f, 1), b1);
  EXPECT_EQ(BIOFind(f, 3), b3);
  (void)b2;
}

TEST_F(CacheTest, ClosedSlotsBlocksComeFromTheFile) {
  start();
  std::string p = makeFile("a", 3);
  XFILE *f = openFile(p);
  EXPECT_EQ(read(f, 2)->data[100], 2);
  // Changes byte 100 of block 2 directly in the file, behind the cache's back.
  poke(p, 2 * 1024 + 100, "\x63");
  EXPECT_EQ(read(f, 2)->data[100], 2);  // the cached copy
  // XFClose alone leaves the slot and its cached blocks in place. XFCloseSlot is what drops them,
  // so the reopened file must read the block again.
  XFClose(f);
  EXPECT_EQ(XFCloseSlot(f), 0);
  f = openFile(p);
  EXPECT_EQ(read(f, 2)->data[100], 0x63);
}

// Another process added a block and raised the header's block count: a
// reopen of the slot does not see it, dropping the file's blocks by name
// does; a count on disk below the slot's never lowers it.
TEST_F(CacheTest, DroppingAFileByNameCatchesUpWithBlocksAddedOnDisk) {
  start();
  std::string p = makeFile("a", 3);
  XFILE *f = openFile(p);
  ASSERT_EQ(f->FileTop, 3);
  std::string added(1024, '\0');
  added[100] = 0x33;
  poke(p, 3 * 1024, added);
  // Bytes 12 to 15 of block 0 hold the block count, low byte first. The explicit length 4 is
  // needed because a string built from the literal alone would end at the first zero byte.
  poke(p, 12, std::string("\x04\0\0\0", 4));
  int16_t err = 0;
  EXPECT_EQ(read(f, 3, BIO_READ_ONLY, &err), nullptr);
  EXPECT_EQ(err, 1024);
  XFClose(f);
  f = openFile(p);  // the same slot, its header not read again
  EXPECT_EQ(read(f, 3, BIO_READ_ONLY, &err), nullptr);
  EXPECT_EQ(BIODropFileByName(p.c_str()), 0);
  EXPECT_EQ(f->FileTop, 4);
  BIOBuffer *b = read(f, 3, BIO_READ_ONLY, &err);
  ASSERT_NE(b, nullptr) << err;
  EXPECT_EQ(b->data[100], 0x33);
  poke(p, 12, std::string("\x02\0\0\0", 4));
  EXPECT_EQ(BIOCatchUpFileTop(f), 0);
  EXPECT_EQ(f->FileTop, 4);
}

TEST_F(CacheTest, RereadSwitchReadsCachedBlocksAgain) {
  start(30, 40, 40, 1, true);
  std::string p = makeFile("a", 3);
  XFILE *f = openFile(p);
  read(f, 1);
  read(f, 1);
  // The second read was a hit, so it counts as logical only. The read of block 0 during the open
  // is in neither count.
  EXPECT_EQ(f->physicalReads, 1);
  EXPECT_EQ(f->logicalReads, 2);
  poke(p, 1024 + 100, "\x44");
  BIOSetReread(true);
  EXPECT_EQ(read(f, 1)->data[100], 0x44);
  EXPECT_EQ(f->physicalReads, 2);
  // A changed block is not overwritten by the re-read.
  change(f, 1, 0x55);
  EXPECT_EQ(read(f, 1)->data[100], 0x55);
  // The switch outlives this test's file, so it is turned off again for whatever runs next.
  BIOSetReread(false);
}

TEST_F(CacheTest, CollidingBlocksStayFindableAfterEitherIsDropped) {
  start(30, 10, 10);
  std::string p = makeFile("a", 200);
  std::string q = makeFile("b", 200);
  XFILE *f = openFile(p);
  XFILE *g = openFile(q);
  // Two blocks of the two files with one home node.
  int32_t bf = -1, bg = -1;
  // Block 0 of both files is cached since the opens, so its home nodes are avoided to keep the
  // chain down to the two chosen blocks. The break leaves the inner loop only; the test of bf in
  // the outer condition ends the search.
  for (int32_t i = 1; i < 200 && bf < 0; ++i)
    for (int32_t j = 1; j < 200; ++j)
      if (BIOHash(f->slot, i) == BIOHash(g->slot, j) && BIOHash(f->slot, i) != BIOHash(f->slot, 0) &&
          BIOHash(f->slot, i) != BIOHash(g->slot, 0)) {
        bf = i, bg = j;
        break;
      }
  ASSERT_GT(bf, 0);
  // Round 0 drops the block that was hashed first, round 1 the one hashed second. Removal from
  // either place in the chain must leave the other block reachable. Both rounds end with neither
  // block cached.
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    BIOBuffer *x = read(f, bf);
    BIOBuffer *y = read(g, bg);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(BIOFind(f, bf), x);
    EXPECT_EQ(BIOFind(g, bg), y);
    BIODropBuffer(order == 0 ? x : y);
    if (order == 0) {
      EXPECT_EQ(BIOFind(f, bf), nullptr);
      EXPECT_EQ(BIOFind(g, bg), y);
    } else {
      EXPECT_EQ(BIOFind(g, bg), nullptr);
      EXPECT_EQ(BIOFind(f, bf), x);
    }
    BIODropBuffer(order == 0 ? y : x);
    EXPECT_EQ(BIOFind(f, bf), nullptr);
    EXPECT_EQ(BIOFind(g, bg), nullptr);
  }
}

TEST_F(CacheTest, HashAgreesWithAModelUnderRandomReadsAndDrops) {
  start(30, 12, 3);  // 64 nodes: chains coalesce often
  std::vector<XFILE *> files;
  for (int i = 0; i < 3; ++i) files.push_back(openFile(makeFile("f" + std::to_string(i), 40)));
  // The fixed seed repeats the same sequence on each run, so a failing step number can be
  // reproduced. The 120 possible blocks compete for 12 buffers, which keeps reuse frequent.
  std::mt19937 rng(1234);
  for (int step = 0; step < 4000; ++step) {
    XFILE *f = files[rng() % 3];
    int32_t block = int32_t(rng() % 40);
    if (rng() % 3 == 0) {
      if (BIOBuffer *b = BIOFind(f, block)) BIODropBuffer(b);
    } else {
      BIOBuffer *b = read(f, block);
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(b->data[100], block == 0 ? 0xFF : block);
    }
    // Every buffer that holds a block is found under its block, and no
    // two buffers hold the same block.
    int held = 0;
    for (int i = 0; i < BIOBufferCount(); ++i) {
      BIOBuffer *b = &BIOBuffers()[i];
      if (!(b->flags & BIO_HOLDS)) continue;
      ++held;
      // Comparing the pointer also catches duplicates: if two buffers held one block, the lookup
      // would return one of them and the check would fail for the other.
      ASSERT_EQ(BIOFind(b->file, b->block), b) << "step " << step;
    }
    // Free nodes and held buffers must add up to the table size. A smaller sum means a node was
    // lost on removal, a larger one that a node in use is on the free list.
    int freeNodes = 0;
    for (int n = BIOHashFreeHead(); n != -1; n = BIOHashNodeAt(n)->next) ++freeNodes;
    ASSERT_EQ(freeNodes + held, BIOHashSize()) << "step " << step;
  }
}

TEST_F(CacheTest, NumberedFilesCountTheirWrites) {
  start();
  std::string p = makeFile("a", 3);
  std::string q = makeFile("b", 3);
  XFILE *f = openFile(p);
  XFILE *g = openFile(q);
  // With a file number set, a write-back raises the 16-bit counter in bytes 2 and 3 of the block.
  // The other file keeps the number it was opened with and serves as the comparison: its counter
  // stays 0.
  f->filenum = 12;
  int16_t before = diskInt16(p, 2, 2);
  for (int i = 0; i < 3; ++i) {
    change(f, 2, uint8_t(i));
    change(g, 2, uint8_t(i));
    ASSERT_EQ(BIOFlushFile(f), 0);
    ASSERT_EQ(BIOFlushFile(g), 0);
  }
  EXPECT_EQ(diskInt16(p, 2, 2), int16_t(before + 3));
  // The cached copy carries the new counter as well, so the next write continues from it.
  EXPECT_EQ(BYTGet16LE(BIOFind(f, 2)->data + 2), int16_t(before + 3));
  EXPECT_EQ(diskInt16(q, 2, 2), 0);
  int16_t counter = 0;
  EXPECT_EQ(BIOPeekCounter(f, 2, &counter), 0);
  EXPECT_EQ(counter, int16_t(before + 3));
}

TEST_F(CacheTest, WriteCounterWrapsAround) {
  start();
  std::string p = makeFile("a", 2);
  // Sets the counter of block 1, low byte first, before the block is cached. One write turns
  // 0x7FFF into 0x8000, which reads as -32768.
  poke(p, 1024 + 2, std::string("\xFF\x7F", 2));  // 32767
  XFILE *f = openFile(p);
  f->filenum = 3;
  change(f, 1, 9);
  ASSERT_EQ(BIOFlushFile(f), 0);
  EXPECT_EQ(diskInt16(p, 1, 2), -32768);
}

TEST_F(CacheTest, FlushOnlyWritesMarkedFiles) {
  start();
  std::string p = makeFile("a", 3);
  XFILE *f = openFile(p);
  change(f, 1, 0x11);
  EXPECT_TRUE(f->flags & XF_HAS_DIRTY);
  EXPECT_EQ(BIOFlushFile(f), 0);
  EXPECT_FALSE(f->flags & XF_HAS_DIRTY);
  // The flush clears the dirty bit but keeps the block cached and unpinned.
  EXPECT_EQ(BIOFind(f, 1)->flags, BIO_HOLDS);
  EXPECT_EQ(uint8_t(diskBlock(p, 1)[100]), 0x11);
}

TEST_F(CacheTest, FailedWriteBackKeepsTheBlockDirty) {
  start(30, 2, 3);
  std::string p = makeFile("a", 4);
  XFILE *f = openFile(p, XF_READ);  // a read-only descriptor cannot write
  BIOBuffer *b = read(f, 1, BIO_PIN);
  b->data[100] = 0xEE;
  BIOMarkDirty(b);
  testing::internal::CaptureStderr();
  EXPECT_EQ(BIOFlushFile(f), 1006);
  EXPECT_EQ(b->flags, BIO_HOLDS | BIO_DIRTY);
  EXPECT_TRUE(f->flags & XF_HAS_DIRTY);
  // Reuse cannot write it either: the read fails and the block stays.
  int16_t err = 0;
  read(f, 2);
  // The read of block 2 took block 0's clean buffer, so block 1 is now the least recently used.
  // Its failed write ends this read with 1006; the cache does not fall back to the clean buffer of
  // block 2.
  EXPECT_EQ(read(f, 3, BIO_READ_ONLY, &err), nullptr);
  EXPECT_EQ(err, 1006);
  EXPECT_EQ(BIOFind(f, 1), b);
  EXPECT_EQ(b->data[100], 0xEE);
  EXPECT_EQ(b->flags & BIO_DIRTY, BIO_DIRTY);
  // Closing the slot keeps it open with the dirty block.
  XFClose(f);
  EXPECT_EQ(XFCloseSlot(f), 1006);
  EXPECT_TRUE(f->flags & XF_IN_USE);
  EXPECT_EQ(BIOFind(f, 1), b);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("BIOWrite failure: FN=" + p + ", Block=1\n"), std::string::npos) << messages;
  // Once the descriptor can write, the block reaches the file.
  int16_t e2 = 0;
  // Opening the same name for writing returns the same slot, so the dirty block still belongs to
  // it and can now be flushed.
  EXPECT_EQ(XFOpen(p.c_str(), XF_READ_WRITE, &e2, 1, 0), f);
  EXPECT_EQ(BIOFlushFile(f), 0);
  EXPECT_EQ(uint8_t(diskBlock(p, 1)[100]), 0xEE);
}

TEST_F(CacheTest, DropCleanTakesOnlyCleanUnpinnedBuffers) {
  start();
  std::string p = makeFile("a", 5);
  std::string q = makeFile("b", 5);
  XFILE *f = openFile(p);
  XFILE *g = openFile(q);
  g->filenum = 7;
  read(f, 1);
  BIOBuffer *pinned = read(f, 2, BIO_PIN);
  change(f, 3, 0x33);
  read(g, 1);
  BIODropClean(1);  // numbered files only
  EXPECT_NE(BIOFind(f, 1), nullptr);
  EXPECT_EQ(BIOFind(g, 1), nullptr);
  // With 0 the file number no longer matters. Block 0 goes too, while the pinned block 2 and the
  // dirty block 3 stay.
  BIODropClean(0);
  EXPECT_EQ(BIOFind(f, 1), nullptr);
  EXPECT_EQ(BIOFind(f, 0), nullptr);
  EXPECT_EQ(BIOFind(f, 2), pinned);
  EXPECT_NE(BIOFind(f, 3), nullptr);
  EXPECT_EQ(BIOFind(f, 3)->data[100], 0x33);
}

// The functions put into the access path below capture nothing, so the state they read and change
// lives at namespace scope.
int fakeMode = MU_NO_TRANSACTION;
int readTransactionsEnded = 0;

TEST_F(CacheTest, DiscardCacheActsInReadTransactionsOrWhenAsked) {
  start();
  BlockAccessPath path = MUPlainPath();
  path.transactionMode = [] { return int16_t(fakeMode); };
  path.endReadTransaction = [] {
    ++readTransactionsEnded;
    fakeMode = MU_NO_TRANSACTION;
  };
  MUSetBlockAccessPath(&path);
  std::string p = makeFile("a", 3);
  XFILE *f = openFile(p);
  f->filenum = 4;
  read(f, 1);
  fakeMode = MU_NO_TRANSACTION;
  // Argument 1 acts only inside a read transaction, which it also ends. Argument 0 further down
  // drops the blocks without one, and ends none.
  BIODiscardCache(1);
  EXPECT_NE(BIOFind(f, 1), nullptr);
  EXPECT_EQ(readTransactionsEnded, 0);
  fakeMode = MU_READ_TRANSACTION;
  BIODiscardCache(1);
  EXPECT_EQ(BIOFind(f, 1), nullptr);
  EXPECT_EQ(readTransactionsEnded, 1);
  read(f, 1);
  f->filenum = -1;
  BIODiscardCache(0);
  EXPECT_EQ(BIOFind(f, 1), nullptr);
  EXPECT_EQ(readTransactionsEnded, 1);
  // The installed path is a local of this test, so it is taken out again before it goes out of
  // scope.
  MUSetBlockAccessPath(nullptr);
}

TEST_F(CacheTest, DropFileWritesBackAndDropsByName) {
  start();
  std::string p = makeFile("a", 4);
  XFILE *f = openFile(p);
  change(f, 2, 0x22);
  read(f, 3);
  // A name that matches no open file is not an error.
  EXPECT_EQ(BIODropFileByName(path("other").c_str()), 0);
  EXPECT_EQ(BIODropFileByName(p.c_str()), 0);
  EXPECT_EQ(BIOFind(f, 2), nullptr);
  EXPECT_EQ(BIOFind(f, 3), nullptr);
  EXPECT_EQ(uint8_t(diskBlock(p, 2)[100]), 0x22);
}

TEST_F(CacheTest, PeekReadsTheFileNotTheCache) {
  start();
  std::string p = makeFile("a", 3);
  XFILE *f = openFile(p);
  change(f, 1, 0x99);
  uint8_t head[20];
  EXPECT_EQ(BIOPeek(f, 1, head, 20), 0);
  EXPECT_EQ(BYTGet16LE(head), -1);
  testing::internal::CaptureStderr();
  // Block 3 lies past the end of the file. The peek reports 1003 for the zero bytes it got, where
  // BIORead refuses such a block with 1024.
  EXPECT_EQ(BIOPeek(f, 3, head, 20), 1003);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "BIOPeek=" + p + ",#read=0. Block=3\n");
}

TEST_F(CacheTest, CopyBlockTakesNoReadAndMarksDirty) {
  start(30, 40, 40, 1, true);
  std::string p = makeFile("a", 3);
  std::string q = makeFile("b", 3);
  XFILE *f = openFile(p);
  XFILE *g = openFile(q);
  // The pin keeps the source from being chosen when the copy needs a buffer of its own.
  BIOBuffer *source = read(f, 2, BIO_PIN);
  // The source is not marked dirty, so this value exists only in its buffer. Finding it in the
  // other file shows that the copy came from memory.
  source->data[500] = 0x5C;
  int32_t physical = g->physicalReads;
  int16_t err = 0;
  BIOBuffer *copy = BIOCopyBlock(source, g, 1, &err);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g->physicalReads, physical);
  EXPECT_EQ(copy->flags, BIO_HOLDS | BIO_DIRTY);
  EXPECT_EQ(std::memcmp(copy->data, source->data, 1024), 0);
  BIOUnpin(source);
  EXPECT_EQ(BIOFlushFile(g), 0);
  EXPECT_EQ(uint8_t(diskBlock(q, 1)[500]), 0x5C);
  EXPECT_EQ(uint8_t(diskBlock(q, 1)[100]), 2);
}

TEST_F(CacheTest, ShortReadGives1003AndLeavesNoBuffer) {
  start();
  std::string p = makeFile("a", 2);
  XFILE *f = openFile(p);
  // Raising the count lets block 3 pass the range check, so the failure comes from the read
  // itself.
  f->FileTop = 5;  // the header claims more than the file holds
  testing::internal::CaptureStderr();
  int16_t err = 0;
  EXPECT_EQ(read(f, 3, BIO_READ_ONLY, &err), nullptr);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, 1003);
  EXPECT_EQ(BIOFind(f, 3), nullptr);
  EXPECT_EQ(messages.rfind("BIORead: FN=" + p + ", errno=", 0), 0u) << messages;
  EXPECT_NE(messages.find(". Block=3\n"), std::string::npos);
}

TEST_F(CacheTest, UnhashOfABufferNotInTheTableRaises) {
  start(30, 3, 3);
  std::string p = makeFile("a", 3);
  XFILE *f = openFile(p);
  BIOBuffer stray;
  stray.file = f;
  stray.block = 2;
  clearOutcome();
  // The result depends on the home node of block 2: 1033 if that node is free, 1034 if another
  // block occupies it.
  if (BIOHashNodeAt(BIOHash(f->slot, 2))->freeFlag) {
    EXPECT_EQ(BIOUnhash(&stray), 1033);
    EXPECT_EQ(lastRaised(), 1033);
  } else {
    EXPECT_EQ(BIOUnhash(&stray), 1034);
    EXPECT_EQ(lastRaised(), 1034);
  }
  BIOBuffer *b1 = read(f, 1);
  ASSERT_NE(b1, nullptr);
  stray.block = 1;  // the home node is in use, the buffer is not in it
  clearOutcome();
  // The cached buffer has the same file and block as the stray one, yet the removal fails, because
  // the buffer itself is matched and not just its key.
  EXPECT_EQ(BIOUnhash(&stray), 1034);
  EXPECT_EQ(lastRaised(), 1034);
}

TEST_F(CacheTest, TermWritesBackEveryDirtyBlock) {
  start();
  std::string p = makeFile("a", 3);
  XFILE *f = openFile(p);
  change(f, 1, 0x71);
  // No flush comes before this, so the shutdown itself must write the block.
  EXPECT_EQ(BIOTerm(), 0);
  EXPECT_FALSE(BIOStarted());
  EXPECT_EQ(uint8_t(diskBlock(p, 1)[100]), 0x71);
}

}  // namespace
