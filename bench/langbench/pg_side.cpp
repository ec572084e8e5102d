// The PostgreSQL engine of vaklangbench: a server of its own (initdb and
// pg_ctl of PostgreSQL 15 in a temporary folder, as the user "postgres"
// when run as root), reached over TCP on the loopback with libpq; the fast
// load with COPY, the lookups as one prepared statement.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "langbench.h"
#include "pg_server.h"

namespace {

// The account that prepare creates and connect() logs in with. The values go unquoted into the
// connection string, so they may hold no blanks or quotes.
constexpr const char *kUser = "bench", *kPassword = "bench-pw", *kDatabase = "bench";

// prepare starts a server and opens c_, on which every phase but readers runs; readers opens one
// connection for each thread. Queries pass through rows(), changes through write(), and both turn
// a libpq result into an Answer.
class PgEngine : public SqlEngine {
 public:
  ~PgEngine() override {
    // The connection is closed before the server goes away. PQfinish accepts null, so this also
    // holds when prepare failed early.
    PQfinish(c_);
    server_.reset();
  }
  const char *name() const override { return "PostgreSQL"; }

  bool prepare(const BenchData &d) override {
    server_ = std::make_unique<PgServer>();
    if (!server_->ok() || !server_->createUserAndDatabase(kUser, kPassword, kDatabase)) {
      std::fprintf(stderr, "vaklangbench: PostgreSQL: %s\n", server_->error().c_str());
      return false;
    }
    if (!(c_ = connect())) return false;
    // COLLATE "C" compares t byte by byte, as SQLite does by default, so that the sorted phase has
    // one order. The series makes the same even codes as the other engines: 1000 groups end it at
    // 499, so the last code is 998. UNIQUE gives k and code their indexes.
    return exec("CREATE TABLE big (k INTEGER NOT NULL UNIQUE, g INTEGER, v INTEGER, t TEXT COLLATE \"C\", p TEXT);"
                "CREATE INDEX big_g ON big (g);"
                "CREATE TABLE grp (code INTEGER NOT NULL UNIQUE, title TEXT);"
                "INSERT INTO grp SELECT c * 2, 'group' FROM generate_series(0, " +
                std::to_string((d.groups - 1) / 2) + ") AS c");
  }

  // COPY is one statement outside a transaction block, so it commits by itself when it ends. count
  // is the rows sent; ok comes from the server's final result.
  Answer load(const BenchData &d) override {
    Answer a;
    PGresult *r = PQexec(c_, "COPY big FROM STDIN");
    bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!copying) return fail(a);
    std::string chunk;
    for (const BigRow &row : d.rows) {
      // COPY's text format: tabs between columns, a newline after each row. Digits and plain
      // letters need no escaping.
      chunk += std::to_string(row.k) + '\t' + std::to_string(row.g) + '\t' + std::to_string(row.v) + '\t' + row.t +
               '\t' + row.p + '\n';
      ++a.count;
      // Sends in pieces of about 60,000 bytes rather than one call for each row or one text for
      // the whole table.
      if (chunk.size() > 60000) {
        if (PQputCopyData(c_, chunk.data(), int(chunk.size())) != 1) return fail(a);
        chunk.clear();
      }
    }
    // Sends what is left after the last full piece; the null in PQputCopyEnd means a normal end,
    // not an abort.
    if (PQputCopyData(c_, chunk.data(), int(chunk.size())) != 1 || PQputCopyEnd(c_, nullptr) != 1) return fail(a);
    // The outcome of the COPY arrives only now. The results must then be read until null before
    // the connection takes another command.
    r = PQgetResult(c_);
    a.ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    while ((r = PQgetResult(c_))) PQclear(r);
    return a.ok ? a : fail(a);
  }

