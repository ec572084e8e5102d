// Fuzz entry point for the planner's config.str: the input is read as the
// file's text into a fresh set of cost factors.
#include <cstdint>
#include <string>

#include "compiler/optimizer/optimizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  OptimizerFactors f;
  OPTParseFactors(text.c_str(), &f);
  return 0;
}
