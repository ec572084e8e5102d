// The text routines and the text built-in functions over hand-made texts:
// justification, case, tests, the sound-alike code, the digest, search and
// translation with and without a collating table, and the positional
// functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/builtins/md5.h"
#include "interpreter/builtins/str_routines.h"
#include "interpreter/builtins/text_functions.h"
#include "runtime/values/collate.h"
#include "vak_home.h"

namespace {

// Feeds short texts to the text routines and compares both the changed bytes and the returned
// length or position. Many routines rewrite the caller's buffer in place and return how much of it
// counts, so bytes makes a writable copy and str cuts the result to that length. Search,
// translation and case mapping also depend on the loaded collating table, which the fixture clears
// around each test.
std::vector<uint8_t> bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }
// n must not exceed the size of b; the rest of the buffer is ignored.
std::string str(const std::vector<uint8_t> &b, int n) { return std::string(b.begin(), b.begin() + n); }
// Only casts the pointer, so the text must outlive its use.
const uint8_t *unsignedText(const char *s) { return reinterpret_cast<const uint8_t *>(s); }
int len(const char *s) { return int(std::strlen(s)); }

// A collating table whose collation half gives upper- and lower-case
// letters one value.
std::vector<uint8_t> caseFoldingTable() {
  std::vector<uint8_t> t(COLLATING_TABLE_SIZE);
  for (int c = 0; c < 256; ++c) {
    uint8_t lower = c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : uint8_t(c);
    uint8_t upper = c >= 'a' && c <= 'z' ? uint8_t(c - 32) : uint8_t(c);
    // 'A' (65) and 'a' (97) both get 97 here, which makes them equal in a comparison through the
    // table. The upper-case map at 512 is separate, so it can be changed alone.
    t[size_t(c)] = lower;
    t[256 + size_t(c)] = lower;
    t[512 + size_t(c)] = upper;
  }
  return t;
}

// Starts messages and error handling for each test because BITranslate raises an error at its
// limit, and lastRaised must begin at 0.
class TextBuiltins : public VakHomeTest {
 protected:
  void SetUp() override {
    copyBuildMessages();
    configure();
    startErrors();
    clearOutcome();
    VALClearCollatingTable();
    STRInitCharClasses();
  }
  // A loaded table stays in force until it is cleared and would change search and case results in
  // later tests.
  void TearDown() override { VALClearCollatingTable(); }
};

TEST_F(TextBuiltins, Justification) {
  struct Case {
    const char *text;
    int (*fn)(uint8_t *, int, int);
    int width;
    const char *out;
    int result;
  };
  // The lambdas capture nothing, so they convert to the plain function pointer in Case. This one
  // drops the width, which STRLeftJustify does not take.
  auto left = [](uint8_t *t, int n, int) { return STRLeftJustify(t, n); };
  auto right = [](uint8_t *t, int n, int w) { return STRRightJustify(t, n, w); };
  auto center = [](uint8_t *t, int n, int w) { return STRCenter(t, n, w); };
  // The result is the position just past the last non-blank character, or 0 for a blank text.
  // Centering "ab" in 8 leaves 6 blanks, 3 on each side, so the result is 3 + 2 = 5.
  const Case cases[] = {
      {"  ab  ", left, 6, "ab    ", 2},   {"      ", left, 6, "      ", 0},  {"", left, 0, "", 0},
      {"abcdef", left, 6, "abcdef", 6},   {" ab   ", right, 6, "    ab", 6}, {"      ", right, 6, "      ", 0},
      {"", right, 0, "", 0},              {"abcdef", right, 6, "abcdef", 6}, {"ab      ", center, 8, "   ab   ", 5},
      {"      ab", center, 8, "   ab   ", 5}, {"  ab  ", center, 6, "  ab  ", 4},  {"      ", center, 6, "      ", 0},
      {"", center, 0, "", 0},             {"abcdef", center, 6, "abcdef", 6},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> b = bytes(c.text);
    // A guard byte behind the text, which must still be there after the call.
    b.push_back('#');
    int n = c.fn(b.data(), len(c.text), c.width);
    EXPECT_EQ(n, c.result) << '[' << c.text << ']';
    EXPECT_EQ(str(b, len(c.text)), c.out) << '[' << c.text << ']';
    EXPECT_EQ(b.back(), '#') << "wrote past the text of [" << c.text << ']';
  }
}

