// vakstoragebench: the storage benchmark. The same workload (same records,
// same order, same seed) runs on our storage engine and on SQLite, one after
// the other in this process, in a fresh temporary folder, in each durability
// mode; the program prints the settings and, per phase, the operations per
// second of each engine, the ratio ours/SQLite and the bytes of database file
// per record. Every phase's result is checked; a failed check makes the exit
// status 1.
#include <sqlite3.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine.h"
#include "runner.h"
#include "workload.h"

namespace {

struct Options {
  int records = 100000;
  uint64_t seed = 20261216;
  bool modeA = true, modeB = true;
  int cacheBlocks = 512;
  std::string parent;  // where the temporary folder is made
  bool keep = false;
};

void usage() {
  std::fputs(
      "usage: vakstoragebench [--records N] [--seed S] [--mode a|b|both] [--cache-blocks B]\n"
      "                       [--dir FOLDER] [--keep]\n"
      "  --records N       records of the workload (default 100000, at least 10)\n"
      "  --seed S          seed of the workload (default 20261216)\n"
      "  --mode M          a: no sync, b: durable commits, both (default)\n"
      "  --cache-blocks B  cache of each engine in 1024-byte blocks (1..512, default 512)\n"
      "  --dir FOLDER      folder in which the temporary folder is made (default $TMPDIR or /tmp)\n"
      "  --keep            keep the database files\n",
      stderr);
}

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
    const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
    long long x;
    if (a == "--keep") {
      o->keep = true;
    } else if (!v) {
      return false;
    } else if (a == "--records" && number(v, 10, 10000000, &x)) {
      o->records = int(x), ++i;
    } else if (a == "--seed" && number(v, 0, INT64_MAX, &x)) {
      o->seed = uint64_t(x), ++i;
    } else if (a == "--cache-blocks" && number(v, 1, 512, &x)) {
      o->cacheBlocks = int(x), ++i;
    } else if (a == "--mode" && (!std::strcmp(v, "a") || !std::strcmp(v, "b") || !std::strcmp(v, "both"))) {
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
  switch (static_cast<unsigned long>(s.f_type)) {
    case 0xEF53: return "ext2/3/4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x01021994: return "tmpfs (no disk: sync costs nothing)";
    case 0x794C7630: return "overlayfs";
    default: {
      char b[32];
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
      size_t c = line.find(':');
      if (c != std::string::npos) return line.substr(line.find_first_not_of(" \t", c + 1));
    }
  return "unknown CPU";
}

std::string rate(const PhaseFigures &f) {
  if (f.seconds <= 0) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%.0f", double(f.operations) / f.seconds);
  return b;
}

void printTable(const EngineRun &ours, const EngineRun &theirs) {
  std::printf("| %-18s | %9s | %12s | %12s | %11s | %10s | %12s |\n", "phase", "ops", "ours ops/s", "SQLite ops/s",
              "ours/SQLite", "ours B/rec", "SQLite B/rec");
  std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", "--------------------", "----------:", "-------------:",
              "-------------:", "------------:", "-----------:", "-------------:");
  const auto &names = RNPhaseNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const PhaseFigures *a = i < ours.phases.size() ? &ours.phases[i] : nullptr;
    const PhaseFigures *b = i < theirs.phases.size() ? &theirs.phases[i] : nullptr;
    std::string ratio = "-";
    if (a && b && a->seconds > 0 && b->seconds > 0 && a->operations == b->operations) {
      char r[32];
      std::snprintf(r, sizeof r, "%.2f", b->seconds / a->seconds);
      ratio = r;
    }
    auto bytes = [](const PhaseFigures *f) {
      if (!f) return std::string("-");
      char s[32];
      std::snprintf(s, sizeof s, "%.1f", f->bytesPerRecord);
      return std::string(s);
    };
    long long ops = a ? a->operations : b ? b->operations : 0;
    std::printf("| %-18s | %9lld | %12s | %12s | %11s | %10s | %12s |\n", names[i].c_str(), ops,
                a ? rate(*a).c_str() : "n/a", b ? rate(*b).c_str() : "n/a", ratio.c_str(), bytes(a).c_str(),
                bytes(b).c_str());
  }
}

}  // namespace

