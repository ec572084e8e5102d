// Journal records, the transaction table translog.vak, "audit updates", the
// checks of the journal and the table at start-up, and the hangup deferred
// during a copy-back.
#include <signal.h>
#include <sys/stat.h>

#include <cstring>

#include "tx_fixture.h"

namespace {

class JournalTest : public TxTest {
 protected:
  std::vector<std::string> files{"vak0005", "vak0006"};
  void SetUp() override {
    TxTest::SetUp();
    // Three users fix the size of translog.vak, and a later start must ask for the same number.
    configureDb("automatic recovery yes\nmaximum users 3\n");
    createFiles(files);
  }
  static std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a byte such as 0xff taken as a negative char would index before
    // the digits.
    for (unsigned char c : bytes) {
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
    return out;
  }
  static int modeOf(const std::string &p) {
    struct stat st;
    // -1 can never equal a real mode, so a missing file fails the comparison.
    return stat(p.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  }
};

TEST_F(JournalTest, RecordBytesAreLittleEndianInTwentyEightBytes) {
  MUJournalRecord r;
  r.mark = MU_MARK_BLOCK;
  // The bytes of the value all differ, so a wrong byte order or a shifted field shows up in the
  // comparison.
  r.user = 0x01020304;
  r.time = 0x11223344;
  r.commit = 7;
  r.file = 0x0105;
  r.dir = 10001;  // 0x2711
  r.block = 0x00012345;
  r.location = 9;
  uint8_t bytes[28];
  MUEncodeJournalRecord(r, bytes);
  // Offsets: mark 0, two zero bytes, user 4, time 8, commit 12, file 16, dir 18, block 20,
  // location 24. File and dir take two bytes each, the fields from user to commit and the last two
  // take four.
  const uint8_t expected[28] = {0xBB, 0xBB, 0,    0,    0x04, 0x03, 0x02, 0x01, 0x44, 0x33, 0x22, 0x11, 7, 0,
                                0,    0,    0x05, 0x01, 0x11, 0x27, 0x45, 0x23, 0x01, 0,    9,    0,    0, 0};
  EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), 28), std::string(reinterpret_cast<const char *>(expected), 28));
  // Decodes the bytes written by hand, not the encoder's output, so an error made alike in both
  // directions cannot hide.
  MUJournalRecord back = MUDecodeJournalRecord(expected);
  EXPECT_EQ(back.mark, MU_MARK_BLOCK);
  EXPECT_EQ(back.dir, 10001);
  EXPECT_EQ(back.block, 0x12345);
}

TEST_F(JournalTest, NewTransactionTableHasTheDocumentedBytes) {
  ASSERT_EQ(startAgent(), 0);
  // Twelve leading bytes, one bitmap byte that is enough for three users, and 24 bytes per user:
  // 85 in all.
  std::string expected(12 + 1 + 3 * 24, '\0');
  expected[4] = 3;
  // A user record that starts with 0xffff is free. The records start at 13, 37 and 61. The agent
  // is still running when the table is read, so starting alone does not mark its record as taken.
  for (int u = 0; u < 3; ++u) expected[size_t(13 + 24 * u)] = expected[size_t(14 + 24 * u)] = '\xff';
  EXPECT_EQ(hex(disk(path("translog.vak"))), hex(expected));
  EXPECT_EQ(modeOf(path("translog.vak")), 0660);
  EXPECT_EQ(modeOf(path("vaktrans.0")), 0660);
  MUShutdown();
  // A table made for another number of users stops the start.
  configureDb("automatic recovery yes\nmaximum users 4\n");
  EXPECT_EQ(startAgent(), 8844);
}

