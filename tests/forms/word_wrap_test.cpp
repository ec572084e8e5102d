// Word wrap of a multi-line field's fixed buffer: the moves it makes, what it
// leaves alone, and a property test over random texts for its invariants.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "forms/display/word_wrap.h"

namespace {

struct WrapResult {
  std::string text;
  int length;
  bool changed;
};

// Pads text to lines x width and wraps it; two guard bytes after the buffer
// must come back untouched.
WrapResult Wrap(const std::string &text, int lines, int width) {
  std::string buffer = text;
  buffer.resize(size_t(lines * width), ' ');
  buffer += "##";
  bool changed = true;
  int length = FMWordWrap(reinterpret_cast<uint8_t *>(buffer.data()), lines, width, &changed);
  EXPECT_EQ(buffer.substr(size_t(lines * width)), "##");
  buffer.resize(size_t(lines * width));
  return {buffer, length, changed};
}

std::string Line(const std::string &text, int width) {
  std::string s = text;
  s.resize(size_t(width), ' ');
  return s;
}

struct WrapCase {
  const char *name;
  std::string input;
  int lines, width;
  std::string expected;
  bool changed;
};

TEST(WordWrapTest, TableOfCases) {
  const WrapCase cases[] = {
      {"word crossing a line end moves down", "hello world", 3, 10, Line("hello", 10) + Line("world", 10) + Line("", 10),
       true},
      {"word longer than the width stays cut", "abcdefghijklm xy", 2, 10, Line("abcdefghijklm xy", 20), false},
      {"full buffer leaves the crossing word cut", "aaaaaa bbbbb ccccccc", 2, 10, "aaaaaa bbbbb ccccccc", false},
      {"three blanks become one", "ab   cd", 1, 10, Line("ab cd", 10), true},
      {"a full stop moves back to its word, the blanks after it stay", "hello . world", 2, 20,
       Line("hello.  world", 40), true},
      {"two blanks after a sentence end stay", "end.  next", 1, 20, Line("end.  next", 20), false},
      {"a comma after surplus blanks moves back to its word", "one  , two", 1, 20, Line("one, two", 20), true},
      {"a comma one blank after its word stays", "one , two", 1, 20, Line("one , two", 20), false},
      {"a word that fits stays put", "abc def", 2, 10, Line("abc def", 20), false},
      {"the word's punctuation moves down with it", "hello world, x", 2, 10,
       Line("hello", 10) + Line("world, x", 10), true},
      {"surplus blanks over a line end start the word on the next line", "aaaaaaa     bbbbbbbb", 2, 10,
       Line("aaaaaaa", 10) + Line("bbbbbbbb", 10), true},
  };
  for (const WrapCase &c : cases) {
    SCOPED_TRACE(c.name);
    WrapResult r = Wrap(c.input, c.lines, c.width);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.changed, c.changed);
    size_t last = r.text.find_last_not_of(' ');
    EXPECT_EQ(r.length, int(last + 1));
  }
}

TEST(WordWrapTest, AllBlankBufferGivesLengthOneAndNoChange) {
  WrapResult r = Wrap("", 3, 8);
  EXPECT_EQ(r.length, 1);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.text, std::string(24, ' '));
}

// The non-blank characters of a text in order.
std::string Letters(const std::string &s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// Whether some gap after position from could take a move of d cells, under
// the wrap's own rule: a gap before the end keeps one blank and the whole
// lines it spans; the blanks at the end all count.
bool RoomAfter(const std::string &s, size_t from, int width, int d) {
  size_t q = from;
  while (q < s.size()) {
    while (q < s.size() && s[q] != ' ') q++;
    if (q >= s.size()) return false;
    size_t gapStart = q;
    while (q < s.size() && s[q] == ' ') q++;
    int blanks = int(q - gapStart);
    bool atEnd = q == s.size();
    int usable = atEnd || blanks < width ? blanks : blanks % width;
    if (atEnd ? usable >= d : usable > d) return true;
  }
  return false;
}

TEST(WordWrapTest, RandomTextsKeepTheInvariants) {
  std::mt19937 random(7519);
  for (int round = 0; round < 3000; round++) {
    int width = 3 + int(random() % 14);
    int lines = 1 + int(random() % 6);
    int total = lines * width;
    std::string text;
    while (int(text.size()) < total) {
      int gap = random() % 5 == 0 ? 2 + int(random() % 3) : 1;
      if (!text.empty()) text.append(size_t(gap), ' ');
      int length = 1 + int(random() % (width + 3));
      for (int i = 0; i < length; i++) text += char('a' + random() % 26);
    }
    // Leave a random part of the buffer blank.
    text.resize(size_t(random() % (total + 1)));
    SCOPED_TRACE("width " + std::to_string(width) + " lines " + std::to_string(lines) + " text [" + text + "]");
    std::string before = text;
    before.resize(size_t(total), ' ');
    WrapResult r = Wrap(text, lines, width);
    ASSERT_EQ(int(r.text.size()), total);
    EXPECT_EQ(Letters(r.text), Letters(before));
    EXPECT_EQ(r.changed, r.text != before);
    // No word that fits a line is left cut while a gap after it has room.
    for (size_t p = 0; p < r.text.size();) {
      if (r.text[p] == ' ') {
        p++;
        continue;
      }
      size_t end = r.text.find(' ', p);
      if (end == std::string::npos) end = r.text.size();
      int n = int(end - p);
      int column = int(p) % width;
      if (n <= width && column + n > width) {
        EXPECT_FALSE(RoomAfter(r.text, end, width, width - column)) << "cut word at " << p;
      }
      p = end;
    }
  }
}

}  // namespace
