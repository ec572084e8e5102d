// The language phases of vaksortbench. Ours: a database made by the real
// vakinit, the entity set Big (i longint and t char 20, both indexed, s
// longint the arrival number, p char 60 the payload) entered and filled by
// the dictionary's fixture writer, then the real vakdbagent serving a
// client on descriptor 0 with commands of opcode 26. The peer: SQLite with
// the same rows in a table indexed on i and on t, its page cache set to
// the bytes of our buffer cache plus our sort memory.
//
// Phases at "sort buffers" 64 and 600: 'FIND Big ORDER BY i, t -> S'
// (then S listed to check it), 'LIST ALL Big ORDER BY i, t FORMAT i t a p'
// against 'SELECT ... ORDER BY i, t' stepped to the last row; N/10
// equality lookups 'FIND Big WHERE i = k' each followed by 'LIST ALL
// FORMAT a', and one range over a tenth of the values, against the same
// queries in SQLite. Each checks count, order and the checksum.
#include "language.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "document_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

constexpr int kBufferBlocks = 40, kRuntimeBlocks = 40;  // our buffer cache, both pools

bool failed() { return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed(); }

// Checks a stream of rows: count, order by (i, t) with equal keys in
// arrival order, the checksum.
struct Check {
  uint64_t expected = 0, sum = 0;
  int64_t count = 0;
  bool ordered = true, started = false, byKey = true, textToo = true;
  int32_t lastI = 0, lastS = 0;
  std::string lastT;
  void take(int32_t i, const std::string &t, int32_t s, const std::string &p) {
    if (started && byKey) {
      int c = i < lastI ? -1 : i > lastI ? 1 : textToo ? t.compare(lastT) : 0;
      if (c < 0 || (c == 0 && textToo && s <= lastS)) ordered = false;
    }
    started = true;
    lastI = i;
    lastS = s;
    lastT = t;
    sum += BenchRowSum(i, t, s, p);
    ++count;
  }
  bool ok(int64_t n) const { return ordered && count == n && sum == expected; }
};

// The agent side: the fixture of the end-to-end tests driven by hand.
class Agent : public DocumentAgentTest {
 public:
  void TestBody() override {}
  bool make(const std::vector<BenchRow> &rows) {
    SetUp();
    if (failed()) return false;
    writeDictionary([&](DictObject *root) {
      ASSERT_EQ(DWLoadCollatingTable(), 0);
      DictObject *big = nullptr;
      ASSERT_EQ(DWEntitySet("Big", root,
                            {DWField("i", "longint ", 0, "yes   "), DWField("t", "char    ", 20, "yes   "),
                             DWField("a", "longint "), DWField("p", "char    ", 60)},
                            double(rows.size()), &big),
                0);
      for (const BenchRow &r : rows)
        ASSERT_EQ(DWAddRecord(big, {{"i", std::to_string(r.i)}, {"t", r.t}, {"a", std::to_string(r.s)}, {"p", r.p}}),
                  0);
    });
    return !failed();
  }
  bool open(int sortBuffers) {
    std::string work = root_.path() + "/work";
    ::mkdir(work.c_str(), 0770);
    writeFile(db_ + "/config.vak", "banner no\nwork path " + work + "\nsort buffers " + std::to_string(sortBuffers) +
                                       "\nbuffers " + std::to_string(kBufferBlocks) + "\nruntime buffers " +
                                       std::to_string(kRuntimeBlocks) + "\n");
    client_ = start();
    expectSessionStarted(*client_);
    return !failed();
  }
  void close() {
    if (client_) endSession(*client_);
    client_.reset();
  }
  // A command's status code and row count, the time to its reply.
  int command(const std::string &text, int *rows) {
    Outcome o = run(*client_, text);
    *rows = -1;
    if (o.last.size() >= 8) {
      ProtoReader r(o.last);
      r.i16();
      r.i16();
      *rows = r.i32();
    }
    if (o.code != 0) std::fprintf(stderr, "vaksortbench: '%s' gave %d\n", text.c_str(), o.code);
    return o.code;
  }
  // Runs a LIST and hands each row line to take; *first the seconds to the
  // first output block. The status code, -1 when the session broke.
  template <class Take>
  int list(const std::string &text, Clock::time_point t0, double *first, Take take) {
    if (!send(*client_, text)) return -1;
    bool any = false;
    for (;;) {
      std::vector<uint8_t> body;
      if (!client_->readReply(&body)) return -1;
      ProtoReader r(body);
      int16_t code = r.i16(), second = r.i16();
      if (body.size() >= 8 && second == 1 && (code == 0 || code == 9276)) {
        if (!any && first) *first = since(t0);
        any = true;
        r.i16();
        int16_t lines = r.i16();
        for (int k = 0; k < lines && r.ok(); ++k) {
          r.i16();
          take(r.str());
        }
        if (!client_->sendMessage(ProtoWriter().i16(51).data())) return -1;
        continue;
      }
      return code;
    }
  }

