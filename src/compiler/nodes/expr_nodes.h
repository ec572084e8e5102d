// The stored layouts of expression nodes (ExprNode) in the tree pool. Every
// node begins with its int16 kind (expr_kinds.h); the kind decides the
// layout (expr_layout.h). Words are int16 little-endian unless said; 511 is
// the null handle. Each structure below is one layout with its byte offsets;
// the codec protocol is that of node_access.h.
//
// Constant (kinds 0, 1), 12 bytes:
//   0 kind | 2 type (uint8 ValueType) | 3 trim mark (uint8: 1 trailing
//   blanks are dropped when the constant is written as SQL text) |
//   4 length | 6 decimals | 8 data handle (511 for a host variable) | 10 spare
// Field reference (kinds 2, 3; computed column 11), 40 bytes:
//   0 kind | 2 type (uint8) | 3 spare | 4 length | 6 decimals |
//   8 record offset | 10 reserved | 12 address (uint32 pointer-table index) |
//   16 slot index | 18 key mode (uint8) | 19 spare | 20 index number |
//   22 expression | 24 access word | 26 server column code |
//   28, 29 server attribute bytes | 30 pad | 32 object id (int32), or the
//   flags word of an assignment target | 36 word 0 | 38 spare
// Variable reference (kinds 4, 5, 6, 9, 14), 24 bytes:
//   0 kind | 2 type (uint8) | 3 spare | 4 length | 6 decimals |
//   8 target or subscript (kind 9) | 10 word | 12 object id (int32) |
//   16 word 0 | 18 word | 20 attribute word | 22 word
// Set-slot reference (kind 10), 12 bytes:
//   0 kind | 2 word | 4 slot index | 6 word | 8 record address (uint32 index)
// Argument number (kind 7), 4 bytes: 0 kind | 2 argument number
// Indirect operand (kinds 12, 13), 10 bytes:
//   0 kind | 2 operand (replaced expression) | 4 containing node |
//   6 type expression (used when the operand is 511) | 8 conversion code
// Deferred name (kinds 15, 16), 40 bytes:
//   0 kind | 2 word | 4 length kept | 6 word | 8 kept copy (persistent region)
// Literal SQL text (kind 17), 6 bytes: 0 kind | 2 length | 4 text handle
// Binary (18-97), 8 bytes: 0 kind | 2 left | 4 right | 6 result slot
// Aggregate (98-104), 8 bytes: 0 kind | 2 operand | 4 result slot | 6 second slot
// Unary (105-204), 6 bytes: 0 kind | 2 operand | 4 result slot
// Target value (169), 6 bytes: 0 kind | 2 target | 4 value (511: none)
// Range (210), 8 bytes: 0 kind | 2 value | 4 low | 6 high (511: none)
// Three-argument function (205-237 but 210), 10 bytes:
//   0 kind | 2 a | 4 b | 6 c | 8 result slot
// Form or window text (238), 8 bytes:
//   0 kind | 2 field reference | 4 attribute number | 6 result slot
// N-ary (239 and up), 6 + 2n bytes: 0 kind | 2 count | 4 result slot |
//   6 arguments in the order written
// Subquery (246), 16 bytes: 0 kind | 2 left (511 until adopted) |
//   4 quantifier | 6 comparison kind (247 EXISTS) | 8 set evaluation |
//   10 selected column expression (511 for an asterisk) | 12 word 0 |
//   14 not written
#pragma once
#include <cstdint>
#include <vector>

#include "compiler/nodes/expr_kinds.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/memory/tree_pool.h"

// Host-variable markers in the decimals word of a constant whose data handle
// is 511: input variable n is -100 - n, output variable n is -300 - n.
constexpr int16_t ND_HOSTVAR_INPUT_BASE = -100;
constexpr int16_t ND_HOSTVAR_OUTPUT_BASE = -300;

struct ConstNode {
  static constexpr int kSize = 12;
  static constexpr int kKind = 0, kType = 2, kTrim = 3, kLength = 4, kDecimals = 6, kData = 8;
  int16_t kind = EK_CONST;
  uint8_t type = 1;
  uint8_t trim = 0;
  int16_t length = 0;
  int16_t decimals = 0;
  TreePoolHandle data = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ConstNode &out);
  void encode(uint8_t *p) const;
  // Host-variable reference: data 511 and a marker in decimals.
  bool isHostVariable() const { return data == TR_NULL_HANDLE; }
  // 1 input, 2 output (0 when not a host variable); number receives n.
  int hostVariable(int *number) const;
};

