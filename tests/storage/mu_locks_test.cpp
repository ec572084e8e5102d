// Byte-range block locks between real processes: offsets, readers and
// writers, write intents against file-level shared locks, escalation past
// the limits, time-outs and deadlocks.
#include "mu_fixture.h"

namespace {

class MULocksTest : public MultiUserTest {};

using Clock = std::chrono::steady_clock;

TEST_F(MULocksTest, OffsetsForTheDefaults) {
  // U 100, no concurrent-user limit: base 100 + 4; M = min(400, 10000).
  EXPECT_EQ(MU().base, 104);
  const MULockFileRecord *rec = MULockFileRec(0);
  EXPECT_EQ(rec->maxbnum, (2147483647LL - 104) / (400 * 100) - 2);
  EXPECT_EQ(rec->maxbnum, 53685);
  EXPECT_EQ(rec->fs, 5368700);
  EXPECT_EQ(MULockOffset(1, -2), 5368804);
  EXPECT_EQ(MULockOffset(1, -1), 5368904);
  EXPECT_EQ(MULockOffset(1, 0), 5369004);
  EXPECT_EQ(MULockOffset(1, 53685), 5369004);   // block MAXBNUM shares block 0's range
  EXPECT_EQ(MULockOffset(1, 53686), 5369104);
  EXPECT_EQ(MULockOffset(2, 0), 5369004 + 5368700);
  // The region of the highest file number ends below 2^31 - 1.
  EXPECT_LE(MULockOffset(399, 53684) + 100, 2147483647LL);

  Agent a({startAgent, [] { return int(MUDictLock(1)); }, [] { return int(MUDictLock(3)); },
           [] { return int(MULockBlock(nullptr, MU_LOCK_SHARED, 1, 53685, nullptr)); }, [] { return int(MU().slot); }});
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(a.run(1), 0);
  EXPECT_EQ(holder(5369004, 100), a.pid());
  EXPECT_EQ(holder(5369003, 1), 0);
  EXPECT_EQ(holder(5369104, 1), 0);
  ASSERT_EQ(a.run(2), 0);
  EXPECT_EQ(holder(5369004, 100), 0);
  // A reader of block MAXBNUM locks only its own byte of block 0's range.
  ASSERT_EQ(a.run(3), 0);
  const int slot = a.run(4);
  EXPECT_EQ(holder(5369004 + slot, 1), a.pid());
  EXPECT_EQ(holder(5369004 + slot + 1, 100 - slot - 1), 0);
}

TEST_F(MULocksTest, LargeFileLockingUsesOffsetsBeyond2G) {
  configureDb("large file locking yes\n");
  const MULockFileRecord *rec = MULockFileRec(0);
  EXPECT_EQ(rec->maxlkpos, 1099511627775LL);
  EXPECT_EQ(rec->maxbnum, (1099511627775LL - 104) / 40000 - 2);
  const int32_t last = int32_t(rec->maxbnum - 1);
  const int64_t top = MULockOffset(399, last);
  EXPECT_EQ(top, 399 * rec->fs + (int64_t(last) + 2) * 100 + 104);
  EXPECT_GT(top, 2147483647LL);
  EXPECT_LE(top + 100, 1099511627775LL);
  Agent a({startAgent, [last] { return int(MULockBlock(nullptr, MU_LOCK_EXCLUSIVE, 399, last, nullptr)); }});
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(a.run(1), 0);
  EXPECT_EQ(holder(top, 100), a.pid());
  EXPECT_EQ(holder(top + 100, 1), 0);
}

TEST_F(MULocksTest, ReadersShareAndWritersWait) {
  configureDb("timeout -1\n");
  XFILE f10 = numberedFile(10);
  auto steps = std::vector<Agent::Step>{
      startAgent,
      [&] { return beginUpdate(2); },
      [&] { return int(MULockBlock(&f10, MU_LOCK_SHARED, 10, 5, nullptr)); },
      [&] { return int(MULockBlock(&f10, MU_LOCK_EXCLUSIVE, 10, 6, nullptr)); },
      [&] { return int(MULockBlock(&f10, MU_LOCK_EXCLUSIVE, 10, 5, nullptr)); },
      [&] { return int(MULockBlock(&f10, MU_UNLOCK_SHARED, 10, 5, nullptr)); },
  };
  Agent a(steps), b(steps);
  for (Agent *x : {&a, &b}) {
    ASSERT_EQ(x->run(0), 0);
    ASSERT_EQ(x->run(1), 0);
  }
  // Two readers of block 5 do not wait for each other.
  EXPECT_EQ(a.run(2, 2000), 0);
  EXPECT_EQ(b.run(2, 2000), 0);
  // A writer of block 6 waits for neither.
  EXPECT_EQ(b.run(3, 2000), 0);
  EXPECT_EQ(holder(MULockOffset(10, 6), 100), b.pid());
  // A writer of block 5 waits for the other reader.
  a.start(4);
  EXPECT_FALSE(a.answered(400));
  EXPECT_EQ(b.run(5), 0);
  EXPECT_EQ(a.result(5000), 0);
  EXPECT_EQ(holder(MULockOffset(10, 5), 100), a.pid());
}

TEST_F(MULocksTest, FirstWriteWaitsForAFileSharedLock) {
  configureDb("timeout -1\n");
  XFILE f11 = numberedFile(11);
  auto steps = std::vector<Agent::Step>{
      startAgent,
      [&] { return beginUpdate(2); },
      [&] { return int(MUEscalateShared(&f11)); },
      [&] { return int(MULockBlock(&f11, MU_LOCK_EXCLUSIVE, 11, 3, nullptr)); },
      [&] { return int(MUUnlockFile(11)); },
      [&] { return int(MULockBlock(&f11, int(MU_LOCK_EXCLUSIVE) | MU_TRY, 11, 3, nullptr)); },
      [&] { return int(MU().slot); },
  };
  Agent a(steps), b(steps);
  for (Agent *x : {&a, &b}) {
    ASSERT_EQ(x->run(0), 0);
    ASSERT_EQ(x->run(1), 0);
  }
  ASSERT_EQ(a.run(2), 0);
  EXPECT_EQ(holder(MULockOffset(11, -1) + a.run(6), 1), a.pid());
  // In try mode the write intent is refused at once; waiting, it waits.
  EXPECT_EQ(b.run(5), 2100);
  b.start(3);
  EXPECT_FALSE(b.answered(400));
  EXPECT_EQ(a.run(4), 0);
  EXPECT_EQ(b.result(5000), 0);
  // b holds its write intent (own byte of -2) and the block.
  EXPECT_EQ(holder(MULockOffset(11, -2) + b.run(6), 1), b.pid());
  EXPECT_EQ(holder(MULockOffset(11, 3), 100), b.pid());
}

// Records read locks of blocks 0, 1, ... of file f until FileLock is set;
// the answer is the count of locks at that point (0: never within 50).
int readUntilEscalated(XFILE *file) {
  for (int b = 0; b < 50; ++b) {
    if (MULockBlock(file, MU_LOCK_SHARED, file->filenum, b, nullptr)) return -1;
    PIPosition pos, out;
    MULockListLocate(file->filenum, b, &pos);
    if (MULockListInsert(file, b, -1, pos, &out)) return -2;
    if (MUFindFileEntry(file->filenum)->FileLock) return b + 1;
  }
  return 0;
}

TEST_F(MULocksTest, EscalationPastTheReadAndWriteCounts) {
  configureDb("maximum read count 3\nmaximum write count 2\ntimeout -1\n");
  XFILE f10 = numberedFile(10), f12 = numberedFile(12);
  auto steps = std::vector<Agent::Step>{
      startAgent,
      [&] { return beginUpdate(2); },
      [&] { return readUntilEscalated(&f10); },
      [&] {
        for (int b = 0; b < 3; ++b) {
          if (MULockBlock(&f12, MU_LOCK_EXCLUSIVE, 12, b, nullptr)) return -1;
          PIPosition pos, out;
          MULockListLocate(12, b, &pos);
          if (MULockListInsert(&f12, b, 100 + b, pos, &out)) return -2;
          if (MUFindFileEntry(12)->FileLock) return (b + 1) * 10 + MUFindFileEntry(12)->FileLock;
        }
        return 0;
      },
      [&] { return int(MULockBlock(&f10, int(MU_LOCK_EXCLUSIVE) | MU_TRY, 10, 9, nullptr)); },
      [&] { return int(MULockBlock(&f12, int(MU_LOCK_SHARED) | MU_TRY, 12, 700, nullptr)); },
      [&] { return int(MU().slot); },
      [&] {
        MUReleaseAll(1, 1);
        return MULockListCount();
      },
  };
  Agent a(steps), b(steps);
  for (Agent *x : {&a, &b}) {
    ASSERT_EQ(x->run(0), 0);
    ASSERT_EQ(x->run(1), 0);
  }
  const int slot = a.run(6);
  // The fourth read lock passes "maximum read count" 3: file shared lock.
  EXPECT_EQ(a.run(2), 4);
  for (int blk = 0; blk < 4; ++blk) EXPECT_EQ(holder(MULockOffset(10, blk) + slot, 1), 0) << blk;
  EXPECT_EQ(holder(MULockOffset(10, -1) + slot, 1), a.pid());
  EXPECT_EQ(b.run(4), 2100);
  // The third write lock passes "maximum write count" 2: the whole region.
  EXPECT_EQ(a.run(3), 32);
  EXPECT_EQ(holder(MULockOffset(12, -2), 1), a.pid());
  EXPECT_EQ(holder(MULockOffset(12, 4000), 100), a.pid());
  EXPECT_EQ(b.run(5), 2100);
  // Releasing everything frees both files' regions.
  EXPECT_EQ(a.run(7), 0);
  const int64_t fs = MULockFileRec(0)->fs;
  EXPECT_EQ(holder(MULockOffset(10, -2), fs), 0);
  EXPECT_EQ(holder(MULockOffset(12, -2), fs), 0);
  EXPECT_EQ(b.run(4), 0);
}

TEST_F(MULocksTest, EscalationPastTheLockLimit) {
  configureDb("maximum read count 100\nmaximum locks 5\ntimeout -1\n");
  XFILE f10 = numberedFile(10);
  Agent a({startAgent, [&] { return beginUpdate(2); }, [&] { return readUntilEscalated(&f10); },
           [] { return int(MU().heldLocks); }, [] { return int(MU().slot); }});
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(a.run(1), 0);
  // Six block locks are more than 5 held locks.
  EXPECT_EQ(a.run(2), 6);
  EXPECT_EQ(holder(MULockOffset(10, -1) + a.run(4), 1), a.pid());
  EXPECT_EQ(holder(MULockOffset(10, 0), 100 * 6), 0);
}

TEST_F(MULocksTest, TimeOutAfterTheGivenSeconds) {
  configureDb("timeout 5\n");
  auto steps = std::vector<Agent::Step>{
      startAgent,
      [] { return int(MULockBlock(nullptr, MU_LOCK_EXCLUSIVE, 10, 0, nullptr)); },
      [] { return int(MULockBlock(nullptr, MU_LOCK_SHARED, 10, 0, nullptr)); },
      [] { return int(MULockReason()); },
      [] {
        MUSetLockTimeout(0);
        MUSetLockReason(0);
        return 0;
      },
      [] { return int(MULockBlock(nullptr, int(MU_LOCK_SHARED) | MU_TRY, 10, 0, nullptr)); },
  };
  Agent a(steps), b(steps);
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(b.run(0), 0);
  ASSERT_EQ(a.run(1), 0);
  auto t0 = Clock::now();
  EXPECT_EQ(b.run(2), 2010);
  const double waited = secondsSince(t0);
  EXPECT_GE(waited, 4.5);
  EXPECT_LT(waited, 8.0);
  EXPECT_EQ(b.run(3), MU_REASON_TIME_OUT);
  EXPECT_STREQ(MULockReasonText(MU_REASON_TIME_OUT), "time out");
  // Time-out 0: one try, no wait.
  ASSERT_EQ(b.run(4), 0);
  t0 = Clock::now();
  EXPECT_EQ(b.run(2), 2010);
  EXPECT_LT(secondsSince(t0), 0.9);
  EXPECT_EQ(b.run(3), MU_REASON_TIME_OUT);
  // Try mode meets the lock: 2100 and no reason.
  ASSERT_EQ(b.run(4), 0);
  EXPECT_EQ(b.run(5), 2100);
  EXPECT_EQ(b.run(3), MU_REASON_NONE);
}

TEST_F(MULocksTest, KernelWaitReportsADeadlockToOneOfTwo) {
  configureDb("timeout -1\n");
  auto steps = std::vector<Agent::Step>{
      startAgent,
      [] { return int(MULockBlock(nullptr, MU_LOCK_EXCLUSIVE, 10, 1, nullptr)); },
      [] { return int(MULockBlock(nullptr, MU_LOCK_EXCLUSIVE, 10, 2, nullptr)); },
      [] { return int(MULockReason()); },
      [] { return int(MULockBlock(nullptr, MU_UNLOCK_EXCLUSIVE, 10, 2, nullptr)); },
  };
  Agent a(steps), b(steps);
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(b.run(0), 0);
  ASSERT_EQ(a.run(1), 0);
  ASSERT_EQ(b.run(2), 0);
  a.start(2);
  EXPECT_FALSE(a.answered(300));
  // b closes the cycle and is told at once.
  EXPECT_EQ(b.run(1, 5000), 2010);
  EXPECT_EQ(b.run(3), MU_REASON_DEADLOCK);
  EXPECT_STREQ(MULockReasonText(MU_REASON_DEADLOCK), "a deadlock");
  EXPECT_EQ(b.run(4), 0);
  EXPECT_EQ(a.result(5000), 0);
}

TEST_F(MULocksTest, LockModesOutsideTheTableAreRefused) {
  Agent a({startAgent, [] { return int(MULockBlock(nullptr, 5, 10, 0, nullptr)); }, raised,
           [] { return int(MULockByte(0, 3, 0, 1)); }});
  ASSERT_EQ(a.run(0), 0);
  EXPECT_EQ(a.run(1), 8823);
  EXPECT_EQ(a.run(2), 8823);
  EXPECT_EQ(a.run(3), 8823);
}

TEST_F(MULocksTest, UnlockingAFileWithoutLockRecordIsAnError) {
  Agent a({startAgent, [] { return int(MUUnlockFile(33)); }, raised});
  ASSERT_EQ(a.run(0), 0);
  EXPECT_EQ(a.run(1), 8827);
  EXPECT_EQ(a.run(2), 8827);
}

TEST_F(MULocksTest, VerifyBuffersDropsABlockChangedOnDisk) {
  configureDb("verify buffers yes\n");
  const std::string p = db.file("vak0010");
  XFILE *file = nullptr;
  auto cached = [&] { return BIOFind(file, 1) != nullptr ? 1 : 0; };
  Agent a({startAgent,
           [&] {
             int16_t err = 0;
             if (XFCreate(p.c_str())) return -1;
             file = XFOpen(p.c_str(), XF_READ_WRITE, &err, 1, 0);
             if (!file) return -2;
             BIOBuffer *b = BIOAlloc(file, &err, 1);
             if (!b) return -3;
             BIOMarkDirty(b);
             if (XFFlush(file)) return -4;
             file->filenum = 10;
             return BIORead(file, 1, BIO_READ_ONLY, &err) ? cached() : -5;
           },
           [&] {
             int rc = MULockBlock(file, MU_LOCK_SHARED, 10, 1, nullptr);
             MULockBlock(file, MU_UNLOCK_SHARED, 10, 1, nullptr);
             return rc ? -rc : cached();
           },
           [&] {
             int16_t err = 0;
             return BIORead(file, 1, BIO_READ_ONLY, &err) ? cached() : -5;
           },
           [&] {
             MU().lastBegun = 0;  // the transaction that filled the handle
             return 0;
           }});
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(a.run(1), 1);
  // Same write counter on disk: the cached block stays.
  EXPECT_EQ(a.run(2), 1);
  // Another writer's counter: dropped, so that the next read fetches it.
  poke(p, 1024 + 2, std::string("\x33\x44", 2));
  EXPECT_EQ(a.run(2), 0);
  ASSERT_EQ(a.run(3), 1);
  // A block cached in the last transaction begun is not verified.
  poke(p, 1024 + 2, std::string("\x55\x66", 2));
  ASSERT_EQ(a.run(4), 0);
  EXPECT_EQ(a.run(2), 1);
}

}  // namespace
