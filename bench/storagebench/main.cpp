// vakstoragebench: the storage benchmark. The same workload (same records,
// same order, same seed) runs on our storage engine, on SQLite with a
// rollback journal and in WAL mode, and on LMDB, in a fresh temporary
// folder, in each durability mode. Every phase of every engine runs in a
// process of its own on fresh files (empty, or a copy of the files the
// phase before it left), the engines taking turns phase by phase, each
// phase repeated; the program prints per phase and engine the median
// operations per second with the spread of the runs, the CPU seconds, the
// system calls per operation and the bytes of database file per record,
// then the concurrent phase. Every phase's result is checked; a failed
// check makes the exit status 1.
#include <sqlite3.h>
#include <lmdb.h>
#include <signal.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "child.h"
#include "concurrent.h"
#include "engine.h"
#include "runner.h"
#include "workload.h"

namespace {

struct Options {
  int records = 100000;
  uint64_t seed = 20261216;
  // With neither mode chosen on the command line both stay on and run one after the other.
  bool modeA = true, modeB = true;
  int cacheBlocks = 512;
  std::string parent;  // where the temporary folder is made
  bool keep = false;
  bool lockTrace = false;  // ours: "lock trace" yes in the concurrent phase
  int readonlyLocks = 0;   // ours: "maximum readonly locks" (0: not set, it follows "buffers")
  bool verifyBuffers = false;  // ours: "verify buffers" yes (cached blocks kept across transactions)
  int repeat = 3;
  double concurrentSeconds = 3;
};

void usage() {
  std::fputs(
      "usage: vakstoragebench [--records N] [--seed S] [--mode a|b|both] [--cache-blocks B]\n"
      "                       [--repeat K] [--concurrent-seconds T] [--dir FOLDER] [--keep]\n"
      "                       [--lock-trace] [--readonly-locks N] [--verify-buffers]\n"
      "  --records N       records of the workload (default 100000, at least 10)\n"
      "  --seed S          seed of the workload (default 20261216)\n"
      "  --mode M          a: no sync, b: durable commits, both (default)\n"
      "  --cache-blocks B  cache of each engine in 1024-byte blocks (1..512, default 512)\n"
      "  --repeat K        runs of each phase of each engine (1..50, default 3)\n"
      "  --concurrent-seconds T  length of each load of the concurrent phase (0: none, default 3)\n"
      "  --dir FOLDER      folder in which the temporary folder is made (default $TMPDIR or /tmp)\n"
      "  --keep            keep the database files\n"
      "  --lock-trace      ours: \"lock trace\" yes in the concurrent phase (its traces\n"
      "                    vlocktrc.N stay in the run's folder with --keep)\n"
      "  --readonly-locks N  ours: \"maximum readonly locks\" N (default: not set, so it\n"
      "                    follows \"buffers\")\n"
      "  --verify-buffers  ours: \"verify buffers\" yes (cached blocks are checked against\n"
      "                    the disk at lock time instead of dropped at transaction end)\n",
      stderr);
}

// Takes the whole text or nothing: an empty text, trailing characters as in 10k, and values
// outside lo..hi all return false and leave out untouched.
bool number(const char *text, long long lo, long long hi, long long *out) {
  char *end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (!*text || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool parse(int argc, char **argv, Options *o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // The argument after this one, or null at the end. The options without a value are tested
    // before the null check, so they may stand last.
    const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
    long long x;
    if (a == "--keep") {
      o->keep = true;
    } else if (a == "--lock-trace") {
      o->lockTrace = true;
    } else if (a == "--verify-buffers") {
      o->verifyBuffers = true;
    } else if (!v) {
      return false;
    } else if (a == "--records" && number(v, 10, 10000000, &x)) {
      // The extra step over i consumes the value. The limit of 10000000 records keeps the largest
      // key at 30000000, below the first writer key of 40000000 in the concurrent phase.
      o->records = int(x), ++i;
    } else if (a == "--seed" && number(v, 0, INT64_MAX, &x)) {
      o->seed = uint64_t(x), ++i;
    } else if (a == "--repeat" && number(v, 1, 50, &x)) {
      o->repeat = int(x), ++i;
    } else if (a == "--concurrent-seconds" && number(v, 0, 3600, &x)) {
      o->concurrentSeconds = double(x), ++i;
    } else if (a == "--readonly-locks" && number(v, 2, 32000, &x)) {
      // The lowest value accepted is 2, so 0 in the options can only mean that the setting was not
      // given.
      o->readonlyLocks = int(x), ++i;
    } else if (a == "--cache-blocks" && number(v, 1, 512, &x)) {
      o->cacheBlocks = int(x), ++i;
    } else if (a == "--mode" && (!std::strcmp(v, "a") || !std::strcmp(v, "b") || !std::strcmp(v, "both"))) {
      // Each mode is switched off only by the name of the other one, so both leaves the two on.
      o->modeA = std::strcmp(v, "b") != 0;
      o->modeB = std::strcmp(v, "a") != 0;
      ++i;
    } else if (a == "--dir") {
      o->parent = v, ++i;
    } else {
      return false;
    }
  }
  return true;
}

std::string fileSystem(const std::string &path) {
  struct statfs s;
  if (statfs(path.c_str(), &s) != 0) return "unknown";
  // The cast to unsigned lets constants above the signed 32-bit range, such as 0x9123683E, match
  // where f_type is a narrow signed type.
  switch (static_cast<unsigned long>(s.f_type)) {
    case 0xEF53: return "ext2/3/4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x01021994: return "tmpfs (no disk: sync costs nothing)";
    case 0x794C7630: return "overlayfs";
    default: {
      char b[32];
      // A type not listed is printed as its number, so the output still tells file systems apart.
      std::snprintf(b, sizeof b, "type 0x%lx", static_cast<unsigned long>(s.f_type));
      return b;
    }
  }
}

std::string cpuModel() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("model name", 0) == 0) {
      // The value follows the colon after some blanks. The first processor's line is taken, and a
      // machine without such a line gets the fallback below.
      size_t c = line.find(':');
      if (c != std::string::npos) return line.substr(line.find_first_not_of(" \t", c + 1));
    }
  return "unknown CPU";
}

