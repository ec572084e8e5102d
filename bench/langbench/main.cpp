// vaklangbench: makes one data set (fixed seed), runs every phase in our
// system through the agent with the language, in SQLite (synchronous FULL,
// in this process) and in a PostgreSQL 15 server started in a temporary
// folder, checks that the three answers of each phase are alike, and
// prints one table: the rate of each (records or statements per second;
// a phase that only reads runs five times and its median time counts)
// and our rate over each peer's. A phase whose answers differ, or that an
// engine cannot run, gives exit status 1.
//
//   vaklangbench [--records N] [--seed S] [--folder DIR]   (N default 100,000)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_args.h"
#include "langbench.h"

namespace {

using Clock = std::chrono::steady_clock;

BenchData makeData(int n, unsigned seed) {
  std::mt19937 r(seed);
  BenchData d;
  d.groups = n / 100 > 0 ? n / 100 : 1;
  std::vector<int32_t> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) keys[size_t(i)] = i;
  std::shuffle(keys.begin(), keys.end(), r);
  d.rows.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    BigRow row{keys[size_t(i)], int32_t(r() % uint32_t(d.groups)), int32_t(r() % 1000), std::string(20, 'a'),
               std::string(60, 'A')};
    for (char &c : row.t) c = char('a' + r() % 26);
    for (char &c : row.p) c = char('A' + r() % 26);
    d.rows.push_back(std::move(row));
  }
  d.scanAbove = 900;
  // Lookups: most keys present, one in ten past the end.
  auto key = [&] { return int32_t(r() % uint32_t(n + n / 10 + 1)); };
  d.lookups.resize(10000);
  for (int32_t &k : d.lookups) k = key();
  d.readerKeys.assign(kReaders, std::vector<int32_t>(1000));
  for (auto &list : d.readerKeys)
    for (int32_t &k : list) k = key();
  d.changeBelow = n / 10;
  d.deleteFrom = n - n / 10;
  return d;
}

struct Phase {
  const char *name;
  const char *unit;
  std::function<int64_t(const BenchData &)> units;  // what one run does
  Answer (Engine::*run)(const BenchData &);
  int runs = 1;  // a phase that reads only runs this often; the median time counts
};

constexpr int kReadRuns = 5;

void usage() { std::fprintf(stderr, "usage: vaklangbench [--records N] [--seed S] [--folder DIR]\n"); }

}  // namespace

Answer BenchRunReaders(const std::function<Answer(int)> &reader) {
  std::vector<Answer> got(kReaders);
  std::vector<std::thread> threads;
  for (int i = 0; i < kReaders; ++i) threads.emplace_back([&, i] { got[size_t(i)] = reader(i); });
  Answer a;
  a.ok = true;
  for (int i = 0; i < kReaders; ++i) {
    threads[size_t(i)].join();
    a.ok = a.ok && got[size_t(i)].ok;
    a.count += got[size_t(i)].count;
    a.sum += got[size_t(i)].sum;
  }
  return a;
}

