// Power losses at each point of the commit, with "automatic recovery" yes
// and "deferred writes" no: the I/O seam keeps the writes not yet synced,
// and at the point each of them is kept, dropped or its blocks turned to
// garbage (seeded) before the process is killed. The next agent that
// starts must find every committed transaction and no half-applied one:
// the files byte for byte the image before the transaction (a power loss
// before its commit records were on disk) or the image after it, the
// B-tree checker content. VAK_TEST_POWER_LOSS_ROUNDS sets the rounds over
// the points (default 6, each with its own seed). Rules 1, 2, 4 and 8 of
// the commit (transaction.h).
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <iterator>

#include "runtime/os/file_io.h"
#include "tx_fixture.h"

namespace {

// The point at which the power goes, and its seed (set before the fork).
std::string lossPoint;
int lossAt = 1;
uint64_t lossSeed = 0;
int lossReached = 0;

void powerLossAt(const char *point) {
  if (lossPoint != point || ++lossReached != lossAt) return;
  FIOPowerLoss(lossSeed, nullptr, nullptr, nullptr);
  kill(getpid(), SIGKILL);
}

class PowerLossTest : public TxTest {
 protected:
  std::vector<std::string> files{"vak0005", "vak0006"};
  void SetUp() override {
    TxTest::SetUp();
    configureDb("automatic recovery yes\ndeferred writes no\nmaximum users 4\n");
    createFiles({"vak0005", "vak0006"});
  }
};

TEST_F(PowerLossTest, NoCommittedTransactionIsLostAndNoneIsHalfApplied) {
  const std::string db = path("");
  ASSERT_EQ(inChild(db, [this] {
              if (MUStartup()) return 1;
              int rc = workload(files, 1, 30);
              MUShutdown();
              return rc;
            }),
            0);
  const char *points[] = {"records", "committing", "block", "sync", "file", "clearbit"};
  const int rounds = envNumber("VAK_TEST_POWER_LOSS_ROUNDS", 6);
  int seed = 500;
  int lost = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const char *point : points) {
      ++seed;
      const int count = 4 + seed % 13;
      SCOPED_TRACE("round " + std::to_string(round) + " point " + point + " seed " + std::to_string(seed));
      const auto before = images(db, files);
      TempDir scratch;
      copyFiles(db, scratch.path(), files);
      ASSERT_EQ(inChild(scratch.path(), [this, seed, count] {
                  if (MUStartup()) return 1;
                  int rc = workload(files, seed, count);
                  MUShutdown();
                  return rc;
                }),
                0);
      const auto after = images(scratch.path(), files);

      lossPoint = point;
      lossAt = lossPoint == "block" ? 1 + seed % 6 : lossPoint == "records" ? 1 + seed % 4 : 1;
      lossSeed = uint64_t(seed);
      lossReached = 0;
      const int status = inChild(db, [this, seed, count] {
        if (MUStartup()) return 1;
        FIORecordUnsynced(true);
        MUSetFaultHook(powerLossAt);
        return workload(files, seed, count) == 0 ? 0 : 1;
      });
      // Either the power went at the point, or the transaction never got
      // there and committed (a point a commit may not pass).
      ASSERT_TRUE(status == 128 + SIGKILL || status == 0) << "the transaction failed";
      const bool died = status == 128 + SIGKILL;
      lost += died;
      ASSERT_EQ(startAndStopAgent(db), 0);
      const auto now = images(db, files);
      if (died && lossPoint == "records")
        EXPECT_TRUE(now == before) << "a transaction without its commit records on disk was applied";
      else
        EXPECT_TRUE(now == after) << "a committed transaction was lost or half applied"
                                  << (now == before ? " (the image before)" : "");
      EXPECT_EQ(disk(path("translog.vak"))[12], 0);
      EXPECT_EQ(checkIndexes(db, files), "");
      if (::testing::Test::HasFailure()) return;
    }
  }
  std::printf("power losses: %d of %d runs\n", lost, rounds * int(std::size(points)));
  EXPECT_GT(lost, rounds * 3);
}

}  // namespace

