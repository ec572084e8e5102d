// vakstartbench: how long an agent's session start takes, from the
// connection (the agent started on a socket pair, vakclient's session
// code) to its first reply, on a database made by the real vakinit; and
// how much of it the start of the forms and windows run time (statement
// 100: the window system, its desktop, the virtual screen and the window
// table) takes, timed in this process on the same screen size. Usage:
// vakstartbench [--records N] [--folder DIR] (N sessions, default 200).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_args.h"
#include "client_session.h"
#include "forms/windows/virtual_screen.h"
#include "forms/windows/window_start.h"
#include "forms/windows/window_table.h"
#include "windows/tree/window_tree.h"

namespace {

constexpr const char *kBin = VAK_STARTBENCH_BIN;
constexpr int kDefaultSessions = 200;
constexpr int kWindowSlots = 50;

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  BenchArgs args;
  args.records = kDefaultSessions;
  if (!BenchReadArgs(argc, argv, &args) || args.records < 1) {
    std::fprintf(stderr, "usage: vakstartbench [--records N] [--folder DIR]\n");
    return 2;
  }
  const std::string folder = BenchMakeFolder(args.parent, "vakstartbench");
  if (folder.empty()) return 1;
  namespace fs = std::filesystem;
  std::error_code e;
  fs::create_directories(folder + "/db", e);
  fs::copy(std::string(kBin) + "/vakhome", folder + "/home", fs::copy_options::recursive, e);
  ::setenv("VAK", (folder + "/home").c_str(), 1);
  if (e || !BenchRunVakinit(kBin, folder, "startbench-key")) {
    std::fprintf(stderr, "vakstartbench: the database could not be made\n");
    return 1;
  }
  std::ofstream(folder + "/config.vak") << "database path " << folder << "/db\nbanner no\n";

  std::vector<double> sessions;
  for (int i = 0; i < args.records; ++i) {
    ClientSession s;
    std::string reason;
    const Clock::time_point t0 = Clock::now();
    const bool ok = CSStartAgent(s, std::string(kBin) + "/vakdbagent", folder, &reason);
    sessions.push_back(microseconds(Clock::now() - t0));
    CSClose(s);
    if (!ok) {
      std::fprintf(stderr, "vakstartbench: %s\n", reason.c_str());
      return 1;
    }
  }

  std::vector<double> starts;
  for (int i = 0; i < args.records; ++i) {
    int16_t rows = 0, columns = 0;
    const Clock::time_point t0 = Clock::now();
    const int rc = FMStartWindowRuntime(kWindowSlots, &rows, &columns);
    starts.push_back(microseconds(Clock::now() - t0));
    WMResetForTests();
    WMFreeScreen();
    WSResetForTests();
    if (rc != 0 || rows != 24 || columns != 80) {
      std::fprintf(stderr, "vakstartbench: the window start failed (%d, %d x %d)\n", rc, rows, columns);
      return 1;
    }
  }
  fs::remove_all(folder, e);
  const double session = median(sessions), start = median(starts);
  std::printf("sessions: %d\n", args.records);
  std::printf("session start (connection to first reply), median: %10.1f us\n", session);
  std::printf("window start (statement 100), median:              %10.1f us (%.1f %%)\n", start,
              session > 0 ? 100.0 * start / session : 0.0);
  return 0;
}
