// Fuzz entry point for collate.vak: each line of the input (255 characters
// at a time, the line end dropped) is applied to a collating table, which
// must never be written outside its 768 bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "vakinit/init_collate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The table sits between two guard areas that must stay untouched.
  uint8_t area[64 + INI_COLLATING_TABLE_SIZE + 64];
  std::memset(area, 0xA5, sizeof area);
  uint8_t *table = area + 64;
  INICollatingStartValues(table);
  std::string text(reinterpret_cast<const char *>(data), size);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t length = end == std::string::npos ? text.size() - at : end - at + 1;
    if (length > 255) length = 255;
    std::string line = text.substr(at, length);
    at += length;
    line = line.c_str();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    INIApplyCollatingLine(table, line.c_str());
  }
  for (int i = 0; i < 64; ++i)
    if (area[i] != 0xA5 || area[64 + INI_COLLATING_TABLE_SIZE + i] != 0xA5) __builtin_trap();
  return 0;
}