// Copies length bytes of data into the statement region, then the 12-byte
// constant over them; the constant's handle, or 511 after TRAlloc raised.
TreePoolHandle NDNewConstant(int kind, uint8_t type, const void *data, int16_t length, int16_t decimals);
// The bytes of a constant's value: null (raising nothing) when the data
// handle is 511 or its length does not fit in the data's page.
const uint8_t *NDConstData(const ConstNode &c);

struct FieldRefNode {
  static constexpr int kSize = 40;
  static constexpr int kKind = 0, kType = 2, kLength = 4, kDecimals = 6, kRecordOffset = 8, kReserved = 10,
                       kAddress = 12, kSlot = 16, kKeyMode = 18, kIndexNumber = 20, kExpression = 22,
                       kAccessWord = 24, kServerColumn = 26, kServerAttr1 = 28, kServerAttr2 = 29, kObjectId = 32,
                       kWord36 = 36;
  // Key modes.
  static constexpr uint8_t kKeyUnique = 1, kKeyOther = 2;
  // Flags word of an assignment target (in place of the object id).
  static constexpr int32_t kFlagNotNull = 1;
  static constexpr int kFlagSequenceShift = 1;
  // The decimals value that marks a key parameter node.
  static constexpr int16_t kKeyParameterDecimals = -9;

  int16_t kind = EK_FIELD;
  uint8_t type = 0;
  int16_t length = 0;
  int16_t decimals = 0;
  int16_t recordOffset = 0;
  int16_t reserved = 0;
  PtrIndex address = PT_NONE;
  int16_t slot = 0;
  uint8_t keyMode = 0;
  int16_t indexNumber = -1;
  TreePoolHandle expression = TR_NULL_HANDLE;
  int16_t accessWord = 0;
  int16_t serverColumn = 0;
  uint8_t serverAttr1 = 0;
  uint8_t serverAttr2 = 0;
  int32_t objectId = 0;  // or the flags word
  int16_t word36 = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, FieldRefNode &out);
  void encode(uint8_t *p) const;
};

struct VarRefNode {
  static constexpr int kSize = 24;
  static constexpr int kKind = 0, kType = 2, kLength = 4, kDecimals = 6, kTarget = 8, kWord10 = 10,
                       kObjectId = 12, kWord16 = 16, kWord18 = 18, kAttributes = 20, kWord22 = 22;
  int16_t kind = EK_VARIABLE;
  uint8_t type = 0;
  int16_t length = 0;
  int16_t decimals = 0;
  TreePoolHandle target = TR_NULL_HANDLE;
  int16_t word10 = 0;
  int32_t objectId = 0;
  int16_t word16 = 0;
  int16_t word18 = 0;
  int16_t attributes = 0;
  int16_t word22 = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, VarRefNode &out);
  void encode(uint8_t *p) const;
};

struct SetSlotNode {
  static constexpr int kSize = 12;
  static constexpr int kKind = 0, kWord2 = 2, kSlot = 4, kWord6 = 6, kAddress = 8;
  int16_t kind = EK_SET_SLOT;
  int16_t word2 = 0;
  int16_t slot = 0;
  int16_t word6 = 0;
  PtrIndex address = PT_NONE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SetSlotNode &out);
  void encode(uint8_t *p) const;
};

struct ArgNumberNode {
  static constexpr int kSize = 4;
  static constexpr int kKind = 0, kArgument = 2;
  int16_t kind = EK_ARG_NUMBER;
  int16_t argument = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ArgNumberNode &out);
  void encode(uint8_t *p) const;
};

struct IndirectNode {
  static constexpr int kSize = 10;
  static constexpr int kKind = 0, kOperand = 2, kContainer = 4, kTypeExpression = 6, kConversion = 8;
  int16_t kind = EK_INDIRECT;
  TreePoolHandle operand = TR_NULL_HANDLE;
  TreePoolHandle container = TR_NULL_HANDLE;
  TreePoolHandle typeExpression = TR_NULL_HANDLE;
  TreePoolHandle conversion = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, IndirectNode &out);
  void encode(uint8_t *p) const;
};

