// The statement nodes of the users and the file cipher: LOGIN (code 15),
// PASSWORD (11), ENCRYPT (12) and DECRYPT (13).
//
// Login, 10 bytes: 0 code 15 | 2 next 511 | 4 user expression | 6 password
//   expression (511 none) | 8 511
// Password, 8 bytes: 0 code 11 | 2 next 511 | 4 first value | 6 second value
//   (511 none; with two values the first is the old password)
// Cipher, 12 bytes: 0 code 12 or 13 | 2 next 511 | 4 data file number |
//   6 owner user | 8 the word at offset 90 of the structure record (the
//   longest record's length) | 10 directory number
#pragma once
#include <cstdint>

#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/tree_pool.h"

struct LoginNode {
  static constexpr int kSize = 10;
  static constexpr int kCode = 0, kNext = 2, kUser = 4, kPassword = 6, kEnd = 8;
  TreePoolHandle user = TR_NULL_HANDLE;
  TreePoolHandle password = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, LoginNode &out);
  void encode(uint8_t *p) const;
};

struct PasswordNode {
  static constexpr int kSize = 8;
  static constexpr int kCode = 0, kNext = 2, kFirst = 4, kSecond = 6;
  TreePoolHandle first = TR_NULL_HANDLE;
  TreePoolHandle second = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, PasswordNode &out);
  void encode(uint8_t *p) const;
};

struct CipherNode {
  static constexpr int kSize = 12;
  static constexpr int kCode = 0, kNext = 2, kFile = 4, kOwner = 6, kLongest = 8, kDirectory = 10;
  int16_t code = XS_ENCRYPT;
  int16_t file = 0;
  int16_t owner = 0;
  int16_t longest = 0;
  int16_t directory = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, CipherNode &out);  // codes 12 and 13
  void encode(uint8_t *p) const;
};
