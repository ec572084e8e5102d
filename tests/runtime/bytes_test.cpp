// Byte-order encoders against hand-written bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/values/bytes.h"

TEST(Bytes, LittleEndianIntegers) {
  uint8_t b[4];
  // 258 is 1 * 256 + 2, so the two bytes differ and a swapped order would show.
  BYTPut16LE(b, 258);
  EXPECT_EQ(b[0], 0x02);
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(BYTGet16LE(b), 258);
  BYTPut32LE(b, 0x01020304);
  const uint8_t want[4] = {0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::memcmp(b, want, 4), 0);
  EXPECT_EQ(BYTGet32LE(want), 0x01020304);
  // The same two bytes are read both ways: signed they give -1, unsigned 65535.
  const uint8_t minus1[2] = {0xFF, 0xFF};
  EXPECT_EQ(BYTGet16LE(minus1), -1);
  EXPECT_EQ(BYTGetU16LE(minus1), 65535);
}

TEST(Bytes, BigEndianIntegersAndDoubles) {
  uint8_t b[8];
  BYTPut16BE(b, 258);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0x02);
  BYTPut32BE(b, 1);
  const uint8_t one[4] = {0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(b, one, 4), 0);
  BYTPutDoubleBE(b, 1.0);
  // 1.0 has sign 0, the biased exponent 1023 (3FF) and a zero fraction, hence 3F F0 and six zero
  // bytes.
  const uint8_t d1[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b, d1, 8), 0);
  EXPECT_EQ(BYTGetDoubleBE(d1), 1.0);
  BYTPutDoubleLE(b, 1.0);
  const uint8_t d1le[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(std::memcmp(b, d1le, 8), 0);
  EXPECT_EQ(BYTGetDoubleLE(d1le), 1.0);
  // In two's complement this is -2.
  const uint8_t neg[4] = {0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(BYTGet32BE(neg), -2);
}