TEST_F(TextBuiltins, TrimAndSkip) {
  const uint8_t *t = unsignedText("  ab  ");
  // The pointer is moved to the first non-blank and the length leaves out the blanks at both ends.
  EXPECT_EQ(STRTrim(&t, 6), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(t), 2), "ab");
  const uint8_t *blank = unsignedText("   ");
  EXPECT_EQ(STRSkipBlanks(&blank, 3), 0);
  EXPECT_EQ(STRTrim(&blank, 3), 0);
  EXPECT_EQ(STRTrimmedLength(unsignedText("ab "), 3), 2);
}

TEST_F(TextBuiltins, CaseMapsFollowTheCollatingTable) {
  std::vector<uint8_t> b = bytes("abC1");
  STRToUpper(b.data(), 4);
  EXPECT_EQ(str(b, 4), "ABC1");
  STRToLower(b.data(), 4);
  EXPECT_EQ(str(b, 4), "abc1");
  std::vector<uint8_t> t = caseFoldingTable();
  t[512 + '1'] = '!';  // the table's own upper-case map is used
  ASSERT_EQ(VALLoadCollatingTable(t.data(), t.size()), 0);
  STRToUpper(b.data(), 4);
  EXPECT_EQ(str(b, 4), "ABC!");
}

TEST_F(TextBuiltins, CharacterTests) {
  struct Case {
    const char *text;
    int alpha, alnum, upper, lower, digits, name;
  };
  // The upper and lower tests only reject letters of the other case, so "123" passes both. The
  // digit test rejects even a trailing blank. A name may start with '$' or '_' but not with a
  // digit.
  const Case cases[] = {
      {"abc", 1, 1, 0, 1, 0, 1},   {"ABC", 1, 1, 1, 0, 0, 1},    {"123", 0, 1, 1, 1, 1, 0},
      {"123 ", 0, 0, 1, 1, 0, 0},  {"_a1$", 0, 0, 0, 1, 0, 1},   {"1a", 0, 1, 0, 1, 0, 0},
      {"$x", 0, 0, 0, 1, 0, 1},    {"a-b", 0, 0, 0, 1, 0, 0},
  };
  for (const Case &c : cases) {
    int n = len(c.text);
    EXPECT_EQ(STRIsAlphabetic(unsignedText(c.text), n), c.alpha) << c.text;
    EXPECT_EQ(STRIsAlphanumeric(unsignedText(c.text), n), c.alnum) << c.text;
    EXPECT_EQ(STRIsUpper(unsignedText(c.text), n), c.upper) << c.text;
    EXPECT_EQ(STRIsLower(unsignedText(c.text), n), c.lower) << c.text;
    EXPECT_EQ(STRIsDigits(unsignedText(c.text), n), c.digits) << c.text;
    EXPECT_EQ(STRIsVakName(unsignedText(c.text), n), c.name) << c.text;
  }
  // The name test compares '$' and '_' on their low seven bits.
  const uint8_t high[] = {uint8_t('_' | 0x80), 'a'};
  // 0xDF without its top bit is 0x5F, the code of '_'.
  EXPECT_EQ(STRIsVakName(high, 2), 1);
}

TEST_F(TextBuiltins, SoundCode) {
  struct Case {
    const char *text, *code;
  };
  // A digit equal to the last one written is dropped even with a vowel between: in "Tymczak" m
  // gives 5, c gives 2, and z and k add nothing. The code is neither cut to four characters nor
  // filled with zeros; blanks pad it to the text's length.
  const Case cases[] = {{"Tymczak   ", "T52       "}, {"  Robert  ", "R163      "},
                        {"Pfister", "P1236  "},       {"     ", "     "},
                        {"Ashcraft", "A2613   "}};
  for (const Case &c : cases) {
    std::vector<uint8_t> b = bytes(c.text);
    STRSoundCode(b.data(), len(c.text));
    EXPECT_EQ(str(b, len(c.text)), c.code) << c.text;
  }
}

