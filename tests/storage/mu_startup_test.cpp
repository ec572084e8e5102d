// Multi-user start-up: the layout of vaklock.vak, lock paths and lock files,
// user slots, concurrent-user bytes and the shared counters, each between
// real processes.
#include <sys/stat.h>

#include "mu_fixture.h"

namespace {

// Checks each start-up rule from two sides: the codes that agents return, and what the test
// process can see of the lock file, its bytes and the holder of a byte range. configureDb sets the
// options before the agents of a test start, and each agent then runs numbered steps in a process
// of its own. run(i) gives the result of step i, while start(i) and result() split that in two, so
// that another agent can act in between. A step can return only an int, so checks made inside an
// agent are folded into its return code.
class MUStartupTest : public MultiUserTest {};

// The explicit length keeps zero bytes, which a plain C string would end at: 600 becomes 58 02 00
// 00.
std::string le32(int32_t v) {
  uint8_t b[4];
  BYTPut32LE(b, uint32_t(v));
  return std::string(reinterpret_cast<char *>(b), 4);
}

TEST_F(MUStartupTest, LockFileLayoutForEachCounterAreaSize) {
  struct Case {
    const char *option;
    int counterArea;
    int64_t base;  // with U = 5 and no concurrent-user bytes
  };
  // With five users the bases are 4 + 5 = 9, 8 + 13 = 21 and 12 + 13 = 25: the larger counter
  // areas bring 8 more bytes besides the five slots.
  const Case cases[] = {
      {"", 4, 5 + 4},
      {"automatic recovery yes\n", 8, 2 * 5 + 11},
      {"lock trace yes\n", 12, 2 * 5 + 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option);
    // A new folder for each case, since a lock file left by the case before would already have a
    // length and a mode.
    TempDir folder;
    ScopedChdir into(folder.path());
    configureDb(std::string("maximum users 5\n") + c.option);
    EXPECT_EQ(MU().counterArea, c.counterArea);
    EXPECT_EQ(MU().base, c.base);
    if (c.counterArea > 4) {
      // The last commit byte is the first byte of file 0's region.
      EXPECT_EQ(MUCommitByteOffset(4), c.base);
      EXPECT_EQ(MUTransTableOffset(), c.counterArea + 5 + 1);
    }
    // The mask is cleared inside the agent, so that the mode checked below is the one the code
    // asks for and the test process keeps its own mask.
    Agent a({[] {
               umask(0);
               return startAgent();
             },
             stopAgent});
    ASSERT_EQ(a.run(0), 0);
    // Only the counter area holds data: zeros.
    EXPECT_EQ(TempDir::read(folder.file("vaklock.vak")), std::string(size_t(c.counterArea), '\0'));
    struct stat st;
    ASSERT_EQ(stat("vaklock.vak", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    // Slot 0 is the byte right after the counter area.
    EXPECT_EQ(holder(c.counterArea, 1), a.pid());
    // No holder before or after the slot byte: the agent locks one byte, not a range.
    EXPECT_EQ(holder(0, c.counterArea), 0);
    EXPECT_EQ(holder(c.counterArea + 1, 4), 0);
    ASSERT_EQ(a.run(1), 0);
    EXPECT_EQ(holder(c.counterArea, 1), 0);
  }
}

TEST_F(MUStartupTest, ShortLockFileIsFilledUpInPlace) {
  // Two bytes of counter 0, low byte first: 7 + 256 = 263. Filling up must add the 10 missing
  // zeros and leave these two alone.
  db.write("vaklock.vak", std::string("\x07\x01", 2));
  struct stat before;
  ASSERT_EQ(stat("vaklock.vak", &before), 0);
  configureDb("lock trace yes\n");
  Agent a({startAgent});
  ASSERT_EQ(a.run(0), 0);
  EXPECT_EQ(TempDir::read(db.file("vaklock.vak")), std::string("\x07\x01", 2) + std::string(10, '\0'));
  struct stat after;
  ASSERT_EQ(stat("vaklock.vak", &after), 0);
  // The same inode shows that the file was not replaced. Record locks belong to the inode, so
  // agents on an old and a new file would not see each other's locks.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(holder(12, 1), a.pid());
}

TEST_F(MUStartupTest, LockPathsNameTheLockFiles) {
  TempDir locks2, locks0;
  std::string tooLong(244, 'x');
  std::string captured;
  {
    StderrCapture err(work.file("stderr.txt"));
    // The second path for lock file 2 comes after one is set and must lose. The line without a
    // number is for lock file 0.
    configureDb("first file in lock range 20\nlock file range 10\nmaximum users 4\n"
                "lock path 2 " + locks2.path() + "\n"
                "lock path 2 /elsewhere\n"
                "lock path 3 /" + tooLong + "\n"
                "lock path " + locks0.path() + "\n");
    captured = err.text();
  }
  EXPECT_NE(captured.find("Attempt to set lock path on open locking file.; ignored.\n"), std::string::npos);
  EXPECT_NE(captured.find("lock path \"/" + tooLong + "\" is too long; it will be ignored.\n"), std::string::npos);
  EXPECT_EQ(MULockFileName(2), locks2.path() + "/vaklock.2");
  EXPECT_EQ(MULockFileName(0), locks0.path() + "/vaklock.vak");
  // A rejected path leaves the bare name, just as for file 7, which was given none.
  EXPECT_EQ(MULockFileName(3), "vaklock.3");
  EXPECT_EQ(MULockFileName(7), "vaklock.7");

  // File 35 is in lock file (35 - 20) / 10 + 1 = 2, at region 35 mod 10.
  Agent a({startAgent, [] { return int(MULockBlock(nullptr, MU_LOCK_EXCLUSIVE, 35, 0, nullptr)); }});
  ASSERT_EQ(a.run(0), 0);
  EXPECT_EQ(holder(locks0.file("vaklock.vak"), MUSlotOffset(0), 1), a.pid());
  EXPECT_EQ(TempDir::read(db.file("vaklock.vak")), "");
  ASSERT_EQ(a.run(1), 0);
  const MULockFileRecord *rec = MULockFileRec(2);
  ASSERT_NE(rec, nullptr);
  // Region 5 starts 5 * fs bytes after the base, and block 0 lies 2 * 4 = 8 bytes into it with
  // four users. The exclusive lock covers 4 bytes from there, and the free byte before them pins
  // down its start.
  const int64_t block0 = MU().base + 5 * rec->fs + 2 * 4;
  EXPECT_EQ(MULockOffset(35, 0), block0);
  EXPECT_EQ(holder(locks2.file("vaklock.2"), block0, 4), a.pid());
  EXPECT_EQ(holder(locks2.file("vaklock.2"), block0 - 1, 1), 0);
}

TEST_F(MUStartupTest, LockFileThatCannotBeOpenedSimulatesADeadlock) {
  // File 45 is in lock file (45 - 20) / 10 + 1 = 3, whose folder does not exist.
  configureDb("first file in lock range 20\nlock file range 10\nlock path 3 " + db.file("missing") + "\n");
  const std::string errors = work.file("child-stderr.txt");
  Agent a({startAgent, [&] {
    StderrCapture err(errors);
    int rc = MULockBlock(nullptr, MU_LOCK_SHARED, 45, 0, nullptr);
    const std::string text = err.text();
    const bool said = text.find("Unable to open lockfile vaklock.3; simulating deadlock.  Ensure that the lock path "
                                "is set correctly.") != std::string::npos;
    // Packs both findings into one number: code 2010 with the message seen gives 2010 * 10 + 1 =
    // 20101.
    return rc * 10 + (said ? 1 : 0);
  }});
  ASSERT_EQ(a.run(0), 0);
  EXPECT_EQ(a.run(1), 20101);
}

TEST_F(MUStartupTest, FourthAgentFindsNoSlotAndTheNextGetsTheFreedOne) {
  configureDb("maximum users 3\n");
  auto steps = std::vector<Agent::Step>{startAgent, [] { return int(MU().slot); }, raised};
  Agent a(steps), b(steps), c(steps);
  for (Agent *x : {&a, &b, &c}) ASSERT_EQ(x->run(0), 0);
  EXPECT_EQ(a.run(1), 0);
  EXPECT_EQ(b.run(1), 1);
  EXPECT_EQ(c.run(1), 2);
  EXPECT_EQ(holder(4, 1), a.pid());
  EXPECT_EQ(holder(5, 1), b.pid());
  EXPECT_EQ(holder(6, 1), c.pid());

  Agent d(steps);
  EXPECT_EQ(d.run(0), 8809);
  EXPECT_EQ(d.run(2), 8809);

  // SIGKILL lets no clean-up code run, so only the kernel can drop the lock on slot 1, byte 4 + 1
  // = 5.
  b.kill(SIGKILL);
  EXPECT_EQ(holder(5, 1), 0);
  Agent e(steps);
  ASSERT_EQ(e.run(0), 0);
  EXPECT_EQ(e.run(1), 1);
  EXPECT_EQ(holder(5, 1), e.pid());
}

TEST_F(MUStartupTest, ThirdConcurrentTransactionWaitsForAByte) {
  configureDb("maximum users 10\nmaximum concurrent users 2\ntimeout -1\n");
  auto steps = std::vector<Agent::Step>{startAgent, [] { return int(MUTakeConcurrentSlot()); },
                                        [] {
                                          MUReleaseConcurrentSlot();
                                          return 0;
                                        }};
  Agent a(steps), b(steps), c(steps);
  for (Agent *x : {&a, &b, &c}) ASSERT_EQ(x->run(0), 0);
  // Slot s starts at byte s mod 2: a at byte 0, b at byte 1.
  EXPECT_EQ(a.run(1), 0);
  EXPECT_EQ(b.run(1), 0);
  const int64_t bytes = 4 + 10;
  EXPECT_EQ(holder(bytes, 1), a.pid());
  EXPECT_EQ(holder(bytes + 1, 1), b.pid());
  // c has slot 2 and starts at byte 2 mod 2 = 0, which a holds. start() is needed here: run()
  // would wait for an answer that comes only after a's release.
  c.start(1);
  EXPECT_FALSE(c.answered(400));
  EXPECT_EQ(a.run(2), 0);
  EXPECT_EQ(c.result(5000), 0);
  EXPECT_EQ(holder(bytes, 1), c.pid());
}

TEST_F(MUStartupTest, CommitCounterWarnsNearItsMaximumAndStopsAtIt) {
  // This is 999 below the largest int32. The increment still succeeds and returns 0; the warning
  // shows only in the raised code.
  db.write("vaklock.vak", le32(2147482648));
  configureDb("");
  Agent a({startAgent,
           [] {
             int32_t v = 0;
             int rc = MUCounter(MU_COUNTER_INCREMENT, MU_COUNTER_COMMIT, &v);
             return rc ? rc : (v == 2147482649 ? 0 : 1);
           },
           raised,
           [] {
             // Clears the 8832 left by the earlier step, otherwise the next check could not tell
             // an old warning from a new one.
             TRCurrentContext()->errorCode = 0;
             int32_t v = 0;
             return int(MUCounter(MU_COUNTER_INCREMENT, MU_COUNTER_COMMIT, &v));
           },
           [] {
             int32_t v = 0;
             int rc = MUCounter(MU_COUNTER_READ, MU_COUNTER_COMMIT, &v);
             return rc ? rc : (v == 2147483647 ? 0 : 1);
           }});
  ASSERT_EQ(a.run(0), 0);
  EXPECT_EQ(a.run(1), 0);
  EXPECT_EQ(a.run(2), 8832);
  EXPECT_EQ(TempDir::read(db.file("vaklock.vak")), le32(2147482649));
  // 2147482647 is not yet near: no warning.
  poke(db.file("vaklock.vak"), 0, le32(2147482646));
  EXPECT_EQ(a.run(3), 0);
  EXPECT_EQ(a.run(2), 0);
  poke(db.file("vaklock.vak"), 0, le32(2147483647));
  EXPECT_EQ(a.run(3), 8831);
  // At the maximum the increment fails instead of wrapping to a negative number, while reading
  // still works and the file keeps its value.
  EXPECT_EQ(a.run(2), 8831);
  EXPECT_EQ(a.run(4), 0);
  EXPECT_EQ(TempDir::read(db.file("vaklock.vak")), le32(2147483647));
}

TEST_F(MUStartupTest, CountersAreIncrementedUnderTheirLock) {
  configureDb("lock trace yes\n");
  auto steps = std::vector<Agent::Step>{startAgent, [] {
                                          for (int i = 0; i < 300; ++i) {
                                            int32_t v = 0;
                                            // Without the lock two agents could read the same
                                            // value and both write it plus one, and the total
                                            // would fall short of 2 * 300 = 600.
                                            if (MUCounter(MU_COUNTER_INCREMENT, MU_COUNTER_COMMIT, &v)) return 1;
                                            if (MUCounter(MU_COUNTER_INCREMENT, MU_COUNTER_TRACE, &v)) return 2;
                                          }
                                          return 0;
                                        }};
  Agent a(steps), b(steps);
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(b.run(0), 0);
  // Both loops are started before either result is awaited, so that they can overlap.
  a.start(1);
  b.start(1);
  EXPECT_EQ(a.result(), 0);
  EXPECT_EQ(b.result(), 0);
  // Counter 0, counter 1 untouched, counter 2 (the user trace lines read it).
  EXPECT_EQ(TempDir::read(db.file("vaklock.vak")), le32(600) + le32(0) + le32(600));
}

TEST_F(MUStartupTest, CounterLockFailures) {
  configureDb("lock trace yes\ntimeout 0\n");
  Agent a({startAgent, [] {
             int32_t v = 0;
             return int(MUCounter(MU_COUNTER_READ, MU_COUNTER_COMMIT, &v));
           },
           [] {
             int32_t v = 0;
             return int(MUCounter(MU_COUNTER_READ, MU_COUNTER_RECOVERY, &v));
           },
           [] {
             int32_t v = 0;
             return int(MUCounter(MU_COUNTER_READ, MU_COUNTER_TRACE, &v));
           },
           raised});
  ASSERT_EQ(a.run(0), 0);
  // This process holds the whole counter area.
  int fd = open("vaklock.vak", O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_len = 12;
  // Such a lock belongs to the process, and closing any descriptor of the file drops it. Until the
  // close below, nothing in this process may open and close vaklock.vak.
  ASSERT_EQ(fcntl(fd, F_SETLK, &fl), 0);
  EXPECT_EQ(a.run(1), 8838);
  EXPECT_EQ(a.run(4), 8838);
  EXPECT_EQ(a.run(2), 8842);
  EXPECT_EQ(a.run(4), 8842);
  // Counter 2 gives the lock's own code.
  EXPECT_EQ(a.run(3), 2010);
  // Still the code of the step before: the failure on counter 2 raises none of its own, so the
  // order of these runs matters.
  EXPECT_EQ(a.run(4), 8842);
  // Closing releases the lock, and the same read of counter 0 that gave 8838 now succeeds.
  close(fd);
  EXPECT_EQ(a.run(1), 0);
}

}  // namespace
