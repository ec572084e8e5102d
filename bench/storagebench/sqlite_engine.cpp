// The workload on SQLite: a rowid table with a unique index on the key and
// an index on the name (the same structure as ours: records apart, two
// B-tree indexes), page size 1024, a cache of as many pages as our cache has
// blocks, a rollback journal or WAL, synchronous OFF or FULL by the mode,
// prepared statements throughout. Writers begin with BEGIN IMMEDIATE; a busy
// database is waited for by a busy handler that counts its calls.
#include <unistd.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <string>

#include "engine.h"

namespace {

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3 *db, const char *sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
      throw BenchFailure(std::string("SQLite prepare: ") + sqlite3_errmsg(db) + " in " + sql);
  }
  // Finalizing a null statement does nothing, so default-made and emptied objects can be destroyed
  // too.
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement &) = delete;
  // Swaps with the temporary, whose destructor then finalizes the old statement. Assigning
  // Statement() therefore releases what was held.
  Statement &operator=(Statement &&o) noexcept {
    std::swap(s_, o.s_);
    std::swap(db_, o.db_);
    return *this;
  }
  sqlite3_stmt *get() const { return s_; }
  // One step; true while a row is there.
  bool step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw BenchFailure(std::string("SQLite step: ") + sqlite3_errmsg(db_));
  }
  // Makes the statement ready for another run and drops its bindings, which may point into the
  // caller's memory.
  void reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }

 private:
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *s_ = nullptr;
};

class Sqlite final : public Engine {
 public:
  explicit Sqlite(bool wal) : wal_(wal) {}
  std::string name() const override { return wal_ ? "SQLite WAL" : "SQLite"; }
  std::string describe(Durability d) const override {
    return std::string("synchronous=") + (d == Durability::Durable ? "FULL" : "OFF") +
           (wal_ ? ", journal_mode=WAL" : ", journal_mode=DELETE (rollback journal)") +
           ", locking_mode=NORMAL; the same transactions";
  }

