// The installation's messages file: well-formed lines in ascending order of
// code, the default message 0000, and a line for every code the code base
// raises (ERRRaise or ERRRaiseCode with a literal code) or returns for its
// callers to raise.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "runtime/errors/message_file.h"

namespace {

std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<int, std::string> messageLines() {
  std::map<int, std::string> lines;
  std::string text = slurp(std::string(VAK_TEST_SOURCE_DIR) + "/vakhome/errors.vak");
  std::istringstream in(text);
  std::string line;
  int previous = -1;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    EXPECT_LE(line.size(), 256u) << "line " << number;
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]{4}[IWESX][A-Z][A-Z][^\\r\\n\\t]+"))) << "line " << number
                                                                                              << ": " << line;
    ErrMessageLine m;
    if (!ERRParseMessageLine(line.c_str(), &m)) continue;
    EXPECT_GT(m.code, previous) << "line " << number << " is out of order or repeats a code: " << line;
    previous = m.code;
    lines[m.code] = line;
  }
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line ends in a line feed";
  return lines;
}

TEST(ErrorsVak, WellFormedAscendingWithDefault) {
  std::map<int, std::string> lines = messageLines();
  ASSERT_TRUE(lines.count(0));
  EXPECT_NE(lines[0].find("&99"), std::string::npos) << "the default message shows the failing code";
  // The where-messages show the line number, the file and the program.
  for (int code : {9998, 9999}) {
    ASSERT_TRUE(lines.count(code)) << code;
    for (const char *place : {"&13", "&14", "&15"}) EXPECT_NE(lines[code].find(place), std::string::npos) << code;
  }
}

TEST(ErrorsVak, EveryCodeOfTheCodeBaseHasALine) {
  std::map<int, std::string> lines = messageLines();
  std::map<int, std::string> used;  // code -> first place that raises it
  const std::regex raise("ERRRaise(?:Code)?\\s*\\(\\s*([0-9]{4})\\s*\\)");
  for (const auto &e : std::filesystem::recursive_directory_iterator(std::string(VAK_TEST_SOURCE_DIR) + "/src")) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::string text = slurp(e.path());
    for (std::sregex_iterator it(text.begin(), text.end(), raise), end; it != end; ++it) {
      int code = std::stoi((*it)[1].str());
      used.emplace(code, e.path().filename().string());
    }
  }
  // The table of codes in errors.h: each entry names a code raised or
  // returned somewhere.
  const std::regex entry("\\b(EC_[A-Z0-9_]+) = ([0-9]{4}),");
  std::string table = slurp(std::string(VAK_TEST_SOURCE_DIR) + "/src/runtime/errors/errors.h");
  std::set<std::string> names;
  std::set<int> codes;
  for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it) {
    EXPECT_TRUE(names.insert((*it)[1].str()).second) << (*it)[1].str() << " is in the table twice";
    int code = std::stoi((*it)[2].str());
    EXPECT_TRUE(codes.insert(code).second) << code << " has two names in the table";
    used.emplace(code, (*it)[1].str());
  }
  EXPECT_FALSE(names.empty()) << "the scan found the table of errors.h";
  // Codes returned for the caller to raise: system errors on opening a file
  // (1015, 1500 + errno for 1 to 34, 1007), a failed seek (1002), and the
  // where-messages, which are raised by variable.
  for (int code : {1002, 1007, 1015, 9998, 9999}) used.emplace(code, "returned or raised by variable");
  for (int e = 1; e <= 34; ++e) used.emplace(1500 + e, "OSErrnoToCode");
  EXPECT_GT(used.size(), 40u) << "the scan found the raise sites";
  for (const auto &[code, where] : used) EXPECT_TRUE(lines.count(code)) << "no line for " << code << " (" << where << ")";
}

}  // namespace
