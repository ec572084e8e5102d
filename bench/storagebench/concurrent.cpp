// The concurrent phase. Every reader and writer is a process of its own
// that opens the database, says it is ready on its pipe, waits for the
// start byte and runs until the end time; latencies go to a file per
// process. The check afterwards runs in one more process.
#include "concurrent.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "child.h"

namespace {

using Clock = std::chrono::steady_clock;

// The heading of the concurrent table in main.cpp prints these three sizes as the literals 10, 100
// and 10, so a change here needs one there too.
constexpr int kLookupsPerRead = 10;
constexpr int kRangeRecords = 100;
constexpr size_t kWriterBatch = 10;
// First key of writer w: above every key of the workload (at most 3 * 10^7).
int32_t writerKeyBase(int w) { return 40000000 + w * 50000000; }

// Travels from child to parent as raw bytes through CHPut and CHGet, so its fields must stay plain
// values, without strings or vectors.
struct Outcome {
  int64_t operations = 0;
  int64_t inserted = 0;
  uint64_t insertedSum = 0;
  int64_t retries = 0;
};

// Sorts the caller's vector in place and picks by index: with 200 values that is v[198], the
// second largest. The min keeps the index inside the vector.
double p99(std::vector<double> &v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
}

WLRecord newRecord(int writer, int64_t i) {
  WLRecord r;
  r.key = writerKeyBase(writer) + int32_t(i);
  char name[WL_NAME_LENGTH + 1];
  // The number in the name repeats after 1000 records, so the name index gets duplicates while the
  // keys stay unique.
  std::snprintf(name, sizeof name, "new-%014lld", static_cast<long long>(i % 1000));
  r.name = name;
  r.payload.resize(WL_PAYLOAD);
  for (size_t j = 0; j < r.payload.size(); ++j) r.payload[j] = uint8_t(r.key * 31 + int32_t(j));
  return r;
}

// One reader or writer: ready, wait for go, work until the end.
Outcome work(Engine &engine, const EngineSettings &s, bool writer, int index, double seconds, const Workload &w,
             const std::vector<uint64_t> &hashByIndex, const std::vector<uint64_t> &prefix, int ready, int go,
             const std::string &latencyFile) {
  engine.open(s);
  // The ready byte goes out only after open has succeeded, and the end time is taken only after
  // the go byte, so opening the database costs none of the measured time.
  char c = 1;
  if (write(ready, &c, 1) != 1 || read(go, &c, 1) != 1) throw BenchFailure("start pipe");
  std::vector<double> latency;
  Outcome o;
  // The seed depends on index and role, so each reader draws its own sequence of records and draws
  // it again in the next run.
  std::mt19937_64 rng(uint64_t(index) * 7919 + (writer ? 1 : 2));
  const int n = int(w.inserts.size());
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    const auto t0 = Clock::now();
    if (writer) {
      std::vector<WLRecord> batch;
      // The count stored so far is the offset of the next key: after 20 records the batch gets
      // base + 20 to base + 29. This leaves no gaps and no key twice.
      for (size_t j = 0; j < kWriterBatch; ++j) batch.push_back(newRecord(index, o.inserted + int64_t(j)));
      WLResult r = engine.insert(batch, kWriterBatch);
      if (r.count != int64_t(kWriterBatch)) throw BenchFailure("a writer's batch stored " + std::to_string(r.count));
      for (const WLRecord &rec : batch) o.insertedSum += WLRecordHash(rec);
      o.inserted += int64_t(kWriterBatch);
    } else if (o.operations % 10 != 9 || n < kRangeRecords) {
      // Operations 0 to 8 of every ten are lookups and number 9 is a range scan; with fewer than
      // 100 records there are lookups only. The same record may be drawn twice, and then it counts
      // twice in want as well.
      std::vector<int32_t> keys;
      WLResult want;
      for (int j = 0; j < kLookupsPerRead; ++j) {
        const size_t at = size_t(rng() % uint64_t(n));
        keys.push_back(int32_t(3 * (at + 1)));
        WLAdd(want, hashByIndex[at]);
      }
      if (!(engine.lookup(keys) == want)) throw BenchFailure("a reader's lookups found other records");
    } else {
      // Keys 3 (at + 1) .. 3 (at + 100) are records at..at+99 of the key order.
      const size_t at = size_t(rng() % uint64_t(n - kRangeRecords + 1));
      WLResult got = engine.range(int32_t(3 * (at + 1)), int32_t(3 * (at + kRangeRecords)));
      // The difference of two prefix sums is the sum over the range without a loop: at = 0 asks
      // for keys 3 to 300 and expects prefix[100] - prefix[0]. Unsigned wraparound cancels out in
      // the subtraction.
      WLResult want{kRangeRecords, prefix[at + kRangeRecords] - prefix[at]};
      if (!(got == want)) throw BenchFailure("a reader's range scan found other records");
    }
    latency.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    ++o.operations;
  }
  o.retries = engine.retries();
  engine.close();
  std::ofstream f(latencyFile, std::ios::binary);
  f.write(reinterpret_cast<const char *>(latency.data()), std::streamsize(latency.size() * sizeof(double)));
  return o;
}

}  // namespace

const std::vector<CCLoad> &CCLoads() {
  // Four readers alone first: the rate the readers keep beside a writer.
  static const std::vector<CCLoad> loads = {{4, 0}, {1, 1}, {2, 1}, {4, 1}, {2, 2}};
  return loads;
}

