// The block-access interface on its plain path, and that an installed path
// receives the calls.
#include "storage/files/block_access.h"
#include "storage_fixture.h"

namespace {

// Opens small files and reads, takes and frees blocks through the MU calls, first with nothing
// installed and then with a path of the test's own in front. The plain tests follow a block from
// its pinned handle through XFFlush to the bytes on disk, so both the cache flags and the free
// chain are checked. The last test copies the plain path, puts counting functions in place of some
// of its own, and takes the copy out again before it ends.
class BlockAccessTest : public StorageTest {};

TEST_F(BlockAccessTest, PlainPathReadsChangesAllocatesAndFrees) {
  start(30, 40, 40, 1);
  std::string p = makeFile("vak0010", 3);
  int16_t err = 0;
  XFILE *f = MUOpenFile(p.c_str(), XF_READ_WRITE, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->filenum, -1);
  EXPECT_EQ(f->FileTop, 3);

  BlockHandle *h = MUReadBlock(f, 2, BIO_PIN, MU_ACCESS_UPDATE, &err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->file, f);
  EXPECT_EQ(h->block, 2);
  EXPECT_EQ(h->data, h->buffer->data);
  EXPECT_EQ(h->transaction, 0);
  EXPECT_EQ(h->data[100], 2);
  EXPECT_TRUE(h->buffer->flags & BIO_PINNED);
  h->data[100] = 0x20;
  BIOMarkDirty(h->buffer);

  // The file was made with blocks 0 to 2, so extending it must give block 3.
  BlockHandle *n = MUNewBlock(f, &err, 1);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->block, 3);
  EXPECT_TRUE(n->buffer->flags & BIO_PINNED);
  MUReleaseBlock(n);
  EXPECT_FALSE(n->buffer->flags & BIO_PINNED);
  MUPinBlock(n);
  EXPECT_TRUE(n->buffer->flags & BIO_PINNED);
  BIOMarkDirty(n->buffer);

  BlockHandle *r = MUReadBlock(f, 1, BIO_PIN, MU_ACCESS_UPDATE, &err);
  ASSERT_NE(r, nullptr);
  BYTPut16LE(r->data, 0);  // a record page of sub-file 0
  EXPECT_EQ(MUFreeBlock(r), 0);
  // Freeing it again does not chain it twice.
  r = MUReadBlock(f, 1, BIO_PIN, MU_ACCESS_UPDATE, &err);
  EXPECT_EQ(MUFreeBlock(r), 0);
  EXPECT_FALSE(r->buffer->flags & BIO_PINNED);
  ASSERT_EQ(XFFlush(f), 0);
  // Byte 4 of block 0 holds the head of the free chain, and a free block holds its successor at
  // the same place. Chained twice, block 1 would name itself there instead of -1.
  EXPECT_EQ(diskInt32(p, 0, 4), 1);
  EXPECT_EQ(diskInt32(p, 1, 4), -1);
  EXPECT_EQ(uint8_t(diskBlock(p, 2)[100]), 0x20);

  EXPECT_EQ(MUReadBlock(f, 9, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr);
  EXPECT_EQ(err, 1024);
  EXPECT_EQ(XFClose(f), 0);
}

TEST_F(BlockAccessTest, ReadOnlyAndNotSharedNamesOpenOnThePlainPath) {
  start();
  std::string p = makeFile("vak0011", 2);
  int16_t err = 0;
  // A leading byte 1 makes a read-write open fail with 1030. A leading byte 3 opens for reading,
  // and sysname then holds the name without that byte.
  EXPECT_EQ(MUOpenFile((std::string("\x01") + p).c_str(), XF_READ_WRITE, &err), nullptr);
  EXPECT_EQ(err, 1030);
  XFILE *f = MUOpenFile((std::string("\x03") + p).c_str(), XF_READ, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->sysname, p);
}

// A path that records what it is asked and hands the work to the plain path.
int openCalls, readCalls, newCalls, freeCalls;

TEST_F(BlockAccessTest, InstalledPathReceivesEveryOperation) {
  start();
  BlockAccessPath path = MUPlainPath();
  path.openFile = [](const char *name, int mode, int16_t *err) {
    ++openCalls;
    return MUPlainOpenFile(name, mode, err);
  };
  path.readBlock = [](XFILE *f, int32_t b, int biomode, int access, int16_t *err) {
    ++readCalls;
    return MUPlainReadBlock(f, b, biomode, access, err);
  };
  path.newBlock = [](XFILE *f, int16_t *err, int extend) {
    ++newCalls;
    return MUPlainNewBlock(f, err, extend);
  };
  path.freeBlock = [](BlockHandle *h) {
    ++freeCalls;
    return MUPlainFreeBlock(h);
  };
  // On the plain path a handle's transaction is 0, so 4711 shows that the read asked the installed
  // path.
  path.lastTransaction = [] { return int32_t(4711); };
  MUSetBlockAccessPath(&path);
  std::string p = makeFile("vak0012", 2);
  int16_t err = 0;
  XFILE *f = MUOpenFile(p.c_str(), XF_READ_WRITE, &err);
  BlockHandle *h = MUReadBlock(f, 1, BIO_PIN, MU_ACCESS_UPDATE, &err);
  EXPECT_EQ(h->transaction, 4711);
  MUFreeBlock(h);
  BlockHandle *n = MUNewBlock(f, &err, 1);
  MUReleaseBlock(n);
  // Null brings the plain path back, so the read that follows must leave readCalls at 1.
  MUSetBlockAccessPath(nullptr);
  MUReadBlock(f, 1, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  EXPECT_EQ(openCalls, 1);
  EXPECT_EQ(readCalls, 1);
  EXPECT_EQ(newCalls, 1);
  EXPECT_EQ(freeCalls, 1);
  EXPECT_EQ(&MUCurrentPath(), &MUPlainPath());
}

}  // namespace
