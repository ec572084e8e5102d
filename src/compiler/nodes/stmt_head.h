// The heads that statement nodes share.
//
// StmtNode, the head of every statement node (4 bytes):
//   0 statement code (XSCode) | 2 next node of the chain (511: end) or, for
//   the codes of XSHasNextWord false, the code's first operand
// The common head of the set statements (codes 21 to 25, 36 and the KEEP
// node 22), 20 bytes:
//   0 code | 2 second word (named per node) | 4 four bytes not set |
//   8 int32 0 | 12 set header handle | 14 two bytes not set |
//   16 uint32 0 (the header's address: readers use the handle)
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

struct StmtNode {
  static constexpr int kSize = 4;
  static constexpr int kCode = 0, kNext = 2;
  int16_t code = 0;
  TreePoolHandle next = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, StmtNode &out);
  void encode(uint8_t *p) const;
};

struct SetStmtHead {
  static constexpr int kSize = 20;
  static constexpr int kCode = 0, kSecond = 2, kZero8 = 8, kHeader = 12, kHeaderAddress = 16;
  int16_t code = 0;
  TreePoolHandle second = TR_NULL_HANDLE;
  TreePoolHandle header = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SetStmtHead &out);
  void encode(uint8_t *p) const;  // also the two zero fields at 8 and 16
};