TEST_F(TextBuiltins, Digest) {
  struct Case {
    std::string text, hex;
  };
  // The lengths exercise the padding. MD5 adds at least one byte and an 8-byte length, so 56 bytes
  // need 65 and spill into a second 64-byte block.
  const Case cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
      {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
      {std::string(1000, 'a'), "CABE45DCC9AE5B66BA86600CCA6B8BA8"},
  };
  for (const Case &c : cases) {
    char hex[MD5_HEX_SIZE];
    MD5Hex(unsignedText(c.text.c_str()), c.text.size(), hex);
    // The digits fill the whole array with no terminating zero, so the length must be given.
    EXPECT_EQ(std::string(hex, MD5_HEX_SIZE), c.hex) << c.text.size() << " bytes";
  }
}

TEST_F(TextBuiltins, PositionAndTranslate) {
  // Positions count from 1 and 0 means not found, which is also the answer for an empty or too
  // long pattern. The last argument true makes the search ignore case.
  EXPECT_EQ(BIPosition(unsignedText("xxabcxx"), 7, unsignedText("ABC"), 3, true), 3);
  EXPECT_EQ(BIPosition(unsignedText("xxabcxx"), 7, unsignedText("ABC"), 3, false), 0);
  EXPECT_EQ(BIPosition(unsignedText("xxabcxx"), 7, unsignedText(""), 0, false), 0);
  EXPECT_EQ(BIPosition(unsignedText("abc"), 3, unsignedText("abcd"), 4, false), 0);
  std::vector<uint8_t> out(BI_TEXT_MAX);
  // The scan goes on after each match: the first two letters become "b" and the single "a" left
  // over is copied. An empty pattern changes nothing, and an empty replacement deletes the match.
  EXPECT_EQ(str(out, BITranslate(out.data(), unsignedText("aaa"), 3, unsignedText("aa"), 2, unsignedText("b"), 1, false)), "ba");
  EXPECT_EQ(str(out, BITranslate(out.data(), unsignedText("abc"), 3, unsignedText(""), 0, unsignedText("x"), 1, false)), "abc");
  EXPECT_EQ(str(out, BITranslate(out.data(), unsignedText("aXa"), 3, unsignedText("x"), 1, unsignedText(""), 0, true)), "aa");
  // A table that equates the cases finds them in char text too.
  std::vector<uint8_t> t = caseFoldingTable();
  ASSERT_EQ(VALLoadCollatingTable(t.data(), t.size()), 0);
  EXPECT_EQ(BIPosition(unsignedText("xxabcxx"), 7, unsignedText("ABC"), 3, false), 3);
  EXPECT_EQ(str(out, BITranslate(out.data(), unsignedText("xxabcxx"), 7, unsignedText("ABC"), 3, unsignedText("-"), 1, false)), "xx-xx");
}

TEST_F(TextBuiltins, TranslatePastTheLimitKeepsTheOutputSoFar) {
  std::vector<uint8_t> out(BI_TEXT_MAX);
  std::string text(20000, 'a');
  // Doubling 20000 letters would need 40000 bytes. A replacement goes in whole or not at all, so
  // the output ends on a complete "bc".
  int n = BITranslate(out.data(), unsignedText(text.c_str()), int(text.size()), unsignedText("a"), 1, unsignedText("bc"), 2, false);
  EXPECT_EQ(lastRaised(), 5100);
  EXPECT_EQ(n, BI_TEXT_MAX - 1);  // the replacement that would pass the limit is not written
  EXPECT_EQ(out[0], 'b');
  EXPECT_EQ(out[size_t(n) - 1], 'c');
  // Without this the check for 0 below would still see 5100.
  clearOutcome();
  std::string fits(BI_TEXT_MAX, 'x');
  // A text of exactly the limit fits and raises nothing.
  EXPECT_EQ(BITranslate(out.data(), unsignedText(fits.c_str()), BI_TEXT_MAX, unsignedText("y"), 1, unsignedText("z"), 1, false), BI_TEXT_MAX);
  EXPECT_EQ(lastRaised(), 0);
}

