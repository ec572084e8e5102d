// Fuzz entry point for the server alias file vakalias.vak: the input is
// read as alias lines into a table that starts with the built-in servers;
// every entry must keep a number of 1 to 254 that no other entry has, and
// names of at most 8 characters.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/errors/errors.h"
#include "fuzz_support.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/servers/srv_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzQuietLog();
  ERRSetSwitch('H', 0);
  FuzzTempFile file("vakfuzz_alias", data, size);
  if (!file.ok()) return 0;
  SRVLoadAliases();  // the built-ins (the home does not exist)
  std::FILE *f = std::fopen(file.path(), "r");
  if (!f) return 0;
  SRVReadAliases(f);
  std::fclose(f);
  bool seen[256] = {};
  for (int i = 0; i < SRVEntryCount(); ++i) {
    const ServerEntry *e = SRVEntryAt(i);
    if (e->number < 1 || e->number > 254 || seen[e->number]) __builtin_trap();
    seen[e->number] = true;
    if (std::strlen(e->server) > 8 || std::strlen(e->alias) > 8) __builtin_trap();
    uint8_t number = 0;
    char server[9];
    if (SRVFindAlias(0, e->alias, server, &number) != 0 || number == 0) __builtin_trap();
  }
  SQLTerminate();
  return 0;
}
