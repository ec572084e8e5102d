// The workload on LMDB: a records database keyed by the int32 key (the
// records are stored in key order, so it is also the key index) and a name
// database with sorted duplicates (name -> key); 4096-byte pages of the
// memory map, the page size being fixed by the library. No-sync mode opens
// the environment with MDB_NOSYNC, durable mode with the library's default
// syncs at every commit.
#include <lmdb.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>

#include "runtime/values/bytes.h"
#include "engine.h"

namespace {

// All work goes through the one transaction in txn_: begin sets it, cursor and get use it, end
// commits it. When an operation throws in between, txn_ stays set and close aborts it, so nothing
// of the unfinished batch is stored.
class Lmdb final : public Engine {
 public:
  std::string name() const override { return "LMDB"; }
  std::string describe(Durability d) const override {
    return std::string(d == Durability::Durable ? "default syncs (fdatasync at every commit)" : "MDB_NOSYNC") +
           "; records keyed by the key, names with sorted duplicates; pages of 4096 bytes; the same transactions";
  }

  void open(const EngineSettings &s) override {
    folder_ = s.folder;
    check(mdb_env_create(&env_), "mdb_env_create");
    // LMDB takes the limits on databases and readers only before mdb_env_open, so these calls must
    // stay ahead of it.
    check(mdb_env_set_maxdbs(env_, 4), "mdb_env_set_maxdbs");
    check(mdb_env_set_maxreaders(env_, 64), "mdb_env_set_maxreaders");
    const size_t map = size_t(1) << 34;  // address space only; the file grows as needed
    check(mdb_env_set_mapsize(env_, map), "mdb_env_set_mapsize");
    const unsigned flags = s.durability == Durability::Durable ? 0u : unsigned(MDB_NOSYNC);
    check(mdb_env_open(env_, s.folder.c_str(), flags, 0664), "mdb_env_open");
    MDB_txn *t = nullptr;
    check(mdb_txn_begin(env_, nullptr, 0, &t), "mdb_txn_begin");
    const unsigned create = s.fresh ? unsigned(MDB_CREATE) : 0u;
    // MDB_INTEGERKEY compares keys as unsigned integers in native byte order, so key order equals
    // numeric order only for keys that are not negative. Without MDB_CREATE a missing database is
    // an error, which check throws.
    check(mdb_dbi_open(t, "records", create | MDB_INTEGERKEY, &records_), "mdb_dbi_open");
    // The duplicates sort as bytes, not as numbers: on a little-endian machine key 256 comes
    // before key 3. The name check does not depend on that order.
    check(mdb_dbi_open(t, "names", create | MDB_DUPSORT | MDB_DUPFIXED, &names_), "mdb_dbi_open");
    // The handles become usable by later transactions only once this one has committed.
    check(mdb_txn_commit(t), "mdb_txn_commit");
  }

  void close() override {
    // A transaction must be gone before its environment is closed. Clearing both pointers makes a
    // second close harmless.
    if (txn_) mdb_txn_abort(txn_);
    txn_ = nullptr;
    if (env_) mdb_env_close(env_);
    env_ = nullptr;
  }

  WLResult insert(const std::vector<WLRecord> &records, size_t batch) override {
    WLResult r;
    batches(records.size(), batch, false, [&](size_t i) {
      const WLRecord &rec = records[i];
      std::vector<uint8_t> img = WLImage(rec);
      int32_t key = rec.key;
      MDB_val k{sizeof key, &key}, v{img.size(), img.data()};
      // MDB_NOOVERWRITE turns a duplicate key into an error; a plain put would replace the first
      // record silently.
      int rc = mdb_put(txn_, records_, &k, &v, MDB_NOOVERWRITE);
      if (rc == MDB_KEYEXIST) throw BenchFailure("LMDB: key " + std::to_string(rec.key) + " stored twice");
      check(rc, "mdb_put");
      // Exactly WL_NAME_LENGTH bytes are read from the name, so it must hold at least that many.
      MDB_val nk{WL_NAME_LENGTH, const_cast<char *>(rec.name.data())}, nv{sizeof key, &key};
      check(mdb_put(txn_, names_, &nk, &nv, 0), "mdb_put");
      ++r.count;
    });
    return r;
  }

  WLResult lookup(const std::vector<int32_t> &keys) override {
    WLResult r;
    batches(keys.size(), WL_BATCH, true, [&](size_t i) {
      MDB_val v;
      // A missing key is skipped and lowers the count. The value points into the memory map and is
      // valid only inside the transaction, so it is hashed at once.
      if (get(keys[i], &v)) WLAdd(r, hashImage(v));
    });
    return r;
  }

  WLResult range(int32_t low, int32_t high) override {
    WLResult r;
    bool ordered = true;
    // Wider than a key, so that even the smallest int32 passes as the first one.
    int64_t last = INT64_MIN;
    begin(true);
    MDB_cursor *c = cursor(records_);
    int32_t from = low;
    MDB_val k{sizeof from, &from}, v;
    // MDB_SET_RANGE lands on the first key not below low, which need not be low itself; from there
    // the cursor walks on until a key exceeds high.
    for (int rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE); rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
      int32_t key;
      std::memcpy(&key, k.mv_data, sizeof key);
      if (key > high) break;
      if (key <= last || key != int32_t(BYTGet32LE(static_cast<const uint8_t *>(v.mv_data)))) ordered = false;
      last = key;
      WLAdd(r, hashImage(v));
    }
    mdb_cursor_close(c);
    end();
    if (!ordered) r.count = -1;
    return r;
  }

