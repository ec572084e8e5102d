// The workload on our storage engine, through its own interfaces: records
// in sub-file 0 of one database file (EIOAdd, EIORead, EIOUpdate,
// EIODelete, EIONext), the int32 key in B-tree index 20 (unique) and the
// name in index 21 (duplicates), all blocks through the buffer cache.
//
// Both modes run the multi-user and transaction layers: every batch is an
// update transaction whose blocks go to shadow copies in the user's journal
// and are written back at commit; the reading phases run in read
// transactions. No-sync mode has "deferred writes" yes and "automatic
// recovery" no; durable mode "deferred writes" no (synchronous writes) and
// "automatic recovery" yes (commit records and the transaction table).
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "block_access.h"
#include "btree.h"
#include "bytes.h"
#include "buffer_cache.h"
#include "engine.h"
#include "errors.h"
#include "file_names.h"
#include "file_slots.h"
#include "options.h"
#include "record_store.h"
#include "storage_engine.h"
#include "mu_lockfile.h"
#include "mu_retry.h"
#include "mu_startup.h"
#include "runtime_hooks.h"
#include "transaction.h"

namespace {

constexpr int kRecordIndex = 0;  // sub-file of the records
constexpr int kKeyIndex = 20;
constexpr int kNameIndex = 21;
constexpr int kFileNumber = 100;  // database file vak0100
constexpr int kRoom = 512;        // read buffer: longer than any record of the workload

class Vak final : public Engine {
 public:
  std::string name() const override { return "ours"; }

  std::string describe(Durability d) const override {
    if (d == Durability::Durable)
      return "\"deferred writes\" no, \"automatic recovery\" yes; update and read transactions, shadow copies in the "
             "journal";
    return "\"deferred writes\" yes, \"automatic recovery\" no; update and read transactions, shadow copies in the "
           "journal";
  }

  void open(const EngineSettings &s) override {
    durable_ = s.durability == Durability::Durable;
    records_ = ESFILE{};
    keys_ = BTHandle{};
    names_ = BTHandle{};
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) throw BenchFailure("ours: getcwd failed");
    oldDir_ = cwd;
    // Database files are named relative to the database path, the current
    // directory, as the commit names them again when it writes back.
    if (chdir(s.folder.c_str()) != 0) throw BenchFailure("ours: cannot enter " + s.folder);
    folder_ = s.folder;

    std::string vak = "work path " + s.folder + "\nerror trace no\nbuffers " + std::to_string(s.cacheBlocks) +
                      "\nruntime buffers 0\nfiles 30\n";
    std::string db = durable_ ? "deferred writes no\nautomatic recovery yes\nmaximum users 4\n"
                              : "deferred writes yes\nautomatic recovery no\nmaximum users 4\n";
    writeFile(s.folder + "/config.vak", vak);
    writeFile(s.folder + "/config.db", db);
    // The multi-user and transaction layers become the engine's start, stop
    // and block access before the configuration is read.
    MUInstall();
    MUTransactionInstall();
    installed_ = true;
    CNFReadConfigFile((s.folder + "/config.vak").c_str(), 1);
    CNFReadConfigFile((s.folder + "/config.db").c_str(), 1);
    check(EIOInit(), "EIOInit");
    started_ = true;
    BTSetPageUsage();

    char buf[AR_NAME_SIZE];
    check(ARDbFileName(buf, kFileNumber, 1), "ARDbFileName");
    file_ = buf;
    check(XFCreate(file_.c_str()), "XFCreate");

    begin(MU_UPDATE_TRANSACTION);
    check(BTCreate(file_.c_str(), kKeyIndex, &kKeyType), "BTCreate");
    check(BTCreate(file_.c_str(), kNameIndex, &kNameType), "BTCreate");
    commit();
    openHandles();
  }

  void close() override {
    if (records_.pfcb) EIOClose(&records_);
    BTClose(&keys_);
    BTClose(&names_);
    if (started_) EIOTerm();
    started_ = false;
    if (installed_) {
      MUTransactionUninstall();
      MUCloseLockFiles();
      EIOSetEngine(nullptr);
      RTHooks().eioSetLockPath = nullptr;
    }
    installed_ = false;
    if (!oldDir_.empty() && chdir(oldDir_.c_str()) != 0) std::perror("chdir");
  }

  WLResult insert(const std::vector<WLRecord> &records) override {
    WLResult r;
    batches(records.size(), MU_UPDATE_TRANSACTION, r, [&](size_t i) {
      const WLRecord &rec = records[i];
      std::vector<uint8_t> img = WLImage(rec);
      RecordAddress a;
      check(EIOAdd(&records_, &a, img.data(), int(img.size())), "EIOAdd");
      uint8_t k[4];
      BYTPut32LE(k, uint32_t(rec.key));
      int16_t rc = BTAdd(&keys_, keyOf(k, a), 1);
      if (rc == 2501) throw BenchFailure("ours: key " + std::to_string(rec.key) + " stored twice");
      check(rc, "BTAdd");
      check(BTAdd(&names_, nameOf(reinterpret_cast<const uint8_t *>(rec.name.data()), a), 0), "BTAdd");
      ++r.count;
    });
    return r;
  }

