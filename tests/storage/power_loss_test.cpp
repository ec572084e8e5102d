// Power losses at each point of the commit, with "automatic recovery" yes
// and "deferred writes" no: the I/O seam keeps the writes not yet synced,
// and at the point each of them is kept, dropped or its blocks turned to
// garbage (seeded) before the process is killed. The next agent that
// starts must find every committed transaction and no half-applied one:
// the files byte for byte the image before the transaction (a power loss
// before its commit records were on disk) or the image after it, the
// B-tree checker content. VAK_TEST_POWER_LOSS_ROUNDS sets the rounds over
// the points (default 6, each with its own seed).
#include <signal.h>

#include <cstdio>
#include <iterator>

#include "file_io.h"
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