CCFigures CCRun(Engine &engine, const EngineSettings &settings, const std::string &base, const CCLoad &load,
                double seconds, const Workload &w, const WLExpected &e) {
  CCFigures f;
  std::error_code ec;
  // Leftovers in the folder go first, so that the load starts from exactly the files in base. The
  // copy then sets ec anew, and only its result is tested.
  std::filesystem::remove_all(settings.folder, ec);
  std::filesystem::copy(base, settings.folder, std::filesystem::copy_options::recursive, ec);
  if (ec) {
    f.failure = "cannot copy " + base;
    return f;
  }
  EngineSettings s = settings;
  s.fresh = false;

  // Hashes of the records by key order (key 3 (i + 1) is record i).
  std::vector<uint64_t> hashByIndex(w.inserts.size()), prefix(w.inserts.size() + 1, 0);
  // The inserts come in random key order, so the key gives the place: key 3 goes to index 0, key 6
  // to index 1.
  for (const WLRecord &r : w.inserts) hashByIndex[size_t(r.key / 3 - 1)] = WLRecordHash(r);
  for (size_t i = 0; i < hashByIndex.size(); ++i) prefix[i + 1] = prefix[i] + hashByIndex[i];

  struct Proc {
    pid_t pid;
    int result, ready, go;
    bool writer;
    std::string latencies;
  };
  std::vector<Proc> procs;
  const int total = load.readers + load.writers;
  for (int i = 0; i < total; ++i) {
    const bool writer = i >= load.readers;
    const int index = writer ? i - load.readers : i;
    // Three pipes per process: res brings the outcome back, rdy the ready byte, gop carries the
    // start byte to the child.
    int res[2], rdy[2], gop[2];
    if (pipe(res) || pipe(rdy) || pipe(gop)) {
      f.failure = "no pipe";
      return f;
    }
    const std::string lat = settings.folder + "/latency." + std::to_string(i);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      close(res[0]);
      close(rdy[0]);
      close(gop[1]);
      std::string out;
      try {
        Outcome o = work(engine, s, writer, index, seconds, w, hashByIndex, prefix, rdy[1], gop[0], lat);
        CHPut(out, o);
        CHPutText(out, "");
      } catch (const BenchFailure &x) {
        // A failure is sent in the same layout, an empty Outcome and then the text, so the parent
        // decodes both cases alike.
        CHPut(out, Outcome{});
        CHPutText(out, x.what());
      }
      size_t done = 0;
      while (done < out.size()) {
        ssize_t k = write(res[1], out.data() + done, out.size() - done);
        if (k <= 0) break;
        done += size_t(k);
      }
      _exit(0);
    }
    // Closing these before the next fork keeps later children from inheriting them. Otherwise the
    // parent would see no end of file from a dead child while its siblings live.
    close(res[1]);
    close(rdy[1]);
    close(gop[0]);
    procs.push_back({pid, res[0], rdy[0], gop[1], writer, lat});
  }
  // Everybody open before the clock starts.
  for (Proc &p : procs) {
    char c;
    // The first failure is kept and the loop goes on: the other processes still need their start
    // byte and must be waited for.
    if (read(p.ready, &c, 1) != 1 && f.failure.empty()) f.failure = "a process did not open the database";
  }
  char go = 1;
  for (Proc &p : procs)
    if (write(p.go, &go, 1) != 1 && f.failure.empty()) f.failure = "start pipe";
  int64_t reads = 0, commits = 0;
  std::vector<int64_t> inserted;
  uint64_t insertedSum = 0;
  std::vector<double> readLatency, commitLatency;
  for (Proc &p : procs) {
    std::string in;
    char b[4096];
    for (ssize_t k; (k = read(p.result, b, sizeof b)) > 0;) in.append(b, size_t(k));
    close(p.result);
    close(p.ready);
    close(p.go);
    int status = 0;
    waitpid(p.pid, &status, 0);
    Outcome o;
    std::string failure;
    size_t at = 0;
    // A process that died early leaves too few bytes for an Outcome and its text, which is how its
    // death shows here.
    if (!CHGet(in, &at, &o) || !CHGetText(in, &at, &failure)) failure = "a process died";
    if (!failure.empty() && f.failure.empty()) f.failure = failure;
    f.retries += o.retries;
    (p.writer ? commits : reads) += o.operations;
    insertedSum += o.insertedSum;
    if (p.writer) inserted.push_back(o.inserted);
    std::ifstream lf(p.latencies, std::ios::binary);
    std::vector<double> &to = p.writer ? commitLatency : readLatency;
    double v;
    while (lf.read(reinterpret_cast<char *>(&v), sizeof v)) to.push_back(v);
  }
  // The rates divide by the requested time, not by a measured one; an operation begun before the
  // end still counts when it finishes after it.
  f.readsPerSecond = double(reads) / seconds;
  f.commitsPerSecond = double(commits) / seconds;
  f.readP99 = p99(readLatency);
  f.commitP99 = p99(commitLatency);
  if (!f.failure.empty()) return f;

  // The database holds the inserted records and every record added.
  int64_t added = 0;
  for (int64_t k : inserted) added += k;
  // With 100000 inserted records and two writers that stored 5000 and 4000, the scan must count
  // 109000, and the sum grows by the hashes the writers reported.
  WLResult want{e.scanAfterInsert.count + added, e.scanAfterInsert.sum + insertedSum};
  std::string died;
  std::string out = CHRun(
      [&] {
        std::string r;
        try {
          engine.open(s);
          WLResult got = engine.scan();
          engine.close();
          CHPutText(r, got == want ? "" : "the database after the concurrent phase holds other records");
        } catch (const BenchFailure &x) {
          // This runs whichever call threw, so close has to cope with an engine whose open stopped
          // halfway.
          engine.close();
          CHPutText(r, x.what());
        }
        return r;
      },
      &died);
  size_t at = 0;
  std::string failure;
  if (!CHGetText(out, &at, &failure)) failure = "the check died: " + died;
  f.failure = failure;
  return f;
}
