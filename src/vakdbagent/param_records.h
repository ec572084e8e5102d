// Value records of remote-call parameters on the wire (big-endian), read into
// set-table entries and written from them.
//
// Set record (kind 1, 54 bytes): byte kind, byte key length, 18 bytes name,
// int16 item count, int32 first block, int16 first offset, int32 last member
// index, int32 current position, int32 signature A, int16 storage place,
// int32 signature B, int32 saved read index, int16 server marker, int16
// member size. Members never travel.
//
// Value list (kinds 2 and 4, 14 bytes): byte kind, byte key length, int32 id
// or number, int32 rows flag (non-zero: rows follow), int16 element length,
// int16 row count, byte type (the ValueType; 0x20 variable-length rows),
// byte decimals. Each row: byte presence (1 a value), int16 length with type
// flag 0x20 (0 in the results for a row without a value), then by the type
// masked with 0x8f: 1 or 3 the text (the row's length with flag 0x20, else
// the element length), 2 or 7 a double, 4 an int16, 5 an int32, any other
// nothing.
//
// Variable (kind 3, 8 bytes): byte kind, byte key length, int32 id, int16 value.
#pragma once
#include <cstdint>

#include "runtime/io/message_buffer.h"
#include "interpreter/sets/set_table.h"

enum : int { PAR_SET_NAME_BYTES = 18, PAR_ROW_VARIABLE = 0x20, PAR_ROW_TYPE_MASK = 0x8f };


// A value read from a block, before it is entered into the set table. A
// value list owns its element storage (the allocation) until it is bound.
struct ParamValue {
  SetEntry record;
  uint8_t *storage = nullptr;
  bool rowsFollow = false;

  ParamValue() = default;
  ~ParamValue();
  ParamValue(const ParamValue &) = delete;
  ParamValue &operator=(const ParamValue &) = delete;
  ParamValue(ParamValue &&other) noexcept;
  ParamValue &operator=(ParamValue &&other) noexcept;
};

// Reads the value record of a kind (and for a value list its rows into new
// element storage, which holds the rows the record carries, one null row
// when it carries none); every count and length is checked against the
// message before anything is allocated. 0, 9264 (a field cannot be read or is out of
// range) or 9265 (no memory).
int16_t VSVReadValueRecord(MessageBuffer &m, int16_t kind, ParamValue *value);

// Appends the record of a set-table entry as the value record of a kind,
// and for kinds 2 and 4 the int16 rows flag and the rows; key is the
// record's int32 field for kinds 2 and 4. False when the buffer cannot grow.
bool VSVPutValueRecord(MessageBuffer &m, int16_t kind, const SetEntry &entry, int32_t key);
