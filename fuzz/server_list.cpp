// Fuzz entry point for vakrun's server list servers.vak: the input is the
// file in a home of its own; a read must end with 0, 8229 or 8212, and every
// name looked up afterwards gets a kind without reading past a record.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "sqlgateway/servers/srv_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *base = std::getenv("TMPDIR");
  std::string home = std::string(base && *base ? base : "/tmp") + "/vakfuzz_servers.XXXXXX";
  if (!mkdtemp(home.data())) return 0;
  std::string path = home + "/" + SRV_SERVER_LIST_FILE;
  if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  setenv("VAK", home.c_str(), 1);
  int16_t rc = SRVLoadServerList();
  if (rc != 0 && rc != 8229 && rc != 8212) __builtin_trap();
  int16_t kind = 0;
  for (const char *name : {"tarvosk", "TARVOSK", "rizuvav", "x"})
    if (SRVServerListKind(name, &kind) != 0) __builtin_trap();
  SRVClearServerList();
  unlink(path.c_str());
  rmdir(home.c_str());
  return 0;
}
