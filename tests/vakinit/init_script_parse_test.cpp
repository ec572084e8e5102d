// Reading the lines of the installation script: trimming and the fields.
#include <gtest/gtest.h>

#include <string>

#include "init_script.h"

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

}  // namespace