struct DeferredNameNode {
  static constexpr int kSize = 40;
  static constexpr int kKind = 0, kWord2 = 2, kLength = 4, kWord6 = 6, kCopy = 8;
  int16_t kind = EK_DEFERRED_NAME;
  int16_t word2 = 0;
  int16_t length = 0;
  int16_t word6 = 0;
  TreePoolHandle copy = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, DeferredNameNode &out);
  void encode(uint8_t *p) const;
};

struct SqlTextNode {
  static constexpr int kSize = 6;
  static constexpr int kKind = 0, kLength = 2, kText = 4;
  int16_t kind = EK_SQL_TEXT;
  int16_t length = 0;
  TreePoolHandle text = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SqlTextNode &out);
  void encode(uint8_t *p) const;
};

// Binary (8 bytes), also the layout of kind 238 (a = field reference,
// b = attribute number) and of the range node 210 (a value, b low, c high).
struct BinaryNode {
  static constexpr int kSize = 8;
  static constexpr int kKind = 0, kLeft = 2, kRight = 4, kResult = 6;
  int16_t kind = EK_EQUAL;
  TreePoolHandle left = TR_NULL_HANDLE;
  TreePoolHandle right = TR_NULL_HANDLE;
  TreePoolHandle result = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, BinaryNode &out);
  void encode(uint8_t *p) const;
};

struct UnaryNode {
  static constexpr int kSize = 6;
  static constexpr int kKind = 0, kOperand = 2, kResult = 4;
  int16_t kind = EK_NOT;
  TreePoolHandle operand = TR_NULL_HANDLE;
  TreePoolHandle result = TR_NULL_HANDLE;  // kind 169: the value

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, UnaryNode &out);
  void encode(uint8_t *p) const;
};

struct AggregateNode {
  static constexpr int kSize = 8;
  static constexpr int kKind = 0, kOperand = 2, kResult = 4, kResult2 = 6;
  int16_t kind = EK_COUNT;
  TreePoolHandle operand = TR_NULL_HANDLE;
  TreePoolHandle result = TR_NULL_HANDLE;
  TreePoolHandle result2 = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, AggregateNode &out);
  void encode(uint8_t *p) const;
};

// Ternary nodes: 10 bytes with the result slot for the three-argument
// functions, 8 bytes without it for the range node 210.
struct TernaryNode {
  static constexpr int kSize = 8;  // fixed part; size() tells the kind's size
  static constexpr int kKind = 0, kA = 2, kB = 4, kC = 6, kResult = 8;
  int16_t kind = EK_SUBSTRING;
  TreePoolHandle a = TR_NULL_HANDLE;
  TreePoolHandle b = TR_NULL_HANDLE;
  TreePoolHandle c = TR_NULL_HANDLE;
  TreePoolHandle result = TR_NULL_HANDLE;  // not stored for kind 210

  int size() const { return kind == EK_RANGE ? 8 : 10; }
  static bool decode(const uint8_t *p, int room, TernaryNode &out);
  void encode(uint8_t *p) const;
};

struct NaryNode {
  static constexpr int kSize = 6;  // without the arguments
  static constexpr int kKind = 0, kCount = 2, kResult = 4, kArgs = 6;
  int16_t kind = EK_BLOCK_LIST;
  TreePoolHandle result = TR_NULL_HANDLE;
  std::vector<TreePoolHandle> args;  // the count is their number

  int size() const { return kSize + 2 * int(args.size()); }
  static bool decode(const uint8_t *p, int room, NaryNode &out);
  void encode(uint8_t *p) const;
};

struct SubqueryNode {
  static constexpr int kSize = 16;
  static constexpr int kKind = 0, kLeft = 2, kQuantifier = 4, kComparison = 6, kSetEval = 8, kColumn = 10,
                       kWord12 = 12;
  int16_t kind = EK_SUBQUERY;
  TreePoolHandle left = TR_NULL_HANDLE;
  int16_t quantifier = EK_QUANT_NONE;
  int16_t comparison = 0;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle column = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SubqueryNode &out);
  void encode(uint8_t *p) const;
};

// A 4-byte chain pair of the grammar's lists {element, next pair}
// (persistent region; a new element goes in front).
struct ChainPair {
  static constexpr int kSize = 4;
  static constexpr int kElement = 0, kNext = 2;
  TreePoolHandle element = TR_NULL_HANDLE;
  TreePoolHandle next = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ChainPair &out);
  void encode(uint8_t *p) const;
};
