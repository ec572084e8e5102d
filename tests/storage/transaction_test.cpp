// Block access under transactions: shadow copies in the journal, abort and
// commit, the lock list, read transactions, try locks, file extension and
// the failures that end a transaction.
#include "tx_fixture.h"

namespace {

class TransactionTest : public TxTest {
 protected:
  // Blocks 1..blocks-1 carry their number in byte 100.
  std::string file5;
  void SetUp() override {
    TxTest::SetUp();
    start();
    file5 = makeFile("vak0005", 6);
    BIOTerm();
  }

  XFILE *open5() {
    int16_t err = 0;
    XFILE *f = MUOpenFile("vak0005", XF_READ_WRITE, &err);
    EXPECT_NE(f, nullptr) << err;
    return f;
  }
  static void change(XFILE *f, int32_t block, uint8_t value) {
    int16_t err = 0;
    BlockHandle *h = MUReadBlock(f, block, BIO_PIN, MU_ACCESS_UPDATE, &err);
    ASSERT_NE(h, nullptr) << err;
    h->data[200] = value;
    BIOMarkDirty(h->buffer);
  }
  static int shadows() {
    int n = 0;
    for (PINode *p = MULockListHead(); p; p = p->next)
      for (int i = 0; i < p->count; ++i) n += p->entries[i].Location != -1;
    return n;
  }
  // The blocks of a file's free list on disk.
  static std::vector<int32_t> freeList(const std::string &p) {
    std::vector<int32_t> out;
    for (int32_t b = diskInt32(p, 0, DBH_FREE_HEAD); b > 0 && out.size() < 1000; b = diskInt32(p, b, DBH_FREE_HEAD))
      out.push_back(b);
    return out;
  }
  std::string journal() { return path("vaktrans." + std::to_string(MU().slot)); }
};

TEST_F(TransactionTest, OpenUpdateWritesOnlyTheJournalAndAbortLeavesNoTrace) {
  ASSERT_EQ(startAgent(), 0);
  const std::string before = disk(file5);
  const size_t journalAtStart = disk(journal()).size();
  ASSERT_NE(MUBegin(MU_UPDATE_TRANSACTION), 0);
  XFILE *f = open5();
  // Block 1 is read before its change: its read lock becomes a shadow copy.
  int16_t err = 0;
  ASSERT_NE(MUReadBlock(f, 1, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr);
  std::vector<int32_t> locations;
  for (int32_t b : {1, 3, 4}) change(f, b, uint8_t(0x70 + b));
  for (PINode *p = MULockListHead(); p; p = p->next)
    for (int i = 0; i < p->count; ++i)
      if (p->entries[i].Location != -1) locations.push_back(p->entries[i].Location);
  ASSERT_EQ(locations.size(), 3u);
  // Reading a changed block gives the shadow copy, not the file's block.
  for (int32_t b : {3, 1}) {
    BlockHandle *h = MUReadBlock(f, b, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->data[200], 0x70 + b);
    EXPECT_EQ(h->block, b);
    EXPECT_EQ(h->file, f);
    EXPECT_NE(h->buffer->file, f);
  }
  // The cache writes the shadow copies to the journal only.
  ASSERT_EQ(BIOFlushFile(f), 0);
  ASSERT_EQ(XFFlush(MUJournalFile()), 0);
  EXPECT_EQ(disk(file5), before);
  EXPECT_GT(disk(journal()).size(), journalAtStart);
  XFClose(f);

  EXPECT_EQ(MUAbort(), 0);
  EXPECT_EQ(MU().transNumber, 0);
  EXPECT_EQ(MULockListHead(), nullptr);
  EXPECT_EQ(disk(file5), before);
  // The three journal blocks are back on the journal's free list.
  std::vector<int32_t> freed = freeList(journal());
  for (int32_t loc : locations) EXPECT_NE(std::find(freed.begin(), freed.end(), loc), freed.end()) << loc;
}

// Files that are no numbered database files take the plain block path
// inside an update transaction, whatever their names end in (a user's
// compiled procedures, code files in a ".ws" folder, the compile work
// file, a file whose name carries the not-shared flag byte): no lock-list entry, no shadow
// block in the journal, the change written to the file itself.
TEST_F(TransactionTest, FilesOtherThanNumberedDatabaseFilesTakeThePlainPath) {
  ASSERT_EQ(::mkdir(path("servcomp").c_str(), 0770), 0);
  ASSERT_EQ(::mkdir(path("vak0001.ws").c_str(), 0770), 0);
  struct Case {
    std::string name;
    bool flagged;
    bool locked;
  } cases[] = {
      {"servcomp/clerk2024", false, false}, {"vak0001.ws/prog0001", false, false},
      {"vak0001.ws/vak0008", false, false}, {"vakcomp.12345", false, false},
      {"servcomp/vak0007", true, false},    {"vak0007", false, true},
  };
  start();
  for (const Case &c : cases) makeFile(c.name, 3);
  BIOTerm();
  ASSERT_EQ(startAgent(), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const size_t journalBefore = disk(journal()).size();
    ASSERT_NE(MUBegin(MU_UPDATE_TRANSACTION), 0);
    std::string name = (c.flagged ? std::string(1, char(XF_NAME_NOT_SHARED)) : std::string()) + path(c.name);
    int16_t err = 0;
    XFILE *f = MUOpenFile(name.c_str(), XF_READ_WRITE, &err);
    ASSERT_NE(f, nullptr) << err;
    change(f, 1, 0x5A);
    EXPECT_EQ(MULockListCount() > 0, c.locked);
    EXPECT_EQ(shadows(), c.locked ? 1 : 0);
    ASSERT_EQ(BIOFlushFile(f), 0);
    ASSERT_EQ(XFFlush(MUJournalFile()), 0);
    EXPECT_EQ(disk(journal()).size() > journalBefore, c.locked);
    EXPECT_EQ(uint8_t(disk(path(c.name))[1024 + 200]) == 0x5A, !c.locked);
    XFClose(f);
    EXPECT_EQ(MUCommit(), 0);
    EXPECT_EQ(uint8_t(disk(path(c.name))[1024 + 200]), 0x5A);
  }
}

// Only "automatic recovery" or "audit updates" make a commit write journal
// records and flush the journal; without them the commit leaves the journal
// on disk as it was, and its shadow blocks are still free for the next
// transaction.
TEST_F(TransactionTest, CommitWritesTheJournalOnlyForRecoveryOrAudit) {
  struct Case {
    const char *options;
    bool written;
  } cases[] = {{"", false}, {"automatic recovery yes\n", true}, {"audit updates yes\n", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    configureDb(c.options);
    ASSERT_EQ(startAgent(), 0);
    MUBegin(MU_UPDATE_TRANSACTION);
    XFILE *f = open5();
    for (int32_t b : {1, 2, 3}) change(f, b, uint8_t(0x30 + b));
    XFClose(f);
    const std::string before = disk(journal());
    EXPECT_EQ(MUCommit(), 0);
    EXPECT_EQ(disk(journal()) != before, c.written);
    EXPECT_EQ(uint8_t(disk(file5)[3 * 1024 + 200]), 0x33);
    MUBegin(MU_UPDATE_TRANSACTION);
    f = open5();
    change(f, 4, 0x34);
    XFClose(f);
    EXPECT_EQ(MUCommit(), 0);
    EXPECT_EQ(uint8_t(disk(file5)[4 * 1024 + 200]), 0x34);
    ASSERT_EQ(stopAgent(), 0);
  }
}

TEST_F(TransactionTest, CommitCopiesBackAndReleasesTheLocks) {
  ASSERT_EQ(startAgent(), 0);
  const std::string before = disk(file5);
  MUBegin(MU_UPDATE_TRANSACTION);
  XFILE *f = open5();
  change(f, 2, 0x42);
  change(f, 2, 0x43);  // a second change of a block makes no second copy
  change(f, 5, 0x55);
  EXPECT_EQ(shadows(), 2);
  EXPECT_EQ(MULockListCount(), 3);  // the header's read lock and the two blocks
  XFClose(f);
  EXPECT_EQ(MUCommit(), 0);
  std::string after = disk(file5);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(uint8_t(after[2 * 1024 + 200]), 0x43);
  EXPECT_EQ(uint8_t(after[5 * 1024 + 200]), 0x55);
  // Apart from the changed bytes and the write counters of the two blocks
  // nothing moved.
  for (int b : {2, 5}) {
    after[size_t(b) * 1024 + 200] = before[size_t(b) * 1024 + 200];
    after[size_t(b) * 1024 + 2] = before[size_t(b) * 1024 + 2];
    after[size_t(b) * 1024 + 3] = before[size_t(b) * 1024 + 3];
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(MULockListHead(), nullptr);
  // The locks are gone: another process takes the block exclusively at once.
  Agent other({startAgent, [] {
                 MUBegin(MU_UPDATE_TRANSACTION);
                 int16_t err = 0;
                 XFILE *g = MUOpenFile("vak0005", XF_READ_WRITE, &err);
                 if (!g) return int(err);
                 BlockHandle *h = MUReadBlock(g, 2, BIO_PIN, MU_ACCESS_UPDATE | MU_TRY, &err);
                 if (!h) return int(err);
                 MUReleaseBlock(h);
                 return int(MUCommit());
               }});
  ASSERT_EQ(other.run(0), 0);
  EXPECT_EQ(other.run(1), 0);
}

TEST_F(TransactionTest, AFileRemovedInTheTransactionLosesItsShadowCopiesAndKeepsItsLocks) {
  start();
  const std::string file6 = makeFile("vak0006", 3);
  BIOTerm();
  ASSERT_EQ(startAgent(), 0);
  MUBegin(MU_UPDATE_TRANSACTION);
  XFILE *f = open5();
  change(f, 2, 0x42);
  change(f, 5, 0x55);
  XFClose(f);
  int16_t err = 0;
  XFILE *g = MUOpenFile("vak0006", XF_READ_WRITE, &err);
  ASSERT_NE(g, nullptr) << err;
  change(g, 1, 0x61);
  XFClose(g);
  EXPECT_EQ(shadows(), 3);
  const int locks = MULockListCount();
  ASSERT_EQ(XFDelete("vak0005"), 0);
  MUForgetFileChanges("vak0005");
  EXPECT_EQ(shadows(), 1);
  EXPECT_EQ(MULockListCount(), locks);
  // Made again under its number, the file gets nothing of the commit; the
  // other file gets its change.
  ASSERT_EQ(XFCreate("vak0005"), 0);
  const std::string fresh = disk(file5);
  ASSERT_EQ(fresh.size(), 1024u);
  EXPECT_EQ(MUCommit(), 0);
  EXPECT_EQ(disk(file5), fresh);
  EXPECT_EQ(uint8_t(disk(file6)[1 * 1024 + 200]), 0x61);
  EXPECT_EQ(MULockListHead(), nullptr);
  ASSERT_EQ(stopAgent(), 0);
}

TEST_F(TransactionTest, WithoutDeferredWritesSharedFilesWriteSynchronously) {
  configureDb("deferred writes no\nautomatic recovery yes\n");
  ASSERT_EQ(startAgent(), 0);
  MUBegin(MU_UPDATE_TRANSACTION);
  XFILE *f = open5();
  EXPECT_TRUE(f->syncWrites);
  change(f, 4, 0x44);
  XFClose(f);
  EXPECT_EQ(MUCommit(), 0);
  EXPECT_EQ(uint8_t(disk(file5)[4 * 1024 + 200]), 0x44);
}

// The copy-back syncs each file it wrote once, however many blocks it
// copied (a file that grew as well); "deferred writes" yes syncs none.
TEST_F(TransactionTest, CopyBackSyncsEachFileOnce) {
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred);
    configureDb(deferred ? "deferred writes yes\n" : "deferred writes no\n");
    start();
    makeFile("vak0006", 3);
    BIOTerm();
    ASSERT_EQ(startAgent(), 0);
    MUBegin(MU_UPDATE_TRANSACTION);
    XFILE *f = open5();
    int16_t err = 0;
    XFILE *g = MUOpenFile("vak0006", XF_READ_WRITE, &err);
    ASSERT_NE(g, nullptr) << err;
    for (int32_t b = 1; b < 6; ++b) change(f, b, uint8_t(0x60 + b));
    BlockHandle *grown = MUNewBlock(g, &err, 1);
    ASSERT_NE(grown, nullptr) << err;
    MUReleaseBlock(grown);
    change(g, 1, 0x61);
    XFClose(f);
    XFClose(g);
    const int64_t before = XFSyncCount();
    EXPECT_EQ(MUCommit(), 0);
    EXPECT_EQ(XFSyncCount() - before, deferred ? 0 : 2);
    EXPECT_EQ(uint8_t(disk(file5)[5 * 1024 + 200]), 0x65);
    EXPECT_EQ(disk(path("vak0006")).size(), 4u * 1024);
    ASSERT_EQ(stopAgent(), 0);
  }
}

TEST_F(TransactionTest, UpdateInAReadTransactionEndsIt) {
  ASSERT_EQ(startAgent(), 0);
  MUBegin(MU_READ_TRANSACTION);
  XFILE *f = open5();
  int16_t err = 0;
  ASSERT_NE(MUReadBlock(f, 1, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr);
  EXPECT_EQ(MUReadBlock(f, 2, BIO_PIN, MU_ACCESS_UPDATE, &err), nullptr);
  EXPECT_EQ(err, 2010);
  EXPECT_STREQ(MULockReasonText(MULockReason()), "an update in a read transaction");
  EXPECT_EQ(MU().transNumber, 0);
  EXPECT_EQ(MU().transMode, MU_NO_TRANSACTION);
  EXPECT_EQ(MULockListHead(), nullptr);
  XFClose(f);
}

TEST_F(TransactionTest, TryLockThatMeetsAnotherUsersLockLeavesTheTransactionOpen) {
  Agent holder({startAgent, [] {
                  MUBegin(MU_UPDATE_TRANSACTION);
                  int16_t err = 0;
                  XFILE *g = MUOpenFile("vak0005", XF_READ_WRITE, &err);
                  if (!g) return int(err);
                  BlockHandle *h = MUReadBlock(g, 1, BIO_PIN, MU_ACCESS_UPDATE, &err);
                  if (!h) return int(err);
                  h->data[200] = 9;
                  BIOMarkDirty(h->buffer);
                  return 0;
                },
                [] { return int(MUCommit()); }});
  ASSERT_EQ(holder.run(0), 0);
  ASSERT_EQ(holder.run(1), 0);
  ASSERT_EQ(startAgent(), 0);
  const int32_t n = MUBegin(MU_UPDATE_TRANSACTION);
  XFILE *f = open5();
  int16_t err = 0;
  for (int access : {MU_ACCESS_READ | MU_TRY, MU_ACCESS_UPDATE | MU_TRY}) {
    EXPECT_EQ(MUReadBlock(f, 1, BIO_READ_ONLY, access, &err), nullptr);
    EXPECT_EQ(err, 2100);
    EXPECT_EQ(MU().transNumber, n);
  }
  change(f, 2, 0x22);
  XFClose(f);
  EXPECT_EQ(MUCommit(), 0);
  EXPECT_EQ(uint8_t(disk(file5)[2 * 1024 + 200]), 0x22);
  EXPECT_EQ(holder.run(2), 0);
}

TEST_F(TransactionTest, FileNumberAtTheMaximumGives8837) {
  configureDb("maximum file number 12\n");
  start();
  makeFile("vak0012");
  makeFile("vak0011");
  BIOTerm();
  ASSERT_EQ(startAgent(), 0);
  MUBegin(MU_UPDATE_TRANSACTION);
  int16_t err = 0;
  XFILE *ok = MUOpenFile("vak0011", XF_READ_WRITE, &err);
  ASSERT_NE(ok, nullptr);
  XFClose(ok);
  EXPECT_EQ(MUOpenFile("vak0012", XF_READ_WRITE, &err), nullptr);
  EXPECT_EQ(err, 8837);
  EXPECT_EQ(MU().transNumber, 0);
  EXPECT_EQ(MULockListHead(), nullptr);
}

TEST_F(TransactionTest, LockListRecordsEachBlockOnceAndEscalatesPastTheWriteCount) {
  configureDb("maximum write count 2\n");
  ASSERT_EQ(startAgent(), 0);
  MUBegin(MU_UPDATE_TRANSACTION);
  XFILE *f = open5();
  int16_t err = 0;
  for (int i = 0; i < 2; ++i) ASSERT_NE(MUReadBlock(f, 1, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr);
  EXPECT_EQ(MULockListCount(), 2);  // header and block 1
  const int32_t held = MU().heldLocks;
  ASSERT_NE(MUReadBlock(f, 1, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr);
  EXPECT_EQ(MU().heldLocks, held);
  change(f, 1, 1);
  change(f, 2, 2);
  EXPECT_EQ(MUFindFileEntry(5)->FileLock, MU_FILE_LOCK_NONE);
  change(f, 3, 3);
  EXPECT_EQ(MUFindFileEntry(5)->FileLock, MU_FILE_LOCK_EXCLUSIVE);
  EXPECT_EQ(MUFindFileEntry(5)->WCount, 3);
  EXPECT_EQ(shadows(), 3);
  XFClose(f);
  EXPECT_EQ(MUCommit(), 0);
  for (int b : {1, 2, 3}) EXPECT_EQ(uint8_t(disk(file5)[size_t(b) * 1024 + 200]), b);
}

TEST_F(TransactionTest, ReadTransactionKeepsOnlyTheMostRecentReadLocks) {
  configureDb("maximum readonly locks 3\n");
  ASSERT_EQ(startAgent(), 0);
  MUBegin(MU_READ_TRANSACTION);
  int16_t err = 0;
  XFILE *f = MUOpenFile("vak0005", XF_READ, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FileTop, 2147483647);
  for (int32_t b = 1; b <= 5; ++b) ASSERT_NE(MUReadBlock(f, b, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr);
  std::vector<int32_t> held;
  for (PINode *p = MULockListHead(); p; p = p->next)
    for (int i = 0; i < p->count; ++i) held.push_back(p->entries[i].BlockNum);
  EXPECT_EQ(held, (std::vector<int32_t>{3, 4, 5}));
  // A touched lock becomes the youngest and survives the next read.
  ASSERT_NE(MUReadBlock(f, 3, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr);
  ASSERT_NE(MUReadBlock(f, 1, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr);
  held.clear();
  for (PINode *p = MULockListHead(); p; p = p->next)
    for (int i = 0; i < p->count; ++i) held.push_back(p->entries[i].BlockNum);
  EXPECT_EQ(held, (std::vector<int32_t>{1, 3, 5}));
  XFClose(f);
  EXPECT_EQ(MUCommit(), 0);
  EXPECT_EQ(MULockListHead(), nullptr);
}

TEST_F(TransactionTest, ReadLockPastTheLimitFreesTheLeastRecentlyUsedBlockForOtherProcesses) {
  // Three read locks at most; the open itself holds block 0.
  configureDb("maximum readonly locks 3\n");
  static XFILE *f = nullptr;
  auto read = [](int32_t b) {
    return [b] {
      int16_t err = 0;
      return MUReadBlock(f, b, BIO_READ_ONLY, MU_ACCESS_READ, &err) ? 0 : int(err);
    };
  };
  Agent a({startAgent,
           [] {
             MUBegin(MU_READ_TRANSACTION);
             int16_t err = 0;
             f = MUOpenFile("vak0005", XF_READ, &err);
             return f ? 0 : int(err);
           },
           read(0), read(1), read(2), read(3), read(4), [] { return int(MU().slot); }});
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(a.run(1), 0);
  const int slot = a.run(7);
  auto held = [&] {
    std::vector<int32_t> out;
    for (int32_t b = 0; b <= 4; ++b)
      if (holder(MULockOffset(5, b) + slot, 1) == a.pid()) out.push_back(b);
    return out;
  };
  // Step, then the blocks whose lock byte the agent holds afterwards.
  const struct {
    int step;
    std::vector<int32_t> held;
  } cases[] = {
      {3, {0, 1}},
      {4, {0, 1, 2}},   // at the limit: nothing given back
      {2, {0, 1, 2}},   // block 0 used again becomes the youngest
      {5, {0, 2, 3}},   // block 1 is now the least recently used, not block 0
      {4, {0, 2, 3}},
      {6, {2, 3, 4}},
      {2, {0, 2, 4}},   // block 0, given back before, is locked again
  };
  for (const auto &c : cases) {
    ASSERT_EQ(a.run(c.step), 0) << c.step;
    EXPECT_EQ(held(), c.held) << "after step " << c.step;
  }
}

TEST_F(TransactionTest, NewBlocksBecomeRealOnlyAtCommitAndTheFileIsExtendedFirst) {
  configureDb("file extend 4\n");
  ASSERT_EQ(startAgent(), 0);
  const std::string before = disk(file5);
  ASSERT_EQ(diskInt32(file5, 0, DBH_FILE_TOP), 6);
  ASSERT_EQ(diskInt32(file5, 0, DBH_FREE_HEAD), -1);
  MUBegin(MU_UPDATE_TRANSACTION);
  XFILE *f = open5();
  int16_t err = 0;
  BlockHandle *h = MUNewBlock(f, &err, 1);
  ASSERT_NE(h, nullptr) << err;
  EXPECT_EQ(h->block, 6);
  h->data[100] = 0x66;
  BIOMarkDirty(h->buffer);
  // The shadowed header: FileTop 10, blocks 7 to 9 chained on the free list.
  BlockHandle *hd = MUReadBlock(f, 0, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  ASSERT_NE(hd, nullptr);
  EXPECT_EQ(BYTGet32LE(hd->data + DBH_FILE_TOP), 10);
  EXPECT_EQ(BYTGet32LE(hd->data + DBH_FREE_HEAD), 7);
  for (int32_t b = 7; b <= 9; ++b) {
    BlockHandle *nb = MUReadBlock(f, b, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    ASSERT_NE(nb, nullptr);
    EXPECT_EQ(BYTGet32LE(nb->data + DBH_FREE_HEAD), b < 9 ? b + 1 : -1);
    EXPECT_EQ(BYTGet16LE(nb->data + DBH_OWNER), -1);
  }
  XFClose(f);
  EXPECT_EQ(disk(file5), before);
  EXPECT_EQ(MUCommit(), 0);
  EXPECT_EQ(disk(file5).size(), 10u * 1024);
  EXPECT_EQ(diskInt32(file5, 0, DBH_FILE_TOP), 10);
  EXPECT_EQ(diskInt32(file5, 0, DBH_FREE_HEAD), 7);
  EXPECT_EQ(uint8_t(diskBlock(file5, 6)[100]), 0x66);
  EXPECT_EQ(diskInt32(file5, 9, DBH_FREE_HEAD), -1);
}

TEST_F(TransactionTest, FreeingAFreeBlockChangesNothing) {
  ASSERT_EQ(startAgent(), 0);
  MUBegin(MU_UPDATE_TRANSACTION);
  XFILE *f = open5();
  int16_t err = 0;
  BlockHandle *h = MUReadBlock(f, 2, BIO_PIN, MU_ACCESS_UPDATE, &err);
  ASSERT_NE(h, nullptr);
  BYTPut16LE(h->data + DBH_OWNER, 0);  // a block in use
  BIOMarkDirty(h->buffer);
  h = MUReadBlock(f, 2, BIO_PIN, MU_ACCESS_UPDATE, &err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MUFreeBlock(h), 0);
  h = MUReadBlock(f, 2, BIO_PIN, MU_ACCESS_UPDATE, &err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BYTGet16LE(h->data), -1);
  const int count = MULockListCount();
  EXPECT_EQ(MUFreeBlock(h), 0);
  EXPECT_EQ(MULockListCount(), count);
  XFClose(f);
  EXPECT_EQ(MUCommit(), 0);
  EXPECT_EQ(diskInt32(file5, 0, DBH_FREE_HEAD), 2);
  EXPECT_EQ(diskInt16(file5, 2, DBH_OWNER), -1);
  EXPECT_EQ(diskInt32(file5, 2, DBH_FREE_HEAD), -1);
}

TEST_F(TransactionTest, FilesOfDifferentDirectoriesWithOneNumberKeepTheirOwnEntries) {
  XFILE a = numberedFile(7), b = numberedFile(7);
  a.slot = b.slot = -1;
  ASSERT_EQ(MUAllocFileTable(10), 0);
  MUSetTransaction(5, MU_UPDATE_TRANSACTION);
  MUBeginLockState();
  PIPosition pos, out;
  MULockListLocate(7, 3, &pos, 0);
  ASSERT_EQ(MULockListInsert(&a, 3, 11, pos, &out, 0), 0);
  EXPECT_FALSE(MULockListLocate(7, 3, &pos, 10001));
  ASSERT_EQ(MULockListInsert(&b, 3, 12, pos, &out, 10001), 0);
  ASSERT_TRUE(MULockListLocate(7, 3, &pos, 0));
  EXPECT_EQ(MULockListAt(pos)->Location, 11);
  ASSERT_TRUE(MULockListLocate(7, 3, &pos, 10001));
  EXPECT_EQ(MULockListAt(pos)->Location, 12);
  // Block -1 still finds the file's first entry of any directory.
  ASSERT_TRUE(MULockListLocate(7, -1, &pos));
  EXPECT_EQ(MULockListAt(pos)->Dir, 0);
  MUReleaseAll(0, 0);
  MUSetTransaction(0, MU_NO_TRANSACTION);
  MUFreeFileTable();
}

}  // namespace
