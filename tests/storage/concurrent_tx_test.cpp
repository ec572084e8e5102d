// Two agents updating disjoint and overlapping records at once, many
// transactions each, retrying the transactions that end in 2010 (locks met,
// deadlocks) after the retry pause: every committed change is present
// afterwards, none twice, and the index checker passes. VAK_TEST_CONCURRENT_TRANSACTIONS sets the
// number of transactions per agent (default 60).
#include "storage/multiuser/mu_retry.h"
#include "tx_fixture.h"

namespace {

class ConcurrentTxTest : public TxTest {
 protected:
  std::vector<RecordAddress> counters;  // 0-3 shared, 4-6 agent 1, 7-9 agent 2

  void SetUp() override {
    TxTest::SetUp();
    configureDb("automatic recovery yes\nmaximum users 4\n");
    createFiles({"vak0005"});
    start();
    ESFILE es;
    ASSERT_EQ(EIOOpen("vak0005", 0, 2, &es), 0);
    for (int i = 0; i < 10; ++i) {
      uint8_t data[8];
      BYTPut32LE(data, uint32_t(i));
      BYTPut32LE(data + 4, 0);
      RecordAddress at;
      ASSERT_EQ(EIOAdd(&es, &at, data, 8), 0);
      counters.push_back(at);
    }
    EIOClose(&es);
    BIOTerm();
  }

  // One transaction of agent p: one own and one shared counter up by one,
  // a new record (p, k) indexed under p * 100000 + k.
  static int16_t step(const std::vector<RecordAddress> &counters, int p, int k) {
    MUBegin(MU_UPDATE_TRANSACTION);
    ESFILE es;
    BTHandle bt;
    int16_t rc = EIOOpen("vak0005", 0, 2, &es);
    if (rc == 0) rc = BTOpen("vak0005", 20, keyType(), 2, &bt);
    const RecordAddress targets[2] = {counters[size_t(p == 1 ? 4 + k % 3 : 7 + k % 3)], counters[size_t(k % 4)]};
    for (int t = 0; t < 2 && rc == 0; ++t) {
      uint8_t data[8];
      int length = 8;
      rc = EIORead(&es, targets[t], data, &length);
      if (rc) break;
      BYTPut32LE(data + 4, uint32_t(BYTGet32LE(data + 4) + 1));
      rc = EIOUpdate(&es, targets[t], data, 8);
    }
    if (rc == 0) {
      uint8_t data[40] = {};
      BYTPut32LE(data, uint32_t(p * 100000 + k));
      RecordAddress at;
      rc = EIOAdd(&es, &at, data, int(sizeof data));
      if (rc == 0) {
        BTKey key;
        key.value = keyType();
        key.value.data = data;
        key.address = at;
        rc = BTAdd(&bt, key, 0);
      }
    }
    BTClose(&bt);
    EIOClose(&es);
    if (rc) {
      if (MU().transNumber) MUAbort();
      return rc;
    }
    return MUCommit();
  }

  static int runAgent(const std::vector<RecordAddress> &counters, int p, int transactions) {
    for (int k = 0; k < transactions; ++k) {
      int16_t rc = 2010;
      for (int attempt = 0; attempt < 500 && rc == 2010; ++attempt) {
        if (attempt > 0) MURetryPause(attempt - 1);
        rc = step(counters, p, k);
      }
      if (rc) return 1000 + rc;
    }
    return 0;
  }
};

TEST_F(ConcurrentTxTest, EveryCommittedChangeIsPresentOnce) {
  const int m = envNumber("VAK_TEST_CONCURRENT_TRANSACTIONS", 60);
  const std::vector<RecordAddress> c = counters;
  Agent a({startAgent, [c, m] { return runAgent(c, 1, m); }, stopAgent});
  Agent b({startAgent, [c, m] { return runAgent(c, 2, m); }, stopAgent});
  ASSERT_EQ(a.run(0), 0);
  ASSERT_EQ(b.run(0), 0);
  a.start(1);
  b.start(1);
  EXPECT_EQ(a.result(120000), 0);
  EXPECT_EQ(b.result(120000), 0);
  EXPECT_EQ(a.run(2), 0);
  EXPECT_EQ(b.run(2), 0);

  std::vector<std::string> all = records(path("vak0005"));
  std::map<int32_t, int> added;
  int32_t shared = 0, own1 = 0, own2 = 0;
  for (const std::string &r : all) {
    const uint8_t *d = reinterpret_cast<const uint8_t *>(r.data());
    const int32_t id = BYTGet32LE(d);
    if (r.size() == 8) {
      const int32_t value = BYTGet32LE(d + 4);
      (id < 4 ? shared : id < 7 ? own1 : own2) += value;
    } else {
      ++added[id];
    }
  }
  EXPECT_EQ(shared, 2 * m);
  EXPECT_EQ(own1, m);
  EXPECT_EQ(own2, m);
  ASSERT_EQ(added.size(), size_t(2 * m));
  for (int p = 1; p <= 2; ++p)
    for (int k = 0; k < m; ++k) EXPECT_EQ(added[p * 100000 + k], 1) << p << " " << k;
  int64_t entries = 0;
  EXPECT_EQ(checkIndexes(path(""), {"vak0005"}, &entries), "");
  EXPECT_EQ(entries, 2 * m);
}

}  // namespace