  Answer scanCount(const BenchData &d) override {
    return rows("SELECT COUNT(*) FROM big WHERE v >= " + std::to_string(d.scanAbove),
                [](PGresult *r, int i, Answer &a) { a.count = num(r, i, 0); });
  }
  Answer groupBy(const BenchData &) override {
    return rows("SELECT g, COUNT(*), SUM(v) FROM big GROUP BY g", [](PGresult *r, int i, Answer &a) {
      ++a.count;
      a.sum += BenchGroupSum(num(r, i, 0), num(r, i, 1), num(r, i, 2));
    });
  }
  Answer sortedList(const BenchData &) override {
    return rows("SELECT k, t, v FROM big ORDER BY t, k", [](PGresult *r, int i, Answer &a) {
      ++a.count;
      a.sum = BenchMix(BenchMix(a.sum, num(r, i, 0)), num(r, i, 2));
    });
  }
  Answer join(const BenchData &) override {
    return rows("SELECT COUNT(*) FROM grp JOIN big ON big.g = grp.code",
                [](PGresult *r, int i, Answer &a) { a.count = num(r, i, 0); });
  }
  // Each text is parsed and planned by the server anew, in a round trip of its own.
  Answer lookupTexts(const BenchData &d) override {
    Answer a;
    for (int32_t k : d.lookups) {
      Answer one = rows("SELECT v FROM big WHERE k = " + std::to_string(k), [](PGresult *r, int i, Answer &x) {
        ++x.count;
        x.sum += uint64_t(num(r, i, 0));
      });
      if (!one.ok) return a;
      a.count += one.count;
      a.sum += one.sum;
    }
    a.ok = true;
    return a;
  }
  Answer lookups(const BenchData &d) override { return lookupAll(c_, d.lookups); }
  // Connecting and preparing are part of the time. The statement name "lookup" belongs to one
  // connection, so the readers do not clash. Without a connection the Answer keeps ok false, and
  // PQfinish accepts the null.
  Answer readers(const BenchData &d) override {
    return BenchRunReaders([&](int i) {
      PGconn *c = connect();
      Answer a;
      if (c) a = lookupAll(c, d.readerKeys[size_t(i)]);
      PQfinish(c);
      return a;
    });
  }

 private:
  // Returns null after reporting a failure. libpq hands back an object even then, which has to be
  // finished after its message is read.
  PGconn *connect() {
    std::string info = "host=127.0.0.1 port=" + std::to_string(server_->port()) + " user=" + kUser +
                       " password=" + kPassword + " dbname=" + kDatabase;
    PGconn *c = PQconnectdb(info.c_str());
    if (PQstatus(c) == CONNECTION_OK) return c;
    std::fprintf(stderr, "vaklangbench: PostgreSQL: %s\n", PQerrorMessage(c));
    PQfinish(c);
    return nullptr;
  }
  // Results come as text, so numbers are parsed; a null column reads as an empty string and gives
  // 0.
  static int64_t num(PGresult *r, int row, int column) { return std::strtoll(PQgetvalue(r, row, column), nullptr, 10); }
  // Reports the last error of c_ and returns the answer with ok cleared, whatever count it had
  // reached.
  Answer fail(Answer a) {
    std::fprintf(stderr, "vaklangbench: PostgreSQL: %s\n", PQerrorMessage(c_));
    a.ok = false;
    return a;
  }
  bool exec(const std::string &text) {
    PGresult *r = PQexec(c_, text.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) std::fprintf(stderr, "vaklangbench: PostgreSQL: %s\n", PQresultErrorMessage(r));
    PQclear(r);
    return ok;
  }
  // Calls take once for each row with its index. A query that returns no rows is still ok.
  template <class Take>
  Answer rows(const std::string &text, Take take) {
    Answer a;
    PGresult *r = PQexec(c_, text.c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
      for (int i = 0, n = PQntuples(r); i < n; ++i) take(r, i, a);
      a.ok = true;
    }
    PQclear(r);
    return a.ok ? a : fail(a);
  }
  Answer write(const std::string &text) override {
    Answer a;
    if (!exec("BEGIN")) return a;
    PGresult *r = PQexec(c_, text.c_str());
    // The row count is text owned by the result, so it is read before PQclear.
    if (PQresultStatus(r) == PGRES_COMMAND_OK) a.count = std::strtoll(PQcmdTuples(r), nullptr, 10), a.ok = true;
    PQclear(r);
    a.ok = a.ok && exec("COMMIT");
    return a.ok ? a : fail(a);
  }
  // Prepares once, then sends only the key each time. It can run once on a connection, since
  // PQprepare refuses a name already in use.
  static Answer lookupAll(PGconn *c, const std::vector<int32_t> &keys) {
    Answer a;
    PGresult *r = PQprepare(c, "lookup", "SELECT v FROM big WHERE k = $1", 1, nullptr);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) return a;
    for (int32_t k : keys) {
      std::string key = std::to_string(k);
      const char *values[] = {key.c_str()};
      // Null lengths and formats mean text parameters, and the last 0 asks for text results, which
      // num() expects. key must live until this call returns.
      r = PQexecPrepared(c, "lookup", 1, values, nullptr, nullptr, 0);
      ok = PQresultStatus(r) == PGRES_TUPLES_OK;
      // A failed result counts as 0 rows here, so it is cleared below before the return.
      for (int i = 0, n = ok ? PQntuples(r) : 0; i < n; ++i) ++a.count, a.sum += uint64_t(num(r, i, 0));
      PQclear(r);
      if (!ok) return a;
    }
    a.ok = true;
    return a;
  }

  std::unique_ptr<PgServer> server_;
  PGconn *c_ = nullptr;
};

}  // namespace

Engine *NewPgEngine() { return new PgEngine(); }
