// Transfers between accounts by eight agent processes at once, with a
// supervisor that kills a random agent with SIGKILL every 0.05 to 1 seconds
// and starts a new one in its place ("automatic recovery" yes, "deferred
// writes" no). A transfer rewrites two account records of vak0005 and adds
// a transfer record to vak0006 with two index entries (index 20 by its key,
// unique; index 21 by the account it is drawn from); its key goes to the
// acknowledgement file only after its commit returned 0. Afterwards one
// agent starts and stops, and the files must show: the sum of the balances
// unchanged, every balance its start plus what the transfer records say,
// every acknowledged key present exactly once, both indexes sound and every
// index entry pointing at its record. VAK_TEST_STRESS_SECONDS sets the
// length of the run (default 20); VAK_TEST_SEED the seed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "storage/multiuser/mu_retry.h"
#include "tx_fixture.h"

namespace {

constexpr int kWorkers = 8;
constexpr int kAccounts = 200;
constexpr int32_t kStartBalance = 1000;
constexpr int kAccountBytes = 120;      // id, balance, padding: accounts spread over many blocks
constexpr int kTransferBytes = 16;      // key, from, to, amount; a padding of 0 to 39 bytes follows
constexpr int kKeyIndex = 20;           // unique, by transfer key
constexpr int kFromIndex = 21;          // duplicates, by the account drawn from
constexpr int32_t kKeysPerAgent = 100000;  // transfer keys: agent number * this + sequence
constexpr int kMaxRetries = 2000;
constexpr int16_t kWrongAccount = 7777;    // an account record that holds another id

struct Transfer {
  int32_t key, from, to, amount;
};

class StressTest : public TxTest {
 protected:
  std::vector<RecordAddress> accounts;

  void SetUp() override {
    TxTest::SetUp();
    configureDb("automatic recovery yes\ndeferred writes no\nmaximum users 16\n");
    start();
    ValueDescriptor key = keyType();
    ASSERT_EQ(XFCreate("vak0005"), 0);
    ASSERT_EQ(XFCreate("vak0006"), 0);
    ASSERT_EQ(BTCreate("vak0006", kKeyIndex, &key), 0);
    ASSERT_EQ(BTCreate("vak0006", kFromIndex, &key), 0);
    ESFILE es;
    ASSERT_EQ(EIOOpen("vak0005", 0, 2, &es), 0);
    for (int i = 0; i < kAccounts; ++i) {
      uint8_t data[kAccountBytes] = {};
      BYTPut32LE(data, uint32_t(i));
      BYTPut32LE(data + 4, uint32_t(kStartBalance));
      RecordAddress at;
      ASSERT_EQ(EIOAdd(&es, &at, data, kAccountBytes), 0);
      accounts.push_back(at);
    }
    EIOClose(&es);
    BIOTerm();
  }

  static BTKey int32Key(uint8_t *bytes, int32_t value, const RecordAddress &at) {
    BYTPut32LE(bytes, uint32_t(value));
    BTKey key;
    key.value = keyType();
    key.value.data = bytes;
    key.address = at;
    return key;
  }

  // One transfer as one update transaction; the commit's result or the
  // first failing step's code.
  static int16_t transfer(const std::vector<RecordAddress> &accounts, const Transfer &t) {
    MUBegin(MU_UPDATE_TRANSACTION);
    ESFILE acc, log;
    BTHandle byKey, byFrom;
    int16_t rc = EIOOpen("vak0005", 0, 2, &acc);
    if (rc == 0) rc = EIOOpen("vak0006", 0, 2, &log);
    if (rc == 0) rc = BTOpen("vak0006", kKeyIndex, keyType(), 2, &byKey);
    if (rc == 0) rc = BTOpen("vak0006", kFromIndex, keyType(), 2, &byFrom);
    const int32_t sides[2] = {t.from, t.to};
    const int32_t deltas[2] = {-t.amount, t.amount};
    for (int s = 0; s < 2 && rc == 0; ++s) {
      uint8_t data[kAccountBytes];
      int length = kAccountBytes;
      rc = EIORead(&acc, accounts[size_t(sides[s])], data, &length);
      if (rc) break;
      if (length != kAccountBytes || int32_t(BYTGet32LE(data)) != sides[s]) {
        rc = kWrongAccount;
        break;
      }
      BYTPut32LE(data + 4, uint32_t(int32_t(BYTGet32LE(data + 4)) + deltas[s]));
      rc = EIOUpdate(&acc, accounts[size_t(sides[s])], data, kAccountBytes);
    }
    if (rc == 0) {
      uint8_t data[kTransferBytes + 40];
      std::memset(data, 0x5A, sizeof data);
      BYTPut32LE(data, uint32_t(t.key));
      BYTPut32LE(data + 4, uint32_t(t.from));
      BYTPut32LE(data + 8, uint32_t(t.to));
      BYTPut32LE(data + 12, uint32_t(t.amount));
      RecordAddress at;
      rc = EIOAdd(&log, &at, data, kTransferBytes + t.key % 40);
      uint8_t k[4];
      if (rc == 0) rc = BTAdd(&byKey, int32Key(k, t.key, at), 1);
      if (rc == 0) rc = BTAdd(&byFrom, int32Key(k, t.from, at), 0);
    }
    BTClose(&byFrom);
    BTClose(&byKey);
    EIOClose(&log);
    EIOClose(&acc);
    if (rc) {
      // A recovery that overlapped the transaction may have caused the error.
      if (MU().transNumber && MUAbort() == 2010) return 2010;
      return rc;
    }
    return MUCommit();
  }

