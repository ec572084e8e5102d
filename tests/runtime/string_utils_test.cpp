// String and comparison utilities: case-insensitive comparison results,
// bounded and padded copies, fixed-width decimal fields.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "runtime/memory/allocator.h"
#include "runtime/os/string_utils.h"

// Runs the UT string and array helpers on small inputs, mostly tables that put the expected result
// beside each case. Buffers are filled with a marker byte before a copy, so that a write outside
// the permitted range changes a byte the test looks at. The comparison table drives three
// functions at once, since they report one order in different codes. The tests share no state, and
// each can run alone.
TEST(StringUtils, CompareNoCaseCountedStrings) {
  struct Case {
    const char *a;
    const char *b;
    int expected;
  } cases[] = {
      {"abc", "ABC", 1}, {"ab", "abc", 2}, {"abc", "ab", 3}, {"b", "A", 3}, {"A", "b", 2},
      {"[", "{", 1},  // only bit 0x20 is set: these two compare equal
      {"", "", 1},       {"", "a", 2},    {"a1", "A2", 2},
      // bytes compare as signed characters: 0xE9 is below 'a'
      {"\xE9", "a", 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(UTCompareNoCase(c.a, int(std::strlen(c.a)), c.b, int(std::strlen(c.b))), c.expected)
        << c.a << " vs " << c.b;
    EXPECT_EQ(UTCompareNoCaseZ(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // The signed form gives the same order as a sign: code 1 (equal) becomes 0, 2 (first is lower)
    // becomes -1, and 3 becomes 1.
    EXPECT_EQ(UTCompareNoCaseSigned(c.a, c.b), c.expected == 1 ? 0 : (c.expected == 2 ? -1 : 1));
  }
  // The counts decide, not the terminators.
  EXPECT_EQ(UTCompareNoCase("abcX", 3, "ABCY", 3), 1);
}

TEST(StringUtils, CompareIntAndStrEqual) {
  EXPECT_EQ(UTCompareInt(INT32_MIN, INT32_MAX), -1);
  EXPECT_EQ(UTCompareInt(INT32_MAX, INT32_MIN), 1);
  EXPECT_EQ(UTCompareInt(-5, -5), 0);
  EXPECT_EQ(UTStrEqual("abc", "abc"), 1);
  EXPECT_EQ(UTStrEqual("abc", "ABC"), 0);
  EXPECT_EQ(UTStrEqual("abc", "abcd"), 0);
}

TEST(StringUtils, BoundedCopies) {
  char dest[40];
  std::memset(dest, 'Z', sizeof dest);
  // The limit counts the terminator: 20 fills dest[0] to dest[19], so the marker at dest[20] must
  // survive.
  UTCopyBounded("abcdefghijklmnopqrstuvwxyz0123", dest, 20);
  EXPECT_STREQ(dest, "abcdefghijklmnopqrs");  // 19 characters and a terminator
  EXPECT_EQ(dest[20], 'Z');
  UTCopyBounded("ab", dest, 20);
  EXPECT_STREQ(dest, "ab");
  UTCopyBounded("ab", dest, 1);
  EXPECT_STREQ(dest, "");

  char big[300];
  std::memset(big, 'Q', sizeof big);
  std::string longText(300, 'x');
  // The destination needs 257 bytes: up to 256 characters and a terminator at index 256.
  UTCopy256(big, longText.c_str());
  EXPECT_EQ(std::strlen(big), 256u);
  EXPECT_EQ(big[256], '\0');
}

TEST(StringUtils, CopyBackwardOverlapping) {
  char text[] = "abcdef__";
  // Source comes first, and the regions share four bytes. Copying from the front would overwrite
  // 'c' before it is read and give "abababab".
  UTCopyBackward(text, text + 2, 6);
  EXPECT_STREQ(text, "ababcdef");
}

TEST(StringUtils, StrDup) {
  EXPECT_EQ(UTStrDup(nullptr), nullptr);
  char *copy = UTStrDup("hello");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "hello");
  MEMFree(copy);
}

TEST(StringUtils, CopyPadBlank) {
  char field[9] = "XXXXXXXX";
  // The result counts characters taken from the source, not the blanks added: 3 for "abc" in a
  // field of 6.
  EXPECT_EQ(UTCopyPadBlank(field, "abc", 6), 3);
  EXPECT_EQ(std::string(field, 8), "abc   XX");  // no terminator, the rest untouched
  EXPECT_EQ(UTCopyPadBlank(field, "abcdefghij", 6), 6);
  EXPECT_EQ(std::string(field, 8), "abcdefXX");
  EXPECT_EQ(UTCopyPadBlank(field, nullptr, 4), 0);
  EXPECT_EQ(std::string(field, 8), "    efXX");
  EXPECT_EQ(UTCopyPadBlank(nullptr, "abc", 4), 0);
}

TEST(StringUtils, FormatDecimalRight) {
  struct Case {
    int32_t value;
    int n;
    const char *field;
    int firstDigit;
  } cases[] = {
      {-42, 5, "   42", 3}, {0, 5, "    0", 4}, {123456, 3, "456", 0}, {7, 1, "7", 0},
      {INT32_MIN, 12, "  2147483648", 2},
  };
  for (const Case &c : cases) {
    char field[16];
    std::memset(field, '#', sizeof field);
    // The sign is dropped and high digits that do not fit are cut, so 123456 in 3 places gives
    // "456". INT32_MIN is in the table because its magnitude, 2147483648, does not fit an int32.
    char *first = UTFormatDecimalRight(c.value, field, c.n);
    EXPECT_EQ(std::string(field, size_t(c.n)), c.field) << c.value;
    EXPECT_EQ(first - field, c.firstDigit) << c.value;
    EXPECT_EQ(field[c.n], '#');
  }
}

TEST(StringUtils, ParseDigits) {
  struct Case {
    const char *text;
    int n;
    int16_t code;
    int16_t value;
  } cases[] = {
      {"  12", 4, 0, 12}, {"1 2", 3, 1800, 0}, {"0012", 4, 0, 12}, {"0 12", 4, 0, 12},
      {"    ", 4, 0, 0},  {"12a", 3, 1800, 0}, {"-1", 2, 1800, 0}, {"12345", 3, 0, 123},
      {"32767", 5, 0, 32767},
      {"40000", 5, 1800, 0},  // would not fit an int16
  };
  for (const Case &c : cases) {
    int16_t v = -99;
    // Blanks may lead or follow a leading zero, as in "0 12", but not a nonzero digit, as in "1
    // 2".
    EXPECT_EQ(UTParseDigits(c.text, c.n, &v), c.code) << c.text;
    if (c.code == 0) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(StringUtils, AlignPadding) {
  struct Case {
    // The type is a code, not a byte count: type 1 moves offset 6 up to 8, while type 3 leaves 6
    // alone.
    int offset, type, padding;
  } cases[] = {{6, 3, 0}, {6, 1, 2}, {8, 1, 0}, {7, 7, 1}, {7, 9, 1}, {5, 4, 3}, {0, 2, 0}};
  for (const Case &c : cases) EXPECT_EQ(UTAlignPadding(c.offset, c.type), c.padding) << c.offset << "," << c.type;
}

TEST(StringUtils, InsertPtrAt) {
  int a = 1, b = 2, c = 3, x = 9;
  void *slots[5] = {&a, &b, &c, nullptr, nullptr};
  // The first member is the index of the last used slot, not a count: 2 for three pointers. An
  // insert needs a free slot above it.
  UTPtrArray array{2, slots};
  UTInsertPtrAt(&array, &x, 1);
  EXPECT_EQ(slots[0], &a);
  EXPECT_EQ(slots[1], &x);
  EXPECT_EQ(slots[2], &b);
  EXPECT_EQ(slots[3], &c);
  EXPECT_EQ(array.last, 2);  // the caller raises it
  array.last = 3;
  UTInsertPtrAt(&array, &x, 4);  // at the end: nothing moves
  EXPECT_EQ(slots[3], &c);
  EXPECT_EQ(slots[4], &x);
}

TEST(StringUtils, ConvertUnitsLeavesPair) {
  int32_t pair[2] = {12, -7};
  EXPECT_EQ(UTConvertUnits(pair), 1);
  EXPECT_EQ(pair[0], 12);
  EXPECT_EQ(pair[1], -7);
}
