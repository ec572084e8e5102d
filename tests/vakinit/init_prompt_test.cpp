// The prompt module: the yes/no question and the string question, with the
// default answers and the end of input.
#include <gtest/gtest.h>

#include <string>

#include "vakinit/init_prompt.h"
#include "stream_fixture.h"

namespace {

// The prompt module keeps the streams it was given, and each test hands it streams that are closed
// when their Streams object goes. TearDown puts the standard ones back so that no later prompt
// uses a closed stream.
class PromptTest : public ::testing::Test {
 protected:
  void TearDown() override { PRomptSetStreams(stdin, stderr); }
};

TEST_F(PromptTest, YesNoAnswers) {
  const std::string q = "Do you wish to over write it (y/n) : ";
  struct Case {
    std::string typed;
    // With '^' an empty line takes the default; with '~' it asks again, so "\n\nn\n" needs three
    // questions. The end of input gives the default with either marker.
    char marker;
    // Values such as 7 and 110 cannot be mistaken for the 1 and 0 of a real answer.
    int defaultResult;
    int result;
    int asked;  // how often the question was written
  } cases[] = {
      {"y\n", '^', 0, 1, 1},        {"Yes\n", '^', 0, 1, 1},  {"n\n", '^', 7, 0, 1},
      {"N\n", '^', 7, 0, 1},        {"\n", '^', 0, 0, 1},     {"\n", '^', 110, 110, 1},
      {"maybe\nY\n", '^', 0, 1, 2}, {"\n\nn\n", '~', 1, 0, 3}, {"", '^', 5, 5, 1},
      {"x\n", '~', 3, 3, 2},  // the end of input after a wrong answer: no endless asking
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    Streams s(c.typed);
    PRomptSetStreams(s.in(), s.out());
    EXPECT_EQ(PRomptYesNo("Do you wish to over write it", 'y', 'n', c.marker, c.defaultResult), c.result);
    // The line end comes once, before the first question, and is not repeated when the question is
    // asked again.
    std::string expected = "\n";
    for (int i = 0; i < c.asked; ++i) expected += q;
    EXPECT_EQ(s.written(), expected);
  }
}

TEST_F(PromptTest, StringAnswers) {
  struct Case {
    std::string typed;
    // The limit counts characters without the closing zero: 3 keeps "abc" of "abcdefgh", and 0
    // keeps nothing.
    int maxLength;
    char marker;
    const char *defaultText;
    std::string result;
  } cases[] = {
      {"/data/db\n", 257, '~', "", "/data/db"},
      {"\n", 257, '~', "", ""},
      {"\n", 20, '^', "fallback", "fallback"},
      {"abcdefgh\n", 3, '~', "", "abc"},
      {"abcdefgh\n", 0, '~', "", ""},
      {"", 257, '~', "", ""},
      {"last line without newline", 257, '~', "", "last line without newline"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    Streams s(c.typed);
    PRomptSetStreams(s.in(), s.out());
    char destination[300];
    // Starting at -1 shows a length that was not set, even where 0 is expected.
    int length = -1;
    PRomptString("Please enter directory to be initialized", c.maxLength, destination, c.marker, c.defaultText,
                 &length);
    EXPECT_EQ(std::string(destination), c.result);
    EXPECT_EQ(length, int(c.result.size()));
    EXPECT_EQ(s.written(), "\nPlease enter directory to be initialized : ");
  }
}

TEST_F(PromptTest, ReadLineDropsTheRestOfALongLine) {
  Streams s(std::string(300, 'x') + "\nnext\n");
  // Eleven bytes hold ten characters and the closing zero. The other 290 are read and dropped up
  // to the line end, or the second call would return more of them instead of "next".
  char buffer[11];
  ASSERT_NE(PRomptReadLine(buffer, sizeof buffer, s.in()), nullptr);
  EXPECT_EQ(std::string(buffer), std::string(10, 'x'));
  ASSERT_NE(PRomptReadLine(buffer, sizeof buffer, s.in()), nullptr);
  EXPECT_EQ(std::string(buffer), "next");
  EXPECT_EQ(PRomptReadLine(buffer, sizeof buffer, s.in()), nullptr);
}

}  // namespace
