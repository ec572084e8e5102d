// Fuzz entry point: the text of zivaroro.cfg, read by the server
// configuration reader; the values stay within their limits.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/start/server_config.h"

// The values are checked only after the reader has taken the whole file, and are freed last, since
// the checks read them through the reader's own pointers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::string path;
  // The file name is made once per process; later inputs reuse it, and opening with "wb" cuts off
  // what a longer earlier input left.
  if (path.empty()) {
    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vakfuzz-cfg.XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return 0;
    close(fd);
    path = tmpl;
    // Registered after the string is constructed, so at exit the unlink runs before the string is
    // destroyed.
    atexit([] { unlink(path.c_str()); });
  }
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  NETReadServerConfigFile(path.c_str());
  for (int o = 0; o < SRV_OPTION_COUNT; ++o) {
    const char *v = NETServerValue(o);
    if (!v || strlen(v) > 63) abort();
  }
  int port = NETServerNumber(SRV_PORT_NUMBER);
  if (!(port == 5001 || (port >= 1024 && port <= 32765))) abort();
  int factor = NETServerNumber(SRV_BLOCKING_FACTOR);
  if (factor < 1 || factor > 32765) abort();
  NETFreeServerConfig();
  return 0;
}