TEST_F(JournalTest, CommitWritesBeginBlockAndEndRecordsAndClearsTheTable) {
  ASSERT_EQ(startAgent(), 0);
  ASSERT_EQ(workload(files, 1, 3), 0);
  ASSERT_EQ(workload(files, 2, 2), 0);
  // Read before the shutdown, so the checks at the end show what the commits left behind and not
  // what stopping the agent may have tidied up.
  const std::string table = disk(path("translog.vak"));
  MUShutdown();
  std::vector<MUJournalRecord> recs = journalRecords(path("vaktrans.0"));
  // Two commits, each with at least a begin and an end record.
  ASSERT_GE(recs.size(), 4u);
  int commits = 0;
  for (size_t i = 0; i < recs.size(); ++i) {
    const MUJournalRecord &r = recs[i];
    if (r.mark == MU_MARK_BEGIN) {
      // A begin record moves the count on, and the block records after it must carry the same
      // number. Numbering starts at 1 in a new journal.
      ++commits;
      EXPECT_EQ(r.commit, commits);
      EXPECT_EQ(r.file, 2);
      EXPECT_EQ(r.user, 0);
      EXPECT_LE(std::abs(int64_t(r.time) - int64_t(time(nullptr))), 60);
    } else if (r.mark == MU_MARK_BLOCK) {
      EXPECT_TRUE(r.file == 5 || r.file == 6);
      EXPECT_EQ(r.dir, 0);
      EXPECT_EQ(r.commit, commits);
      EXPECT_GT(r.location, 0);
      // Block records follow the lock list: by file, then block.
      if (recs[i - 1].mark == MU_MARK_BLOCK) {
        EXPECT_TRUE(recs[i - 1].file < r.file || (recs[i - 1].file == r.file && recs[i - 1].block < r.block));
      }
    } else {
      // The end record was rewritten as completed.
      EXPECT_EQ(r.mark, MU_MARK_COMMITTED);
      EXPECT_EQ(r.file, 2);
    }
  }
  EXPECT_EQ(commits, 2);
  EXPECT_EQ(recs.back().mark, MU_MARK_COMMITTED);
  // Bitmap clear, user records free.
  EXPECT_EQ(table[12], 0);
  EXPECT_EQ(uint8_t(table[13]), 0xff);
  EXPECT_EQ(uint8_t(table[14]), 0xff);
  EXPECT_EQ(std::string(checkIndexes(path(""), files)), "");
}

TEST_F(JournalTest, AuditUpdatesKeepEveryCommitAcrossARestart) {
  configureDb("audit updates yes\nmaximum users 3\n");
  // The second session starts on the journal of the first. Finding both begin records afterwards
  // proves that the start did not empty it.
  for (int session = 0; session < 2; ++session) {
    ASSERT_EQ(startAgent(), 0);
    ASSERT_EQ(workload(files, 10 + session, 2), 0);
    MUShutdown();
  }
  const std::string j = path("vaktrans.0");
  std::vector<MUJournalRecord> recs = journalRecords(j);
  int begins = 0;
  bool shadowChecked = false;
  for (const MUJournalRecord &r : recs) {
    EXPECT_EQ(r.user, int32_t(getuid()));
    EXPECT_NE(r.time, 0);
    begins += r.mark == MU_MARK_BEGIN;
    // Only the second commit will do: a block from the first may have been changed again since,
    // and its shadow copy would then differ from the file. One block is enough, so the rest are
    // skipped.
    if (r.mark != MU_MARK_BLOCK || shadowChecked || begins != 2) continue;
    // The shadow copy stays in the journal: it is the block as committed.
    EXPECT_EQ(diskBlock(j, r.location).substr(4), diskBlock(path("vak000" + std::to_string(r.file)), r.block).substr(4))
        << r.file << " " << r.block;
    shadowChecked = true;
  }
  EXPECT_EQ(begins, 2);
  // Without this the test would pass even if no block record had been found to compare.
  EXPECT_TRUE(shadowChecked);
  // Without "automatic recovery" the end is written as completed at once.
  EXPECT_EQ(recs.back().mark, MU_MARK_COMMITTED);
}

