// Fuzz entry point for SQL dialect files: the input is read as a dialect
// file and, when it is readable, filled into a table; the table must keep
// its 272 entries with code = index and no text without the translatable
// flag, and no field longer than the format allows.
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "sqlgateway/servers/srv_dialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzTempFile file("vakfuzz_dialect", data, size);
  if (!file.ok()) return 0;
  std::FILE *f = std::fopen(file.path(), "r");
  if (!f) return 0;
  DialectFile read;
  int16_t rc = SRVReadDialectFile(f, &read);
  std::fclose(f);
  if (rc != 0) return 0;
  if (read.header.text1.size() > DIALECT_HEADER_TEXT_MAX || read.header.text2.size() > DIALECT_HEADER_TEXT_MAX)
    __builtin_trap();
  DialectTable table;
  SRVFillDialect(&table, "tarvosk", read);
  if (table.entries.size() != size_t(DIALECT_ENTRIES)) __builtin_trap();
  for (int k = 0; k < DIALECT_ENTRIES; ++k) {
    const DialectEntry &e = table.entries[size_t(k)];
    if (e.code != k || (e.hasText && !e.translatable) || e.text.size() > DIALECT_FIELD_MAX) __builtin_trap();
  }
  return 0;
}
