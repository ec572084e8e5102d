// The retrieval statements and the lists they carry: LIST (code 1), FIND
// (5) and COMPUTE (8), LOCATE (9), SORT (6), DISPOSE (60), the grouping
// (23), DISTINCT (24), ordering (25) and set-algebra (36) nodes, sort keys
// and COMPUTE items. The computed column (kind 11) is a FieldRefNode of
// expr_nodes.h. Words are int16; a name ends with its NUL and a pad byte.
// The record count is the handle of a numeric constant (ND_COUNT_ALL for
// ALL).
//
// LIST, 14 bytes plus the name: 0 code 1 | 2 set evaluation | 4 record
//   count | 6 output-column list | 8 LET list (511 none) | 10 grouping list
//   (511 none) | 12 target name
// FIND and COMPUTE, 10 bytes plus the name: 0 code 5 or 8 | 2 set
//   evaluation (for a set algebra the code-36 node) | 4 record count |
//   6 COMPUTE list | 8 target name
// LOCATE, 8 bytes plus the name: 0 code 9 | 2 set evaluation | 4 record
//   count | 6 name of the located set
// SORT, 6 bytes plus the name: 0 code 6 | 2 ordering statement | 4 set name
// DISPOSE, 8 bytes: 0 code 60 | 2 next 511 | 4 mode (1 listed, 2 ALL,
//   3 SET) | 6 list (n-ary 241, also accepted as 242, over 4-byte object
//   ids; 511 none)
// Grouping, 40 bytes: the common head (second word: set evaluation) |
//   24 output-column list | 32 ORDER BY list | 34 GROUP BY list |
//   36 HAVING condition | 38 DISTINCT node (kind 173; 511 none)
// DISTINCT, 32 bytes: the common head | 24 output-column list
// Ordering, 28 bytes: the common head | 24 sort-key list
// Set algebra, 52 bytes: the common head (second word: first operand;
//   header: its own 68-byte header) | 24 operator (uint8: 3 UNION,
//   4 INTERSECT, 5 MINUS) | 28 number of sets
// Sort key, 12 bytes: 0 next (511 end) | 2 expression | 4 value length |
//   6 size | 8 offset | 10 value type (uint8) | 11 direction (uint8:
//   1 ordering key, 2 the inverted one)
// COMPUTE item, 4 bytes: 0 expression | 2 next (511 end)
#pragma once
#include <cstdint>
#include <string>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/tree_pool.h"

// The record count written as ALL, as the text of a numeric literal.
constexpr const char *ND_COUNT_ALL_TEXT = "2147483646";
constexpr int32_t ND_COUNT_ALL = 2147483646;

// DISPOSE modes.
constexpr int16_t ND_DISPOSE_LISTED = 1;
constexpr int16_t ND_DISPOSE_ALL = 2;
constexpr int16_t ND_DISPOSE_SET = 3;

// Set operators.
constexpr uint8_t ND_SET_UNION = 3;
constexpr uint8_t ND_SET_INTERSECT = 4;
constexpr uint8_t ND_SET_MINUS = 5;

// Sort directions.
constexpr uint8_t ND_SORT_ASCENDING = 1;
constexpr uint8_t ND_SORT_DESCENDING = 2;

struct ListNode {
  static constexpr int kSize = 14;
  static constexpr int kCode = 0, kSetEval = 2, kCount = 4, kColumns = 6, kLet = 8, kGrouping = 10, kName = 12;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle count = TR_NULL_HANDLE;
  TreePoolHandle columns = TR_NULL_HANDLE;
  TreePoolHandle let = TR_NULL_HANDLE;
  TreePoolHandle grouping = TR_NULL_HANDLE;
  std::string name;

  int size() const;
  static bool decode(const uint8_t *p, int room, ListNode &out);
  void encode(uint8_t *p) const;
};

// FIND (code 5) and COMPUTE (code 8).
struct FindNode {
  static constexpr int kSize = 10;
  static constexpr int kCode = 0, kSetEval = 2, kCount = 4, kCompute = 6, kName = 8;
  int16_t code = XS_FIND;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle count = TR_NULL_HANDLE;
  TreePoolHandle compute = TR_NULL_HANDLE;
  std::string name;