  void open(const EngineSettings &s) override {
    path_ = s.folder + "/bench.db";
    busy_ = 0;
    // SQLite can hand back a handle even when the open fails; db_ keeps it, so close must still be
    // called to release it.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      throw BenchFailure("SQLite cannot open " + path_);
    sqlite3_busy_handler(db_, onBusy, this);
    // The page size has to be set before the file gets its first content and before the switch to
    // WAL; a copied database keeps the size it has.
    if (s.fresh) exec("PRAGMA page_size=1024");
    exec("PRAGMA cache_size=" + std::to_string(s.cacheBlocks));
    exec(wal_ ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    exec(s.durability == Durability::Durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    if (s.fresh) {
      exec("CREATE TABLE t(k INTEGER NOT NULL, name TEXT NOT NULL, data BLOB NOT NULL)");
      exec("CREATE UNIQUE INDEX t_k ON t(k)");
      exec("CREATE INDEX t_name ON t(name)");
    }
    begin_ = Statement(db_, "BEGIN");
    write_ = Statement(db_, "BEGIN IMMEDIATE");
    commit_ = Statement(db_, "COMMIT");
  }

  void close() override {
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so these
    // go first.
    begin_ = Statement();
    write_ = Statement();
    commit_ = Statement();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

  int64_t retries() const override { return busy_; }

  WLResult insert(const std::vector<WLRecord> &records, size_t batch) override {
    Statement ins(db_, "INSERT INTO t(k, name, data) VALUES(?, ?, ?)");
    WLResult r;
    batches(records.size(), [&](size_t i) {
      const WLRecord &rec = records[i];
      sqlite3_bind_int(ins.get(), 1, rec.key);
      // SQLITE_STATIC makes SQLite use the bytes in place; they belong to the caller's vector,
      // which outlives the step and the reset.
      sqlite3_bind_text(ins.get(), 2, rec.name.data(), int(rec.name.size()), SQLITE_STATIC);
      sqlite3_bind_blob(ins.get(), 3, rec.payload.data(), int(rec.payload.size()), SQLITE_STATIC);
      ins.step();
      // Rows changed by the statement just finished, so it must be read before another write runs
      // on this connection.
      r.count += sqlite3_changes(db_);
      ins.reset();
    }, batch, true);
    return r;
  }

  WLResult lookup(const std::vector<int32_t> &keys) override {
    Statement sel(db_, "SELECT k, name, data FROM t WHERE k = ?");
    WLResult r;
    batches(keys.size(), [&](size_t i) {
      sqlite3_bind_int(sel.get(), 1, keys[i]);
      while (sel.step()) WLAdd(r, rowHash(sel));
      sel.reset();
    });
    return r;
  }

  WLResult range(int32_t low, int32_t high) override {
    Statement sel(db_, "SELECT k, name, data FROM t WHERE k BETWEEN ? AND ? ORDER BY k");
    sqlite3_bind_int(sel.get(), 1, low);
    sqlite3_bind_int(sel.get(), 2, high);
    WLResult r;
    bool ordered = true;
    // Wider than a key and below every int32, so even the smallest key passes as the first one.
    // Equal neighbours count as disorder: 5, 7, 7 fails at the second 7.
    int64_t last = INT64_MIN;
    begin();
    while (sel.step()) {
      int32_t k = sqlite3_column_int(sel.get(), 0);
      if (k <= last) ordered = false;
      last = k;
      WLAdd(r, rowHash(sel));
    }
    sel.reset();
    commit();
    // Replaces the count with the value that the runner reports as keys out of order.
    if (!ordered) r.count = -1;
    return r;
  }

  WLResult scan() override {
    Statement sel(db_, "SELECT k, name, data FROM t");
    WLResult r;
    begin();
    while (sel.step()) WLAdd(r, rowHash(sel));
    sel.reset();
    commit();
    return r;
  }

  WLResult rewrite(const std::vector<WLRecord> &records) override {
    // Neither k nor name changes, so both indexes stay as they are and only the table row is
    // rewritten.
    Statement upd(db_, "UPDATE t SET data = ? WHERE k = ?");
    WLResult r;
    batches(records.size(), [&](size_t i) {
      const WLRecord &rec = records[i];
      sqlite3_bind_blob(upd.get(), 1, rec.payload.data(), int(rec.payload.size()), SQLITE_STATIC);
      sqlite3_bind_int(upd.get(), 2, rec.key);
      upd.step();
      r.count += sqlite3_changes(db_);
      upd.reset();
    }, WL_BATCH, true);
    return r;
  }

  WLResult remove(const std::vector<int32_t> &keys) override {
    Statement del(db_, "DELETE FROM t WHERE k = ?");
    WLResult r;
    batches(keys.size(), [&](size_t i) {
      sqlite3_bind_int(del.get(), 1, keys[i]);
      del.step();
      // A key that is not there adds 0, so the total is of rows really deleted.
      r.count += sqlite3_changes(db_);
      del.reset();
    }, WL_BATCH, true);
    return r;
  }

  WLResult keyIndex() override {
    // INDEXED BY makes the prepare fail rather than fall back to the table. The bound is one below
    // the smallest int32, so every key passes, and as only k is read the values come from the
    // index itself.
    Statement sel(db_, "SELECT k FROM t INDEXED BY t_k WHERE k > -2147483649 ORDER BY k");
    WLResult r;
    while (sel.step()) WLAdd(r, WLKeyHash(sqlite3_column_int(sel.get(), 0)));
    return r;
  }

  WLResult nameIndex() override {
    // The index holds no k, so SQLite follows each entry to its table row for it; the hash thus
    // ties every name to the record its entry leads to.
    Statement sel(db_, "SELECT name, k FROM t INDEXED BY t_name WHERE name >= ''");
    WLResult r;
    while (sel.step()) {
      if (sqlite3_column_bytes(sel.get(), 0) != WL_NAME_LENGTH) throw BenchFailure("SQLite: a name of wrong length");
      WLAdd(r, WLNameHash(sqlite3_column_text(sel.get(), 0), sqlite3_column_int(sel.get(), 1)));
    }
    return r;
  }

  // The database file and, in WAL mode, the log that holds its newest pages.
  int64_t fileBytes() override {
    struct stat st;
    // The runner shows a negative size as 0 bytes per record.
    if (stat(path_.c_str(), &st) != 0) return -1;
    int64_t n = int64_t(st.st_size);
    // A missing log is no error and adds nothing.
    if (wal_ && stat((path_ + "-wal").c_str(), &st) == 0) n += int64_t(st.st_size);
    return n;
  }

 private:
  void exec(const std::string &sql) {
    char *msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
      // The message is SQLite's memory: copied first, then given back with sqlite3_free.
      std::string text = msg ? msg : "?";
      sqlite3_free(msg);
      throw BenchFailure("SQLite: " + text + " in " + sql);
    }
  }
  void begin() {
    begin_.step();
    // Without the reset the finished statement would not be ready for the next transaction.
    begin_.reset();
  }
  void commit() {
    commit_.step();
    commit_.reset();
  }
  // Runs op(0..n-1) in transactions of batch operations (writing ones
  // begun immediate).
  template <class Op>
  void batches(size_t n, Op op, size_t batch = WL_BATCH, bool writing = false) {
    // With 25 operations and a batch of 10 the transactions cover 0-9, 10-19 and 20-24. With n 0
    // none is begun; batch must not be 0, or the loop would not advance. If op throws, the
    // transaction stays open until close, which rolls it back.
    for (size_t i = 0; i < n; i += batch) {
      // An immediate begin takes the write lock at once, where the busy handler can wait for it; a
      // plain BEGIN would have to upgrade a read lock later, which can fail without waiting.
      Statement &b = writing ? write_ : begin_;
      b.step();
      b.reset();
      for (size_t j = i; j < n && j < i + batch; ++j) op(j);
      commit();
    }
  }
  // Busy: wait a millisecond and try again, for up to a minute.
  static int onBusy(void *self, int calls) {
    ++static_cast<Sqlite *>(self)->busy_;
    // Returning 0 makes SQLite give up with a busy error, which the waiting step or exec throws.
    if (calls > 60000) return 0;
    usleep(1000);
    return 1;
  }
  // Expects the columns k, name, data in this order. The pointers hold only until the next step or
  // reset, so the hash is taken at once.
  static uint64_t rowHash(Statement &s) {
    sqlite3_stmt *st = s.get();
    int32_t k = sqlite3_column_int(st, 0);
    const unsigned char *name = sqlite3_column_text(st, 1);
    if (sqlite3_column_bytes(st, 1) != WL_NAME_LENGTH) throw BenchFailure("SQLite: a name of wrong length");
    const void *data = sqlite3_column_blob(st, 2);
    int n = sqlite3_column_bytes(st, 2);
    return WLRecordHash(k, name, static_cast<const uint8_t *>(data), size_t(n));
  }

  bool wal_;
  std::string path_;
  sqlite3 *db_ = nullptr;
  // Set to 0 by open, so it covers one run.
  int64_t busy_ = 0;
  Statement begin_, write_, commit_;
};

}  // namespace

Engine *SqliteEngine(bool wal) {
  // Both objects live until the program ends and are used again from run to run; the caller must
  // not delete them.
  static Sqlite rollback(false), walMode(true);
  return wal ? &walMode : &rollback;
}