TEST_F(JournalTest, JournalOfAnotherFormatStopsTheStart) {
  configureDb("audit updates yes\n");
  start();
  ASSERT_EQ(XFCreate("vaktrans.0"), 0);
  ESFILE es;
  ASSERT_EQ(EIOOpen("vaktrans.0", 0, 2, &es), 0);
  RecordAddress at;
  // A sound database file whose only record has 20 bytes, where a journal record has 28.
  const uint8_t twenty[20] = {};
  ASSERT_EQ(EIOAdd(&es, &at, twenty, 20), 0);
  EIOClose(&es);
  // Ends the session that built the file, so the agent started next reads the journal from disk.
  BIOTerm();
  EXPECT_EQ(startAgent(), 8833);
}

TEST_F(JournalTest, FailedRecoveryOfTheOwnSlotKeepsTheJournalAndStopsTheStart) {
  // Slot 0 died with its bit set, but its journal holds no commit.
  ASSERT_EQ(startAgent(), 0);
  MUShutdown();
  std::string table = disk(path("translog.vak"));
  // Bit 0 of the bitmap stands for slot 0. Together with the next two changes it makes the table
  // look as if that user had died in the middle of a commit.
  table[12] = 1;
  table[13] = table[14] = 0;
  // Byte 25 is 12 bytes into the first user record, which begins at 13.
  table[25] = 1;  // state committing
  // With equal sizes the write at offset 0 replaces the whole table and does not change its
  // length.
  ASSERT_EQ(TempDir::read(path("translog.vak")).size(), table.size());
  poke(path("translog.vak"), 0, table);
  const std::string journal = disk(path("vaktrans.0"));
  EXPECT_EQ(startAgent(), 8840);
  MUShutdown();
  // Neither the refused start nor the shutdown after it may touch the evidence: the journal is
  // unchanged and the bit is still set.
  EXPECT_EQ(disk(path("vaktrans.0")), journal);
  EXPECT_EQ(disk(path("translog.vak"))[12], 1);
}

// This is the type that a signal handler may write and the main program may read.
volatile sig_atomic_t hangup = 0;
void onHangup(int) { hangup = 1; }

TEST_F(JournalTest, HangupDuringTheCopyBackEndsTheProcessAfterTheTransaction) {
  TempDir scratch;
  // The same workload, with seed 4 and 12 steps, first runs undisturbed on a copy. It gives the
  // images that the interrupted run must reach, so both calls need the same arguments.
  copyFiles(path(""), scratch.path(), files);
  ASSERT_EQ(inChild(scratch.path(), [this] {
              if (MUStartup()) return 1;
              int rc = workload(files, 4, 12);
              MUShutdown();
              return rc;
            }),
            0);
  const auto after = images(scratch.path(), files);

  const int status = inChild(path(""), [this] {
    signal(SIGHUP, onHangup);
    // The executor's handler: during the copy-back the hangup only is noted.
    MUExecutor().hangupDeferred = [] { return hangup != 0; };
    // _exit skips the exit handlers inherited from the test program. The status 98 comes from
    // nowhere else here, so it tells this ending apart from a normal return.
    MUExecutor().fatalExit = [] {
      EIOTerm();
      _exit(98);
    };
    MUSetFaultHook([](const char *point) {
      // The signal is sent only while blocks are being copied back. It may arrive once per block,
      // which does no harm because the handler just sets a flag.
      if (std::strcmp(point, "block") == 0 && MUCopyBackRunning()) kill(getpid(), SIGHUP);
    });
    if (MUStartup()) return 1;
    workload(files, 4, 12);
    return 0;  // not reached
  });
  EXPECT_EQ(status, 98);
  EXPECT_EQ(TempDir::read(work.file("xxx.trc")), "../../../merged/ruzuzo 8195\n");
  // The process ended, but not before the copy-back was complete: the files hold the whole
  // transaction, and the clear bitmap leaves nothing to recover.
  EXPECT_EQ(images(path(""), files), after);
  EXPECT_EQ(disk(path("translog.vak"))[12], 0);
}

}  // namespace
