// Building and reading value descriptors in the value tests, and a fixture
// that puts the process-wide value settings back to their defaults.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/values/collate.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/values/values.h"

// The sign of a comparison result: -1, 0 or 1.
inline int Sign(int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

// A descriptor with its own bytes.
struct Val {
  // The vector has to stay declared before d, as the constructor points d.data into it and members
  // are built in the order of their declaration.
  std::vector<uint8_t> bytes;
  ValueDescriptor d{};

  // The buffer has eight bytes more than room, and every byte starts as 0xEE. Bytes that a
  // conversion leaves alone therefore keep that filler instead of reading as zero.
  Val(uint8_t type, int16_t scale, int16_t length, size_t room) : bytes(room + 8, 0xEE) {
    d = ValueDescriptor{type, VAL_STATE_VALUE, scale, length, bytes.data()};
  }
  // The copy points at its own bytes. A member-wise copy would keep the address of the source's
  // vector, which dangles once a temporary source is gone. As no move is declared, moving a Val
  // also comes here.
  Val(const Val &o) : bytes(o.bytes), d(o.d) { d.data = bytes.data(); }
  Val &operator=(const Val &o) {
    bytes = o.bytes;
    d = o.d;
    d.data = bytes.data();
    return *this;
  }

  ValueDescriptor *p() { return &d; }

  int16_t i16() const { return BYTGet16LE(d.data); }
  int32_t i32() const { return BYTGet32LE(d.data); }
  double dbl() const { return BYTGetDoubleLE(d.data); }
  // Takes d.length bytes from the start of the data, so it suits plain texts. In a counted text
  // the first two bytes are the count, and counted() skips them.
  std::string text() const { return std::string(reinterpret_cast<const char *>(d.data), size_t(d.length)); }
  int count() const { return BYTGet16LE(d.data); }
  std::string counted() const { return std::string(reinterpret_cast<const char *>(d.data + 2), size_t(count())); }
};

inline Val Text(const std::string &s, uint8_t type = VAL_CHAR) {
  Val v(type, 0, int16_t(s.size()), s.size());
  std::memcpy(v.bytes.data(), s.data(), s.size());
  return v;
}
// The descriptor's length is the capacity without the two count bytes. Counted("hello there", 20)
// has length 20, room for 22 bytes and a count of 11. The text must not be longer than the
// capacity.
inline Val Counted(const std::string &s, int16_t capacity, uint8_t type = VAL_VARCHAR) {
  Val v(type, 0, capacity, size_t(capacity) + 2);
  BYTPut16LE(v.bytes.data(), uint16_t(s.size()));
  std::memcpy(v.bytes.data() + 2, s.data(), s.size());
  return v;
}
inline Val Int16(int16_t n, int16_t scale = 0) {
  Val v(VAL_INT, scale, 2, 2);
  BYTPut16LE(v.bytes.data(), uint16_t(n));
  return v;
}
inline Val Int32(int32_t n, int16_t scale = 0) {
  Val v(VAL_LONGINT, scale, 4, 4);
  BYTPut32LE(v.bytes.data(), uint32_t(n));
  return v;
}
inline Val Dbl(double x, int16_t scale = 0, uint8_t type = VAL_DOUBLE) {
  Val v(type, scale, 8, 8);
  BYTPutDoubleLE(v.bytes.data(), x);
  return v;
}
inline Val Date(double yyyymmdd) { return Dbl(yyyymmdd, 0, VAL_DATE); }
inline Val Packed(std::vector<uint8_t> b, int16_t scale) {
  Val v(VAL_PACKED, scale, int16_t(b.size()), b.size());
  std::memcpy(v.bytes.data(), b.data(), b.size());
  return v;
}
// An empty conversion target: text targets get length bytes (counted texts
// length + 2), binary targets their width.
inline Val Target(uint8_t type, int16_t scale, int16_t length = 0) {
  // The room is worked out before length gets its default, so a given length of 20 leaves 22
  // bytes, enough for a counted text. With length 0 both become the binary width, such as 2 for
  // VAL_INT.
  size_t room = size_t(length) + 2;
  if (length == 0) {
    switch (type) {
      case VAL_INT: length = 2; break;
      case VAL_LONGINT: length = 4; break;
      default: length = 8; break;
    }
    room = size_t(length);
  }
  return Val(type, scale, length, room);
}
// Built from Dbl(0), so the data pointer is valid and the length stays 8 whatever type is asked
// for.
inline Val Null(uint8_t type = VAL_DOUBLE) {
  Val v = Dbl(0);
  v.d.type = type;
  v.d.state = VAL_STATE_NULL;
  return v;
}

class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Runs before and after each test, because the settings and hooks outlive the fixture object. A
  // test that loads a table or changes a setting needs no cleanup of its own.
  static void Reset() {
    VALClearCollatingTable();
    VALSetStrictConversion(1);
    VALSetDateCheck(0);
    VALSetHalfAwayFormatting(1);
    VALClearStatus();
    RTHooks().readCollatingTable = nullptr;
    RTHooks().outerJoinMarkMatched = nullptr;
    TRCurrentContext()->errorCode = 0;
  }
};