  WLResult lookup(const std::vector<int32_t> &keys) override {
    WLResult r;
    batches(keys.size(), MU_READ_TRANSACTION, r, [&](size_t i) {
      RecordAddress a;
      if (!find(keys[i], &a)) return;
      int n = kRoom;
      check(EIORead(&records_, a, buf_, &n), "EIORead");
      WLAdd(r, hashImage(buf_, n));
    });
    return r;
  }

  WLResult range(int32_t low, int32_t high) override {
    WLResult r;
    bool ordered = true;
    int64_t last = INT64_MIN;
    begin(MU_READ_TRANSACTION);
    uint8_t lo[4], hi[4];
    BYTPut32LE(lo, uint32_t(low));
    BYTPut32LE(hi, uint32_t(high));
    BTKey upper = keyOf(hi, RecordAddress{});
    BTCursor c;
    int16_t rc = BTFind(&keys_, keyOf(lo, RecordAddress{}), BT_OP_RANGE, &upper, &c);
    while (rc == 0) {
      int n = kRoom;
      check(EIORead(&records_, c.entry.address, buf_, &n), "EIORead");
      int32_t k = int32_t(BYTGet32LE(buf_));
      if (k <= last || k != int32_t(BYTGet32LE(c.entry.value.data))) ordered = false;
      last = k;
      WLAdd(r, hashImage(buf_, n));
      rc = BTFindNext(&keys_, BT_OP_RANGE, &upper, &c);
    }
    if (rc != 2502) check(rc, "BTFindNext");
    commit();
    if (!ordered) r.count = -1;
    return r;
  }

  WLResult scan() override {
    WLResult r;
    begin(MU_READ_TRANSACTION);
    EIOSetPosition(&records_, RecordAddress{});
    RecordAddress a;
    for (;;) {
      int n = kRoom;
      int16_t rc = EIONext(&records_, &a, buf_, &n);
      if (rc == 2003) break;
      check(rc, "EIONext");
      WLAdd(r, hashImage(buf_, n));
    }
    commit();
    return r;
  }

  WLResult rewrite(const std::vector<WLRecord> &records) override {
    WLResult r;
    batches(records.size(), MU_UPDATE_TRANSACTION, r, [&](size_t i) {
      RecordAddress a;
      if (!find(records[i].key, &a)) return;
      std::vector<uint8_t> img = WLImage(records[i]);
      check(EIOUpdate(&records_, a, img.data(), int(img.size())), "EIOUpdate");
      ++r.count;
    });
    return r;
  }

  WLResult remove(const std::vector<int32_t> &keys) override {
    WLResult r;
    batches(keys.size(), MU_UPDATE_TRANSACTION, r, [&](size_t i) {
      RecordAddress a;
      if (!find(keys[i], &a)) return;
      int n = kRoom;
      check(EIORead(&records_, a, buf_, &n), "EIORead");
      check(BTDelete(&names_, nameOf(buf_ + 4, a)), "BTDelete");
      check(BTDelete(&keys_, keyOf(buf_, a)), "BTDelete");
      check(EIODelete(&records_, a), "EIODelete");
      ++r.count;
    });
    return r;
  }

  WLResult keyIndex() override {
    WLResult r;
    begin(MU_READ_TRANSACTION);
    uint8_t lowest[4];
    BYTPut32LE(lowest, uint32_t(INT32_MIN));
    BTCursor c;
    int16_t rc = BTFind(&keys_, keyOf(lowest, RecordAddress{}), VAL_OP_GREATER_EQUAL, nullptr, &c);
    while (rc == 0) {
      int32_t k = int32_t(BYTGet32LE(c.entry.value.data));
      int n = kRoom;
      check(EIORead(&records_, c.entry.address, buf_, &n), "EIORead");
      if (int32_t(BYTGet32LE(buf_)) != k) throw BenchFailure("ours: key index entry points at another record");
      WLAdd(r, WLKeyHash(k));
      rc = BTFindNext(&keys_, VAL_OP_GREATER_EQUAL, nullptr, &c);
    }
    if (rc != 2502) check(rc, "BTFindNext");
    commit();
    return r;
  }

