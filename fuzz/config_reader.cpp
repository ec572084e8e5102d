// Fuzz entry point for the configuration reader: the input is written to a
// temporary file, read as a configuration file into a fresh option table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/vakfuzz_config.XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  CNFResetForTests();
  // Once as the first file (refusals), once as a defaults file.
  CNFReadConfigFile(path.c_str(), 1);
  CNFReadConfigFile(path.c_str(), 0);
  for (int n = 0; n < OPT_COUNT; ++n) (void)CNFNumber(n);
  (void)CNFIndexPageUsage();
  unlink(path.c_str());
  CNFResetForTests();
  return 0;
}
