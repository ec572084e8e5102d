// Values for tests that serve operands through the evaluator hook: each
// value's bytes are kept by the store (at a stable address) for its life.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

class ValueStore {
 public:
  // A text of the type (a counted type gets its count word first).
  ValueDescriptor text(const std::string &s, uint8_t type = VAL_CHAR) {
    std::vector<uint8_t> d;
    if (type & VAL_COUNTED_BIT) {
      d.resize(2);
      BYTPut16LE(d.data(), uint16_t(s.size()));
    }
    d.insert(d.end(), s.begin(), s.end());
    data_.push_back(d);
    int16_t length = int16_t(type & VAL_COUNTED_BIT ? s.size() : d.size());
    return {type, VAL_STATE_VALUE, 0, length, data_.back().data()};
  }
  // A number of the type (int16, int32, else a double), scale 0.
  ValueDescriptor number(double v, uint8_t type = VAL_DOUBLE, uint8_t state = VAL_STATE_VALUE) {
    data_.emplace_back(8, 0);
    uint8_t *d = data_.back().data();
    if (type == VAL_INT) BYTPut16LE(d, uint16_t(int16_t(v)));
    else if (type == VAL_LONGINT) BYTPut32LE(d, uint32_t(int32_t(v)));
    else BYTPutDoubleLE(d, v);
    int16_t length = type == VAL_INT ? 2 : type == VAL_LONGINT ? 4 : 8;
    return {type, state, 0, length, d};
  }
  // Room of the length (blanks) for a value of the type.
  ValueDescriptor room(uint8_t type, int16_t length) {
    data_.emplace_back(size_t(length) + 2, uint8_t(' '));
    return {type, VAL_STATE_VALUE, 0, length, data_.back().data()};
  }
  void clear() { data_.clear(); }

 private:
  std::deque<std::vector<uint8_t>> data_;
};