int main(int argc, char **argv) {
  BenchArgs args;
  args.seed = 20261218;
  if (!BenchReadArgs(argc, argv, &args) || args.records < 100) return usage(), 2;
  const int n = args.records;
  const unsigned seed = args.seed;
  std::string folder = BenchMakeFolder(args.parent, "vaklangbench");
  if (folder.empty()) return 1;

  // The programs the engines start write to their standard output (the
  // agent its console lines): it goes to nothing until the table.
  std::fflush(stdout);
  const int table = ::dup(1), nothing = ::open("/dev/null", O_WRONLY);
  if (table >= 0 && nothing >= 0) ::dup2(nothing, 1);

  BenchData d = makeData(n, seed);
  auto all = [](const BenchData &x) { return int64_t(x.rows.size()); };
  const std::vector<Phase> phases = {
      {"fast load (ADD from a Document)", "records", all, &Engine::load},
      {"full-scan count", "records", all, &Engine::scanCount, kReadRuns},
      {"GROUP BY with COUNT and SUM", "records", all, &Engine::groupBy, kReadRuns},
      {"sorted LIST of all", "records", all, &Engine::sortedList, kReadRuns},
      {"join over a relationship", "records", all, &Engine::join, kReadRuns},
      {"lookups by the unique key, texts", "statements",
       [](const BenchData &x) { return int64_t(x.lookups.size()); }, &Engine::lookupTexts},
      {"lookups by the unique key, prepared", "statements",
       [](const BenchData &x) { return int64_t(x.lookups.size()); }, &Engine::lookups},
      {"CHANGE of 10 % in one transaction", "records", [](const BenchData &x) { return int64_t(x.changeBelow); },
       &Engine::change},
      {"DELETE of 10 % in one transaction", "records",
       [](const BenchData &x) { return int64_t(x.rows.size()) - x.deleteFrom; }, &Engine::remove},
      {"8 concurrent readers (prepared lookups)", "statements",
       [](const BenchData &x) { return int64_t(kReaders) * int64_t(x.readerKeys[0].size()); }, &Engine::readers},
  };

  std::vector<std::unique_ptr<Engine>> engines;
  engines.emplace_back(NewOurEngine(folder + "/ours"));
  engines.emplace_back(NewSqliteEngine(folder));
  engines.emplace_back(NewPgEngine());
  std::vector<bool> ready;
  for (auto &e : engines) {
    std::fprintf(stderr, "vaklangbench: preparing %s\n", e->name());
    ready.push_back(e->prepare(d));
    if (!ready.back()) std::fprintf(stderr, "vaklangbench: %s could not be prepared\n", e->name());
  }
  std::vector<std::vector<double>> rate(phases.size(), std::vector<double>(engines.size(), 0));
  std::vector<bool> alike(phases.size(), true);
  for (size_t p = 0; p < phases.size(); ++p) {
    std::vector<Answer> answers;
    for (size_t e = 0; e < engines.size(); ++e) {
      std::fprintf(stderr, "vaklangbench: %s: %s\n", engines[e]->name(), phases[p].name);
      Answer a;
      std::vector<double> times;
      for (int r = 0; r < phases[p].runs && ready[e]; ++r) {
        auto t0 = Clock::now();
        Answer got = (engines[e].get()->*phases[p].run)(d);
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (r > 0 && !(got == a)) got.ok = false;
        a = got;
      }
      std::sort(times.begin(), times.end());
      double s = times.empty() ? 0 : times[times.size() / 2];
      rate[p][e] = a.ok && s > 0 ? double(phases[p].units(d)) / s : 0;
      answers.push_back(a);
      if (e > 0 && !(a == answers[0])) {
        alike[p] = false;
        std::fprintf(stderr, "vaklangbench: %s: %s answered %lld/%016llx, %s %lld/%016llx\n", phases[p].name,
                     engines[e]->name(), static_cast<long long>(a.count), static_cast<unsigned long long>(a.sum),
                     engines[0]->name(), static_cast<long long>(answers[0].count),
                     static_cast<unsigned long long>(answers[0].sum));
      }
    }
    if (!answers[0].ok) alike[p] = false;
  }

  if (table >= 0) ::dup2(table, 1);
  std::printf("vaklangbench: N = %d records of about 100 bytes (seed %u), durable commits; the phases that\n"
              "only read run %d times each, the median counts\n\n",
              n, seed, kReadRuns);
  std::printf("| phase | unit | ours /s | SQLite FULL /s | PostgreSQL 15 /s | ours : SQLite | ours : PostgreSQL | check |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---|\n");
  bool ok = true;
  for (size_t p = 0; p < phases.size(); ++p) {
    auto ratio = [&](size_t e) {
      char text[16] = "-";
      if (rate[p][e] > 0 && rate[p][0] > 0) std::snprintf(text, sizeof text, "%.2f", rate[p][0] / rate[p][e]);
      return std::string(text);
    };
    std::printf("| %s | %s | %.0f | %.0f | %.0f | %s | %s | %s |\n", phases[p].name, phases[p].unit, rate[p][0],
                rate[p][1], rate[p][2], ratio(1).c_str(), ratio(2).c_str(), alike[p] ? "alike" : "DIFFERENT");
    ok = ok && alike[p];
  }
  std::printf("\nratio: our rate over the peer's (above 1: ours is faster)\n");
  engines.clear();
  std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
