// The phases of the benchmark with their timing and their checks.
#include "runner.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>

namespace {

// Lays out the benchmark's phases as a table and runs one of them at a time against an engine. A
// run opens the engine, takes clock, CPU and system-call readings around a single engine call,
// then compares what that call reported with the expected figures. A mismatch is thrown as
// BenchFailure and caught in the run, which keeps its text in the figures and still closes the
// engine. Scans that check the whole database come after the readings have stopped, so they do not
// show in the times.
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

// Seconds as one number: 2 s and 500000 us give 2.5.
double cpu(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

}  // namespace

std::vector<RNPhase> RNPhases(const Workload &w) {
  // One percent of the records, but at least 10: 100000 records give 1000, 500 give 10. It limits
  // the phase in which each record pays for a transaction of its own.
  const size_t few = std::max<size_t>(10, w.inserts.size() / 100);
  std::vector<RNPhase> p;
  auto add = [&p](RNPhase x) { p.push_back(std::move(x)); };
  add({"insert", RNKind::Insert, RNBase::Empty, true, RNBase::Inserted, WL_BATCH, 0, false});
  add({"insert, 1 per tx", RNKind::Insert, RNBase::Empty, false, RNBase::Empty, 1, few, false});
  add({"insert, 10000 per tx", RNKind::Insert, RNBase::Empty, false, RNBase::Empty, 10000, 0, false});
  add({"insert, record path", RNKind::Insert, RNBase::Empty, true, RNBase::InsertedRecordPath, WL_BATCH, 0, true});
  add({"point lookup", RNKind::Lookup, RNBase::Inserted, false, RNBase::Empty, WL_BATCH, 0, false});
  add({"range scan 10%", RNKind::Range, RNBase::Inserted, false, RNBase::Empty, WL_BATCH, 0, false});
  add({"full scan", RNKind::Scan, RNBase::Inserted, false, RNBase::Empty, WL_BATCH, 0, false});
  add({"full scan, record path", RNKind::Scan, RNBase::InsertedRecordPath, false, RNBase::Empty, WL_BATCH, 0, true});
  // Starts from the files of the first phase and leaves the ones the delete phase starts from, so
  // these three must keep their order.
  add({"rewrite 10% longer", RNKind::Rewrite, RNBase::Inserted, true, RNBase::Rewritten, WL_BATCH, 0, false});
  add({"delete 10%", RNKind::Delete, RNBase::Rewritten, false, RNBase::Empty, WL_BATCH, 0, false});
  return p;
}

PhaseFigures RNRunPhase(Engine &engine, const EngineSettings &settings, const RNPhase &phase, const Workload &w,
                        const WLExpected &e) {
  PhaseFigures f;
  const int64_t n = int64_t(w.inserts.size());
  // The divisor for the bytes per record: all records, unless an insert is cut short or the phase
  // deletes. With 1000 records and 100 deletes it is 900.
  int64_t live = n;
  try {
    engine.open(settings);
    std::vector<WLRecord> some;
    // Points at the whole list, or at the shortened copy in some; the copy is made before the
    // clock starts.
    const std::vector<WLRecord> *inserts = &w.inserts;
    if (phase.kind == RNKind::Insert && phase.records && phase.records < w.inserts.size()) {
      some.assign(w.inserts.begin(), w.inserts.begin() + long(phase.records));
      inserts = &some;
      live = int64_t(some.size());
    }
    if (phase.kind == RNKind::Delete) live = n - int64_t(w.deletes.size());

    rusage r0, r1;
    // The clock is read innermost, so the other readings add nothing to the elapsed time.
    getrusage(RUSAGE_SELF, &r0);
    SCStart();
    auto t0 = std::chrono::steady_clock::now();
    WLResult got;
    switch (phase.kind) {
      case RNKind::Insert: got = engine.insert(*inserts, phase.batch); break;
      case RNKind::Lookup: got = engine.lookup(w.lookups); break;
      case RNKind::Range: got = engine.range(w.rangeLow, w.rangeHigh); break;
      case RNKind::Scan: got = engine.scan(); break;
      case RNKind::Rewrite: got = engine.rewrite(w.rewrites); break;
      case RNKind::Delete: got = engine.remove(w.deletes); break;
    }
    auto t1 = std::chrono::steady_clock::now();
    f.calls = SCStop();
    getrusage(RUSAGE_SELF, &r1);
    f.seconds = std::chrono::duration<double>(t1 - t0).count();
    f.cpuUser = cpu(r1.ru_utime) - cpu(r0.ru_utime);
    f.cpuSystem = cpu(r1.ru_stime) - cpu(r0.ru_stime);
    // Taken before the checks, whose own scans could add retries to the count.
    f.retries = engine.retries();

    // The phase's own report, then (untimed) the database it leaves.
    switch (phase.kind) {
      case RNKind::Insert: {
        // Only the count is compared here, so the 0 is no expected checksum; the scan below proves
        // the contents.
        expect(phase.name, got, WLResult{int64_t(inserts->size()), 0}, true);
        WLResult all;
        for (const WLRecord &rec : *inserts) WLAdd(all, WLRecordHash(rec));
        expect("full scan after the insert", engine.scan(), all);
        f.operations = got.count;
        break;
      }
      case RNKind::Lookup:
        expect(phase.name, got, e.lookup);
        // Counts the keys asked for.
        f.operations = int64_t(w.lookups.size());
        break;
      case RNKind::Range:
        // A negative count is the engine's sign for wrong order; testing it first gives a clearer
        // message than a count mismatch.
        if (got.count < 0) throw BenchFailure("range scan: keys out of order");
        expect(phase.name, got, e.range);
        f.operations = got.count;
        break;
      case RNKind::Scan:
        expect(phase.name, got, e.scanAfterInsert);
        f.operations = got.count;
        break;
      case RNKind::Rewrite:
        expect(phase.name, got, e.rewrite, true);
        expect("full scan after the rewrite", engine.scan(), e.scanAfterRewrite);
        f.operations = got.count;
        break;
      case RNKind::Delete:
        expect(phase.name, got, e.remove, true);
        expect("full scan after the delete", engine.scan(), e.scanAfterDelete);
        // Each index is read by itself, since a full scan would not show an entry that was left
        // behind or lost.
        expect("key index after the delete", engine.keyIndex(), e.keyIndexAfterDelete);
        expect("name index after the delete", engine.nameIndex(), e.nameIndexAfterDelete);
        f.operations = got.count;
        break;
    }
    const int64_t bytes = engine.fileBytes();
    f.bytesPerRecord = live > 0 && bytes >= 0 ? double(bytes) / double(live) : 0;
  } catch (const BenchFailure &x) {
    // Figures filled in before the failure stay in f, so look at failure before using them.
    f.failure = x.what();
  }
  engine.close();  // also after a failed open: it gives back what was taken
  return f;
}
