// The workload on our storage engine, through its own interfaces: records
// in sub-file 0 of one database file (EIOAdd, EIORead, EIOUpdate,
// EIODelete, EIONext), the int32 key in B-tree index 20 (unique) and the
// name in index 21 (duplicates), all blocks through the buffer cache.
//
// Both modes run the multi-user and transaction layers: every batch is an
// update transaction whose blocks go to shadow copies in the user's journal
// and are written back at commit; the reading phases run in read
// transactions. No-sync mode has "deferred writes" yes and "automatic
// recovery" no; durable mode "deferred writes" no (each written file synced
// once at commit) and "automatic recovery" yes (commit records and the
// transaction table). The record-path variant stores and reads the records
// through the record packer and cipher (RCWriteRecord, RCReadRecord) on an
// enciphered file.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "storage/files/block_access.h"
#include "storage/btree/btree.h"
#include "runtime/values/bytes.h"
#include "storage/files/buffer_cache.h"
#include "storage/files/db_header.h"
#include "engine.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"
#include "runtime/start/options.h"
#include "storage/records/record_cipher.h"
#include "storage/records/record_io.h"
#include "storage/records/record_store.h"
#include "storage/storage_engine.h"
#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_retry.h"
#include "storage/multiuser/mu_startup.h"
#include "runtime/start/runtime_hooks.h"
#include "storage/multiuser/transaction.h"
#include "runtime/memory/tree_pool.h"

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
      return "\"deferred writes\" no (one sync per written file at commit), \"automatic recovery\" yes; update and "
             "read transactions, shadow copies in the journal";
    return "\"deferred writes\" yes, \"automatic recovery\" no; update and read transactions, shadow copies in the "
           "journal";
  }

  bool hasRecordPath() const override { return true; }
  int64_t retries() const override { return retries_; }

  void open(const EngineSettings &s) override {
    durable_ = s.durability == Durability::Durable;
    recordPath_ = s.recordPath;
    shared_ = false;
    retries_ = 0;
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
    std::string db = std::string(durable_ ? "deferred writes no\nautomatic recovery yes\n"
                                          : "deferred writes yes\nautomatic recovery no\n") +
                     "maximum users " + std::to_string(s.users) + "\n" + (s.lockTrace ? "lock trace yes\n" : "") +
                     (s.readonlyLocks ? "maximum readonly locks " + std::to_string(s.readonlyLocks) + "\n" : "") +
                     (s.verifyBuffers ? "verify buffers yes\n" : "");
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
    // The lock time-out as the executor sets it: "timeout" -1 (the default)
    // waits in the kernel, which also finds deadlocks between processes.
    MUSetLockTimeout(int16_t(CNFNumber(OPT_TIMEOUT)));
    BTSetPageUsage();

    if (recordPath_) {
      check(TRInitPool(), "TRInitPool");
      RCCipherInit("BENCHKEY");
      // The fields of the image, each behind its state byte: key, name, payload.
      const int16_t list[] = {3, 1, 4, 6, WL_NAME_LENGTH, 7 + WL_NAME_LENGTH, WL_PAYLOAD};
      packList_ = TRAllocCopy(list, int32_t(sizeof list));
    }

    char buf[AR_NAME_SIZE];
    check(ARDbFileName(buf, kFileNumber, 1), "ARDbFileName");
    file_ = buf;
    if (s.fresh) {
      check(XFCreate(file_.c_str()), "XFCreate");
      begin(MU_UPDATE_TRANSACTION);
      check(BTCreate(file_.c_str(), kKeyIndex, &kKeyType), "BTCreate");
      check(BTCreate(file_.c_str(), kNameIndex, &kNameType), "BTCreate");
      if (recordPath_) encipher();
      commit();
    }
    shared_ = s.shared;
    openHandles();
  }

  void close() override {
    if (MU().transNumber) MUAbort();
    closeHandles();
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

  WLResult insert(const std::vector<WLRecord> &records, size_t batch) override {
    WLResult r;
    batches(records.size(), MU_UPDATE_TRANSACTION, r, batch, [&](size_t i) {
      const WLRecord &rec = records[i];
      std::vector<uint8_t> img = WLImage(rec);
      RecordAddress a;
      if (recordPath_) {
        std::vector<uint8_t> fields = withStates(img);
        check(RCWriteRecord(&records_, &a, fields.data(), int32_t(fields.size()), packList_, 1), "RCWriteRecord");
      } else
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
    batches(keys.size(), MU_READ_TRANSACTION, r, WL_BATCH, [&](size_t i) {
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
    batches(1, MU_READ_TRANSACTION, r, 1, [&](size_t) {
      ordered = true;
      int64_t last = INT64_MIN;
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
    });
    if (!ordered) r.count = -1;
    return r;
  }

  WLResult scan() override {
    WLResult r;
    batches(1, MU_READ_TRANSACTION, r, 1, [&](size_t) {
      EIOSetPosition(&records_, RecordAddress{});
      RecordAddress a;
      for (;;) {
        int n = kRoom;
        int16_t rc = 0;
        if (recordPath_) {
          uint8_t fields[kStatedImage];
          int32_t length = kStatedImage;
          rc = RCReadRecord(&records_, &a, fields, &length, packList_, 0);
          withoutStates(fields, buf_);
          n = 4 + WL_NAME_LENGTH + WL_PAYLOAD;
        } else {
          rc = EIONext(&records_, &a, buf_, &n);
        }
        if (rc == 2003) break;
        check(rc, recordPath_ ? "RCReadRecord" : "EIONext");
        WLAdd(r, hashImage(buf_, n));
      }
    });
    return r;
  }

  WLResult rewrite(const std::vector<WLRecord> &records) override {
    WLResult r;
    batches(records.size(), MU_UPDATE_TRANSACTION, r, WL_BATCH, [&](size_t i) {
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
    batches(keys.size(), MU_UPDATE_TRANSACTION, r, WL_BATCH, [&](size_t i) {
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
  // Written whole under another name and renamed: the processes of the
  // concurrent phase write the same files while the others read them.
  static void writeFile(const std::string &path, const std::string &text) {
    const std::string part = path + "." + std::to_string(getpid());
    {
      std::ofstream f(part, std::ios::binary);
      f << text;
      if (!f) throw BenchFailure("cannot write " + part);
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) throw BenchFailure("cannot rename " + part);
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

  // Alone, the handles stay open for the whole run (a close writes back).
  // Shared with other processes, they are opened in each transaction: a file
  // opened earlier knows neither the blocks the others added since (its
  // FileTop) nor their new roots.
  void openHandles() {
    if (shared_) return;
    begin(MU_UPDATE_TRANSACTION);
    openInTransaction();
    commit();
  }
  void openInTransaction() {
    check(EIOOpen(file_.c_str(), kRecordIndex, 2, &records_), "EIOOpen");
    check(BTOpen(file_.c_str(), kKeyIndex, kKeyType, 2, &keys_), "BTOpen");
    check(BTOpen(file_.c_str(), kNameIndex, kNameType, 2, &names_), "BTOpen");
  }
  void closeHandles() {
    if (records_.pfcb) EIOClose(&records_);
    BTClose(&keys_);
    BTClose(&names_);
  }

  // The record path's image: each field behind its state byte (1, a value).
  static constexpr int kStatedImage = 3 + 4 + WL_NAME_LENGTH + WL_PAYLOAD;
  static std::vector<uint8_t> withStates(const std::vector<uint8_t> &img) {
    std::vector<uint8_t> out(kStatedImage, 1);
    std::memcpy(out.data() + 1, img.data(), 4);
    std::memcpy(out.data() + 6, img.data() + 4, WL_NAME_LENGTH);
    std::memcpy(out.data() + 7 + WL_NAME_LENGTH, img.data() + 4 + WL_NAME_LENGTH, WL_PAYLOAD);
    return out;
  }
  static void withoutStates(const uint8_t *fields, uint8_t *img) {
    std::memcpy(img, fields + 1, 4);
    std::memcpy(img + 4, fields + 6, WL_NAME_LENGTH);
    std::memcpy(img + 4 + WL_NAME_LENGTH, fields + 7 + WL_NAME_LENGTH, WL_PAYLOAD);
  }

  // Marks the records of the new file enciphered (header block 0), in the
  // open update transaction.
  void encipher() {
    int16_t err = 0;
    XFILE *f = MUOpenFile(file_.c_str(), XF_READ_WRITE, &err);
    if (!f) check(err, "MUOpenFile");
    BlockHandle *h = MUReadBlock(f, 0, BIO_PIN, MU_ACCESS_UPDATE, &err);
    if (!h) check(err, "MUReadBlock");
    BYTPut16LE(h->data + DBH_CRYPT_FLAG, 1);
    BIOMarkDirty(h->buffer);
    XFClose(f);
  }

  // A transaction of this mode (update or read).
  void begin(int16_t mode) {
    MUBegin(mode);
    if (shared_) openInTransaction();
  }
  void commit() {
    if (shared_) closeHandles();
    check(MUCommit(), "commit");
  }
  // Runs op for 0..n-1 in transactions of WL_BATCH. A batch that ends in
  // 2010 (a lock of another user, a deadlock, a recovery) is run again
  // after the retry pause, with the result as it was before the batch and
  // the handles opened afresh: what they remember of the file (fill page,
  // root) may be out of date after the abort.
  template <class Op>
  void batches(size_t n, int16_t mode, WLResult &r, size_t batch, Op op) {
    for (size_t i = 0; i < n; i += batch) {
      const WLResult before = r;
      for (int retry = 0;; ++retry) {
        try {
          begin(mode);
          for (size_t j = i; j < n && j < i + batch; ++j) op(j);
          commit();
          break;
        } catch (const Retry &) {
          ++retries_;
          if (shared_) closeHandles();
          if (MU().transNumber) MUAbort();
          if (retry == kMaxRetries) throw BenchFailure("ours: a batch ended in 2010 too often");
          r = before;
          closeHandles();
          MURetryPause(retry);
          openHandles();
        }
      }
    }
  }

  bool durable_ = false;
  bool recordPath_ = false;
  bool shared_ = false;
  TreePoolHandle packList_ = TR_NULL_HANDLE;
  int64_t retries_ = 0;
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
