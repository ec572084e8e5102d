// The planner's cost factors: their defaults and config.str, read at the
// compiler's start.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/optimizer/optimizer.h"

namespace {

OptimizerFactors factors;

}  // namespace

OptimizerFactors &OPTFactors() { return factors; }

void OPTParseFactors(const char *text, OptimizerFactors *out) {
  *out = OptimizerFactors{};
  float reals[5] = {out->selectivity.range, out->selectivity.between, out->selectivity.equality, out->emptyCount,
                    out->emptySetSelectivity};
  int whole[3] = {out->plainWeight, out->setWeight, out->restrictedExtra};
  // Each value read in turn; the first that does not read ends the file.
  const char *p = text;
  int read = 0;
  for (; read < 8; ++read) {
    char *end = nullptr;
    if (read < 5) {
      float v = std::strtof(p, &end);
      if (end == p) break;
      reals[read] = v;
    } else {
      long v = std::strtol(p, &end, 10);
      if (end == p) break;
      whole[read - 5] = int(v);
    }
    p = end;
  }
  out->selectivity = SelectivityFactors{reals[0], reals[1], reals[2]};
  out->emptyCount = reals[3];
  out->emptySetSelectivity = reals[4];
  out->plainWeight = whole[0];
  out->setWeight = whole[1];
  out->restrictedExtra = whole[2];
}

int16_t OPTStartup() {
  constexpr size_t kMaxText = 4096;
  char text[kMaxText + 1] = {};
  if (FILE *f = std::fopen(OPT_CONFIG_FILE, "r")) {
    size_t n = std::fread(text, 1, kMaxText, f);
    text[n] = 0;
    std::fclose(f);
  }
  OPTParseFactors(text, &factors);
  return 0;
}
