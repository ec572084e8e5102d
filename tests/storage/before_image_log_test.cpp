// The before-image log ("log manager" yes) with real agent processes: the
// header and records of a logged commit against bytes written out by hand,
// agents killed with SIGKILL during their logged copy-back and during a
// restore, the next logged commit undoing the dead commit as a whole, the
// commits that a restore makes fail, and, with "automatic recovery" yes as
// well, a recovery that completes the dead commit and is never undone.
// VAK_TEST_CRASH_ITERATIONS sets the number of rounds (default 3).
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>

#include "storage/log/log_manager.h"
#include "tx_fixture.h"

namespace {

// A child's exit status holds the low byte of its result: that of 2010.
constexpr int kDeadlockStatus = 2010 & 0xFF;

class BeforeImageLogTest : public TxTest {
 protected:
  std::vector<std::string> files{"vak0005", "vak0006"};

  void SetUp() override {
    TxTest::SetUp();
    configureDb(options());
    createFiles({"vak0005", "vak0006"});
    // Records in both files, so that a later commit overwrites old blocks.
    ASSERT_EQ(inChild(path(""), [this] {
                if (MUStartup()) return 1;
                int rc = workload(files, 1, 40);
                MUShutdown();
                return rc;
              }),
              0);
  }
  virtual std::string options() const { return "log manager yes\nmaximum users 4\n"; }

  static int commitIn(const std::vector<std::string> &files, int seed, int count) {
    if (MUStartup()) return 1;
    int rc = workload(files, seed, count);
    MUShutdown();
    return rc;
  }

  struct Log {
    std::string header;  // the first 32 bytes of block 1
    std::vector<std::string> records;
    std::string bytes;   // the whole file
  };
  Log readLog() {
    Log l;
    l.bytes = disk(path(LOG_FILE_NAME));
    if (l.bytes.size() >= 2048) l.header = l.bytes.substr(1024, LOG_HEADER_SIZE);
    l.records = records(path(LOG_FILE_NAME));
    return l;
  }
  static LOGRecord decoded(const std::string &r) { return LOGDecodeRecord(reinterpret_cast<const uint8_t *>(r.data())); }
  static std::string block(const std::string &file, int32_t b) {
    return file.size() >= size_t(b + 1) * 1024 ? file.substr(size_t(b) * 1024, 1024) : "";
  }
  static int32_t fileTop(const std::string &file) {
    return file.size() >= 16 ? BYTGet32LE(reinterpret_cast<const uint8_t *>(file.data()) + 12) : 0;
  }

  // width little-endian bytes of v at offset at.
  static void putLE(std::string *bytes, int at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) (*bytes)[size_t(at + i)] = char((v >> (8 * i)) & 0xFF);
  }
  // The 32 header bytes written out by hand.
  static std::string headerBytes(int16_t state, int32_t count, int32_t beginBlock, int16_t beginSlot, int32_t restores) {
    std::string h(32, '\0');
    auto put16 = [&](int at, uint32_t v) { putLE(&h, at, v, 2); };
    auto put32 = [&](int at, uint32_t v) { putLE(&h, at, v, 4); };
    put16(0, 1);
    put16(4, 0xDDDD);
    put16(6, uint16_t(state));
    put32(8, uint32_t(count));
    put32(12, uint32_t(beginBlock));
    put16(16, uint16_t(beginSlot));
    put32(20, 0xFFFFFFFFu);
    put32(28, uint32_t(restores));
    return h;
  }
  // An 84-byte record written out by hand.
  static std::string recordBytes(uint16_t mark, int32_t count, int32_t time, int16_t event, int16_t slot, int16_t file,
                                 int32_t blockNumber, int32_t logBlock, int32_t top) {
    std::string r(84, '\0');
    // Each value is preceded by a byte 1.
    auto put16 = [&](int at, uint32_t v) {
      r[size_t(at - 1)] = 1;
      putLE(&r, at, v, 2);
    };
    auto put32 = [&](int at, uint32_t v) {
      r[size_t(at - 1)] = 1;
      putLE(&r, at, v, 4);
    };
    put16(2, mark);
    put32(8, uint32_t(count));
    put32(16, uint32_t(time));
    put16(22, uint16_t(event));
    put16(26, uint16_t(slot));
    put16(30, uint16_t(getuid()));
    put16(34, uint16_t(getgid()));
    put16(38, 1);
    put16(42, 2);
    put16(46, uint16_t(file));
    put32(52, uint32_t(blockNumber));
    put32(60, uint32_t(logBlock));
    put32(68, uint32_t(top));
    r[82] = 1;
    return r;
  }
};

