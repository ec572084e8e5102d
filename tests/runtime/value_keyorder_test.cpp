// The ordering of plain keys against the value comparison: random pairs of
// every plain key type, without a collating table and with one whose weights
// repeat and whose lower-case map folds, must give VALCompare's sign; pairs
// that are not plain are left to VALCompare.
#include <random>

#include "value_fixture.h"

namespace {


int CompareSign(Val &l, Val &r) {
  uint8_t truth[2];
  ValueDescriptor result{0, 0, 0, 0, truth};
  return Sign(VALCompare(VAL_OP_GREATER, &result, l.p(), r.p()));
}

// Texts from a small alphabet, so that prefixes and trailing blanks are
// common: blanks, letters of both cases, a digit, a tab and high bytes.
std::string RandomText(std::mt19937 &rng) {
  static const uint8_t alphabet[] = {' ', ' ', ' ', 'a', 'A', 'b', 'B', 'z', '0', '\t', 0xC1, 0xE1, 0xFF, 0x00};
  std::string s(size_t(rng() % 7), ' ');
  for (char &c : s)
    c = char(rng() % 4 == 0 ? uint8_t(rng()) : alphabet[rng() % sizeof alphabet]);
  return s;
}

Val RandomKey(uint8_t type, std::mt19937 &rng) {
  switch (type) {
    case VAL_INT: return Int16(int16_t(rng() % 2 ? int(rng() % 7) - 3 : int(int16_t(rng()))), 1);
    case VAL_LONGINT: return Int32(rng() % 2 ? int32_t(rng() % 7) - 3 : int32_t(rng()), 2);
    default: break;
  }
  std::string s = RandomText(rng);
  if (type & VAL_COUNTED_BIT) return Counted(s, int16_t(s.size() + rng() % 3), type);
  return Text(s, type);
}

// Weights with many ties, a lower-case map that folds at random.
std::vector<uint8_t> RandomTable(std::mt19937 &rng) {
  std::vector<uint8_t> t(768);
  for (int c = 0; c < 256; ++c) {
    t[size_t(c)] = uint8_t(rng() % 40);
    t[size_t(256 + c)] = rng() % 3 ? uint8_t(c) : uint8_t(rng());
    t[size_t(512 + c)] = uint8_t(c);
  }
  return t;
}

}  // namespace

using KeyOrderTest = ValueTest;

TEST_F(KeyOrderTest, RandomPairsOrderAsTheValueComparison) {
  // Left and right types: equal types and the mixed text pairs an index
  // search meets (case and collation bits of either side).
  const struct {
    uint8_t left, right;
  } pairs[] = {
      {VAL_INT, VAL_INT},
      {VAL_LONGINT, VAL_LONGINT},
      {VAL_CHAR, VAL_CHAR},
      {VAL_ALPHA, VAL_ALPHA},
      {VAL_VARCHAR, VAL_VARCHAR},
      {VAL_VARALPHA, VAL_VARALPHA},
      {VAL_CHAR | VAL_NOCOLLATE_BIT, VAL_CHAR | VAL_NOCOLLATE_BIT},
      {VAL_ALPHA | VAL_NOCOLLATE_BIT, VAL_ALPHA | VAL_NOCOLLATE_BIT},
      {VAL_CHAR, VAL_VARALPHA},
      {VAL_VARCHAR | VAL_NOCOLLATE_BIT, VAL_ALPHA},
  };
  std::mt19937 rng(60);
  const std::vector<uint8_t> table = RandomTable(rng);
  for (bool withTable : {false, true}) {
    if (withTable) {
      ASSERT_EQ(VALLoadCollatingTable(table.data(), table.size()), 0);
    }
    for (const auto &p : pairs) {
      for (int i = 0; i < 100000; ++i) {
        Val l = RandomKey(p.left, rng), r = RandomKey(p.right, rng);
        if (i % 5 == 0 && p.left == p.right) r = l;  // equal keys too
        int order = 99;
        ASSERT_TRUE(VALKeyOrder(l.p(), r.p(), &order)) << int(p.left) << " " << int(p.right);
        ASSERT_EQ(Sign(order), CompareSign(l, r))
            << "table " << withTable << " types " << int(p.left) << "/" << int(p.right) << " pair " << i;
      }
    }
  }
}

TEST_F(KeyOrderTest, OtherPairsAreLeftToTheValueComparison) {
  Val d = Dbl(1.5);
  Val n = Null(VAL_LONGINT);
  const struct {
    Val l, r;
  } cases[] = {
      {Int32(5, 1), Int32(5, 2)},  // scales differ
      {Int16(5), Int32(5)},        // int against longint
      {Int32(5), n},               // a null
      {d, Dbl(2.5)},               // doubles
      {Text("5"), Int32(5)},       // text against number
  };
  for (auto c : cases) {
    int order = 99;
    EXPECT_FALSE(VALKeyOrder(c.l.p(), c.r.p(), &order));
    EXPECT_EQ(order, 99);
  }
}
