// Reading the lines of the installation script: trimming and the fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vakinit/init_script.h"
#include "vakinit/init_state.h"
#include "temp_dir.h"

namespace {

TEST(InitScript, TrimRemovesBlanksTabsAndLineEnds) {
  struct Case {
    std::string line, trimmed;
  } cases[] = {
      {"0 0 0 0 1 vak0014\n", "0 0 0 0 1 vak0014"},
      {" \t 0 0 0 0 1 vak0014 \t\r\n", "0 0 0 0 1 vak0014"},
      {"   \t  \r\n", ""},
      {"", ""},
      {"0 0 0 0 5 two words\n", "0 0 0 0 5 two words"},
  };
  for (const Case &c : cases) {
    std::string buffer = c.line;
    EXPECT_EQ(std::string(INITrim(buffer.data())), c.trimmed) << c.line;
  }
}

TEST(InitScript, ParsesTheSixFields) {
  INIScriptLine line;
  ASSERT_TRUE(INIParseScriptLine("1 22 333 -4 1 vak0014", &line));
  EXPECT_EQ(line.numbers[0], 1);
  EXPECT_EQ(line.numbers[1], 22);
  EXPECT_EQ(line.numbers[2], 333);
  EXPECT_EQ(line.numbers[3], -4);
  EXPECT_EQ(line.action, 1);
  EXPECT_EQ(line.name, "vak0014");
  EXPECT_EQ(line.fileNumber, 14);

  ASSERT_TRUE(INIParseScriptLine("0 0 0 0 2 vak0099", &line));
  EXPECT_EQ(line.action, 2);
  EXPECT_EQ(line.fileNumber, 99);

  ASSERT_TRUE(INIParseScriptLine("0 0 0 0 5 read me.txt", &line));
  EXPECT_EQ(line.name, "read me.txt");  // the name is the rest of the line, blanks included

  ASSERT_TRUE(INIParseScriptLine("0 0 0 0 4 work", &line));
  EXPECT_EQ(line.name, "work");
  EXPECT_EQ(line.fileNumber, -1);

  ASSERT_TRUE(INIParseScriptLine("0 0 0 0 9 anything", &line));
  EXPECT_EQ(line.action, 9);
}

TEST(InitScript, RefusesLinesOfAnotherForm) {
  const char *bad[] = {
      "0 0 0 0 1",                                   // no name
      "0 0 0 0 1 ",                                  // empty name
      "0 0 0 1 vak0014",                             // five fields
      "0  0 0 0 1 vak0014",                          // doubled blank
      "0 0 0 0 1  vak0014",                          // doubled blank before the name
      "0 0 0 x 1 vak0014",                           // not an integer
      "1234567890 0 0 0 1 vak0014",                  // integer of 10 characters
      "0 0 0 0 4 a234567890123456789012345678901234567890",  // name of 40 characters
      "0 0 0 0 1 vak14",                             // action 1 with a name shorter than 7
      "0 0 0 0 2 vakabcd",                           // action 2 without a file number
  };
  for (const char *line : bad) {
    INIScriptLine parsed;
    EXPECT_FALSE(INIParseScriptLine(line, &parsed)) << line;
  }
  INIScriptLine parsed;
  EXPECT_TRUE(INIParseScriptLine("123456789 0 0 0 4 a23456789012345678901234567890123456789", &parsed));
}

// Number fields longer than nine characters, in every position and far
// beyond what a 32-bit integer holds: refused as a malformed line (and read
// without forming the overlong value), both by the parser and by the runner,
// which stops with 6105 before any action of the script runs.
TEST(InitScript, RefusesOverlongNumberFieldsWith6105) {
  const std::string overlong[] = {
      "1234567890 0 0 0 4 made",                  // field 1, 10 digits (fits 32 bits)
      "0 9999999999 0 0 4 made",                  // field 2, beyond 32 bits
      "0 0 -2147483648 0 4 made",                 // field 3, the lowest 32-bit value
      "0 0 0 +00000000004 4 made",                // field 4, leading zeros count
      "0 0 0 0 99999999999999999999 made",        // the action
      "0 0 0 0 0000000004 made",                  // the action, 10 characters of a valid code
      "0 0 0 0 " + std::string(100, '9') + " m",  // a run of digits as long as a line
  };
  for (const std::string &line : overlong) {
    INIScriptLine parsed;
    EXPECT_FALSE(INIParseScriptLine(line.c_str(), &parsed)) << line;

    TempDir init, target;
    init.write("vakinit.dat", line + "\n0 0 0 0 4 after\n");
    INI().initDir = init.path() + "/";
    ScopedChdir into(target.path());
    EXPECT_EQ(INIRunScript(2), 6105) << line;
    EXPECT_FALSE(std::filesystem::exists(target.file("made"))) << line;
    EXPECT_FALSE(std::filesystem::exists(target.file("after"))) << line;
  }

  // Nine characters, a sign included, are still a number.
  INIScriptLine parsed;
  ASSERT_TRUE(INIParseScriptLine("-99999999 999999999 +12345678 0 000000004 made", &parsed));
  EXPECT_EQ(parsed.numbers[0], -99999999);
  EXPECT_EQ(parsed.numbers[1], 999999999);
  EXPECT_EQ(parsed.numbers[2], 12345678);
  EXPECT_EQ(parsed.action, INI_ACTION_FOLDER);
}

}  // namespace
