// The SQLite engine of vaklangbench: a database file in the benchmark's
// folder, rollback journal, synchronous FULL; the statements prepared once
// and stepped in this process.
#include <sqlite3.h>

#include <cstdio>

#include "langbench.h"

namespace {

// prepare opens db_, which serves every phase but readers, and creates the tables. stmt() compiles
// a text and leaves the statement to its caller to finalize; rows() and write() turn a query or a
// change into an Answer.
class SqliteEngine : public SqlEngine {
 public:
  explicit SqliteEngine(std::string path) : path_(std::move(path)) {}
  // Needs every statement on db_ finalized before, else SQLite refuses to close; a null db_ is
  // accepted.
  ~SqliteEngine() override { sqlite3_close(db_); }
  const char *name() const override { return "SQLite"; }

  bool prepare(const BenchData &d) override {
    if (!open(&db_)) return false;
    // The closing BEGIN opens the transaction for the Grp records below, so they share one commit
    // instead of syncing the file for each.
    if (!exec("CREATE TABLE big (k INTEGER NOT NULL UNIQUE, g INTEGER, v INTEGER, t TEXT, p TEXT);"
              "CREATE INDEX big_g ON big (g);"
              "CREATE TABLE grp (code INTEGER NOT NULL UNIQUE, title TEXT); BEGIN"))
      return false;
    sqlite3_stmt *st = stmt("INSERT INTO grp VALUES (?, 'group')");
    // Even codes only, as in the other engines: 1000 groups give 500 records.
    for (int32_t c = 0; c < d.groups; c += 2) {
      sqlite3_bind_int(st, 1, c);
      if (sqlite3_step(st) != SQLITE_DONE) return sqlite3_finalize(st), false;
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return exec("COMMIT");
  }

  // One transaction for the whole load, its commit included in the time.
  Answer load(const BenchData &d) override {
    Answer a;
    if (!exec("BEGIN")) return a;
    sqlite3_stmt *st = stmt("INSERT INTO big VALUES (?, ?, ?, ?, ?)");
    for (const BigRow &r : d.rows) {
      sqlite3_bind_int(st, 1, r.k);
      sqlite3_bind_int(st, 2, r.g);
      sqlite3_bind_int(st, 3, r.v);
      // SQLITE_STATIC makes SQLite use the row's own memory without a copy; d.rows stays unchanged
      // until the step is done, which this requires.
      sqlite3_bind_text(st, 4, r.t.data(), int(r.t.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 5, r.p.data(), int(r.p.size()), SQLITE_STATIC);
      if (sqlite3_step(st) != SQLITE_DONE) return sqlite3_finalize(st), a;
      // A statement must be reset before new values can be bound to it.
      sqlite3_reset(st);
      ++a.count;
    }
    sqlite3_finalize(st);
    a.ok = exec("COMMIT");
    return a;
  }

  Answer scanCount(const BenchData &d) override {
    return rows("SELECT COUNT(*) FROM big WHERE v >= " + std::to_string(d.scanAbove), [](sqlite3_stmt *s, Answer &a) {
      a.count = sqlite3_column_int64(s, 0);
    });
  }
  Answer groupBy(const BenchData &) override {
    return rows("SELECT g, COUNT(*), SUM(v) FROM big GROUP BY g", [](sqlite3_stmt *s, Answer &a) {
      ++a.count;
      a.sum += BenchGroupSum(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2));
    });
  }
  // Text compares byte by byte by default, which agrees with the "C" collation on the PostgreSQL
  // side. The checksum depends on the order of the rows.
  Answer sortedList(const BenchData &) override {
    return rows("SELECT k, t, v FROM big ORDER BY t, k", [](sqlite3_stmt *s, Answer &a) {
      ++a.count;
      a.sum = BenchMix(BenchMix(a.sum, sqlite3_column_int64(s, 0)), sqlite3_column_int64(s, 2));
    });
  }
  Answer join(const BenchData &) override {
    return rows("SELECT COUNT(*) FROM grp JOIN big ON big.g = grp.code",
                [](sqlite3_stmt *s, Answer &a) { a.count = sqlite3_column_int64(s, 0); });
  }
  Answer lookupTexts(const BenchData &d) override {
    Answer a;
    for (int32_t k : d.lookups) {
      // Compiled and finalized for each key, so the cost of compiling is part of this phase.
      sqlite3_stmt *st = stmt("SELECT v FROM big WHERE k = " + std::to_string(k));
      if (!st) return a;
      while (sqlite3_step(st) == SQLITE_ROW) ++a.count, a.sum += uint64_t(sqlite3_column_int64(st, 0));
      sqlite3_finalize(st);
    }
    a.ok = true;
    return a;
  }
  Answer lookups(const BenchData &d) override { return lookupAll(db_, d.lookups); }
  // Each thread opens its own connection to the same file and leaves db_ alone; opening is part of
  // the time. The handle is closed also when open() fails, since SQLite may have made one.
  Answer readers(const BenchData &d) override {
    return BenchRunReaders([&](int i) {
      sqlite3 *db = nullptr;
      Answer a;
      if (open(&db)) a = lookupAll(db, d.readerKeys[size_t(i)]);
      sqlite3_close(db);
      return a;
    });
  }

 private:
  // Both settings belong to a connection, not to the file, so each new one gets them. A locked
  // database is retried for up to 60,000 ms before a call gives up.
  bool open(sqlite3 **db) {
    if (sqlite3_open(path_.c_str(), db) != SQLITE_OK) return false;
    sqlite3_busy_timeout(*db, 60000);
    return sqlite3_exec(*db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  bool exec(const std::string &text) {
    char *error = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "vaklangbench: SQLite: %s\n", error ? error : "?");
    // The message was allocated by SQLite and must be freed by it; null is accepted.
    sqlite3_free(error);
    return false;
  }
  // Compiles on db, or on db_ when none is given. Returns null after reporting an error.
  sqlite3_stmt *stmt(const std::string &text, sqlite3 *db = nullptr) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db ? db : db_, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
      std::fprintf(stderr, "vaklangbench: SQLite: %s\n", sqlite3_errmsg(db ? db : db_));
    return st;
  }
  template <class Take>
  Answer rows(const std::string &text, Take take) {
    Answer a;
    sqlite3_stmt *st = stmt(text);
    if (!st) return a;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) take(st, a);
    sqlite3_finalize(st);
    // The loop ends at the first code that is not a row; only SQLITE_DONE means the query reached
    // its end.
    a.ok = rc == SQLITE_DONE;
    return a;
  }
  Answer write(const std::string &text) override {
    Answer a;
    if (!exec("BEGIN") || !exec(text)) return a;
    // The rows touched by the UPDATE or DELETE just run on this connection.
    a.count = sqlite3_changes(db_);
    a.ok = exec("COMMIT");
    return a;
  }
  // One compiled statement for all keys, on the given connection. A key with no record yields no
  // row and adds nothing.
  Answer lookupAll(sqlite3 *db, const std::vector<int32_t> &keys) {
    Answer a;
    sqlite3_stmt *st = stmt("SELECT v FROM big WHERE k = ?", db);
    if (!st) return a;
    for (int32_t k : keys) {
      sqlite3_bind_int(st, 1, k);
      while (sqlite3_step(st) == SQLITE_ROW) ++a.count, a.sum += uint64_t(sqlite3_column_int64(st, 0));
      // Ends the run for this key, so that the next one can be bound.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    a.ok = true;
    return a;
  }

  std::string path_;
  sqlite3 *db_ = nullptr;
};

}  // namespace

// The file lies directly in the benchmark's folder and is created when prepare first opens it; the
// caller owns the engine.
Engine *NewSqliteEngine(const std::string &folder) { return new SqliteEngine(folder + "/bench.sqlite"); }
