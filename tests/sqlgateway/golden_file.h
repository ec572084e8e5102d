// Golden files of the gateway's tests: the server kinds they are written
// for and the comparison of a text with its file (VAK_UPDATE_GOLDEN=1
// rewrites the file instead).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A golden file's name and the product a connection would have reported
// (none: the generic kind before any connection).
struct GoldenKind {
  const char *file;
  const char *product;
};
inline constexpr GoldenKind kGoldenKinds[] = {
    {"generic", nullptr}, {"postgres", "postgres"}, {"sqlserver", "sqlserver"}, {"oracle", "oracle"},
    {"mysql", "mysql"}};

inline void ExpectGolden(const std::string &path, const std::string &text) {
  if (std::getenv("VAK_UPDATE_GOLDEN")) {
    std::ofstream(path) << text;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(text, golden.str()) << path;
}
