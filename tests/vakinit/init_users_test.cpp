// The layout of a user record without password.
#include <gtest/gtest.h>

#include <string>

#include "vakinit/init_users.h"

namespace {

// The 27 bytes are a 1, the name filled with blanks or cut to 18, then twice a 1 and a number
// right-aligned in three characters.
TEST(InitUsers, RecordLayout) {
  const std::string super = std::string("\x01") + "super" + std::string(13, ' ') + "\x01" + "  0" + "\x01" + "  0";
  ASSERT_EQ(super.size(), 27u);
  EXPECT_EQ(INIUserRecord("super", 0, 0), super);
  const std::string vak = std::string("\x01") + "VAK" + std::string(15, ' ') + "\x01" + " 12" + "\x01" + "255";
  EXPECT_EQ(INIUserRecord("VAK", 12, 255), vak);
  EXPECT_EQ(INIUserRecord("averyveryverylongusername", 0, 0).substr(1, 18), "averyveryverylongu");
}

}  // namespace
