// Fuzz entry point for the JDBC date map "mapdate.cfg": every entry read
// must hold a ten-character agent form and a server form of at most 12
// characters of digits and hyphens, and its literal must fit its room.
#include <cstdint>
#include <cstring>

#include "sqlgateway/jdbc/jdb_datemap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int32_t rc = JDBParseDateMap(reinterpret_cast<const char *>(data), size);
  if (rc != 0 && rc != JDB_ERR_DATE_MAP) __builtin_trap();
  for (const DateMapEntry &e : JDBDateMap()) {
    if (std::strlen(e.agent) != 10 || std::strlen(e.server) > 12 || e.server[0] == '\0') __builtin_trap();
    if (std::strspn(e.server, "0123456789-") != std::strlen(e.server)) __builtin_trap();
    char text[13] = {};
    std::memcpy(text, e.agent, 4);
    int n = JDBDateLiteral(text, false);
    if (n < 3 || n > 12 || std::strlen(text) != size_t(n)) __builtin_trap();
  }
  return 0;
}