 private:
  std::unique_ptr<ProtoClient> client_;
};

// The words of a listed line; the heading and empty lines give none.
std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string x;
  while (in >> x) w.push_back(x);
  if (!w.empty() && (w[0] == "i" || w[0] == "a")) w.clear();
  return w;
}

struct Sql {
  sqlite3 *db = nullptr;
  bool exec(const std::string &text) {
    char *error = nullptr;
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "vaksortbench: SQLite: %s\n", error ? error : "?");
    sqlite3_free(error);
    return false;
  }
  sqlite3_stmt *prepare(const char *text) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, text, -1, &st, nullptr) != SQLITE_OK) return nullptr;
    return st;
  }
  ~Sql() { sqlite3_close(db); }
};

bool loadSql(Sql &q, const std::string &path, const std::vector<BenchRow> &rows) {
  if (sqlite3_open(path.c_str(), &q.db) != SQLITE_OK) return false;
  if (!q.exec("CREATE TABLE big (i INTEGER, t TEXT, s INTEGER, p TEXT); BEGIN")) return false;
  sqlite3_stmt *st = q.prepare("INSERT INTO big VALUES (?, ?, ?, ?)");
  if (!st) return false;
  for (const BenchRow &r : rows) {
    sqlite3_bind_int(st, 1, r.i);
    sqlite3_bind_text(st, 2, r.t.data(), int(r.t.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 3, r.s);
    sqlite3_bind_text(st, 4, r.p.data(), int(r.p.size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) return sqlite3_finalize(st), false;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  return q.exec("CREATE INDEX big_i ON big (i); CREATE INDEX big_t ON big (t); COMMIT");
}

std::string text(sqlite3_stmt *st, int column) {
  const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
  return p ? std::string(p, size_t(sqlite3_column_bytes(st, column))) : std::string();
}

}  // namespace

uint64_t BenchRowSum(int32_t i, const std::string &t, int32_t s, const std::string &p) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void *bytes, size_t n) {
    const auto *b = static_cast<const uint8_t *>(bytes);
    for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
  };
  mix(&i, sizeof i);
  mix(t.data(), t.size());
  mix(&s, sizeof s);
  mix(p.data(), p.size());
  return h;
}