  // An agent process: transfers with keys agent * kKeysPerAgent + n until
  // it is killed. Each committed transfer appends "key retries" to the
  // acknowledgement file; a failure appends a line to the failures file and
  // ends the process with status 1.
  [[noreturn]] static void agent(const std::string &dir, const std::vector<RecordAddress> &accounts, int number,
                                 uint32_t seed) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    auto fail = [number](const char *what, int rc) {
      FILE *f = std::fopen("stress.failures", "a");
      if (f) {
        std::fprintf(f, "agent %d: %s %d\n", number, what, rc);
        std::fclose(f);
      }
      _exit(1);
    };
    if (int rc = startAgent()) fail("start", rc);
    const int ack = open("stress.ack", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0660);
    if (ack < 0) fail("open acknowledgements", errno);
    std::mt19937 rng(seed);
    for (int32_t n = 0; n < kKeysPerAgent; ++n) {
      Transfer t;
      t.key = number * kKeysPerAgent + n;
      t.from = int32_t(rng() % kAccounts);
      t.to = int32_t((uint32_t(t.from) + 1 + rng() % (kAccounts - 1)) % kAccounts);
      t.amount = int32_t(1 + rng() % 100);
      int retry = 0;
      int16_t rc = transfer(accounts, t);
      while (rc == 2010) {
        if (retry == kMaxRetries) fail("2010 every time", retry);
        MURetryPause(retry++);
        rc = transfer(accounts, t);
      }
      if (rc) fail("transfer", rc);
      char line[32];
      const int length = std::snprintf(line, sizeof line, "%d %d\n", t.key, retry);
      if (write(ack, line, size_t(length)) != length) fail("acknowledge", errno);
    }
    MUShutdown();
    _exit(0);
  }

  // The transfer records of vak0006 and the balances of vak0005, read with
  // the plain engine.
  std::vector<Transfer> transfers() {
    std::vector<Transfer> out;
    for (const std::string &r : records(path("vak0006"))) {
      EXPECT_GE(r.size(), size_t(kTransferBytes));
      if (r.size() < size_t(kTransferBytes)) continue;
      const uint8_t *d = reinterpret_cast<const uint8_t *>(r.data());
      out.push_back({int32_t(BYTGet32LE(d)), int32_t(BYTGet32LE(d + 4)), int32_t(BYTGet32LE(d + 8)),
                     int32_t(BYTGet32LE(d + 12))});
      EXPECT_EQ(r.size(), size_t(kTransferBytes + out.back().key % 40)) << out.back().key;
    }
    return out;
  }
  std::map<int32_t, int32_t> balances() {
    std::map<int32_t, int32_t> out;
    for (const std::string &r : records(path("vak0005"))) {
      EXPECT_EQ(r.size(), size_t(kAccountBytes));
      const uint8_t *d = reinterpret_cast<const uint8_t *>(r.data());
      const int32_t id = int32_t(BYTGet32LE(d));
      EXPECT_EQ(out.count(id), 0u) << "account " << id << " twice";
      out[id] = int32_t(BYTGet32LE(d + 4));
    }
    return out;
  }

  // Walks index n of vak0006 in key order: every entry must point at a
  // transfer record whose field at fieldOffset equals the entry's key. The
  // number of entries, or -1 after a failure.
  int64_t walkIndex(int n, int fieldOffset) {
    start();
    BTHandle h;
    ESFILE es;
    int64_t count = -1;
    if (BTOpen(path("vak0006").c_str(), n, keyType(), 0, &h) == 0 && EIOOpen(path("vak0006").c_str(), 0, 0, &es) == 0) {
      count = 0;
      uint8_t lowest[4];
      BTCursor c;
      int16_t rc = BTFind(&h, int32Key(lowest, INT32_MIN, RecordAddress{}), VAL_OP_GREATER_EQUAL, nullptr, &c);
      while (rc == 0) {
        const int32_t key = int32_t(BYTGet32LE(c.entry.value.data));
        uint8_t data[kTransferBytes + 40];
        int length = int(sizeof data);
        int16_t read = EIORead(&es, c.entry.address, data, &length);
        EXPECT_EQ(read, 0) << "index " << n << " entry " << key;
        if (read == 0) {
          EXPECT_GE(length, kTransferBytes);
          EXPECT_EQ(int32_t(BYTGet32LE(data + fieldOffset)), key) << "index " << n << " entry points elsewhere";
        }
        ++count;
        rc = BTFindNext(&h, VAL_OP_GREATER_EQUAL, nullptr, &c);
      }
      EXPECT_EQ(rc, 2502);
      EIOClose(&es);
      BTClose(&h);
    }
    BIOTerm();
    return count;
  }
};