  WLResult scan() override {
    WLResult r;
    begin(true);
    MDB_cursor *c = cursor(records_);
    MDB_val k, v;
    for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT))
      WLAdd(r, hashImage(v));
    mdb_cursor_close(c);
    end();
    return r;
  }

  WLResult rewrite(const std::vector<WLRecord> &records) override {
    WLResult r;
    batches(records.size(), WL_BATCH, false, [&](size_t i) {
      MDB_val old;
      // Without this lookup the put would add a record that was not there. The name index is left
      // alone, so the new contents must keep the old name.
      if (!get(records[i].key, &old)) return;
      std::vector<uint8_t> img = WLImage(records[i]);
      int32_t key = records[i].key;
      MDB_val k{sizeof key, &key}, v{img.size(), img.data()};
      check(mdb_put(txn_, records_, &k, &v, 0), "mdb_put");
      ++r.count;
    });
    return r;
  }

  WLResult remove(const std::vector<int32_t> &keys) override {
    WLResult r;
    batches(keys.size(), WL_BATCH, false, [&](size_t i) {
      MDB_val old;
      if (!get(keys[i], &old)) return;
      int32_t key = keys[i];
      char name[WL_NAME_LENGTH];
      // The name is copied out of the page because the value returned by get is valid only until
      // the next change in the transaction.
      std::memcpy(name, static_cast<const uint8_t *>(old.mv_data) + 4, WL_NAME_LENGTH);
      MDB_val nk{WL_NAME_LENGTH, name}, nv{sizeof key, &key};
      // Passing the key as data removes just this one of the name's duplicates; a null there would
      // remove them all.
      check(mdb_del(txn_, names_, &nk, &nv), "mdb_del");
      MDB_val k{sizeof key, &key};
      check(mdb_del(txn_, records_, &k, nullptr), "mdb_del");
      ++r.count;
    });
    return r;
  }

  WLResult keyIndex() override {
    WLResult r;
    begin(true);
    MDB_cursor *c = cursor(records_);
    MDB_val k, v;
    for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
      int32_t key;
      std::memcpy(&key, k.mv_data, sizeof key);
      // The records database serves as the key index, so the check compares each key with the one
      // stored in the first four bytes of its record.
      if (int32_t(BYTGet32LE(static_cast<const uint8_t *>(v.mv_data))) != key)
        throw BenchFailure("LMDB: a record under another key");
      WLAdd(r, WLKeyHash(key));
    }
    mdb_cursor_close(c);
    end();
    return r;
  }

  WLResult nameIndex() override {
    WLResult r;
    begin(true);
    MDB_cursor *c = cursor(names_);
    MDB_val k, v;
    for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
      int32_t key;
      std::memcpy(&key, v.mv_data, sizeof key);
      MDB_val rec;
      // The size is tested first, since memcmp reads WL_NAME_LENGTH bytes of the entry.
      if (k.mv_size != WL_NAME_LENGTH || !get(key, &rec) ||
          std::memcmp(static_cast<const uint8_t *>(rec.mv_data) + 4, k.mv_data, WL_NAME_LENGTH) != 0)
        throw BenchFailure("LMDB: a name entry points at another record");
      WLAdd(r, WLNameHash(static_cast<const uint8_t *>(k.mv_data), key));
    }
    mdb_cursor_close(c);
    end();
    return r;
  }

  int64_t fileBytes() override {
    struct stat st;
    return stat((folder_ + "/data.mdb").c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
  }

 private:
  static void check(int rc, const char *what) {
    if (rc) throw BenchFailure(std::string("LMDB: ") + what + ": " + mdb_strerror(rc));
  }
  void begin(bool readOnly) { check(mdb_txn_begin(env_, nullptr, readOnly ? MDB_RDONLY : 0, &txn_), "mdb_txn_begin"); }
  void end() {
    int rc = mdb_txn_commit(txn_);
    // The commit frees the transaction even when it fails, so the pointer is cleared before check
    // can throw; otherwise close would abort a freed one.
    txn_ = nullptr;
    check(rc, "mdb_txn_commit");
  }
  MDB_cursor *cursor(MDB_dbi dbi) {
    MDB_cursor *c = nullptr;
    check(mdb_cursor_open(txn_, dbi, &c), "mdb_cursor_open");
    return c;
  }
  bool get(int32_t key, MDB_val *v) {
    MDB_val k{sizeof key, &key};
    int rc = mdb_get(txn_, records_, &k, v);
    if (rc == MDB_NOTFOUND) return false;
    check(rc, "mdb_get");
    return true;
  }
  // The image is four bytes of key, then the name, then the payload in whatever length remains, so
  // longer rewritten records need no other code.
  static uint64_t hashImage(const MDB_val &v) {
    const uint8_t *img = static_cast<const uint8_t *>(v.mv_data);
    if (v.mv_size < 4 + WL_NAME_LENGTH) throw BenchFailure("LMDB: a record shorter than its fields");
    return WLRecordHash(int32_t(BYTGet32LE(img)), img + 4, img + 4 + WL_NAME_LENGTH, v.mv_size - 4 - WL_NAME_LENGTH);
  }
  // Runs op on each index, one transaction per batch: 25 items in batches of 10 give 0 to 9, 10 to
  // 19 and 20 to 24. A batch of 0 would never advance; with no items no transaction begins.
  template <class Op>
  void batches(size_t n, size_t batch, bool readOnly, Op op) {
    for (size_t i = 0; i < n; i += batch) {
      begin(readOnly);
      for (size_t j = i; j < n && j < i + batch; ++j) op(j);
      end();
    }
  }

  std::string folder_;
  MDB_env *env_ = nullptr;
  MDB_txn *txn_ = nullptr;
  MDB_dbi records_ = 0, names_ = 0;
};

}  // namespace

Engine *LmdbEngine() {
  // One object for the life of the process, not to be deleted by the caller. After a fork each
  // child works on its own copy.
  static Lmdb engine;
  return &engine;
}
