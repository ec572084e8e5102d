// Runs the phases of the workload on one engine in one durability mode:
// times each phase, checks what it reports against the model (and, after
// the changing phases, the whole database without timing), and measures the
// database file.
#pragma once
#include <string>
#include <vector>

#include "engine.h"
#include "workload.h"

struct PhaseFigures {
  std::string phase;
  int64_t operations = 0;
  double seconds = 0;
  double bytesPerRecord = 0;  // database file after the phase / live records
};

struct EngineRun {
  std::string engine;
  std::string failure;       // the first failed check or error; empty when sound
  std::vector<PhaseFigures> phases;
};

// The phase names, in order.
const std::vector<std::string> &RNPhaseNames();

EngineRun RNRun(Engine &engine, const EngineSettings &settings, const Workload &w, const WLExpected &e);
