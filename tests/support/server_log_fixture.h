// Fixture for tests of the message framing, the server configuration and
// the server log: a temporary VAK home (the log vaksvlog.vak goes there),
// the default log prefix, and the log's entries with their time stamps
// checked and cut off.
#pragma once
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/start/server_config.h"
#include "runtime/io/server_log.h"
#include "temp_dir.h"

class ServerLogTest : public ::testing::Test {
 protected:
  ServerLogTest() : vak_("VAK", home_.path().c_str()) {
    NETSetLogPrefix("[Vak] ");
    NETFreeServerConfig();
  }
  ~ServerLogTest() override { NETFreeServerConfig(); }

  std::string logText() const { return TempDir::read(home_.file("vaksvlog.vak")); }

  // Every entry without its time stamp and blank: "E  [Vak] Read failed...".
  static std::vector<std::string> entriesOf(const std::string &text) {
    static const std::regex stamp(R"(^\d{8} \d{2}:\d{2}:\d{2} )");
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      EXPECT_TRUE(std::regex_search(line, stamp)) << "no time stamp: " << line;
      out.push_back(line.size() >= 18 ? line.substr(18) : line);
    }
    return out;
  }
  std::vector<std::string> entries() const { return entriesOf(logText()); }

  bool logHas(const std::string &entry) const {
    for (const std::string &e : entries())
      if (e == entry) return true;
    return false;
  }

  TempDir home_;
  ScopedEnv vak_;
};