TEST_F(BeforeImageLogTest, ACommitLogsItsBeforeImagesBetweenBeginAndEnd) {
  // A new log: this commit is its first transaction.
  ASSERT_EQ(::unlink(path(LOG_FILE_NAME).c_str()), 0);
  const auto before = images(path(""), files);
  const std::string err = path("stderr.txt");
  ASSERT_EQ(inChild(path(""), [this, &err] {
              if (!std::freopen(err.c_str(), "w", stderr)) return 99;
              return commitIn(files, 2, 12);
            }),
            0);
  const auto after = images(path(""), files);
  Log l = readLog();
  ASSERT_GE(l.records.size(), 3u);
  struct stat st;
  ASSERT_EQ(::stat(path(LOG_FILE_NAME).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  const LOGRecord first = decoded(l.records.front());
  // The header: idle after the commit, one transaction, the address of its
  // begin record, no restore.
  const LOGHeader h = LOGDecodeHeader(reinterpret_cast<const uint8_t *>(l.header.data()));
  EXPECT_EQ(l.header, headerBytes(2, 1, h.begin.TblockNum, h.begin.TOffset, 0));
  const std::string beginBytes = recordBytes(0xAAAA, 1, first.time, 4, first.slot, 0, -1, -1, 0);
  EXPECT_EQ(l.records.front(), beginBytes);
  EXPECT_NE(block(l.bytes, h.begin.TblockNum).find(beginBytes), std::string::npos) << "the header names no begin record";
  // One before-image for every overwritten block below the file's old
  // size, holding the block as it was; none for a block beyond it.
  std::map<std::pair<int, int32_t>, std::string> logged;
  LOGRecord last{};
  for (size_t i = 1; i + 1 < l.records.size(); ++i) {
    const LOGRecord r = decoded(l.records[i]);
    const std::string name = "vak000" + std::to_string(r.file);
    SCOPED_TRACE(name + " block " + std::to_string(r.block));
    ASSERT_EQ(l.records[i],
              recordBytes(0xBBBB, 1, first.time, 6, first.slot, r.file, r.block, r.logBlock, fileTop(before.at(name))));
    EXPECT_LT(r.block, fileTop(before.at(name)));
    // The image as the block was; after the end the log block is free
    // again, its first 8 bytes holding the free-list link.
    EXPECT_EQ(block(l.bytes, r.logBlock).substr(8), block(before.at(name), r.block).substr(8));
    logged[{r.file, r.block}] = block(l.bytes, r.logBlock);
    last = r;
  }
  int changed = 0;
  for (const std::string &name : files) {
    const int file = name.back() - '0';
    for (int32_t b = 0; b < fileTop(before.at(name)); ++b)
      if (block(before.at(name), b) != block(after.at(name), b)) {
        ++changed;
        EXPECT_TRUE(logged.count({file, b})) << name << " block " << b << " changed without a before-image";
      }
  }
  EXPECT_GT(changed, 1);
  EXPECT_EQ(l.records.back(),
            recordBytes(0xCCCC, 1, first.time, 8, first.slot, last.file, last.block, last.logBlock, last.fileTop));
  // Each event wrote its line: session start, begin, the images, end, session end.
  std::string lines = disk(err);
  size_t count = 0;
  for (size_t at = lines.find("LogFilenum-> "); at != std::string::npos; at = lines.find("LogFilenum-> ", at + 1)) ++count;
  EXPECT_EQ(count, logged.size() + 4) << lines;
  const std::string line = "LogFilenum-> " + std::to_string(last.file) + ". LogBlkNum-> " + std::to_string(last.block) + ".\n";
  EXPECT_NE(lines.find(line), std::string::npos) << lines;
}

TEST_F(BeforeImageLogTest, ADeadCopyBackIsUndoneByTheNextLoggedCommit) {
  const std::string db = path("");
  createFiles({"vak0007"});
  const int rounds = envNumber("VAK_TEST_CRASH_ITERATIONS", 3);
  int seed = 10;
  for (int round = 0; round < rounds; ++round) {
    // Killed after the begin record, after two before-images, or between
    // two copied blocks (the first file copied, the files grown); every
    // other round the restore itself is killed and done again.
    for (const std::string point : {"logbegin", "logimage:2", "block:3", "block:7"}) {
      ++seed;
      SCOPED_TRACE("round " + std::to_string(round) + " " + point);
      const auto before = images(db, files);
      const int32_t restoresBefore = LOGDecodeHeader(reinterpret_cast<const uint8_t *>(readLog().header.data())).restores;
      auto live = std::make_unique<Agent>(
          std::vector<Agent::Step>{startAgent, [] { return touchBlockZero("vak0007", true); }, stopAgent});
      ASSERT_EQ(live->run(0), 0);
      const int status = inChild(db, [this, seed] { return commitIn(files, seed, 14); }, point.c_str());
      if (status == 0) continue;  // a commit of fewer blocks than the crash point
      ASSERT_EQ(status, 128 + SIGKILL);
      Log dead = readLog();
      LOGHeader busy = LOGDecodeHeader(reinterpret_cast<const uint8_t *>(dead.header.data()));
      ASSERT_EQ(busy.state, LOG_STATE_BUSY);
      if (round % 2 == 1 && point != "logbegin") {
        // A restore killed between two blocks is done again by the next.
        EXPECT_EQ(inChild(db, [] { return int(MUStartup()) + touchBlockZero("vak0007", true); }, "restore:1"),
                  128 + SIGKILL);
      }
      // The next logged commit, of an agent that reads nothing of the dead
      // commit, restores and fails.
      EXPECT_EQ(live->run(1), 2010);
      EXPECT_EQ(live->run(1), 0);
      ASSERT_EQ(live->run(2), 0);
      live.reset();
      Log l = readLog();
      LOGHeader idle = LOGDecodeHeader(reinterpret_cast<const uint8_t *>(l.header.data()));
      EXPECT_EQ(idle.state, LOG_STATE_IDLE);
      EXPECT_EQ(idle.restores, restoresBefore + 1);
      // The dead transaction's begin record now reads event 9.
      bool found = false;
      for (const std::string &r : l.records)
        if (decoded(r).count == busy.count && decoded(r).mark == LOG_MARK_BEGIN) {
          EXPECT_EQ(decoded(r).event, LOG_RESTORED);
          found = true;
        }
      EXPECT_TRUE(found);
      const auto now = images(db, files);
      for (const std::string &f : files) {
        // Every block of the old size as it was; what the dead commit added
        // stays as free blocks.
        const std::string &old = before.at(f);
        ASSERT_GE(now.at(f).size(), old.size()) << f;
        if (now.at(f).size() == old.size()) {
          EXPECT_TRUE(now.at(f) == old) << f;
          continue;
        }
        // The header keeps the grown size and a free list of the added blocks.
        EXPECT_TRUE(now.at(f).compare(0, 4, old, 0, 4) == 0) << f << " header";
        EXPECT_TRUE(now.at(f).compare(16, 1008, old, 16, 1008) == 0) << f << " header";
        EXPECT_EQ(fileTop(now.at(f)), int32_t(now.at(f).size() / 1024)) << f;
        EXPECT_TRUE(now.at(f).compare(1024, old.size() - 1024, old, 1024, old.size() - 1024) == 0) << f;
        for (size_t b = old.size() / 1024; b < now.at(f).size() / 1024; ++b)
          EXPECT_EQ(BYTGet16LE(reinterpret_cast<const uint8_t *>(now.at(f).data()) + b * 1024), -1) << f << " " << b;
      }
      EXPECT_EQ(checkIndexes(db, files), "");
      EXPECT_EQ(inChild(db, [this, seed] { return commitIn(files, seed + 1000, 3); }), 0);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST_F(BeforeImageLogTest, TransactionsThatBeganBeforeARestoreFail) {
  const std::string db = path("");
  // Two agents whose transactions begin before the restore: one that will
  // change a block, one that changes nothing.
  Agent changer({startAgent, [this] { return int(MUBegin(MU_UPDATE_TRANSACTION) > 0 ? 0 : 1); },
                 [this] { return touchBlockZero("vak0006", true); }, stopAgent});
  Agent reader({startAgent, [] { return int(MUBegin(MU_UPDATE_TRANSACTION) > 0 ? 0 : 1); },
                [] { return int(MUCommit()); }, [] { return int(MUBegin(MU_UPDATE_TRANSACTION) > 0 ? 0 : 1); },
                [] { return int(MUCommit()); }, stopAgent});
  ASSERT_EQ(changer.run(0), 0);
  ASSERT_EQ(reader.run(0), 0);
  ASSERT_EQ(changer.run(1), 0);
  ASSERT_EQ(reader.run(1), 0);
  ASSERT_EQ(inChild(db, [this] { return commitIn(files, 3, 14); }, "logimage:2"), 128 + SIGKILL);
  EXPECT_EQ(inChild(db, [this] { return commitIn(files, 4, 3); }), kDeadlockStatus);
  EXPECT_EQ(changer.run(2), 2010);
  EXPECT_EQ(reader.run(2), 2010);
  // A transaction that begins after the restore commits.
  EXPECT_EQ(reader.run(3), 0);
  EXPECT_EQ(reader.run(4), 0);
  EXPECT_EQ(changer.run(3), 0);
  EXPECT_EQ(reader.run(5), 0);
}

TEST_F(BeforeImageLogTest, AnAbortUndoesADeadCopyBackToo) {
  // A transaction that fails on the blocks of a half-done copy-back ends
  // with an abort; the abort undoes the copy-back and asks for a retry.
  const std::string db = path("");
  const auto before = images(db, files);
  ASSERT_EQ(inChild(db, [this] { return commitIn(files, 5, 14); }, "block:3"), 128 + SIGKILL);
  EXPECT_EQ(inChild(db, [] { return int(MUStartup()) + (MUBegin(MU_UPDATE_TRANSACTION) > 0 ? int(MUAbort()) : 1); }),
            kDeadlockStatus);
  LOGHeader h = LOGDecodeHeader(reinterpret_cast<const uint8_t *>(readLog().header.data()));
  EXPECT_EQ(h.state, LOG_STATE_IDLE);
  const auto now = images(db, files);
  for (const std::string &f : files)
    EXPECT_TRUE(now.at(f).compare(1024, before.at(f).size() - 1024, before.at(f), 1024, before.at(f).size() - 1024) == 0)
        << f;
  EXPECT_EQ(checkIndexes(db, files), "");
}

TEST_F(BeforeImageLogTest, AWrongMarkUnknownEventsAndAnIdleEndAreRefused) {
  ASSERT_EQ(MUStartup(), 0);
  EXPECT_EQ(LOGEvent(5, 0, 0, nullptr), LOG_ERR_EVENT);
  EXPECT_EQ(LOGEvent(1, 0, 0, nullptr), LOG_ERR_EVENT);
  EXPECT_EQ(LOGEvent(LOG_END, 0, 0, nullptr), LOG_ERR_NOT_BUSY);
  MUShutdown();
  // A header whose mark is not 0xDDDD: the multi-user start fails.
  std::string bytes = disk(path(LOG_FILE_NAME));
  ASSERT_GE(bytes.size(), 2048u);
  bytes[1024 + 4] = 0x12;
  FILE *f = std::fopen(path(LOG_FILE_NAME).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_EQ(startAndStopAgent(path("")), LOG_ERR_MARK & 0xFF);
}

class BeforeImageLogRecoveryTest : public BeforeImageLogTest {
 protected:
  std::string options() const override { return "log manager yes\nautomatic recovery yes\nmaximum users 4\n"; }
};

TEST_F(BeforeImageLogRecoveryTest, ARecoveredCommitIsNeverUndone) {
  const std::string db = path("");
  createFiles({"vak0007"});
  const int rounds = envNumber("VAK_TEST_CRASH_ITERATIONS", 3);
  for (int round = 0; round < rounds; ++round) {
    const int seed = 40 + round;
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir scratch;
    copyFiles(db, scratch.path(), files);
    ASSERT_EQ(inChild(scratch.path(), [this, seed] { return commitIn(files, seed, 14); }), 0);
    const auto after = images(scratch.path(), files);
    ASSERT_EQ(inChild(db, [this, seed] { return commitIn(files, seed, 14); }, "block:2"), 128 + SIGKILL);
    // The next commit completes the dead commit (8843) and fails itself.
    if (round % 2 == 0) {
      // The next agent that starts completes it.
      EXPECT_EQ(startAndStopAgent(db), 0);
    } else {
      // A running agent's next commit completes it and fails itself.
      EXPECT_EQ(inChild(db, [] { return int(MUStartup()) + int(touchBlockZero("vak0007", true)); }), 0);
    }
    LOGHeader h = LOGDecodeHeader(reinterpret_cast<const uint8_t *>(readLog().header.data()));
    EXPECT_EQ(h.state, LOG_STATE_IDLE);
    const auto now = images(db, files);
    for (const std::string &f : files) EXPECT_TRUE(now.at(f) == after.at(f)) << f << " is not the image after";
    // No later commit undoes anything.
    EXPECT_EQ(inChild(db, [] { return int(MUStartup()) + int(touchBlockZero("vak0007", true)); }), 0);
    const auto later = images(db, files);
    for (const std::string &f : files) EXPECT_TRUE(later.at(f) == after.at(f)) << f;
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
