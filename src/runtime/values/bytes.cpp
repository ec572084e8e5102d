// Byte-order encoders and decoders (see bytes.h).
#include "runtime/values/bytes.h"

#include <cstring>

// Builds numbers from single bytes by shifting, so neither the host's byte order nor the alignment
// of the address matters. Signed readers reinterpret the unsigned result, and floating-point
// values pass through an integer holding the same bits.
uint16_t BYTGetU16BE(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }
int16_t BYTGet16BE(const uint8_t *p) { return int16_t(BYTGetU16BE(p)); }
uint32_t BYTGetU32BE(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
int32_t BYTGet32BE(const uint8_t *p) { return int32_t(BYTGetU32BE(p)); }
void BYTPut16BE(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void BYTPut32BE(uint8_t *p, uint32_t v) {
  // The highest byte goes first: 0x01020304 is stored as 01 02 03 04.
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

static uint64_t doubleBits(double v) {
  uint64_t bits;
  // Copying the bits keeps the pattern; a cast would convert the number instead.
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
static double bitsDouble(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double BYTGetDoubleBE(const uint8_t *p) {
  uint64_t bits = 0;
  // Each step pushes the earlier bytes up, so the first byte read ends as the highest.
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
  return bitsDouble(bits);
}
void BYTPutDoubleBE(uint8_t *p, double v) {
  uint64_t bits = doubleBits(v);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (56 - 8 * i));
}

float BYTGetFloatLE(const uint8_t *p) {
  uint32_t bits = BYTGetU32LE(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
void BYTPutFloatLE(uint8_t *p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  BYTPut32LE(p, bits);
}
