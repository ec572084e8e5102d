// The window system's rows of the screen dump the test hook VAK_TEST_SCREEN
// writes (its [platform] part), for the tests of controls and menus.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"

inline std::vector<std::string> PlatformRows(const std::string &dumpPath) {
  const std::string dump = TempDir::read(dumpPath);
  std::vector<std::string> rows;
  size_t at = dump.find("[platform]\n");
  if (at == std::string::npos) return rows;
  at += std::strlen("[platform]\n");
  while (at < dump.size() && dump[at] != '[') {
    const size_t end = dump.find('\n', at);
    if (end == std::string::npos) break;
    rows.push_back(dump.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}
