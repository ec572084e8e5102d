// vaksortbench: our sort of fixed-length sort records against the system's
// `sort` (LC_ALL=C, stable, the same keys) over the same records as text
// lines, once with its memory set to ours (-S) and once with its default;
// then, where the program is built with the tests' fixtures, ORDER BY and
// index lookups through the language against SQLite (language.cpp).
// One data set of N records (fixed seed): i a 32-bit key with about ten
// records per value, t a text of 20 letters, a payload up to 100 bytes.
// Each run checks the count, the order (equal keys in arrival order) and a
// checksum of the payloads; a failed check gives exit status 1.
//
// Record of our sort, 100 bytes: 0 i (int32) | 4 t (20 bytes) | 24 the
// arrival number (int32, keeps equal keys in arrival order) | 28 payload
// (72 bytes). Text line: i as 10 digits, '|', t, '|', the arrival number
// as 10 digits, '|', the payload, line feed.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_args.h"
#include "runtime/values/bytes.h"
#ifdef VAK_SORTBENCH_LANGUAGE
#include "language.h"
#endif
#include "runtime/start/options.h"
#include "interpreter/sets/sort.h"

namespace {

constexpr int kRecord = 100, kText = 20, kPayload = 72;
constexpr int kKey = 0, kTextAt = 4, kSeq = 24, kPayloadAt = 28;

struct Row {
  int32_t i;
  char t[kText];
  char payload[kPayload];
};

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

uint64_t mix(uint64_t h, const void *bytes, size_t n) {
  const auto *p = static_cast<const uint8_t *>(bytes);
  for (size_t k = 0; k < n; ++k) h = (h ^ p[k]) * 1099511628211ull;
  return h;
}

// The checksum of a row set: the sum of a hash per row (order-free).
uint64_t rowSum(const Row &r, int32_t seq) {
  uint64_t h = mix(1469598103934665603ull, &r.i, sizeof r.i);
  h = mix(h, r.t, kText);
  h = mix(h, &seq, sizeof seq);
  return mix(h, r.payload, kPayload);
}

std::vector<Row> makeRows(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::vector<Row> rows(static_cast<size_t>(n));
  int32_t values = n / 10 > 0 ? n / 10 : 1;
  for (Row &r : rows) {
    r.i = int32_t(g() % uint32_t(values));
    for (char &c : r.t) c = char('a' + g() % 26);
    for (char &c : r.payload) c = char('A' + g() % 26);
  }
  return rows;
}

struct Feed {
  const std::vector<Row> *rows;
  size_t at = 0;
  static void build(void *c, uint8_t *record) {
    auto *f = static_cast<Feed *>(c);
    const Row &r = (*f->rows)[f->at];
    BYTPut32LE(record + kKey, uint32_t(r.i));
    std::memcpy(record + kTextAt, r.t, kText);
    BYTPut32LE(record + kSeq, uint32_t(f->at));
    std::memcpy(record + kPayloadAt, r.payload, kPayload);
  }
  static bool advance(void *c) {
    auto *f = static_cast<Feed *>(c);
    return ++f->at < f->rows->size();
  }
};

// Checks the sorted stream as it comes: count, order, checksum.
struct Checker {
  uint64_t expected = 0, sum = 0;
  int64_t count = 0;
  bool ordered = true, started = false;
  int32_t lastI = 0, lastSeq = 0;
  char lastT[kText] = {};
  void take(int32_t i, const char *t, int32_t seq, const char *payload) {
    if (started) {
      int c = i < lastI ? -1 : i > lastI ? 1 : std::memcmp(t, lastT, kText);
      if (c < 0 || (c == 0 && seq <= lastSeq)) ordered = false;
    }
    started = true;
    lastI = i;
    lastSeq = seq;
    std::memcpy(lastT, t, kText);
    Row r{};
    r.i = i;
    std::memcpy(r.t, t, kText);
    std::memcpy(r.payload, payload, kPayload);
    sum += rowSum(r, seq);
    ++count;
  }
  bool ok(int64_t n) const { return ordered && count == n && sum == expected; }
};

struct Result {
  std::string name;
  double first = 0, last = 0;
  int passes = -1;
  int64_t peakWork = -1, peakMemory = -1;
  bool ok = false;
};

Result ours(const std::vector<Row> &rows, int32_t memory, uint64_t expected, int32_t number) {
  Result r;
  r.name = "ours, sort buffers " + std::to_string(memory / 1000);
  SortState s;
  s.recordLength = kRecord;
  s.compares = {SortCompare{kKey, 4, 5}, SortCompare{kTextAt, kText, 1}, SortCompare{kSeq, 4, 5}};
  s.memory = memory;
  s.sortNumber = number;
  Checker check;
  check.expected = expected;
  auto t0 = Clock::now();
  Feed feed{&rows};
  if (SRTStart(&s) != 0 || SRTFinish(&s, SortFeed{&feed, Feed::build, Feed::advance}) != 0) {
    SRTRelease(&s);
    return r;
  }
  bool first = true;
  while (SRTNext(&s) != SRT_END) {
    if (first) r.first = seconds(t0, Clock::now());
    first = false;
    const uint8_t *p = s.current;
    check.take(int32_t(BYTGet32LE(p + kKey)), reinterpret_cast<const char *>(p + kTextAt),
               int32_t(BYTGet32LE(p + kSeq)), reinterpret_cast<const char *>(p + kPayloadAt));
  }
  r.last = seconds(t0, Clock::now());
  r.passes = s.stats.mergePasses;
  r.peakWork = s.stats.peakWorkBytes;
  r.peakMemory = s.stats.peakMemory;
  SRTRelease(&s);
  r.ok = check.ok(int64_t(rows.size()));
  return r;
}

// The system's sort over the text lines, by argument vector (no shell).
Result system(const std::string &folder, const std::string &input, int32_t memory, uint64_t expected, int64_t n) {
  Result r;
  r.name = memory > 0 ? "sort -S " + std::to_string(memory) + "b" : "sort (its default memory)";
  std::string output = folder + "/sorted.txt";
  std::vector<std::string> args = {"sort", "-s", "-t", "|", "-k1,1", "-k2,2", "-T", folder, "-o", output};
  if (memory > 0) args.insert(args.begin() + 1, {"-S", std::to_string(memory) + "b"});
  args.push_back(input);
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("LC_ALL", "C", 1);
    execvp("sort", argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  std::ifstream in(output);
  Checker check;
  check.expected = expected;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first) r.first = seconds(t0, Clock::now());
    first = false;
    if (line.size() != size_t(10 + 1 + kText + 1 + 10 + 1 + kPayload)) return r;
    check.take(int32_t(std::stol(line.substr(0, 10))), line.data() + 11, int32_t(std::stol(line.substr(32, 10))),
               line.data() + 43);
  }
  r.last = seconds(t0, Clock::now());
  std::remove(output.c_str());
  r.ok = check.ok(n);
  return r;
}