std::string loadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

// The engines, in the order they take turns.
std::vector<Engine *> engines() { return {VakEngine(), SqliteEngine(false), SqliteEngine(true), LmdbEngine()}; }

// The format must hold exactly one conversion for a double; a result longer than 47 characters is
// cut.
std::string format(const char *f, double v) {
  char b[48];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// The runs of one phase of one engine.
struct Runs {
  // One entry per repeat, failed ones included. An engine that lacks the phase's variant leaves
  // this empty and ran false, and the table then shows no row for it.
  std::vector<PhaseFigures> runs;
  bool ran = false;
  // The run of median speed (the failure of any run first).
  const PhaseFigures *median() const {
    // The result points into runs, so it is valid only until another run is added. Any failed run
    // wins over the good ones, so a single bad repeat shows in the table.
    if (runs.empty()) return nullptr;
    std::vector<const PhaseFigures *> v;
    for (const PhaseFigures &f : runs) {
      if (!f.failure.empty()) return &f;
      v.push_back(&f);
    }
    std::sort(v.begin(), v.end(), [](const PhaseFigures *a, const PhaseFigures *b) { return a->seconds < b->seconds; });
    // With three runs this is the middle one; with four it is index 2, the slower of the two in
    // the middle.
    return v[v.size() / 2];
  }
  // A run without measured time gives rate 0 instead of a division by zero.
  double rate(const PhaseFigures &f) const { return f.seconds > 0 ? double(f.operations) / f.seconds : 0; }
  // (fastest - slowest) / median, in per cent of the median rate.
  double spread() const {
    // Rates of 900, 1000 and 1100 give 100 * (1100 - 900) / 1000, a spread of 20 per cent.
    double lo = 1e300, hi = 0;
    for (const PhaseFigures &f : runs) {
      lo = std::min(lo, rate(f));
      hi = std::max(hi, rate(f));
    }
    const PhaseFigures *m = median();
    return m && rate(*m) > 0 ? 100 * (hi - lo) / rate(*m) : 0;
  }
};

// The outer index of runs is the phase and the inner one the engine, in the order of phases and
// list.
void printTable(const std::vector<RNPhase> &phases, const std::vector<Engine *> &list,
                const std::vector<std::vector<Runs>> &runs) {
  std::printf("| %-22s | %-10s | %7s | %9s | %6s | %6s | %6s | %7s | %7s | %7s | %7s | %7s |\n", "phase", "engine", "ops",
              "ops/s", "spread", "vs SQL", "CPU s", "locks/op", "reads/op", "writes/op", "syncs/op", "B/rec");
  std::printf("|------------------------|------------|--------:|----------:|-------:|-------:|-------:|---------:|---------"
              ":|----------:|---------:|--------:|\n");
  for (size_t p = 0; p < phases.size(); ++p) {
    // Index 1 is SQLite with the rollback journal, by the order in engines(); reordering that list
    // would change what the vs SQL column compares with.
    const PhaseFigures *peer = runs[p][1].median();
    for (size_t e = 0; e < list.size(); ++e) {
      const Runs &r = runs[p][e];
      if (!r.ran) continue;
      const PhaseFigures *m = r.median();
      if (!m) continue;
      if (!m->failure.empty()) {
        std::printf("| %-22s | %-10s | FAILED: %s |\n", phases[p].name.c_str(), list[e]->name().c_str(),
                    m->failure.c_str());
        continue;
      }
      // At least 1, so that a phase that did nothing prints zeros per operation instead of
      // dividing by zero.
      const double ops = double(std::max<int64_t>(1, m->operations));
      std::string ratio = "-";
      // The ratio of times equals the ratio of speeds only for equal work, hence the test on the
      // operation counts. A peer time of 2 s against 0.5 s here prints 4.00, and SQLite's own row
      // prints 1.00.
      if (peer && peer->failure.empty() && peer->seconds > 0 && m->seconds > 0 && peer->operations == m->operations)
        ratio = format("%.2f", peer->seconds / m->seconds);
      std::printf("| %-22s | %-10s | %7lld | %9.0f | %5.0f%% | %6s | %6.2f | %8.2f | %8.2f | %9.2f | %8.3f | %7.1f |\n",
                  phases[p].name.c_str(), list[e]->name().c_str(), static_cast<long long>(m->operations), r.rate(*m),
                  r.spread(), ratio.c_str(), m->cpuUser + m->cpuSystem, double(m->calls.locks) / ops,
                  double(m->calls.reads) / ops, double(m->calls.writes) / ops, double(m->calls.syncs) / ops,
                  m->bytesPerRecord);
    }
  }
}

// fromBytes must read the fields in this same order and with the same types, because the bytes
// carry no names. Both ends are the same program, so raw copies of the values fit.
std::string toBytes(const PhaseFigures &f) {
  std::string out;
  CHPut(out, f.operations);
  CHPut(out, f.seconds);
  CHPut(out, f.cpuUser);
  CHPut(out, f.cpuSystem);
  CHPut(out, f.calls);
  CHPut(out, f.bytesPerRecord);
  CHPut(out, f.retries);
  CHPutText(out, f.failure);
  return out;
}

PhaseFigures fromBytes(const std::string &in, const std::string &died) {
  PhaseFigures f;
  size_t at = 0;
  // A child that died gives an empty string, so the first read already fails and the reason from
  // CHRun becomes the failure. Otherwise the failure text sent by the child is kept, empty for a
  // good run.
  if (!CHGet(in, &at, &f.operations) || !CHGet(in, &at, &f.seconds) || !CHGet(in, &at, &f.cpuUser) ||
      !CHGet(in, &at, &f.cpuSystem) || !CHGet(in, &at, &f.calls) || !CHGet(in, &at, &f.bytesPerRecord) ||
      !CHGet(in, &at, &f.retries) || !CHGetText(in, &at, &f.failure))
    f.failure = "the phase's process died (" + died + ")";
  return f;
}

}  // namespace