int main(int argc, char **argv) {
  Options opt;
  if (!parse(argc, argv, &opt)) {
    usage();
    return 2;
  }
#ifdef VAK_BENCH_HOME
  // The messages of the storage engine come from the installation home.
  setenv("VAK", VAK_BENCH_HOME, 0);
#endif
  std::string parent = opt.parent;
  if (parent.empty()) {
    const char *t = std::getenv("TMPDIR");
    parent = t && *t ? t : "/tmp";
  }
  std::string pattern = parent + "/vakstoragebench.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror(("vakstoragebench: cannot make a folder in " + parent).c_str());
    return 1;
  }
  const std::string folder = std::filesystem::absolute(buf.data()).string();

  Workload w = WLMake(opt.records, opt.seed);
  WLExpected e = WLExpect(w);

  char date[32];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
  std::printf("Storage benchmark, %s, %ld CPUs, %s\n", date, sysconf(_SC_NPROCESSORS_ONLN), cpuModel().c_str());
  std::printf("Workload: %d records of %d bytes (int32 unique key, char(%d) name with about 10 records per name, "
              "payload), seed %llu;\n"
              "  insert in random key order, %d point lookups by key, one range scan over 10%% of the keys, a full "
              "scan,\n"
              "  %zu records rewritten with %d bytes, %zu records deleted; writes in transactions of %d records,\n"
              "  lookups in transactions of %d, each scan in one; every phase checked (counts and checksums).\n",
              opt.records, 4 + WL_NAME_LENGTH + WL_PAYLOAD, WL_NAME_LENGTH, static_cast<unsigned long long>(opt.seed),
              opt.records, w.rewrites.size(), 4 + WL_NAME_LENGTH + WL_PAYLOAD_LONGER, w.deletes.size(), WL_BATCH,
              WL_BATCH);
  std::printf("Settings: 1024-byte blocks/pages; cache %d blocks = %d bytes each (ours: \"buffers\" %d, "
              "\"runtime buffers\" 0;\n"
              "  SQLite %s: page_size 1024, cache_size %d pages); ours: one database file with the records\n"
              "  and two B-tree indexes; SQLite: rowid table with a unique index on the key and an index on the name;\n"
              "  files in a fresh folder on %s: %s\n",
              opt.cacheBlocks, opt.cacheBlocks * 1024, opt.cacheBlocks, sqlite3_libversion(), opt.cacheBlocks,
              fileSystem(folder).c_str(), folder.c_str());
  std::printf("Figures: operations per second; ours/SQLite > 1 means ours is faster; B/rec = bytes of database file "
              "per live record after the phase.\n");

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
  for (const Mode &m : modes) {
    if (!m.on) continue;
    EngineRun runs[2];
    Engine *engines[2] = {VakEngine(), SqliteEngine()};
    std::printf("\nMode %s\n", m.title);
    for (Engine *en : engines) std::printf("  %s: %s\n", en->name().c_str(), en->describe(m.d).c_str());
    for (int i = 0; i < 2; ++i) {
      EngineSettings s;
      s.folder = folder + "/" + engines[i]->name() + "-" + m.tag;
      s.durability = m.d;
      s.cacheBlocks = opt.cacheBlocks;
      std::error_code ec;
      std::filesystem::create_directory(s.folder, ec);
      if (ec) {
        std::fprintf(stderr, "vakstoragebench: cannot make %s\n", s.folder.c_str());
        return 1;
      }
      std::fflush(stdout);
      runs[i] = RNRun(*engines[i], s, w, e);
    }
    printTable(runs[0], runs[1]);
    for (const EngineRun &r : runs) {
      if (!r.failure.empty()) {
        std::printf("%s: CHECK FAILED: %s\n", r.engine.c_str(), r.failure.c_str());
        sound = false;
      }
    }
  }
  std::printf("\n%s\n", sound ? "All checks passed." : "Some checks FAILED.");
  if (!opt.keep) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  } else {
    std::printf("Files kept in %s\n", folder.c_str());
  }
  return sound ? 0 : 1;
}
