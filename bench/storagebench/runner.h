// The phases of the benchmark and the run of one phase of one engine: the
// database it starts from (empty, or a copy of the files an earlier phase
// left), the timed operations with their CPU time and system calls, and the
// checks of what the phase reported and, untimed, of the whole database.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine.h"
#include "syscount.h"
#include "workload.h"

// The database a phase starts from.
enum class RNBase { Empty, Inserted, InsertedRecordPath, Rewritten };

enum class RNKind { Insert, Lookup, Range, Scan, Rewrite, Delete };

struct RNPhase {
  std::string name;
  RNKind kind = RNKind::Insert;
  RNBase base = RNBase::Empty;
  bool producesBase = false;  // its files are the base named by produced
  RNBase produced = RNBase::Empty;
  size_t batch = WL_BATCH;    // records per transaction of an insert
  size_t records = 0;         // records of an insert (0: all)
  bool recordPath = false;    // our record path; the peers have no such phase
};

struct PhaseFigures {
  int64_t operations = 0;
  double seconds = 0;
  double cpuUser = 0, cpuSystem = 0;
  SysCounts calls;
  double bytesPerRecord = 0;  // database file after the phase / live records
  int64_t retries = 0;
  std::string failure;        // the first failed check or error; empty when sound
};

// The phases in the order they run (each needs only bases made before it).
std::vector<RNPhase> RNPhases(const Workload &w);

// Runs one phase on the engine whose files are in settings.folder (made
// fresh or copied from the base by the caller), in this process.
PhaseFigures RNRunPhase(Engine &engine, const EngineSettings &settings, const RNPhase &phase, const Workload &w,
                        const WLExpected &e);
