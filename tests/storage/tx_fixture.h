// Fixture of the transaction tests: the multi-user fixture with the
// transaction layer installed, database files with records and a B-tree
// index made with the plain engine, a deterministic workload of one update
// transaction (records and index entries in two files), child processes
// that run it, and file images to compare.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "storage/btree/btree.h"
#include "storage/btree/btree_check.h"
#include "mu_fixture.h"
#include "storage/multiuser/mu_journal.h"
#include "storage/multiuser/mu_transtable.h"
#include "storage/records/record_store.h"
#include "storage/multiuser/transaction.h"

class TxTest : public MultiUserTest {
 protected:
  void SetUp() override {
    MultiUserTest::SetUp();
    MUTransactionInstall();
    // No transaction left over from an earlier test of this process: the
    // fixture's files are made with the plain engine.
    MUSetTransaction(0, MU_NO_TRANSACTION);
  }
  void TearDown() override {
    if (MU().started) MUShutdown();
    MUTransactionUninstall();
    MUSetFaultHook(nullptr);
    MultiUserTest::TearDown();
  }

  static ValueDescriptor keyType() { return ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, nullptr}; }

  // Creates database files (in the current directory) with index 20, using
  // the plain cache of this process.
  void createFiles(const std::vector<std::string> &names) {
    start();
    for (const std::string &n : names) {
      ASSERT_EQ(XFCreate(n.c_str()), 0);
      ValueDescriptor key = keyType();
      ASSERT_EQ(BTCreate(n.c_str(), 20, &key), 0);
    }
    ASSERT_EQ(BIOTerm(), 0);
  }

  // One update transaction of the workload, in the running agent: count
  // records of varying length added to sub-file 0 of the files in turn,
  // each indexed in index 20 under seed * 1000 + i; every third seed also
  // deletes the first record of the last file. The result of the commit
  // (or of the first failing step).
  static int16_t workload(const std::vector<std::string> &files, int seed, int count) {
    MUBegin(MU_UPDATE_TRANSACTION);
    std::vector<ESFILE> es(files.size());
    std::vector<BTHandle> bt(files.size());
    int16_t rc = 0;
    for (size_t f = 0; f < files.size() && rc == 0; ++f) {
      rc = EIOOpen(files[f].c_str(), 0, 2, &es[f]);
      if (rc == 0) rc = BTOpen(files[f].c_str(), 20, keyType(), 2, &bt[f]);
    }
    for (int i = 0; i < count && rc == 0; ++i) {
      const size_t f = size_t(i) % files.size();
      std::vector<uint8_t> data(size_t(24 + (seed * 37 + i * 53) % 300));
      for (size_t j = 0; j < data.size(); ++j) data[j] = uint8_t(seed + i + j);
      BYTPut32LE(data.data(), uint32_t(seed * 1000 + i));
      RecordAddress at;
      rc = EIOAdd(&es[f], &at, data.data(), int(data.size()));
      if (rc) break;
      uint8_t k[4];
      BYTPut32LE(k, uint32_t(seed * 1000 + i));
      BTKey key;
      key.value = keyType();
      key.value.data = k;
      key.address = at;
      rc = BTAdd(&bt[f], key, 0);
    }
    if (rc == 0 && seed % 3 == 0) {
      ESFILE &last = es.back();
      RecordAddress at;
      uint8_t buffer[400];
      int length = int(sizeof buffer);
      if (EIONext(&last, &at, buffer, &length) == 0) rc = EIODelete(&last, at);
    }
    for (size_t f = 0; f < files.size(); ++f) {
      BTClose(&bt[f]);
      EIOClose(&es[f]);
    }
    if (rc) {
      if (MU().transNumber) MUAbort();
      return rc;
    }
    return MUCommit();
  }

  // A small change of block 0 of a file (one the workloads never touch),
  // in the open transaction or a new one; with commit, the commit's result.
  static int touchBlockZero(const char *file, bool commit) {
    if (!MU().transNumber) MUBegin(MU_UPDATE_TRANSACTION);
    int16_t err = 0;
    XFILE *f = MUOpenFile(file, XF_READ_WRITE, &err);
    if (!f) return err;
    BlockHandle *h = MUReadBlock(f, 0, BIO_PIN, MU_ACCESS_UPDATE, &err);
    if (!h) return err;
    h->data[1000] = uint8_t(h->data[1000] + 1);
    BIOMarkDirty(h->buffer);
    XFClose(f);
    return commit ? MUCommit() : 0;
  }

  // Runs fn in a forked child whose current directory is dir; the child's
  // exit status (128 + signal when it was killed).
  static int inChild(const std::string &dir, const std::function<int()> &fn, const char *crashPoint = nullptr) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      if (crashPoint) setenv("VAK_TEST_CRASH_POINT", crashPoint, 1);
      int rc = fn();
      std::fflush(nullptr);
      _exit(rc & 0xFF);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
  }

  // One agent start (with its recovery of dead users) and stop in a child
  // whose current directory is dir; the start's result.
  static int startAndStopAgent(const std::string &dir) {
    return inChild(dir, [] {
      int rc = MUStartup();
      MUShutdown();
      return rc;
    });
  }

  // Whole files of a folder by name.
  static std::map<std::string, std::string> images(const std::string &dir, const std::vector<std::string> &names) {
    std::map<std::string, std::string> m;
    for (const std::string &n : names) m[n] = TempDir::read(dir + "/" + n);
    return m;
  }
  static void copyFiles(const std::string &from, const std::string &to, const std::vector<std::string> &names) {
    for (const std::string &n : names) {
      std::string bytes = TempDir::read(from + "/" + n);
      FILE *f = std::fopen((to + "/" + n).c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }

  // Checks index 20 (or another int32 index) of every file with the plain
  // cache of this process; the problem found or empty, and the number of
  // entries.
  std::string checkIndexes(const std::string &dir, const std::vector<std::string> &names, int64_t *entries = nullptr,
                           int index = 20) {
    start();
    std::string problem;
    int64_t total = 0;
    for (const std::string &n : names) {
      std::string p = dir + "/" + n;
      BTHandle h;
      int16_t rc = BTOpen(p.c_str(), index, keyType(), 0, &h);
      if (rc) {
        problem = n + ": open " + std::to_string(rc);
        break;
      }
      BTCheckResult result;
      rc = BTCheckTree(&h, &result);
      BTClose(&h);
      if (rc || !result.problem.empty()) {
        problem = n + ": " + std::to_string(rc) + " " + result.problem;
        break;
      }
      total += result.entries;
    }
    BIOTerm();
    if (entries) *entries = total;
    return problem;
  }

  // Reads every record of sub-file 0 of a file with the plain cache.
  std::vector<std::string> records(const std::string &p) {
    start();
    std::vector<std::string> out;
    ESFILE es;
    if (EIOOpen(p.c_str(), 0, 0, &es) == 0) {
      RecordAddress at;
      uint8_t buffer[2048];
      int length = int(sizeof buffer);
      while (EIONext(&es, &at, buffer, &length) == 0) {
        out.emplace_back(reinterpret_cast<char *>(buffer), size_t(length));
        length = int(sizeof buffer);
      }
      EIOClose(&es);
    }
    BIOTerm();
    return out;
  }

  // The journal records of a journal file, read with the plain cache.
  std::vector<MUJournalRecord> journalRecords(const std::string &p) {
    std::vector<MUJournalRecord> out;
    for (const std::string &r : records(p)) {
      EXPECT_EQ(r.size(), 28u);
      if (r.size() == 28) out.push_back(MUDecodeJournalRecord(reinterpret_cast<const uint8_t *>(r.data())));
    }
    return out;
  }

  static int envNumber(const char *name, int fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
  }
};
