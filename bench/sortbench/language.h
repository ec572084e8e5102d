// The phases of vaksortbench that go through the language: the data set
// loaded by the fixture writer into a database made by the real vakinit
// and served by the real vakdbagent, and the same rows in SQLite.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One row of the data set as both sides store it.
struct BenchRow {
  int32_t i;    // about ten rows per value
  std::string t;  // 20 letters
  int32_t s;    // the arrival number
  std::string p;  // the payload
};

// A line of the results table.
struct PhaseResult {
  std::string name;
  double first = 0, last = 0;  // seconds to the first and to the last row
  int64_t rows = 0;
  bool ok = false;
};

// The order-free checksum of one row.
uint64_t BenchRowSum(int32_t i, const std::string &t, int32_t s, const std::string &p);

// Runs the ORDER BY and lookup phases on both sides at "sort buffers" 64
// and 600; the results are appended. False when a side could not run.
bool RunLanguagePhases(const std::string &folder, const std::vector<BenchRow> &rows, std::vector<PhaseResult> *out);
