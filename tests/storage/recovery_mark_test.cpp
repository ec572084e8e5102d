// A commit completed by recovery is never lost to a transaction that began
// before the recovery ended. Three real processes: agent B is running;
// agent A adds 1 to a counter and is killed at its commit point
// "committing", before its copy-back; B begins, reads the counter (still 0
// in the file) and writes 10; then A's commit is completed by agent C's
// start-up, by the commit of C, a running agent, or by the abort of D, a
// running agent that met an error. B's commit must fail
// with 2010 (what it read is out of date), the counter is then 1, and B's
// retry makes it 11; agent D, whose transaction began before the recovery
// too, gets 2010 from its abort.
#include <signal.h>

#include "tx_fixture.h"

namespace {

enum class Recoverer { StartingAgent, CommittingAgent, AbortingAgent };

std::string recovererName(const ::testing::TestParamInfo<Recoverer> &info) {
  static const char *const names[] = {"ByStartingAgent", "ByCommittingAgent", "ByAbortingAgent"};
  return names[int(info.param)];
}

class RecoveryMarkTest : public TxTest, public ::testing::WithParamInterface<Recoverer> {
 protected:
  RecordAddress counter;

  void SetUp() override {
    TxTest::SetUp();
    configureDb("automatic recovery yes\nmaximum users 4\n");
    createFiles({"vak0005", "vak0007", "vak0008"});
    start();
    ESFILE es;
    ASSERT_EQ(EIOOpen("vak0005", 0, 2, &es), 0);
    uint8_t data[8];
    BYTPut32LE(data, 7);
    BYTPut32LE(data + 4, 0);
    ASSERT_EQ(EIOAdd(&es, &counter, data, 8), 0);
    EIOClose(&es);
    BIOTerm();
  }

  // Begins an update transaction that adds delta to the counter; the value
  // read, or -(error code). The transaction stays open.
  static int addToCounter(const RecordAddress &at, int32_t delta) {
    MUBegin(MU_UPDATE_TRANSACTION);
    ESFILE es;
    int16_t rc = EIOOpen("vak0005", 0, 2, &es);
    uint8_t data[8];
    int length = 8;
    if (rc == 0) rc = EIORead(&es, at, data, &length);
    const int32_t seen = BYTGet32LE(data + 4);
    if (rc == 0) {
      BYTPut32LE(data + 4, uint32_t(seen + delta));
      rc = EIOUpdate(&es, at, data, 8);
    }
    EIOClose(&es);
    return rc ? -rc : seen;
  }

