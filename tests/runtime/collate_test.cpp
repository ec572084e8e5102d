// The collating table: loading (directly and through the storage hook), and
// comparison and pattern matching under a loaded table, which differ from
// byte order exactly where the table says.
#include <array>

#include "value_fixture.h"

namespace {
// A table whose collation puts the letters of each case in reverse order and
// the digits after the letters, whose lower-case map also folds the Latin-1
// capitals 0xC0-0xDE onto 0xE0-0xFE, and whose upper-case map is its inverse.
std::array<uint8_t, 768> MakeTable() {
  std::array<uint8_t, 768> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = uint8_t(c);
    t[256 + c] = uint8_t(c);
    t[512 + c] = uint8_t(c);
  }
  for (int i = 0; i < 26; ++i) {
    t['a' + i] = uint8_t('z' - i);
    t['A' + i] = uint8_t('Z' - i);
    t[256 + 'A' + i] = uint8_t('a' + i);
    t[512 + 'a' + i] = uint8_t('A' + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = uint8_t(0x7B + i);  // after "z"
  for (int c = 0xC0; c <= 0xDE; ++c) {
    t[256 + c] = uint8_t(c + 0x20);
    t[512 + c + 0x20] = uint8_t(c);
  }
  return t;
}

int Order(const std::string &a, const std::string &b, uint8_t type = VAL_CHAR) {
  Val l = Text(a, type), r = Text(b, type);
  uint8_t truth[2];
  ValueDescriptor result{0, 0, 0, 0, truth};
  int o = VALCompare(VAL_OP_LESS, &result, l.p(), r.p());
  return o < 0 ? -1 : o > 0 ? 1 : 0;
}
}  // namespace

using CollateTest = ValueTest;

TEST_F(CollateTest, OrderFollowsTheTableExactlyWhereItDiffers) {
  const auto table = MakeTable();
  // Without a table: byte order.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      ASSERT_EQ(Order(std::string(1, char(a)), std::string(1, char(b))), Sign(a - b)) << a << " " << b;
  ASSERT_EQ(VALLoadCollatingTable(table.data(), table.size()), 0);
  ASSERT_NE(VALCollatingTable(), nullptr);
  int differing = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      int withTable = Order(std::string(1, char(a)), std::string(1, char(b)));
      ASSERT_EQ(withTable, Sign(table[a] - table[b])) << a << " " << b;
      if (withTable != Sign(a - b)) ++differing;
    }
  }
  EXPECT_GT(differing, 0);
  // Longer texts: the first differing position decides under the table.
  EXPECT_EQ(Order("abz", "aby"), -1);
  EXPECT_EQ(Order("a1", "az"), 1);
  EXPECT_EQ(Order("ab", "ab   "), 0);
  // Bit 0x10 on the left type compares bytes even with a table loaded.
  EXPECT_EQ(Order("abz", "aby", VAL_CHAR | VAL_NOCOLLATE_BIT), 1);
  VALClearCollatingTable();
  EXPECT_EQ(Order("abz", "aby"), 1);
}

TEST_F(CollateTest, IgnoreCaseUsesTheTablesLowerCaseMap) {
  const auto table = MakeTable();
  const std::string upper = "\xC4", lower = "\xE4";  // Latin-1 A and a with diaeresis
  EXPECT_NE(Order(upper, lower, VAL_ALPHA), 0);  // the standard library does not fold them
  EXPECT_EQ(Order("ABC", "abc", VAL_ALPHA), 0);
  VALLoadCollatingTable(table.data(), table.size());
  EXPECT_EQ(Order(upper, lower, VAL_ALPHA), 0);
  EXPECT_NE(Order(upper, lower, VAL_CHAR), 0);
  EXPECT_EQ(Order("Abz", "aBY", VAL_ALPHA), -1);  // reversed letters, case ignored
  EXPECT_EQ(VALToLower(0xC4), 0xE4);
  EXPECT_EQ(VALToUpper(0xE4), 0xC4);
  EXPECT_EQ(VALToUpper('q'), 'Q');
  // LIKE compares through the same maps.
  Val v = Text("\xC4rger"), p = Text("\xE4%");
  EXPECT_EQ(VALLike(v.p(), p.p(), 1), 0);
  EXPECT_EQ(VALLike(v.p(), p.p(), 0), 1);
}

TEST_F(CollateTest, Loading) {
  const auto table = MakeTable();
  EXPECT_EQ(VALLoadCollatingTable(table.data(), 767), 5508);
  EXPECT_EQ(VALCollatingTable(), nullptr);
  EXPECT_EQ(VALLoadCollatingTable(table.data(), 768), 0);
  EXPECT_EQ(std::memcmp(VALCollatingTable(), table.data(), 768), 0);

  // Session start through the storage hook: no hook or no record is no error.
  VALSetStrictConversion(0);
  EXPECT_EQ(VALReadCollatingTable(), 0);
  EXPECT_EQ(VALCollatingTable(), nullptr);
  EXPECT_EQ(VALStrictConversion(), 1);

  static std::array<uint8_t, 768> stored;
  static int16_t code;
  stored = table;
  RTHooks().readCollatingTable = [](uint8_t *out) -> int16_t {
    if (code == 0) std::memcpy(out, stored.data(), stored.size());
    return code;
  };
  code = 2003;
  TRCurrentContext()->errorCode = 0;
  EXPECT_EQ(VALReadCollatingTable(), 0);
  EXPECT_EQ(VALCollatingTable(), nullptr);
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
  code = 0;
  EXPECT_EQ(VALReadCollatingTable(), 0);
  ASSERT_NE(VALCollatingTable(), nullptr);
  EXPECT_EQ(VALCollatingTable()[0x61], 'z');
  code = 1011;
  EXPECT_EQ(VALReadCollatingTable(), 1011);
  EXPECT_EQ(VALCollatingTable(), nullptr);
  EXPECT_EQ(TRCurrentContext()->errorCode, 1011);
}
