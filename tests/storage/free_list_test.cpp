// The free list: last in, first out; growth by "file extend" blocks with the
// extra blocks on the list in ascending order; what is on disk afterwards.
#include "storage_fixture.h"

namespace {

class FreeListTest : public StorageTest {
 protected:
  XFILE *openFile(const std::string &p) {
    int16_t err = 0;
    XFILE *f = XFOpen(p.c_str(), XF_READ_WRITE, &err, 1, 0);
    EXPECT_NE(f, nullptr) << err;
    return f;
  }
  int32_t alloc(XFILE *f) {
    int16_t err = 0;
    BIOBuffer *b = BIOAlloc(f, &err, 1);
    EXPECT_NE(b, nullptr) << err;
    if (!b) return -2;
    EXPECT_TRUE(b->flags & BIO_PINNED);
    int32_t n = b->block;
    BIOMarkDirty(b);
    return n;
  }
  void freeBlock(XFILE *f, int32_t block) {
    int16_t err = 0;
    BIOBuffer *b = BIORead(f, block, BIO_PIN, &err);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(BIOFree(b), 0);
  }
};

TEST_F(FreeListTest, FreedBlocksComeBackLastInFirstOut) {
  start();
  std::string p = makeFile("vak0001", 11);  // blocks 0..10
  XFILE *f = openFile(p);
  freeBlock(f, 7);
  freeBlock(f, 9);
  ASSERT_EQ(XFFlush(f), 0);
  // On disk: the header's head is 9, block 9 links to 7, block 7 ends the list.
  EXPECT_EQ(diskInt32(p, 0, 4), 9);
  EXPECT_EQ(diskInt16(p, 9, 0), -1);
  EXPECT_EQ(diskInt32(p, 9, 4), 7);
  EXPECT_EQ(diskInt16(p, 7, 0), -1);
  EXPECT_EQ(diskInt32(p, 7, 4), -1);
  // Freed blocks keep their other bytes.
  EXPECT_EQ(uint8_t(diskBlock(p, 9)[100]), 9);

  EXPECT_EQ(alloc(f), 9);
  EXPECT_EQ(alloc(f), 7);
  EXPECT_EQ(alloc(f), 11);  // list empty: a new block at the end
  ASSERT_EQ(XFFlush(f), 0);
  EXPECT_EQ(diskInt32(p, 0, 4), -1);
  EXPECT_EQ(diskInt32(p, 0, 12), 12);
  EXPECT_EQ(f->FileTop, 12);
}

TEST_F(FreeListTest, NewBlockIsWrittenAtOnce) {
  start();
  std::string p = makeFile("vak0001");
  XFILE *f = openFile(p);
  int16_t err = 0;
  BIOBuffer *b = BIOAlloc(f, &err, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->block, 1);
  // The file has grown on disk before anything is marked dirty.
  std::string expected = std::string("\xFF\xFF", 2) + std::string(1022, '\0');
  EXPECT_EQ(diskBlock(p, 1), expected);
  EXPECT_EQ(f->XTended, 1);
  BIOUnpin(b);
}

TEST_F(FreeListTest, FileExtendPutsTheExtraBlocksOnTheListInAscendingOrder) {
  start(30, 40, 40, 5);
  std::string p = makeFile("vak0001");
  XFILE *f = openFile(p);
  EXPECT_EQ(alloc(f), 1);
  EXPECT_EQ(f->FileTop, 6);
  ASSERT_EQ(XFFlush(f), 0);
  EXPECT_EQ(disk(p).size(), 6u * 1024);
  EXPECT_EQ(diskInt32(p, 0, 12), 6);
  EXPECT_EQ(diskInt32(p, 0, 4), 2);
  for (int b = 2; b <= 5; ++b) {
    EXPECT_EQ(diskInt16(p, b, 0), -1);
    EXPECT_EQ(diskInt32(p, b, 4), b < 5 ? b + 1 : -1);
  }
  for (int b = 2; b <= 5; ++b) EXPECT_EQ(alloc(f), b);
  EXPECT_EQ(alloc(f), 6);  // the next growth
  EXPECT_EQ(f->FileTop, 11);
  // Extend 2 (exactly one block) does not grow the file by more.
  for (int b = 7; b <= 10; ++b) EXPECT_EQ(alloc(f), b);
  int16_t err = 0;
  BIOBuffer *one = BIOAlloc(f, &err, 2);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->block, 11);
  EXPECT_EQ(f->FileTop, 12);
  BIOMarkDirty(one);
}

TEST_F(FreeListTest, ExtensionFailureStillReturnsTheBlockAndKeepsTheFileSound) {
  start(30, 2, 40, 3);  // two buffers: the header and the new block are pinned
  std::string p = makeFile("vak0001");
  XFILE *f = openFile(p);
  int16_t err = 0;
  BIOBuffer *b = BIOAlloc(f, &err, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(err, 1004);
  EXPECT_EQ(b->block, 1);
  BIOMarkDirty(b);
  ASSERT_EQ(XFFlush(f), 0);
  EXPECT_EQ(diskInt32(p, 0, 12), 2);
  EXPECT_EQ(diskInt32(p, 0, 4), -1);
}

TEST_F(FreeListTest, FreeingTheHeaderBlockIsRefused) {
  start();
  std::string p = makeFile("vak0001", 2);
  XFILE *f = openFile(p);
  int16_t err = 0;
  BIOBuffer *h = BIORead(f, 0, BIO_PIN, &err);
  EXPECT_EQ(BIOFree(h), 1024);
  BIOUnpin(h);
  // A free-list head of 0 (damaged header) is not handed out.
  BYTPut32LE(h->data + 4, 0);
  BIOMarkDirty(h);
  EXPECT_EQ(BIOAlloc(f, &err, 1), nullptr);
  EXPECT_EQ(err, 1024);
  EXPECT_FALSE(h->flags & BIO_PINNED);
}

}  // namespace