  int size() const;
  static bool decode(const uint8_t *p, int room, FindNode &out);
  void encode(uint8_t *p) const;
};

struct LocateNode {
  static constexpr int kSize = 8;
  static constexpr int kCode = 0, kSetEval = 2, kCount = 4, kName = 6;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle count = TR_NULL_HANDLE;
  std::string name;

  int size() const;
  static bool decode(const uint8_t *p, int room, LocateNode &out);
  void encode(uint8_t *p) const;
};

struct SortNode {
  static constexpr int kSize = 6;
  static constexpr int kCode = 0, kOrder = 2, kName = 4;
  TreePoolHandle order = TR_NULL_HANDLE;
  std::string name;

  int size() const;
  static bool decode(const uint8_t *p, int room, SortNode &out);
  void encode(uint8_t *p) const;
};

struct DisposeNode {
  static constexpr int kSize = 8;
  static constexpr int kCode = 0, kNext = 2, kMode = 4, kList = 6;
  // The kinds of list the node reads: the block list 241, and also 242 (an
  // argument list, which the n-ary builder stores as 241).
  static bool isListKind(int kind) { return kind == EK_BLOCK_LIST || kind == EK_ARG_LIST; }
  TreePoolHandle next = TR_NULL_HANDLE;
  int16_t mode = ND_DISPOSE_LISTED;
  TreePoolHandle list = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, DisposeNode &out);
  void encode(uint8_t *p) const;
};

struct GroupNode {
  static constexpr int kSize = 40;
  static constexpr int kColumns = 24, kOrderBy = 32, kGroupBy = 34, kHaving = 36, kDistinct = 38;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle header = TR_NULL_HANDLE;
  TreePoolHandle columns = TR_NULL_HANDLE;
  TreePoolHandle orderBy = TR_NULL_HANDLE;
  TreePoolHandle groupBy = TR_NULL_HANDLE;
  TreePoolHandle having = TR_NULL_HANDLE;
  TreePoolHandle distinct = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, GroupNode &out);
  void encode(uint8_t *p) const;
};

// DISTINCT (code 24: list = output columns) and ordering (code 25: list =
// sort keys) share their layout up to the list word.
struct ListStmtNode {
  static constexpr int kSize = 28;  // ordering; DISTINCT is 32
  static constexpr int kDistinctSize = 32, kList = 24;
  int16_t code = XS_ORDER;
  TreePoolHandle setEval = TR_NULL_HANDLE;
  TreePoolHandle header = TR_NULL_HANDLE;
  TreePoolHandle list = TR_NULL_HANDLE;

  int size() const { return code == XS_DISTINCT ? kDistinctSize : kSize; }
  static bool decode(const uint8_t *p, int room, ListStmtNode &out);
  void encode(uint8_t *p) const;
};

struct SetAlgebraNode {
  static constexpr int kSize = 52;
  static constexpr int kOperator = 24, kSetCount = 28;
  TreePoolHandle firstOperand = TR_NULL_HANDLE;
  TreePoolHandle header = TR_NULL_HANDLE;
  uint8_t op = ND_SET_UNION;
  int16_t setCount = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SetAlgebraNode &out);
  void encode(uint8_t *p) const;
};

struct SortKey {
  static constexpr int kSize = 12;
  static constexpr int kNext = 0, kExpression = 2, kValueLength = 4, kValueSize = 6, kOffset = 8, kValueType = 10,
                       kDirection = 11;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle expression = TR_NULL_HANDLE;
  int16_t valueLength = 0;
  int16_t valueSize = 0;
  int16_t offset = 0;
  uint8_t valueType = 0;
  uint8_t direction = ND_SORT_ASCENDING;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SortKey &out);
  void encode(uint8_t *p) const;
};

struct ComputeItem {
  static constexpr int kSize = 4;
  static constexpr int kExpression = 0, kNext = 2;
  TreePoolHandle expression = TR_NULL_HANDLE;
  TreePoolHandle next = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ComputeItem &out);
  void encode(uint8_t *p) const;
};