  int32_t counterOnDisk() {
    for (const std::string &r : records(path("vak0005")))
      if (r.size() == 8) return BYTGet32LE(reinterpret_cast<const uint8_t *>(r.data()) + 4);
    return INT32_MIN;
  }
};

TEST_P(RecoveryMarkTest, TransactionBegunBeforeTheRecoveryFailsItsCommit) {
  const std::string db = path("");
  const RecordAddress at = counter;
  Agent b({startAgent, [at] { return addToCounter(at, 10); }, [] { return int(MUCommit()); },
           [at] {
             int seen = addToCounter(at, 10);
             if (seen < 0) return seen;
             return MUCommit() == 0 ? seen : -2010;
           },
           stopAgent});
  Agent c({startAgent, [] { return touchBlockZero("vak0007", true); }, stopAgent});
  // D aborts after an error instead of committing.
  Agent d({startAgent, [] { return touchBlockZero("vak0008", false); }, [] { return int(MUAbort()); }, stopAgent});
  ASSERT_EQ(b.run(0), 0);
  ASSERT_EQ(d.run(0), 0);
  const bool byCommit = GetParam() == Recoverer::CommittingAgent;
  if (byCommit) {
    ASSERT_EQ(c.run(0), 0);
  }

  // A dies after its commit is marked in the transaction table, before any
  // block is copied back.
  const int a = inChild(
      db,
      [at] {
        if (MUStartup()) return 1;
        if (addToCounter(at, 1) != 0) return 2;
        MUCommit();
        return 3;
      },
      "committing");
  ASSERT_EQ(a, 128 + SIGKILL);
  EXPECT_EQ(counterOnDisk(), 0);
  EXPECT_NE(disk(path("translog.vak"))[12], 0);

  // B reads the counter as the file holds it; D changes a file of its own.
  ASSERT_EQ(b.run(1), 0);
  ASSERT_EQ(d.run(1), 0);

  if (byCommit) {
    // C's commit completes A's and becomes an abort itself.
    EXPECT_EQ(c.run(1), 2010);
  } else if (GetParam() == Recoverer::AbortingAgent) {
    // D's abort completes A's commit.
    EXPECT_EQ(d.run(2), 2010);
  } else {
    ASSERT_EQ(startAndStopAgent(db), 0);
  }
  EXPECT_EQ(counterOnDisk(), 1);
  EXPECT_EQ(disk(path("translog.vak"))[12], 0);

  EXPECT_EQ(b.run(2), 2010);
  EXPECT_EQ(counterOnDisk(), 1);
  // An abort tells that an error met may have come from reading blocks the
  // recovery was writing; after the recovery an abort is plain.
  if (GetParam() != Recoverer::AbortingAgent) {
    EXPECT_EQ(d.run(2), 2010);
  }
  EXPECT_EQ(d.run(1), 0);
  EXPECT_EQ(d.run(2), 0);
  EXPECT_EQ(d.run(3), 0);
  EXPECT_EQ(b.run(3), 1);
  EXPECT_EQ(counterOnDisk(), 11);
  // Transactions begun after the recovery commit as usual.
  if (byCommit) {
    EXPECT_EQ(c.run(1), 0);
    EXPECT_EQ(c.run(2), 0);
  }
  EXPECT_EQ(b.run(4), 0);
}

// B opens the file before the recovery, which makes it longer: the link
// from B's first page to a page the recovery added leads past the file size
// B read, and B's transaction ends with 2010 rather than with that read's
// error.
TEST_F(RecoveryMarkTest, ReadPastTheFileSizeAfterAnOverlappingRecoveryGives2010) {
  const std::string db = path("");
  static ESFILE scan;
  Agent b({startAgent,
           [] {
             MUBegin(MU_UPDATE_TRANSACTION);
             return int(EIOOpen("vak0005", 0, 2, &scan));
           },
           [] {
             RecordAddress at;
             uint8_t data[200];
             int16_t rc = 0;
             int records = 0;
             for (int length = int(sizeof data); (rc = EIONext(&scan, &at, data, &length)) == 0; length = int(sizeof data))
               ++records;
             EIOClose(&scan);
             return rc == 2003 ? records : -rc;
           },
           [] { return int(MU().transNumber); }, stopAgent});
  ASSERT_EQ(b.run(0), 0);
  const int a = inChild(
      db,
      [] {
        if (MUStartup()) return 1;
        MUBegin(MU_UPDATE_TRANSACTION);
        ESFILE es;
        if (EIOOpen("vak0005", 0, 2, &es)) return 2;
        uint8_t data[100] = {};
        RecordAddress at;
        for (int i = 0; i < 30; ++i)
          if (EIOAdd(&es, &at, data, int(sizeof data))) return 3;
        EIOClose(&es);
        MUCommit();
        return 4;
      },
      "committing");
  ASSERT_EQ(a, 128 + SIGKILL);
  ASSERT_EQ(b.run(1), 0);
  ASSERT_EQ(startAndStopAgent(db), 0);
  EXPECT_EQ(records(path("vak0005")).size(), 31u);
  EXPECT_EQ(b.run(2), -2010);
  EXPECT_EQ(b.run(3), 0);
  EXPECT_EQ(b.run(4), 0);
}

// Two agents die in turn in slot 1, each after its commit is marked in the
// transaction table, and the same running agent C completes both at its
// next commits. The second one's fresh journal holds its records and its
// shadow copy in the blocks the first one used, which C read (and gave
// back to the free list) in its first recovery: the second recovery reads
// them from the disk, or it copies the first commit's freed shadow copy
// back over the counter's page (rule 11 of the commit, transaction.h).
TEST_F(RecoveryMarkTest, ASecondDeathInTheSameSlotIsRecoveredFromTheDisk) {
  const std::string db = path("");
  const RecordAddress at = counter;
  Agent c({startAgent, [] { return touchBlockZero("vak0007", true); }, [] { return int(MU().slot); }, stopAgent});
  ASSERT_EQ(c.run(0), 0);
  ASSERT_EQ(c.run(2), 0);
  int32_t expected = 0;
  for (int32_t delta : {1, 10}) {
    SCOPED_TRACE("dead agent adding " + std::to_string(delta));
    const int a = inChild(
        db,
        [at, delta] {
          if (MUStartup() || MU().slot != 1) return 1;
          if (addToCounter(at, delta) < 0) return 2;
          MUCommit();
          return 3;
        },
        "committing");
    ASSERT_EQ(a, 128 + SIGKILL);
    EXPECT_EQ(counterOnDisk(), expected);
    EXPECT_EQ(c.run(1), 2010);
    expected += delta;
    EXPECT_EQ(counterOnDisk(), expected);
    const std::string file = disk(path("vak0005"));
    ASSERT_GE(file.size(), size_t(at.TblockNum + 1) * DB_BLOCK_SIZE);
    EXPECT_NE(BYTGet16LE(reinterpret_cast<const uint8_t *>(file.data()) + size_t(at.TblockNum) * DB_BLOCK_SIZE), -1)
        << "the counter's page begins like a free block";
    EXPECT_EQ(disk(path("translog.vak"))[12], 0);
  }
  EXPECT_EQ(c.run(3), 0);
}

INSTANTIATE_TEST_SUITE_P(Recovery, RecoveryMarkTest,
                         ::testing::Values(Recoverer::StartingAgent, Recoverer::CommittingAgent,
                                           Recoverer::AbortingAgent),
                         recovererName);

}  // namespace
