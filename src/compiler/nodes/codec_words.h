// Word helpers shared by the codecs of this folder (not for other modules):
// little-endian reads and writes at a byte offset of a node, and the size
// rule of nodes that end in a name (the name, its NUL and one pad byte).
#pragma once
#include <cstdint>
#include <string>

#include "runtime/values/bytes.h"

namespace ndcodec {

inline int16_t g16(const uint8_t *p, int off) { return BYTGet16LE(p + off); }
inline uint16_t gu16(const uint8_t *p, int off) { return BYTGetU16LE(p + off); }
inline int32_t g32(const uint8_t *p, int off) { return BYTGet32LE(p + off); }
inline uint32_t gu32(const uint8_t *p, int off) { return BYTGetU32LE(p + off); }
inline void p16(uint8_t *p, int off, int v) { BYTPut16LE(p + off, uint16_t(v)); }
inline void p32(uint8_t *p, int off, uint32_t v) { BYTPut32LE(p + off, v); }

// Size of a node whose name begins at nameOffset.
inline int namedSize(int nameOffset, const std::string &name) { return nameOffset + int(name.size()) + 2; }

}  // namespace ndcodec