void usage() { std::fprintf(stderr, "usage: vaksortbench [--records N] [--seed S] [--folder DIR]\n"); }

}  // namespace

int main(int argc, char **argv) {
  BenchArgs args;
  args.seed = 20261217;
  if (!BenchReadArgs(argc, argv, &args) || args.records < 1) return usage(), 2;
  const int n = args.records;
  const unsigned seed = args.seed;
  std::string folder = BenchMakeFolder(args.parent, "vaksortbench");
  if (folder.empty()) return 1;
  CNFResetForTests();
  std::string cfg = folder + "/sortbench.cfg";
  std::ofstream(cfg) << "work path " << folder << "\n";
  CNFReadConfigFile(cfg.c_str(), 1);

  std::vector<Row> rows = makeRows(n, seed);
  uint64_t expected = 0;
  for (size_t k = 0; k < rows.size(); ++k) expected += rowSum(rows[k], int32_t(k));
  std::string input = folder + "/rows.txt";
  {
    std::FILE *f = std::fopen(input.c_str(), "w");
    if (!f) return std::perror("vaksortbench"), 1;
    for (size_t k = 0; k < rows.size(); ++k)
      std::fprintf(f, "%010d|%.20s|%010d|%.72s\n", rows[k].i, rows[k].t, int(k), rows[k].payload);
    std::fclose(f);
  }
  std::printf("vaksortbench: %d records of %d bytes (seed %u), work files in %s\n\n", n, kRecord, seed,
              folder.c_str());
  std::printf("%-28s %10s %10s %12s %7s %8s %12s %10s %s\n", "sort", "first row", "last row", "rows/s", "ratio",
              "passes", "work peak", "mem peak", "check");
  std::vector<Result> results;
  int32_t number = 1;
  for (int32_t buffers : {64, 600}) {
    int32_t memory = buffers * 1000;
    results.push_back(ours(rows, memory, expected, number++));
    results.push_back(system(folder, input, memory, expected, n));
  }
  results.push_back(system(folder, input, 0, expected, n));
  bool ok = true;
  double reference = results.empty() ? 0 : results.front().last;
  for (const Result &r : results) {
    char passes[16] = "-", work[24] = "-", memory[24] = "-";
    if (r.passes >= 0) std::snprintf(passes, sizeof passes, "%d", r.passes);
    if (r.peakWork >= 0) std::snprintf(work, sizeof work, "%lld", static_cast<long long>(r.peakWork));
    if (r.peakMemory >= 0) std::snprintf(memory, sizeof memory, "%lld", static_cast<long long>(r.peakMemory));
    double rate = r.last > 0 ? double(n) / r.last : 0;
    double ratio = r.last > 0 ? reference / r.last : 0;
    std::printf("%-28s %9.3fs %9.3fs %12.0f %7.2f %8s %12s %10s %s\n", r.name.c_str(), r.first, r.last, rate, ratio,
                passes, work, memory, r.ok ? "ok" : "FAILED");
    ok = ok && r.ok;
  }
  std::printf("\nratio: our last-row time at sort buffers 64 over the row's (above 1: the row is faster)\n");
#ifdef VAK_SORTBENCH_LANGUAGE
  std::vector<BenchRow> benchRows;
  benchRows.reserve(rows.size());
  for (size_t k = 0; k < rows.size(); ++k)
    benchRows.push_back(BenchRow{rows[k].i, std::string(rows[k].t, kText), int32_t(k), std::string(rows[k].payload, 60)});
  std::vector<PhaseResult> phases;
  bool ran = RunLanguagePhases(folder, benchRows, &phases);
  std::printf("\n%-50s %10s %10s %10s %12s %7s %s\n", "through the language", "first row", "last row", "rows",
              "rows/s", "ratio", "check");
  for (size_t k = 0; k < phases.size(); ++k) {
    const PhaseResult &r = phases[k];
    // Ours against the peer's line of the same query (the next one but one
    // for ORDER BY: FIND and LIST both against the SELECT).
    size_t group = k % 7, base = k - group;
    size_t peer = group < 3 ? base + 2 : group < 5 ? base + 4 : base + 6;
    char ratio[16] = "-";
    if (peer != k && phases.size() > peer && phases[peer].last > 0)
      std::snprintf(ratio, sizeof ratio, "%.2f", r.last / phases[peer].last);
    std::printf("%-50s %9.3fs %9.3fs %10lld %12.0f %7s %s\n", r.name.c_str(), r.first, r.last,
                static_cast<long long>(r.rows), r.last > 0 ? double(r.rows) / r.last : 0, ratio,
                r.ok ? "ok" : "FAILED");
    ok = ok && r.ok;
  }
  if (!ran) std::printf("the language phases could not run\n");
  ok = ok && ran;
  std::printf("\nratio: our seconds over SQLite's for the same query (below 1: ours is faster)\n");
#endif
  std::filesystem::remove_all(folder);
  CNFResetForTests();
  return ok ? 0 : 1;
}
