// The concurrent phase: reader processes doing point lookups and range
// scans of the inserted records while writer processes insert new records
// on disjoint key ranges in transactions of 10, all on one database for a
// fixed time; then the whole database is checked.
#pragma once
#include <string>
#include <vector>

#include "engine.h"
#include "workload.h"

struct CCLoad {
  int readers = 1;
  int writers = 1;
};

struct CCFigures {
  double readsPerSecond = 0;    // read transactions (10 lookups or one range of 100) per second, all readers
  double commitsPerSecond = 0;  // commits of 10 records per second, all writers
  double readP99 = 0, commitP99 = 0;  // seconds
  int64_t retries = 0;
  std::string failure;
};

// The loads, in the order they run.
const std::vector<CCLoad> &CCLoads();

// Runs one load on the engine whose inserted database is in base (copied to
// folder first), for seconds.
CCFigures CCRun(Engine &engine, const EngineSettings &settings, const std::string &base, const CCLoad &load,
                double seconds, const Workload &w, const WLExpected &e);
