// Fuzz entry point for the configuration reader: the input is written to a
// temporary file, read as a configuration file into a fresh option table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/start/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzTempFile file("vakfuzz_config", data, size);
  if (!file.ok()) return 0;
  CNFResetForTests();
  // Once as the first file (refusals), once as a defaults file.
  CNFReadConfigFile(file.path(), 1);
  CNFReadConfigFile(file.path(), 0);
  for (int n = 0; n < OPT_COUNT; ++n) (void)CNFNumber(n);
  (void)CNFIndexPageUsage();
  CNFResetForTests();
  return 0;
}