// The workload and the expected results are built once here, and the forked children inherit them
// in memory, so only figures travel back. The exit status is 0 when all checks passed, 1 after a
// failed check or when a folder cannot be made, and 2 for wrong arguments.
int main(int argc, char **argv) {
  Options opt;
  if (!parse(argc, argv, &opt)) {
    usage();
    return 2;
  }
  // A child that died before reading its start byte must not end the run.
  signal(SIGPIPE, SIG_IGN);
#ifdef VAK_BENCH_HOME
  // The messages of the storage engine come from the installation home.
  setenv("VAK", VAK_BENCH_HOME, 0);
#endif
  std::string parent = opt.parent;
  if (parent.empty()) {
    // TMPDIR counts only when it is set and not empty.
    const char *t = std::getenv("TMPDIR");
    parent = t && *t ? t : "/tmp";
  }
  std::string pattern = parent + "/vakstoragebench.XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable copy that ends in
  // a zero byte.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror(("vakstoragebench: cannot make a folder in " + parent).c_str());
    return 1;
  }
  const std::string folder = std::filesystem::absolute(buf.data()).string();

  Workload w = WLMake(opt.records, opt.seed);
  const WLExpected e_ = WLExpect(w);
  // Taken only for the heading, which quotes how many records this phase uses.
  const RNPhase phases0 = RNPhases(w)[1];

  char date[32];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
  std::printf("Storage benchmark, %s, %ld CPUs, %s\n", date, sysconf(_SC_NPROCESSORS_ONLN), cpuModel().c_str());
  std::printf("Workload: %d records of %d bytes (int32 unique key, char(%d) name with about 10 records per name, "
              "payload), seed %llu;\n"
              "  insert in random key order (transactions of %d; variants: of 1 for the first %zu records, of 10000, "
              "and ours\n  through the record packer and cipher on an enciphered file), %d point lookups by key, one "
              "range scan over\n  10%% of the keys, a full scan (also through the record path), %zu records rewritten "
              "with %d bytes,\n  %zu records deleted; writes and lookups in transactions of %d, each scan in one; every "
              "phase checked\n  (counts and checksums, and untimed the whole database after each changing phase).\n",
              opt.records, 4 + WL_NAME_LENGTH + WL_PAYLOAD, WL_NAME_LENGTH, static_cast<unsigned long long>(opt.seed),
              WL_BATCH, phases0.records, opt.records, w.rewrites.size(), 4 + WL_NAME_LENGTH + WL_PAYLOAD_LONGER,
              w.deletes.size(), WL_BATCH);
  // The SQLite version is that of the library running now, while the LMDB numbers are those of the
  // header the program was built with.
  std::printf("Settings: cache %d blocks of 1024 bytes each (ours: \"buffers\" %d, \"runtime buffers\" 0, blocks of "
              "1024;\n  SQLite %s: page_size 1024, cache_size %d pages; LMDB %d.%d.%d: its own memory map, pages of "
              "4096);\n  ours: one database file with the records and two B-tree indexes; SQLite: rowid table with "
              "a unique\n  index on the key and an index on the name; LMDB: records keyed by the key, names with "
              "sorted\n  duplicates; files in a fresh folder on %s: %s\n",
              opt.cacheBlocks, opt.cacheBlocks, sqlite3_libversion(), opt.cacheBlocks, MDB_VERSION_MAJOR, MDB_VERSION_MINOR, MDB_VERSION_PATCH,
              fileSystem(folder).c_str(), folder.c_str());
  if (opt.readonlyLocks)
    std::printf("Ours with \"maximum readonly locks\" %d (not following \"buffers\").\n", opt.readonlyLocks);
  if (opt.verifyBuffers) std::printf("Ours with \"verify buffers\" yes.\n");
  std::printf("B/rec = bytes of database file per live record after the phase.\n");
  std::printf("Load of the machine (1, 5, 15 minutes) at the start: %s\n", loadAverage().c_str());
  std::printf("Each phase of each engine runs %d times, each in a process of its own on fresh files (empty, or a copy "
              "of\n  the files left by the phase it follows); the engines take turns. ops/s is the median run's, "
              "spread\n  (fastest - slowest) / median; vs SQL = ops/s against SQLite with its rollback journal; CPU s "
              "of the\n  median run (user + system); system calls per operation as they reach the kernel (fcntl locks, "
              "reads,\n  writes, syncs; LMDB reads through its memory map and makes no read calls).\n",
              opt.repeat);

  // Turned false by any failed run or load and never back; it decides the last message and the
  // exit status.
  bool sound = true;
  struct Mode {
    bool on;
    Durability d;
    const char *tag;
    const char *title;
  };
  const Mode modes[] = {
      {opt.modeA, Durability::NoSync, "a", "(a) no sync"},
      {opt.modeB, Durability::Durable, "b", "(b) durable commits"},
  };
  // The order carries meaning: printTable takes entry 1 as the peer, and the concurrent phase
  // leaves out the last entry.
  const std::vector<Engine *> list = engines();
  const std::vector<RNPhase> phases = RNPhases(w);
  // Counts on across modes and through the concurrent phase, so no two runs share a folder.
  int serial = 0;
  for (const Mode &m : modes) {
    if (!m.on) continue;
    std::printf("\nMode %s\n", m.title);
    for (Engine *en : list) std::printf("  %s: %s\n", en->name().c_str(), en->describe(m.d).c_str());
    std::fflush(stdout);
    // bases[engine][base]: the folder of the files a phase left.
    std::vector<std::map<RNBase, std::string>> bases(list.size());
    std::vector<std::vector<Runs>> runs(phases.size(), std::vector<Runs>(list.size()));
    // A phase that builds on another one's files must come after it in the list, since its base is
    // looked up among the folders already kept.
    for (size_t p = 0; p < phases.size(); ++p) {
      const RNPhase &phase = phases[p];
      // The repeats go around the engines and not inside them, so a passing load on the machine
      // spreads over all engines instead of hitting the runs of one.
      for (int rep = 0; rep < opt.repeat; ++rep) {
        for (size_t e = 0; e < list.size(); ++e) {
          Engine &engine = *list[e];
          // Skipped before ran is set, so the table has no row for this pair and no failure is
          // counted.
          if (phase.recordPath && !engine.hasRecordPath()) continue;
          runs[p][e].ran = true;
          EngineSettings s;
          s.folder = folder + "/run" + std::to_string(++serial);
          s.durability = m.d;
          s.cacheBlocks = opt.cacheBlocks;
          s.readonlyLocks = opt.readonlyLocks;
          s.verifyBuffers = opt.verifyBuffers;
          s.recordPath = phase.recordPath;
          s.fresh = phase.base == RNBase::Empty;
          std::error_code ec;
          if (s.fresh) {
            std::filesystem::create_directory(s.folder, ec);
          } else if (bases[e].count(phase.base)) {
            // Each run works on a copy, so the kept folder stays as its phase left it for every
            // later repeat and phase.
            std::filesystem::copy(bases[e][phase.base], s.folder, std::filesystem::copy_options::recursive, ec);
          } else {
            PhaseFigures f;
            // This happens when no repeat of the producing phase succeeded for this engine. It is
            // recorded as a failed run, and the other engines carry on.
            f.failure = "no files of the phase it follows";
            runs[p][e].runs.push_back(f);
            continue;
          }
          if (ec) {
            std::fprintf(stderr, "vakstoragebench: cannot make %s\n", s.folder.c_str());
            return 1;
          }
          std::string died;
          // The lambda may capture by reference because the forked child has its own copy of this
          // stack. What the engine changes in memory is lost with the child; only the returned
          // bytes and the files remain.
          std::string out = CHRun([&] { return toBytes(RNRunPhase(engine, s, phase, w, e_)); }, &died);
          PhaseFigures f = fromBytes(out, died);
          // The first good run supplies the base: with three repeats run 1 is kept and runs 2 and
          // 3 are deleted, but if run 1 fails, run 2 takes its place. Kept folders stay until the
          // whole temporary folder is removed.
          if (phase.producesBase && f.failure.empty() && !bases[e].count(phase.produced)) {
            bases[e][phase.produced] = s.folder;
          } else if (!opt.keep) {
            std::filesystem::remove_all(s.folder, ec);
          }
          runs[p][e].runs.push_back(f);
        }
      }
    }
    printTable(phases, list, runs);
    for (size_t p = 0; p < phases.size(); ++p)
      for (size_t e = 0; e < list.size(); ++e)
        for (const PhaseFigures &f : runs[p][e].runs)
          if (!f.failure.empty()) {
            // The table shows one failure per phase and engine at most; here every failed run gets
            // its own line.
            std::printf("%s, %s: CHECK FAILED: %s\n", list[e]->name().c_str(), phases[p].name.c_str(),
                        f.failure.c_str());
            sound = false;
          }

    if (opt.concurrentSeconds > 0) {
      std::printf("\nConcurrent phase, mode %s: readers (each read: one transaction of %d point lookups, or every "
                  "tenth a range\n  scan of %d records) and writers (transactions of %d new records on disjoint key "
                  "ranges) for %.0f s on\n  the inserted database; read/s and commits/s summed over the processes, the "
                  "99th percentile of\n  their latencies; retries: our transactions run again after 2010, SQLite's "
                  "busy-handler calls.\n",
                  m.title, 10, 100, 10, opt.concurrentSeconds);
      std::printf("| %-17s | %-10s | %9s | %11s | %9s | %13s | %7s |\n", "load", "engine", "reads/s", "p99 read ms",
                  "commits/s", "p99 commit ms", "retries");
      std::printf("|-------------------|------------|----------:|------------:|----------:|--------------:|--------:|\n");
      for (const CCLoad &load : CCLoads()) {
        // The condition e + 1 < size stops before the last engine of the list.
        for (size_t e = 0; e + 1 < list.size(); ++e) {  // LMDB takes no part
          Engine &engine = *list[e];
          // Without a good insert run there is nothing to copy, and those failures were already
          // reported above.
          if (!bases[e].count(RNBase::Inserted)) continue;
          EngineSettings s;
          // The folder is not made here: CCRun creates it by copying the base, and it also
          // switches fresh off in its own copy of the settings.
          s.folder = folder + "/run" + std::to_string(++serial);
          s.durability = m.d;
          s.cacheBlocks = opt.cacheBlocks;
          s.readonlyLocks = opt.readonlyLocks;
          s.verifyBuffers = opt.verifyBuffers;
          s.shared = true;
          s.lockTrace = opt.lockTrace;
          // Called in this process without CHRun, because CCRun itself forks the readers, the
          // writers and the final check. The engine object here is never opened.
          CCFigures f = CCRun(engine, s, bases[e][RNBase::Inserted], load, opt.concurrentSeconds, w, e_);
          char what[32];
          std::snprintf(what, sizeof what, "%d reader%s, %d writer%s", load.readers, load.readers != 1 ? "s" : "",
                        load.writers, load.writers != 1 ? "s" : "");
          if (!f.failure.empty()) {
            std::printf("| %-17s | %-10s | FAILED: %s |\n", what, engine.name().c_str(), f.failure.c_str());
            // The same failure is printed twice, as a row of the table and as a line in the form
            // used for the other phases.
            std::printf("%s, concurrent %s: CHECK FAILED: %s\n", engine.name().c_str(), what, f.failure.c_str());
            sound = false;
          } else {
            std::printf("| %-17s | %-10s | %9.0f | %11.2f | %9.0f | %13.2f | %7lld |\n", what, engine.name().c_str(),
                        f.readsPerSecond, f.readP99 * 1000, f.commitsPerSecond, f.commitP99 * 1000,
                        static_cast<long long>(f.retries));
          }
          // Shows each row as soon as its load is done, even when the output goes to a file or
          // pipe.
          std::fflush(stdout);
          std::error_code ec;
          if (!opt.keep) std::filesystem::remove_all(s.folder, ec);
        }
      }
    }
  }
  std::printf("\nLoad of the machine (1, 5, 15 minutes) at the end: %s\n", loadAverage().c_str());
  std::printf("\n%s\n", sound ? "All checks passed." : "Some checks FAILED.");
  // This removes the kept base folders of both modes together with everything else the runs left.
  if (!opt.keep) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  } else {
    std::printf("Files kept in %s\n", folder.c_str());
  }
  return sound ? 0 : 1;
}
