// Agents killed with SIGKILL at each point of their commit, with records and
// B-tree indexes under the transaction; afterwards the next agent that
// starts, or a running agent at its next commit, completes or discards the
// dead user's work, and every database file is byte for byte the image
// before or the image after the dead transaction. VAK_TEST_CRASH_ITERATIONS
// sets the number of rounds over the points (default 3). Rules 1, 2 and 8
// of the commit (transaction.h).
#include <signal.h>

#include <iterator>

#include "tx_fixture.h"

namespace {

class CrashRecoveryTest : public TxTest {
 protected:
  std::vector<std::string> files{"vak0005", "vak0006"};
  void SetUp() override {
    TxTest::SetUp();
    configureDb("automatic recovery yes\nmaximum users 4\n");
    createFiles({"vak0005", "vak0006", "vak0007"});
  }
};

TEST_F(CrashRecoveryTest, EveryCommitPointLeavesTheImageBeforeOrAfter) {
  const std::string db = path("");
  ASSERT_EQ(inChild(db, [this] {
              if (MUStartup()) return 1;
              int rc = workload(files, 1, 30);
              MUShutdown();
              return rc;
            }),
            0);
  const char *points[] = {"records", "committing", "block", "sync", "file", "clearbit"};
  const int rounds = envNumber("VAK_TEST_CRASH_ITERATIONS", 3);
  int seed = 100;
  int killed = 0;
  for (int round = 0; round < rounds; ++round) {
    for (int p = 0; p < int(std::size(points)); ++p) {
      const std::string point = points[p];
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
      ASSERT_NE(before, after);

      int nth = 1;
      if (point == "records") nth = 1 + seed % 4;
      if (point == "block") nth = 1 + seed % 6;
      const std::string spec = point + ":" + std::to_string(nth);
      // Every other round a running agent recovers at its next commit;
      // otherwise the next agent that starts does.
      const bool byCommitter = (round + p) % 2 == 1;
      std::unique_ptr<Agent> live;
      if (byCommitter) {
        live = std::make_unique<Agent>(std::vector<Agent::Step>{
            startAgent, [] { return touchBlockZero("vak0007", false); }, [] { return int(MUCommit()); },
            [] { return touchBlockZero("vak0007", true); }, [] { return int(MU().slot); }, stopAgent});
        ASSERT_EQ(live->run(0), 0);
        ASSERT_EQ(live->run(1), 0);
      }
      const int status = inChild(
          db,
          [this, seed, count] {
            if (MUStartup()) return 1;
            workload(files, seed, count);
            return 0;
          },
          spec.c_str());
      ASSERT_TRUE(status == 128 + SIGKILL || status == 0) << status;
      const bool dead = status == 128 + SIGKILL;
      killed += dead;
      const bool pending = dead && point != "records";
      if (byCommitter) {
        // The running transaction began before the recovery: its commit fails.
        EXPECT_EQ(live->run(2), pending ? 2010 : 0);
        EXPECT_EQ(live->run(3), 0);
        ASSERT_EQ(live->run(4), 0);
        ASSERT_EQ(live->run(5), 0);
        live.reset();
        if (pending) {
          // The dead user (slot 1) has its end record rewritten as completed.
          std::vector<MUJournalRecord> recs = journalRecords(path("vaktrans.1"));
          ASSERT_FALSE(recs.empty());
          EXPECT_EQ(recs.back().mark, MU_MARK_COMMITTED);
        }
      } else {
        ASSERT_EQ(startAndStopAgent(db), 0);
      }
      const auto now = images(db, files);
      for (const std::string &f : files) {
        if (point == "records" && dead)
          EXPECT_TRUE(now.at(f) == before.at(f)) << f << " is not the image before";
        else
          EXPECT_TRUE(now.at(f) == after.at(f)) << f << " is not the image after";
      }
      EXPECT_EQ(disk(path("translog.vak"))[12], 0);
      EXPECT_EQ(checkIndexes(db, files), "");
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(killed, rounds * 3);
}

}  // namespace