namespace {

// With "deferred writes" yes nothing is synced, so a power loss may take
// back any write of the transactions since the system last put its cache
// on disk (here: since the recording started), whole transactions that had
// committed included, and leave the blocks they wrote half old, half new or
// garbage. It takes back nothing else: a block that no transaction since
// then changed is byte for byte what it was, and the next agent starts or
// refuses to with an error (a damaged transaction table or journal).
class DeferredPowerLossTest : public TxTest {
 protected:
  std::vector<std::string> files{"vak0005", "vak0006"};
  void SetUp() override {
    TxTest::SetUp();
    configureDb("automatic recovery yes\ndeferred writes yes\nmaximum users 4\n");
    createFiles({"vak0005", "vak0006"});
  }
};

// Blocks of the file image that are neither as before nor as after.
std::vector<size_t> blocksOfNeither(const std::string &before, const std::string &after, const std::string &now,
                                    std::vector<size_t> *unchangedDamaged) {
  std::vector<size_t> neither;
  const size_t blocks = (std::max({before.size(), after.size(), now.size()}) + 1023) / 1024;
  auto block = [](const std::string &image, size_t b) {
    return b * 1024 < image.size() ? image.substr(b * 1024, 1024) : std::string();
  };
  for (size_t b = 0; b < blocks; ++b) {
    const std::string was = block(before, b), will = block(after, b), is = block(now, b);
    if (is == was || is == will) continue;
    neither.push_back(b);
    if (was == will) unchangedDamaged->push_back(b);
  }
  return neither;
}

TEST_F(DeferredPowerLossTest, LosesOnlyWhatTheTransactionsSinceTheLastWriteToDiskWrote) {
  const std::string db = path("");
  ASSERT_EQ(inChild(db, [this] {
              if (MUStartup()) return 1;
              int rc = workload(files, 1, 30);
              MUShutdown();
              return rc;
            }),
            0);
  // "done": after the commit has returned success.
  const char *points[] = {"records", "committing", "block", "file", "clearbit", "done"};
  const int rounds = envNumber("VAK_TEST_POWER_LOSS_ROUNDS", 6);
  int seed = 900;
  int committedLost = 0;
  int refused = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const char *point : points) {
      ++seed;
      const int count = 4 + seed % 13;
      SCOPED_TRACE("round " + std::to_string(round) + " point " + point + " seed " + std::to_string(seed));
      const auto before = images(db, files);
      std::map<std::string, std::string> others;
      for (const auto &entry : std::filesystem::directory_iterator(db))
        if (entry.is_regular_file() && std::find(files.begin(), files.end(), entry.path().filename()) == files.end())
          others[entry.path().filename()] = TempDir::read(entry.path());
      TempDir scratch;
      copyFiles(db, scratch.path(), files);
      ASSERT_EQ(inChild(scratch.path(), [this, seed, count] {
                  if (MUStartup()) return 1;
                  int rc = workload(files, seed, count);
                  MUShutdown();
                  return rc;
                }),
                0);
      const auto after = images(scratch.path(), files);

      lossPoint = point;
      lossAt = lossPoint == "block" ? 1 + seed % 6 : lossPoint == "records" ? 1 + seed % 4 : 1;
      lossSeed = uint64_t(seed);
      lossReached = 0;
      const int status = inChild(db, [this, seed, count] {
        if (MUStartup()) return 1;
        FIORecordUnsynced(true);
        MUSetFaultHook(powerLossAt);
        if (workload(files, seed, count) != 0) return 1;
        powerLossAt("done");
        return 0;
      });
      ASSERT_EQ(status, 128 + SIGKILL);
      // The next agent starts, or refuses with an error (a damaged
      // transaction table or journal): it never dies of what it reads.
      const int started = inChild(db, [] {
        int rc = MUStartup();
        MUShutdown();
        if (rc) std::printf("start after the loss: %d\n", rc);
        return rc ? 1 : 0;
      });
      EXPECT_LE(started, 1) << "the next agent died";
      refused += started != 0;
      const auto now = images(db, files);
      for (const std::string &f : files) {
        std::vector<size_t> damagedUnchanged;
        blocksOfNeither(before.at(f), after.at(f), now.at(f), &damagedUnchanged);
        EXPECT_TRUE(damagedUnchanged.empty())
            << f << ": block " << damagedUnchanged.front() << " that the transaction left as it was is changed";
      }
      if (lossPoint == "done" && now != after) ++committedLost;
      if (::testing::Test::HasFailure()) return;
      // The next round starts from sound files: the image after, and the
      // other files of the folder as they were before the round.
      for (const auto &[name, bytes] : others) {
        FILE *out = std::fopen((db + "/" + name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
      }
      for (const std::string &f : files) {
        FILE *out = std::fopen((db + "/" + f).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(after.at(f).data(), 1, after.at(f).size(), out);
        std::fclose(out);
      }
    }
  }
  // What the README warns of: a transaction whose commit had returned
  // success is lost, in whole or in part.
  EXPECT_GT(committedLost, 0);
  std::printf("deferred writes: %d committed transactions lost, %d starts refused, of %d runs\n", committedLost,
              refused, rounds * int(std::size(points)));
}

}  // namespace
