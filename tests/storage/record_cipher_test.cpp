// The record cipher: enciphered bytes frozen for fixed keys (stored
// databases depend on them), the transform being its own inverse over any
// length, and how the key text is taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "storage/records/record_cipher.h"

namespace {

// Bytes i * 7 + 3 for position i.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

std::vector<uint8_t> enciphered(const char *key, size_t n) {
  RCCipherInit(key);
  std::vector<uint8_t> b = pattern(n);
  EXPECT_EQ(RCCipher(b.data(), int32_t(n)), int32_t(n));
  return b;
}

TEST(RecordCipher, EncipheredBytesAreFrozen) {
  struct Golden {
    const char *key;
    size_t from;
    std::vector<uint8_t> bytes;
  };
  const Golden golden[] = {
      {"VAKKEY2024", 0, {0xde, 0x88, 0xb9, 0xc4, 0x5d, 0xf8, 0x28, 0xbb, 0xae, 0x2d, 0xc8, 0xb1, 0x75, 0x0b, 0xee, 0xc4}},
      // Beyond position 255 the rotor has stepped on.
      {"VAKKEY2024", 300, {0x03, 0xde, 0x99, 0x89, 0x24, 0xdf, 0xa3, 0x7d}},
      {"", 0, {0x5e, 0x6f, 0x55, 0x46, 0xca, 0xa4, 0x3c, 0x41, 0x05, 0x88, 0xc8, 0x1e, 0xaf, 0x79, 0x7e, 0xcd}},
      {"ABCDEFGHIJKLM", 0, {0x1a, 0x66, 0xfb, 0xd4, 0x15, 0x27, 0x9b, 0x84, 0x00, 0x5f, 0x58, 0x46, 0xca, 0x18, 0x33, 0x78}},
  };
  for (const Golden &g : golden) {
    std::vector<uint8_t> b = enciphered(g.key, g.from + g.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(g.from), b.end()), g.bytes) << "key \"" << g.key << "\" from " << g.from;
  }
}

TEST(RecordCipher, ApplyingItTwiceGivesTheInputBack) {
  std::mt19937 random(7);
  for (const char *key : {"VAKKEY2024", "", "x", "ABCDEFGHIJKLM"}) {
    RCCipherInit(key);
    for (size_t n : {size_t(0), size_t(1), size_t(255), size_t(256), size_t(300), size_t(1024), size_t(70000)}) {
      std::vector<uint8_t> input(n);
      for (uint8_t &b : input) b = uint8_t(random());
      std::vector<uint8_t> b = input;
      RCCipher(b.data(), int32_t(n));
      if (n >= 16) {
        EXPECT_NE(b, input);
      }
      RCCipher(b.data(), int32_t(n));
      EXPECT_EQ(b, input) << "key \"" << key << "\", " << n << " bytes";
    }
  }
}

TEST(RecordCipher, EveryByteValueChangesAtEveryPosition) {
  // The reflection pairs each value with another, never with itself.
  RCCipherInit("VAKKEY2024");
  for (int position : {0, 1, 255, 256, 511, 65535}) {
    std::vector<uint8_t> b(size_t(position) + 1);
    for (int x = 0; x < 256; ++x) {
      b[size_t(position)] = uint8_t(x);
      std::vector<uint8_t> c = b;
      RCCipher(c.data(), int32_t(c.size()));
      EXPECT_NE(c[size_t(position)], x) << "position " << position;
    }
  }
}

TEST(RecordCipher, OnlyThirteenCharactersOfTheKeyCount) {
  EXPECT_EQ(enciphered("ABCDEFGHIJKLMNOP", 64), enciphered("ABCDEFGHIJKLM", 64));
  EXPECT_EQ(enciphered(nullptr, 64), enciphered("", 64));
  EXPECT_NE(enciphered("ABCDEFGHIJKL", 64), enciphered("ABCDEFGHIJKLM", 64));
  EXPECT_NE(enciphered("key1", 64), enciphered("key2", 64));
}

TEST(RecordCipher, SameKeyGivesTheSameTablesAfterAnotherKey) {
  std::vector<uint8_t> first = enciphered("session", 512);
  enciphered("other", 512);
  EXPECT_EQ(enciphered("session", 512), first);
}

TEST(RecordCipher, DecipheringMustStartAtTheFirstByte) {
  std::vector<uint8_t> b = enciphered("VAKKEY2024", 300);
  // The tail alone, deciphered as if it started the record, is not the plain text.
  std::vector<uint8_t> tail(b.begin() + 10, b.end());
  RCCipher(tail.data(), int32_t(tail.size()));
  std::vector<uint8_t> plain = pattern(300);
  EXPECT_NE(tail, std::vector<uint8_t>(plain.begin() + 10, plain.end()));
}

}  // namespace