TEST_F(TextBuiltins, PositionalFunctions) {
  struct Case {
    const char *name;
    const char *text;
    int a, b;
    const char *added;
    std::string out;
  };
  // Positions count from 1 and a count that runs past the end is cut. A start past the end makes
  // insert and replace append, while delete and fill change nothing. A negative count in replace
  // removes nothing, so "X" is simply inserted at position 2.
  const Case cases[] = {
      {"left", "abcdef", 2, 0, "", "ab"},         {"left", "abcdef", 0, 0, "", ""},
      {"left", "abcdef", 9, 0, "", "abcdef"},     {"right", "abcdef", 2, 0, "", "ef"},
      {"right", "abcdef", -1, 0, "", ""},         {"substring", "abcdef", 2, 3, "", "bcd"},
      {"substring", "abcdef", 0, 3, "", ""},      {"substring", "abcdef", 5, 9, "", "ef"},
      {"substring", "abcdef", 7, 1, "", ""},      {"substring", "abcdef", 2, -1, "", ""},
      {"insert", "abef", 3, 0, "cd", "abcdef"},   {"insert", "abef", 9, 0, "cd", "abefcd"},
      {"insert", "abef", 0, 0, "cd", "abef"},     {"delete", "abcdef", 2, 3, "", "aef"},
      {"delete", "abcdef", 5, 9, "", "abcd"},     {"delete", "abcdef", 7, 1, "", "abcdef"},
      {"delete", "abcdef", 2, 0, "", "abcdef"},   {"replace", "abcdef", 2, 2, "XY", "aXYdef"},
      {"replace", "abcdef", 9, 2, "XY", "abcdefXY"}, {"replace", "abcdef", 5, 9, "X", "abcdX"},
      {"replace", "abcdef", 2, -3, "X", "aXbcdef"}, {"replace", "abcdef", 0, 1, "X", "abcdef"},
      {"fill", "abcdef", 2, 3, "*", "a***ef"},    {"fill", "abcdef", 5, 9, "*", "abcd**"},
      {"fill", "abcdef", 7, 1, "*", "abcdef"},    {"fill", "abcdef", 2, -1, "*", "abcdef"},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> b = bytes(c.text);
    // Insert and replace lengthen the text in place, so the buffer needs room beyond it.
    b.resize(64, '#');
    int n = len(c.text), out = 0;
    std::string name = c.name;
    if (name == "left") out = BILeft(b.data(), n, c.a);
    if (name == "right") out = BIRight(b.data(), n, c.a);
    if (name == "substring") {
      out = BISubstring(b.data(), n, c.a, c.b);
      // Substring also blanks what is left of the old length: "bcd" out of six characters is
      // followed by three blanks.
      EXPECT_EQ(str(b, n).substr(size_t(out)), std::string(size_t(n - out), ' ')) << "rest blanked";
    }
    if (name == "insert") out = BIInsert(b.data(), n, c.a, unsignedText(c.added), len(c.added));
    if (name == "delete") out = BIDelete(b.data(), n, c.a, c.b);
    if (name == "replace") out = BIReplace(b.data(), n, c.a, c.b, unsignedText(c.added), len(c.added));
    if (name == "fill") out = BIFill(b.data(), n, c.a, c.b, uint8_t(c.added[0]));
    EXPECT_EQ(str(b, out), c.out) << c.name << ' ' << c.text << ' ' << c.a << ' ' << c.b;
  }
}

TEST_F(TextBuiltins, ConcatAndSqueezeStopAtTheLimit) {
  std::vector<uint8_t> out(BI_TEXT_MAX);
  BITextBuilder b{out.data(), 0};
  const char *items[] = {" a ", "", "\tb"};
  // Blanks and tabs around an item are dropped, and an empty item adds neither text nor separator.
  // The last argument marks the final item.
  for (int i = 0; i < 3; ++i) BISqueezeItem(&b, unsignedText(items[i]), len(items[i]), unsignedText(","), 1, i == 2);
  EXPECT_EQ(str(out, b.length), "a,b");
  BITextBuilder c{out.data(), 0};
  std::string big(20000, 'x');
  BIAppend(&c, unsignedText(big.c_str()), int(big.size()));
  // Together the two texts have 40000 characters. Unlike a replacement in BITranslate, an append
  // is cut to fill the buffer exactly.
  BIAppend(&c, unsignedText(big.c_str()), int(big.size()));
  EXPECT_EQ(c.length, BI_TEXT_MAX);
}

}  // namespace
