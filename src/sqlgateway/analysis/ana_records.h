// The records of the server-part analysis that compiled code carries in the
// tree pool: the server statement, the column of its output, input and key
// lists, and the registration of a server field. They are written with
// compiled code, so their layouts are part of the code-file format. All
// integers are little-endian; 511 is the null handle.
//
// ServerStatement, 52 bytes:
//   0 u8 server number | 1 3 bytes filler | 4 i32 planned (0, 1000 once
//   planned) | 8 4 bytes reserved, never written | 12 i32 descriptor offset
//   in the CPI arena (0 in compiled code) | 16 i32 batch (rows per fetch) |
//   20 limit node | 22 first output column | 24 first input column |
//   26 first key column | 28 first text chunk | 30 i16 text length |
//   32 first procedure chunk | 34 i16 procedure length | 36 next statement
//   of the retrieval step | 38 i16 server-set mark | 40 statement header of
//   a server set | 42 i16 server kind (-1 unknown) | 44 u16 row-limit
//   expression | 46 i16 class | 48 i16 target mark | 50 2 bytes filler
// ServerColumn, 28 bytes:
//   0 expression | 2 i16 CPI type code | 4 value descriptor of the bound
//   variable (4 u8 value type, 5 u8 state, 6 i16 scale, 8 i16 length,
//   10 2 bytes filler, 12 i32 data offset in the CPI arena, 0 none) |
//   16 i16 element size | 18 2 bytes filler | 20 i32 indicator (compile
//   time: the position of the output column of a key column, -1 none; run
//   time: offset of the null indicator in the CPI arena) | 24 i16 nullable |
//   26 next column
// FieldRegistration, 8 bytes:
//   0 field reference node | 2 i16 item index | 4 i16 context number |
//   6 next registration
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

struct ServerStatement {
  static constexpr int kSize = 52;
  static constexpr int kServer = 0, kPlanned = 4, kReserved = 8, kDescriptor = 12, kBatch = 16, kLimitNode = 20,
                       kOutputs = 22, kInputs = 24, kKeys = 26, kText = 28, kTextLength = 30, kProcedure = 32,
                       kProcedureLength = 34, kNext = 36, kServerSet = 38, kHeader = 40, kKind = 42, kRowLimit = 44,
                       kClass = 46, kTarget = 48;
  static constexpr int32_t kPlannedMark = 1000;

  uint8_t server = 0;
  int32_t planned = 0;
  int32_t descriptor = 0;
  int32_t batch = 0;
  TreePoolHandle limitNode = TR_NULL_HANDLE;
  TreePoolHandle outputs = TR_NULL_HANDLE;
  TreePoolHandle inputs = TR_NULL_HANDLE;
  TreePoolHandle keys = TR_NULL_HANDLE;
  TreePoolHandle text = TR_NULL_HANDLE;
  int16_t textLength = 0;
  TreePoolHandle procedure = TR_NULL_HANDLE;
  int16_t procedureLength = 0;
  TreePoolHandle next = TR_NULL_HANDLE;
  int16_t serverSet = 0;
  TreePoolHandle header = TR_NULL_HANDLE;
  int16_t kind = -1;
  TreePoolHandle rowLimit = TR_NULL_HANDLE;
  int16_t statementClass = 0;
  int16_t target = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ServerStatement &out);
  void encode(uint8_t *p) const;  // the reserved bytes are not written
};

struct ServerColumn {
  static constexpr int kSize = 28;
  static constexpr int kExpression = 0, kCpiType = 2, kValueType = 4, kValueState = 5, kValueScale = 6,
                       kValueLength = 8, kValueData = 12, kElementSize = 16, kIndicator = 20, kNullable = 24,
                       kNext = 26;

  TreePoolHandle expression = TR_NULL_HANDLE;
  int16_t cpiType = 0;
  uint8_t valueType = 0;
  uint8_t valueState = 0;
  int16_t valueScale = 0;
  int16_t valueLength = 0;
  int32_t valueData = 0;  // arena offset at run time, 0 in compiled code
  int16_t elementSize = 0;
  int32_t indicator = 0;
  int16_t nullable = 0;
  TreePoolHandle next = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ServerColumn &out);
  void encode(uint8_t *p) const;
};

struct FieldRegistration {
  static constexpr int kSize = 8;
  static constexpr int kField = 0, kItem = 2, kContext = 4, kNext = 6;

  TreePoolHandle field = TR_NULL_HANDLE;
  int16_t item = 0;
  int16_t context = 0;
  TreePoolHandle next = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, FieldRegistration &out);
  void encode(uint8_t *p) const;
};

// A new server statement in the statement region of the tree pool: not
// planned, batch 0, every handle 511, lengths and marks 0, the server and
// its kind as given; 511 when the pool is full (the callers fail with
// 8212).
TreePoolHandle SQLNewServerStatement(int server, int16_t kind);
