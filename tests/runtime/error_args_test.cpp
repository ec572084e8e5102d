// The error argument buffer: entry layout against hand-written bytes,
// replacement of an argument code, overflow, parsing into the argument table
// (malformed entries included), and the pieces of a message text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/errors/errors.h"

namespace {

// The string is built with an explicit size because entries contain zero bytes, which would end a
// plain C string copy early.
std::string bufferBytes() {
  const ErrorArgBuffer &b = ERRArgBuffer();
  return std::string(reinterpret_cast<const char *>(b.entries), size_t(b.used));
}

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int v : list) s += char(uint8_t(v));
  return s;
}

TEST(ErrorArgs, EntryLayout) {
  ERRResetArgs();
  // An entry is code, type, length, value and a closing zero. The length counts the value plus
  // that zero, so "ab" gives 3 and takes 6 bytes in the buffer.
  ERRPushText(5, "ab");
  ERRPushInt16(2, 0x0102);
  ERRPushInt32(3, 0x01020304);
  std::string want = bytes({5, 1, 3, 'a', 'b', 0, 2, 2, 3});
  // The expected numbers are copied from variables in memory, so the comparison follows the byte
  // order of the machine running the test.
  int16_t v16 = 0x0102;
  int32_t v32 = 0x01020304;
  want += std::string(reinterpret_cast<const char *>(&v16), 2) + bytes({0, 3, 3, 5});
  want += std::string(reinterpret_cast<const char *>(&v32), 4) + bytes({0});
  EXPECT_EQ(bufferBytes(), want);
  EXPECT_EQ(ERRArgBuffer().used, 6 + 6 + 8);
}

TEST(ErrorArgs, SameCodeReplacesTheOlderValue) {
  ERRResetArgs();
  ERRPushText(2, "first");
  ERRPushText(7, "x");
  ERRPushText(2, "second");
  // Replacing removes the old entry and appends the new one, so code 2 now stands behind code 7.
  // Its length byte is 7: six letters and the zero.
  EXPECT_EQ(bufferBytes(), bytes({7, 1, 2, 'x', 0, 2, 1, 7}) + "second" + bytes({0}));
}

TEST(ErrorArgs, HasArgTellsWhichCodesArePushed) {
  ERRResetArgs();
  ERRPushText(2, "a");
  ERRPushInt16(7, 1);
  EXPECT_TRUE(ERRHasArg(2));
  EXPECT_TRUE(ERRHasArg(7));
  EXPECT_FALSE(ERRHasArg(3));
  ERRResetArgs();
  EXPECT_FALSE(ERRHasArg(2));
}

TEST(ErrorArgs, OverflowEmptiesTheBufferOrDropsTheValue) {
  ERRResetArgs();
  ERRPushText(1, "keep");
  // A text costs 4 bytes beyond its characters, so this one needs 254 where 252 fit. The earlier
  // "keep" is lost with it.
  ERRPushText(2, std::string(250, 'z').c_str());
  EXPECT_EQ(ERRArgBuffer().used, 0) << "a 250-byte text empties the buffer and is dropped";

  ERRResetArgs();
  ERRPushText(2, std::string(248, 'y').c_str());
  EXPECT_EQ(ERRArgBuffer().used, 252) << "248 bytes and 4 fill the buffer exactly";
  ERRPushInt16(3, 9);
  EXPECT_EQ(bufferBytes().substr(0, 3), bytes({3, 2, 3})) << "a full buffer is emptied first";
  EXPECT_EQ(ERRArgBuffer().used, 6);
}

// Codes 100 and 101 are stored apart from the entry buffer, so used stays 0 even for a
// 300-character text.
TEST(ErrorArgs, WhereSlotsAreNotEntries) {
  ERRResetArgs();
  ERRPushText(100, "/a/file");
  ERRPushText(101, std::string(300, 'n').c_str());
  EXPECT_EQ(ERRArgBuffer().used, 0);
  // The slots are shared by the whole process; overwriting them keeps these values from later
  // tests.
  ERRPushText(100, "");
  ERRPushText(101, "");
}

TEST(ErrorArgs, ParseTable) {
  // Code 2 twice (the later replaces the row), then a truncated entry.
  std::string e = bytes({2, 1, 2, 'a', 0, 9, 2, 3, 7, 0, 0, 2, 1, 3, 'b', 'c', 0, 4, 1, 200, 'x'});
  ErrArgRef args[ERR_MAX_ARGS];
  int last = -1;
  ERRParseArgs(args, &last, reinterpret_cast<const uint8_t *>(e.data()), int(e.size()));
  // The value is a count of rows, not an index. The last entry claims 200 bytes but one follows,
  // so it gets no row.
  ASSERT_EQ(last, 2);
  EXPECT_EQ(args[0].code, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(args[0].value), size_t(args[0].length)), "bc");
  EXPECT_EQ(args[1].code, 9);
  EXPECT_EQ(args[1].type, ERR_ARG_INT16);
  EXPECT_EQ(args[1].length, 2);

  // A zero length byte ends the table; more than 20 codes keep the first 20.
  std::string bad = bytes({1, 1, 0, 5, 5});
  ERRParseArgs(args, &last, reinterpret_cast<const uint8_t *>(bad.data()), int(bad.size()));
  EXPECT_EQ(last, 0);
  std::string many;
  for (int c = 1; c <= 25; ++c) many += bytes({c, 1, 1, 0});
  ERRParseArgs(args, &last, reinterpret_cast<const uint8_t *>(many.data()), int(many.size()));
  EXPECT_EQ(last, 20);
  EXPECT_EQ(args[19].code, 20);
}

// A positive result is the number of characters taken as literal text, a negative one is the
// argument code with its sign changed, and 0 is the end. An ampersand without two digits behind it
// is literal, so "& alone " counts 8.
TEST(ErrorArgs, NextPiece) {
  struct Case {
    const char *text;
    int result;
    const char *piece;
  } cases[] = {
      {"plain text", 10, "plain text"},
      {"up to &05 here", 6, "up to "},
      {"&05 here", -5, ""},
      {"&99", -99, ""},
      {"&00 end", 0, ""},
      {"& alone &02", 8, "& alone "},
      {"&7x", 3, "&7x"},
      {"", 0, ""},
  };
  for (const Case &c : cases) {
    // The junk shows that a result without text still sets the destination to an empty string.
    char dest[64] = "junk";
    EXPECT_EQ(ERRNextPiece(dest, c.text), c.result) << c.text;
    EXPECT_STREQ(dest, c.piece) << c.text;
  }
}

}  // namespace