bool RunLanguagePhases(const std::string &folder, const std::vector<BenchRow> &rows, std::vector<PhaseResult> *out) {
  const int64_t n = int64_t(rows.size());
  uint64_t all = 0;
  std::map<int32_t, std::pair<int64_t, uint64_t>> byValue;  // count and checksum of s per value of i
  int32_t values = 1;
  for (const BenchRow &r : rows) {
    all += BenchRowSum(r.i, r.t, r.s, r.p);
    auto &v = byValue[r.i];
    ++v.first;
    v.second += BenchRowSum(r.i, "", r.s, "");
    values = std::max(values, r.i + 1);
  }
  // The keys of the lookups (values that may hold no row too) and the range.
  std::mt19937 g(4711);
  std::vector<int32_t> keys(size_t(std::max<int64_t>(1, n / 10)));
  for (int32_t &k : keys) k = int32_t(g() % uint32_t(values));
  int64_t lookupRows = 0;
  uint64_t lookupSum = 0;
  for (int32_t k : keys) {
    auto it = byValue.find(k);
    if (it != byValue.end()) lookupRows += it->second.first, lookupSum += it->second.second;
  }
  const int32_t low = values / 3, high = low + std::max(1, values / 10) - 1;
  int64_t rangeRows = 0;
  uint64_t rangeSum = 0;
  for (auto it = byValue.lower_bound(low); it != byValue.end() && it->first <= high; ++it)
    rangeRows += it->second.first, rangeSum += it->second.second;
  const std::string range = std::to_string(low) + " AND " + std::to_string(high);

  Agent agent;
  std::fprintf(stderr, "vaksortbench: loading %lld records through the fixture writer\n", static_cast<long long>(n));
  if (!agent.make(rows)) return false;
  Sql q;
  if (!loadSql(q, folder + "/big.sqlite", rows)) return false;

  for (int buffers : {64, 600}) {
    const std::string at = " (sort buffers " + std::to_string(buffers) + ")";
    const int64_t cacheKiB = ((kBufferBlocks + kRuntimeBlocks) * 1024 + int64_t(buffers) * 1000) / 1024;
    if (!q.exec("PRAGMA cache_size = -" + std::to_string(cacheKiB))) return false;
    if (!agent.open(buffers)) return false;

    // FIND ... ORDER BY -> S: the sorted set made; listed afterwards to check it.
    PhaseResult find{"FIND Big ORDER BY i, t -> S" + at};
    auto t0 = Clock::now();
    int found = -1;
    int code = agent.command("FIND Big ORDER BY i, t -> S", &found);
    find.last = find.first = since(t0);
    find.rows = found;
    Check c;
    c.expected = all;
    code = code ? code : agent.list("LIST ALL S FORMAT i t a p", t0, nullptr, [&](const std::string &line) {
      auto w = words(line);
      if (w.size() == 4) c.take(std::stoi(w[0]), w[1], std::stoi(w[2]), w[3]);
    });
    find.ok = code == 0 && found == n && c.ok(n);
    out->push_back(find);

    PhaseResult list{"LIST ALL Big ORDER BY i, t" + at};
    Check l;
    l.expected = all;
    t0 = Clock::now();
    code = agent.list("LIST ALL Big ORDER BY i, t FORMAT i t a p", t0, &list.first, [&](const std::string &line) {
      auto w = words(line);
      if (w.size() == 4) l.take(std::stoi(w[0]), w[1], std::stoi(w[2]), w[3]);
    });
    list.last = since(t0);
    list.rows = l.count;
    list.ok = code == 0 && l.ok(n);
    out->push_back(list);

    PhaseResult sql{"SQLite SELECT ... ORDER BY i, t" + at};
    Check s;
    s.expected = all;
    t0 = Clock::now();
    sqlite3_stmt *st = q.prepare("SELECT i, t, s, p FROM big ORDER BY i, t");
    if (!st) return false;
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (s.count == 0) sql.first = since(t0);
      s.take(sqlite3_column_int(st, 0), text(st, 1), sqlite3_column_int(st, 2), text(st, 3));
    }
    sqlite3_finalize(st);
    sql.last = since(t0);
    sql.rows = s.count;
    sql.ok = s.ok(n);
    out->push_back(sql);

    // N/10 equality lookups through the index of i, each listed.
    PhaseResult look{"FIND Big WHERE i = k, N/10" + at};
    Check e;
    e.byKey = false;
    e.expected = lookupSum;
    bool good = true;
    t0 = Clock::now();
    for (int32_t k : keys) {
      int got = -1;
      int rc = agent.command("FIND Big WHERE i = " + std::to_string(k), &got);
      if (rc == 0 && got > 0)
        rc = agent.list("LIST ALL FORMAT a", t0, nullptr, [&](const std::string &line) {
          auto w = words(line);
          if (w.size() == 1) e.take(k, "", std::stoi(w[0]), "");
        });
      good = good && rc == 0;
    }
    look.last = since(t0);
    look.rows = e.count;
    look.ok = good && e.ok(lookupRows);
    out->push_back(look);

    PhaseResult sqlLook{"SQLite WHERE i = ?, N/10" + at};
    Check se;
    se.byKey = false;
    se.expected = lookupSum;
    t0 = Clock::now();
    st = q.prepare("SELECT s FROM big WHERE i = ?");
    if (!st) return false;
    for (int32_t k : keys) {
      sqlite3_bind_int(st, 1, k);
      while (sqlite3_step(st) == SQLITE_ROW) se.take(k, "", sqlite3_column_int(st, 0), "");
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlLook.last = since(t0);
    sqlLook.rows = se.count;
    sqlLook.ok = se.ok(lookupRows);
    out->push_back(sqlLook);

    // One range over a tenth of the values: rows in the order of i.
    PhaseResult span{"FIND Big WHERE i BETWEEN, 10 %" + at};
    Check r;
    r.textToo = false;
    r.expected = rangeSum;
    t0 = Clock::now();
    int got = -1;
    code = agent.command("FIND Big WHERE i BETWEEN " + range, &got);
    code = code ? code : agent.list("LIST ALL FORMAT i a", t0, &span.first, [&](const std::string &line) {
      auto w = words(line);
      if (w.size() == 2) r.take(std::stoi(w[0]), "", std::stoi(w[1]), "");
    });
    span.last = since(t0);
    span.rows = r.count;
    span.ok = code == 0 && got == rangeRows && r.ok(rangeRows);
    out->push_back(span);

    PhaseResult sqlSpan{"SQLite WHERE i BETWEEN, 10 %" + at};
    Check sr;
    sr.textToo = false;
    sr.expected = rangeSum;
    t0 = Clock::now();
    st = q.prepare(("SELECT i, s FROM big WHERE i BETWEEN " + range).c_str());
    if (!st) return false;
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (sr.count == 0) sqlSpan.first = since(t0);
      sr.take(sqlite3_column_int(st, 0), "", sqlite3_column_int(st, 1), "");
    }
    sqlite3_finalize(st);
    sqlSpan.last = since(t0);
    sqlSpan.rows = sr.count;
    sqlSpan.ok = sr.ok(rangeRows);
    out->push_back(sqlSpan);

    agent.close();
    if (failed()) return false;
  }
  return true;
}
