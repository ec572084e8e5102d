// vaklangbench: one data set and one list of phases run by three engines
// (ours through the agent with the language, SQLite, PostgreSQL), each
// phase's answer compared alike across them.
//
// Big: k the unique key (0 .. N-1, in random order), g the group (N/100
// values, indexed), v a value 0..999, t 20 letters, p 60 letters (about 100
// bytes a record). Grp: code (the even groups, unique), title; the
// relationship GrpBig joins Grp.code to Big.g.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BigRow {
  int32_t k, g, v;
  std::string t, p;
};

struct BenchData {
  std::vector<BigRow> rows;
  int32_t groups = 1;
  int32_t scanAbove = 0;            // the full-scan count: v >= scanAbove
  std::vector<int32_t> lookups;     // keys of the lookups, one command each
  std::vector<std::vector<int32_t>> readerKeys;  // keys of each concurrent reader
  int32_t changeBelow = 0;          // CHANGE v = v + 1 where k < changeBelow
  int32_t deleteFrom = 0;           // DELETE where k >= deleteFrom
};

// A phase's answer: what every engine must give alike.
struct Answer {
  bool ok = false;   // the engine ran it
  int64_t count = 0;
  uint64_t sum = 0;  // a checksum of the rows (in order where the phase sorts)
  bool operator==(const Answer &o) const { return ok && o.ok && count == o.count && sum == o.sum; }
};

constexpr int kReaders = 8;

// Runs reader(i) for i = 0 .. kReaders-1, each in a thread of its own, all
// at once; the sum of their answers (ok when every one ran).
Answer BenchRunReaders(const std::function<Answer(int)> &reader);

// Folds a number into a running checksum.
inline uint64_t BenchMix(uint64_t h, int64_t x) { return (h ^ uint64_t(x)) * 1099511628211ull + 0x9e37u; }

// Every engine gives these; each call is timed by the caller.
class Engine {
 public:
  virtual ~Engine() = default;
  virtual const char *name() const = 0;
  // Makes the tables (the indexes on k and g) and Grp; not timed.
  virtual bool prepare(const BenchData &d) = 0;
  // The fast load of Big, committed; count: the records loaded.
  virtual Answer load(const BenchData &d) = 0;
  // COUNT of v >= scanAbove.
  virtual Answer scanCount(const BenchData &d) = 0;
  // GROUP BY g with COUNT and SUM(v): count the groups, sum of each
  // group's (g, count, sum) checksums.
  virtual Answer groupBy(const BenchData &d) = 0;
  // Every record sorted on t, k: the checksum of k, v in order.
  virtual Answer sortedList(const BenchData &d) = 0;
  // The Big records of a group in Grp.
  virtual Answer join(const BenchData &d) = 0;
  // The lookups of k, one command each: found count, sum of v. As texts
  // (each compiled anew), and as one prepared statement whose input is the
  // key.
  virtual Answer lookupTexts(const BenchData &d) = 0;
  virtual Answer lookups(const BenchData &d) = 0;
  // One transaction, committed: count the records changed / deleted.
  virtual Answer change(const BenchData &d) = 0;
  virtual Answer remove(const BenchData &d) = 0;
  // kReaders sessions at once, each its own keys looked up with a prepared
  // statement: found count, sum of v.
  virtual Answer readers(const BenchData &d) = 0;
};

// The peers: the same SQL texts for the changes, each run by its engine.
class SqlEngine : public Engine {
 public:
  Answer change(const BenchData &d) override {
    return write("UPDATE big SET v = v + 1 WHERE k < " + std::to_string(d.changeBelow));
  }
  Answer remove(const BenchData &d) override {
    return write("DELETE FROM big WHERE k >= " + std::to_string(d.deleteFrom));
  }

 protected:
  // Runs the text in one transaction, committed; count: the rows changed.
  virtual Answer write(const std::string &text) = 0;
};

Engine *NewOurEngine(const std::string &folder);
Engine *NewSqliteEngine(const std::string &folder);
Engine *NewPgEngine();

// The answer of a group line.
inline uint64_t BenchGroupSum(int64_t g, int64_t count, int64_t sum) {
  return BenchMix(BenchMix(BenchMix(1469598103934665603ull, g), count), sum);
}
