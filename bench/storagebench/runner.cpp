// The phases of one engine's run with their timing and their checks.
#include "runner.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

namespace {

std::string show(const WLResult &r) {
  char b[64];
  std::snprintf(b, sizeof b, "%" PRId64 " / %016" PRIx64, r.count, r.sum);
  return b;
}

void expect(const std::string &what, const WLResult &got, const WLResult &want, bool countOnly = false) {
  bool ok = countOnly ? got.count == want.count : got == want;
  if (!ok)
    throw BenchFailure(what + ": got " + show(got) + ", expected " + show(want) + " (count / checksum)");
}

}  // namespace

const std::vector<std::string> &RNPhaseNames() {
  static const std::vector<std::string> names = {"insert",       "point lookup",   "range scan 10%",
                                                 "full scan",    "rewrite 10% longer", "delete 10%"};
  return names;
}

EngineRun RNRun(Engine &engine, const EngineSettings &settings, const Workload &w, const WLExpected &e) {
  EngineRun run;
  run.engine = engine.name();

  const int64_t n = int64_t(w.inserts.size());
  const int64_t afterDelete = n - int64_t(w.deletes.size());
  const auto &names = RNPhaseNames();
  size_t phase = 0;

  // Times one phase and measures the file after it.
  auto timed = [&](int64_t live, auto body) {
    auto t0 = std::chrono::steady_clock::now();
    int64_t ops = body();
    auto t1 = std::chrono::steady_clock::now();
    PhaseFigures f;
    f.phase = names[phase++];
    f.operations = ops;
    f.seconds = std::chrono::duration<double>(t1 - t0).count();
    int64_t bytes = engine.fileBytes();
    f.bytesPerRecord = live > 0 && bytes >= 0 ? double(bytes) / double(live) : 0;
    run.phases.push_back(f);
  };

  try {
    engine.open(settings);
    timed(n, [&] {
      WLResult r = engine.insert(w.inserts);
      expect("insert", r, e.insert, true);
      return r.count;
    });
    timed(n, [&] {
      WLResult r = engine.lookup(w.lookups);
      expect("point lookup", r, e.lookup);
      return int64_t(w.lookups.size());
    });
    timed(n, [&] {
      WLResult r = engine.range(w.rangeLow, w.rangeHigh);
      if (r.count < 0) throw BenchFailure("range scan: keys out of order");
      expect("range scan", r, e.range);
      return r.count;
    });
    timed(n, [&] {
      WLResult r = engine.scan();
      expect("full scan", r, e.scanAfterInsert);
      return r.count;
    });
    timed(n, [&] {
      WLResult r = engine.rewrite(w.rewrites);
      expect("rewrite", r, e.rewrite, true);
      return r.count;
    });
    expect("full scan after the rewrite", engine.scan(), e.scanAfterRewrite);
    timed(afterDelete, [&] {
      WLResult r = engine.remove(w.deletes);
      expect("delete", r, e.remove, true);
      return r.count;
    });
    expect("full scan after the delete", engine.scan(), e.scanAfterDelete);
    expect("key index after the delete", engine.keyIndex(), e.keyIndexAfterDelete);
    expect("name index after the delete", engine.nameIndex(), e.nameIndexAfterDelete);
  } catch (const BenchFailure &f) {
    run.failure = f.what();
  }
  engine.close();  // also after a failed open: it gives back what was taken
  return run;
}