TEST_F(StressTest, TransfersSurviveAgentsKilledAtRandom) {
  const int seconds = envNumber("VAK_TEST_STRESS_SECONDS", 20);
  const uint32_t seed = uint32_t(envNumber("VAK_TEST_SEED", int(std::random_device{}() & 0x7FFFFFFF)));
  SCOPED_TRACE("VAK_TEST_SEED=" + std::to_string(seed));
  const std::string dir = path("");
  std::mt19937 rng(seed);
  const std::vector<RecordAddress> acc = accounts;

  pid_t pids[kWorkers];
  int agents = 0;  // agent processes started; the next one's number
  auto launch = [&](int w) {
    const int number = agents++;
    ASSERT_LT(number, INT32_MAX / kKeysPerAgent);
    const uint32_t agentSeed = uint32_t(rng());
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) agent(dir, acc, number, agentSeed);
    pids[w] = pid;
  };
  for (int w = 0; w < kWorkers; ++w) launch(w);

  int kills = 0;
  bool failed = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!failed && std::chrono::steady_clock::now() < end) {
    const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50 + rng() % 951);
    while (!failed && std::chrono::steady_clock::now() < next) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // An agent that ended by itself has failed (or used up its keys).
      for (int w = 0; w < kWorkers; ++w) {
        int status = 0;
        if (waitpid(pids[w], &status, WNOHANG) != pids[w]) continue;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          failed = true;
          pids[w] = -1;
          break;
        }
        launch(w);
      }
    }
    if (failed) break;
    const int w = int(rng() % kWorkers);
    ::kill(pids[w], SIGKILL);
    waitpid(pids[w], nullptr, 0);
    ++kills;
    launch(w);
  }
  for (pid_t pid : pids) {
    if (pid <= 0) continue;
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  EXPECT_FALSE(failed);
  EXPECT_EQ(TempDir::read(path("stress.failures")), "");

  // One agent start (which completes the commits of the killed agents) and stop.
  ASSERT_EQ(startAndStopAgent(dir), 0);
  EXPECT_EQ(disk(path("translog.vak"))[12], 0);
  EXPECT_EQ(disk(path("translog.vak"))[13], 0);

  const std::vector<Transfer> all = transfers();
  const std::map<int32_t, int32_t> balance = balances();
  std::map<int32_t, int> present;
  std::map<int32_t, int64_t> net;
  for (const Transfer &t : all) {
    ++present[t.key];
    net[t.from] -= t.amount;
    net[t.to] += t.amount;
  }
  for (const auto &[key, times] : present) EXPECT_EQ(times, 1) << "transfer " << key;
  ASSERT_EQ(balance.size(), size_t(kAccounts));
  int64_t sum = 0;
  for (const auto &[id, value] : balance) {
    sum += value;
    EXPECT_EQ(int64_t(value), kStartBalance + net[id]) << "account " << id;
  }
  EXPECT_EQ(sum, int64_t(kAccounts) * kStartBalance);

  int64_t commits = 0, retries = 0;
  std::istringstream acks(TempDir::read(path("stress.ack")));
  std::map<int32_t, int> acknowledged;
  std::string line;
  while (std::getline(acks, line)) {
    if (acks.eof()) break;  // a line cut short by a kill was never acknowledged
    int32_t key = 0;
    int retry = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &key, &retry), 2) << line;
    EXPECT_EQ(++acknowledged[key], 1) << "acknowledged twice: " << key;
    EXPECT_EQ(present.count(key) ? present[key] : 0, 1) << "acknowledged transfer " << key;
    ++commits;
    retries += retry;
  }

  int64_t entries = 0;
  EXPECT_EQ(checkIndexes(dir, {"vak0006"}, &entries, kKeyIndex), "");
  EXPECT_EQ(entries, int64_t(all.size()));
  EXPECT_EQ(checkIndexes(dir, {"vak0006"}, &entries, kFromIndex), "");
  EXPECT_EQ(entries, int64_t(all.size()));
  EXPECT_EQ(walkIndex(kKeyIndex, 0), int64_t(all.size()));
  EXPECT_EQ(walkIndex(kFromIndex, 4), int64_t(all.size()));

  std::printf("stress: %d s, %lld commits acknowledged (%zu transfers stored), %d kills, %d agents started, "
              "%lld retries of acknowledged transfers\n",
              seconds, static_cast<long long>(commits), all.size(), kills, agents, static_cast<long long>(retries));
  EXPECT_GT(kills, 0);
  EXPECT_GT(commits, 0);
}

}  // namespace
