// LIKE pattern matching: "%", "_", the backslash escape, trailing blanks,
// case, non-text operands and patterns that would make a naive matcher slow.
#include <chrono>

#include "value_fixture.h"

using PatternTest = ValueTest;

// VALLike returns 0 for a match and 1 for no match, so want reads the other way round from a truth
// value. An underscore can take a trailing blank that is in the value, but none is supplied for
// it: "x " matches "x_" and "x" does not.
TEST_F(PatternTest, Patterns) {
  struct Case {
    const char *value, *pattern;
    int ignoreCase, want;
  } cases[] = {
      {"abc", "a%c", 0, 0},    {"ac", "a%c", 0, 0},      {"abxc   ", "a%c", 0, 0}, {"ac", "a_c", 0, 1},
      {"a%c", "a\\%c", 0, 0},  {"abc", "a\\%c", 0, 1},   {"", "%", 0, 0},         {"abc", "abc", 0, 0},
      {"abc  ", "abc", 0, 0},  {"abcd", "abc", 0, 1},    {"abc", "%b%", 0, 0},    {"abc", "_b_", 0, 0},
      {"abc", "_b", 0, 1},     {"ABC", "abc", 1, 0},     {"ABC", "abc", 0, 1},    {"a_c", "a\\_c", 0, 0},
      {"abc", "a\\_c", 0, 1},  {"a", "a\\", 0, 0},       {"", "_", 0, 1},         {"aaa", "%%%a", 0, 0},
      {"abc", "", 0, 1},       {"", "", 0, 0},           {"   ", "", 0, 0},        {"a\\b", "a\\\\b", 0, 0},
      {"abcabd", "%abd", 0, 0}, {"ab cd", "ab%", 0, 0},  {"x ", "x_", 0, 0},      {"x", "x_", 0, 1},
      {"mississippi", "m%iss%pi", 0, 0}, {"mississippi", "m%iss%pix", 0, 1}, {" a", "a%", 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " LIKE " + c.pattern);
    Val v = Text(c.value), p = Text(c.pattern);
    EXPECT_EQ(VALLike(v.p(), p.p(), c.ignoreCase), c.want);
  }
}

// VALCompare reports a match twice: it returns 0 and writes 1 as a 16-bit truth value. Without a
// match it returns 1 and writes 0. The alpha operand makes "Hello World" match "hello%", while the
// same text as VAL_CHAR fails on the capital H.
TEST_F(PatternTest, ThroughCompareWithCaseFromTheAlphaType) {
  uint8_t truth[2];
  ValueDescriptor result{0, 0, 0, 0, truth};
  Val v = Text("Hello World", VAL_ALPHA), p = Text("hello%");
  EXPECT_EQ(VALCompare(VAL_OP_LIKE, &result, v.p(), p.p()), 0);
  EXPECT_EQ(BYTGet16LE(truth), 1);
  Val c = Text("Hello World");
  EXPECT_EQ(VALCompare(VAL_OP_LIKE, &result, c.p(), p.p()), 1);
  EXPECT_EQ(BYTGet16LE(truth), 0);
  // Only the 11 counted characters are text here, although the descriptor's length is 20.
  Val counted = Counted("hello there", 20);
  EXPECT_EQ(VALCompare(VAL_OP_LIKE, &result, counted.p(), p.p()), 0);
}

TEST_F(PatternTest, NonTextOperandsUseTheirDisplayText) {
  // An int shows in 8 characters, a longint in 12, a double in 17.
  Val i = Int16(42), l = Int32(-7), d = Dbl(1.5, 1), dt = Date(20240107);
  // The pattern for 42 spells out the six leading blanks of the 8-character display. The others
  // begin with a percent sign, which takes up whatever blanks come first.
  Val p8 = Text("      42"), pl = Text("%-7"), pd = Text("%1.5"), pdate = Text("%2024____");
  EXPECT_EQ(VALLike(i.p(), p8.p(), 0), 0);
  EXPECT_EQ(VALLike(l.p(), pl.p(), 0), 0);
  EXPECT_EQ(VALLike(d.p(), pd.p(), 0), 0);
  EXPECT_EQ(VALLike(dt.p(), pdate.p(), 0), 0);
  Val left = Text("42");
  EXPECT_EQ(VALLike(left.p(), Int16(42).p(), 0), 1);  // the pattern "      42" needs the blanks
  // Only the type is changed and the bytes remain those of a longint. An object has no match even
  // with "%", which matches the empty text.
  Val obj = Int32(1);
  obj.d.type = VAL_OBJECT;
  Val any = Text("%");
  EXPECT_EQ(VALLike(obj.p(), any.p(), 0), 1);
}

// The value holds no b, so the match must fail. A matcher that retried every earlier percent sign
// would try a huge number of ways to spread 30 of them over 4000 letters before giving up.
TEST_F(PatternTest, ManyPercentSignsStayFast) {
  std::string value(4000, 'a');
  std::string pattern;
  for (int k = 0; k < 30; ++k) pattern += "%a";
  pattern += "%b";
  auto start = std::chrono::steady_clock::now();
  const uint8_t *v = reinterpret_cast<const uint8_t *>(value.data());
  const uint8_t *p = reinterpret_cast<const uint8_t *>(pattern.data());
  EXPECT_EQ(VALLikeMatch(v, v + value.size(), p, p + pattern.size(), 0), 1);
  // The underscore has to end up on the final y, with the percent sign taking the x and all 4000
  // blanks.
  std::string blanks = "x" + std::string(4000, ' ') + "y";
  const uint8_t *b = reinterpret_cast<const uint8_t *>(blanks.data());
  const char *under = "%_";
  EXPECT_EQ(VALLikeMatch(b, b + blanks.size(), reinterpret_cast<const uint8_t *>(under),
                         reinterpret_cast<const uint8_t *>(under) + 2, 0),
            0);
  // The limit covers both matches together, as the clock is started once before the first.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
