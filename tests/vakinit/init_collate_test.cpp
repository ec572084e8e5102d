// The collating table built from lines of collate.vak.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vakinit/init_collate.h"

namespace {

std::vector<uint8_t> startValues() {
  std::vector<uint8_t> t(INI_COLLATING_TABLE_SIZE);
  for (int c = 0; c < 256; ++c) {
    t[size_t(c)] = uint8_t(c);
    t[size_t(256 + c)] = uint8_t(c);
    t[size_t(512 + c)] = uint8_t(c);
  }
  for (int c = 'A'; c <= 'Z'; ++c) t[size_t(256 + c)] = uint8_t(c + 32);
  for (int c = 'a'; c <= 'z'; ++c) t[size_t(512 + c)] = uint8_t(c - 32);
  return t;
}

TEST(InitCollate, StartValues) {
  std::vector<uint8_t> t(INI_COLLATING_TABLE_SIZE, 0xEE);
  INICollatingStartValues(t.data());
  EXPECT_EQ(t, startValues());
  EXPECT_EQ(t[256 + 'A'], 'a');
  EXPECT_EQ(t[512 + 'z'], 'Z');
  EXPECT_EQ(t[256 + '['], '[');
}

TEST(InitCollate, LinesChangeTheEntriesTheyGive) {
  struct Change {
    int offset;
    int value;
  };
  struct Case {
    const char *line;
    std::vector<Change> changes;
  } cases[] = {
      {"A \\61 a A", {{'A', 0x61}}},                 // the case forms stay as they were
      {"\\20 \\7e", {{0x20, 0x7e}}},                 // the blank sorts as '~'
      {"a", {}},                                     // one item changes nothing
      {"ab", {{'a', 'b'}}},                          // items are single characters
      {"", {}},
      {" \t ", {}},
      {"x Y y X", {{'x', 'Y'}, {256 + 'x', 'y'}, {512 + 'x', 'X'}}},
      {"\t\\41\t\\42 \\43  \\44", {{'A', 'B'}, {256 + 'A', 'C'}, {512 + 'A', 'D'}}},
      {"\\ \\7F", {{' ', 0x7f}}},                    // backslash and a non-hex character names it
      {"\\\t1", {{'\t', '1'}}},
      {"\\4z 9", {}},                                // malformed item 1: nothing changes
      {"\\", {}},
      // Item 2 without hex digits is left alone; its backslash and the
      // character after it are the item, so the next 'z' is item 3.
      {"q \\zz r", {{256 + 'q', 'z'}, {512 + 'q', 'r'}}},
      {"q \\4", {}},
      {"\\ff \\00", {{0xff, 0x00}}},
      {"Z z z Z extra", {{'Z', 'z'}}},               // a fifth item is not read
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<uint8_t> t = startValues();
    INIApplyCollatingLine(t.data(), c.line);
    std::vector<uint8_t> expected = startValues();
    for (const Change &ch : c.changes) expected[size_t(ch.offset)] = uint8_t(ch.value);
    EXPECT_EQ(t, expected);
  }
}

TEST(InitCollate, LaterLinesOverrideEarlierOnes) {
  std::vector<uint8_t> t = startValues();
  INIApplyCollatingLine(t.data(), "a \\10");
  INIApplyCollatingLine(t.data(), "a \\20");
  EXPECT_EQ(t['a'], 0x20);
}

}  // namespace