  WLResult nameIndex() override {
    WLResult r;
    begin(MU_READ_TRANSACTION);
    uint8_t lowest[WL_NAME_LENGTH];
    std::memset(lowest, ' ', sizeof lowest);
    BTCursor c;
    int16_t rc = BTFind(&names_, nameOf(lowest, RecordAddress{}), VAL_OP_GREATER_EQUAL, nullptr, &c);
    while (rc == 0) {
      int n = kRoom;
      check(EIORead(&records_, c.entry.address, buf_, &n), "EIORead");
      if (c.entry.value.length != WL_NAME_LENGTH || std::memcmp(buf_ + 4, c.entry.value.data, WL_NAME_LENGTH) != 0)
        throw BenchFailure("ours: name index entry points at another record");
      WLAdd(r, WLNameHash(c.entry.value.data, int32_t(BYTGet32LE(buf_))));
      rc = BTFindNext(&names_, VAL_OP_GREATER_EQUAL, nullptr, &c);
    }
    if (rc != 2502) check(rc, "BTFindNext");
    commit();
    return r;
  }

  int64_t fileBytes() override {
    struct stat st;
    return stat((folder_ + "/" + file_).c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
  }

 private:
  // A transaction ended by the layer (2010): a batch runs again, any other
  // phase fails.
  struct Retry : BenchFailure {
    using BenchFailure::BenchFailure;
  };
  static void check(int16_t rc, const char *what) {
    if (!rc) return;
    const std::string text = std::string("ours: ") + what + " gave " + std::to_string(rc);
    if (rc == 2010) throw Retry(text);
    throw BenchFailure(text);
  }
  static void writeFile(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) throw BenchFailure("cannot write " + path);
  }
  static BTKey keyOf(const uint8_t *k, const RecordAddress &a) {
    BTKey key;
    key.value = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, const_cast<uint8_t *>(k)};
    key.address = a;
    return key;
  }
  static BTKey nameOf(const uint8_t *name, const RecordAddress &a) {
    BTKey key;
    key.value = ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, WL_NAME_LENGTH, const_cast<uint8_t *>(name)};
    key.address = a;
    return key;
  }
  static uint64_t hashImage(const uint8_t *img, int n) {
    if (n < 4 + WL_NAME_LENGTH) throw BenchFailure("ours: a record shorter than its fields");
    return WLRecordHash(int32_t(BYTGet32LE(img)), img + 4, img + 4 + WL_NAME_LENGTH, size_t(n - 4 - WL_NAME_LENGTH));
  }
  // The address of the record with this key; false when there is none.
  bool find(int32_t key, RecordAddress *a) {
    uint8_t k[4];
    BYTPut32LE(k, uint32_t(key));
    BTCursor c;
    int16_t rc = BTFind(&keys_, keyOf(k, RecordAddress{}), VAL_OP_EQUAL, nullptr, &c);
    if (rc == 2502) return false;
    check(rc, "BTFind");
    *a = c.entry.address;
    return true;
  }

  static constexpr ValueDescriptor kKeyType{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, nullptr};
  static constexpr ValueDescriptor kNameType{VAL_CHAR, VAL_STATE_VALUE, 0, WL_NAME_LENGTH, nullptr};
  static constexpr int kMaxRetries = 100;

  // The handles stay open for the whole run (a close writes back).
  void openHandles() {
    begin(MU_UPDATE_TRANSACTION);
    check(EIOOpen(file_.c_str(), kRecordIndex, 2, &records_), "EIOOpen");
    check(BTOpen(file_.c_str(), kKeyIndex, kKeyType, 2, &keys_), "BTOpen");
    check(BTOpen(file_.c_str(), kNameIndex, kNameType, 2, &names_), "BTOpen");
    commit();
  }

  // A transaction of this mode (update or read).
  static void begin(int16_t mode) { MUBegin(mode); }
  static void commit() { check(MUCommit(), "commit"); }
  // Runs op for 0..n-1 in transactions of WL_BATCH. A batch that ends in
  // 2010 (a lock of another user, a deadlock, a recovery) is run again
  // after the retry pause, with the result as it was before the batch and
  // the handles opened afresh: what they remember of the file (fill page,
  // root) may be out of date after the abort.
  template <class Op>
  void batches(size_t n, int16_t mode, WLResult &r, Op op) {
    for (size_t i = 0; i < n; i += WL_BATCH) {
      const WLResult before = r;
      for (int retry = 0;; ++retry) {
        try {
          begin(mode);
          for (size_t j = i; j < n && j < i + WL_BATCH; ++j) op(j);
          commit();
          break;
        } catch (const Retry &) {
          if (MU().transNumber) MUAbort();
          if (retry == kMaxRetries) throw BenchFailure("ours: a batch ended in 2010 too often");
          r = before;
          EIOClose(&records_);
          BTClose(&keys_);
          BTClose(&names_);
          MURetryPause(retry);
          openHandles();
        }
      }
    }
  }

  bool durable_ = false;
  bool installed_ = false;
  bool started_ = false;
  std::string oldDir_, folder_, file_;
  ESFILE records_;
  BTHandle keys_, names_;
  uint8_t buf_[kRoom];
};

}  // namespace

Engine *VakEngine() {
  static Vak engine;
  return &engine;
}
