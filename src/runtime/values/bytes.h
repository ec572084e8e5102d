// Explicit encoders and decoders of fixed-width integers and doubles at a
// byte address. Database files, code files and terminal descriptions are
// little-endian (LE); the client protocol is big-endian (BE). Every stored
// or sent layout goes through these, never through a struct copy.
#pragma once
#include <cstdint>
#include <cstring>

// The little-endian forms are read and written in every per-record loop:
// they are defined here, so that every caller inlines them.
inline uint16_t BYTGetU16LE(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t BYTGet16LE(const uint8_t *p) { return int16_t(BYTGetU16LE(p)); }
inline uint32_t BYTGetU32LE(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t BYTGet32LE(const uint8_t *p) { return int32_t(BYTGetU32LE(p)); }
inline double BYTGetDoubleLE(const uint8_t *p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
inline void BYTPut16LE(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void BYTPut32LE(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void BYTPutDoubleLE(uint8_t *p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
}
// A 4-byte IEEE single.
float BYTGetFloatLE(const uint8_t *p);
void BYTPutFloatLE(uint8_t *p, float v);

int16_t BYTGet16BE(const uint8_t *p);
uint16_t BYTGetU16BE(const uint8_t *p);
int32_t BYTGet32BE(const uint8_t *p);
uint32_t BYTGetU32BE(const uint8_t *p);
double BYTGetDoubleBE(const uint8_t *p);
void BYTPut16BE(uint8_t *p, uint16_t v);
void BYTPut32BE(uint8_t *p, uint32_t v);
void BYTPutDoubleBE(uint8_t *p, double v);
