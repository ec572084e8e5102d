// The kind-to-layout-class table of expression nodes.
#include "compiler/nodes/expr_layout.h"

#include "runtime/values/bytes.h"
#include "compiler/nodes/expr_kinds.h"

namespace {

// Maps an expression kind to its layout and uses that layout to measure a node and list its
// children. The low operand kinds come from a table, later ones from a switch over special kinds
// and then from range tests. NDExprNodeSize reads the kind from the node and adds the arguments of
// n-ary nodes; NDExprChildren calls it first, so child words are read only from a node that fits
// its room. A change to one row therefore reaches both functions.
constexpr ExprLayout row(ExprLayoutClass cls, int size, int n = 0, int c0 = 0, int c1 = 0, int c2 = 0,
                         int result = -1, bool counted = false, bool evaluated = true) {
  return ExprLayout{cls, int16_t(size), uint8_t(n), {uint8_t(c0), uint8_t(c1), uint8_t(c2)}, int8_t(result),
                    counted, evaluated};
}

// Kinds 0 to 14, each its own row.
constexpr ExprLayout kOperandRows[15] = {
    row(ELC_CONSTANT, 12),            // 0 null constant
    row(ELC_CONSTANT, 12),            // 1 constant, host variable
    row(ELC_FIELD_REF, 40, 1, 22),    // 2 field reference
    row(ELC_FIELD_REF, 40, 1, 22),    // 3 document field reference
    row(ELC_VARIABLE, 24),            // 4 variable object
    row(ELC_VARIABLE, 24),            // 5 procedure parameter or local variable
    row(ELC_VARIABLE, 24),            // 6 the program's result variable
    row(ELC_ARG_NUMBER, 4),           // 7 {7, argument number}
    row(ELC_NAME_TREE, 16),           // 8 name of the local name tree
    row(ELC_VAR_BY_NODE, 24, 1, 8),   // 9 variable given by its target word
    row(ELC_SET_SLOT, 12),            // 10 set-slot reference
    row(ELC_FIELD_REF, 40, 1, 22),    // 11 computed column
    row(ELC_INDIRECT, 10, 2, 2, 6),   // 12 indirect operand
    row(ELC_INDIRECT, 10, 2, 2, 6),   // 13 indirect operand
    row(ELC_VARIABLE, 24),            // 14 local variable of local kind 5
};

}  // namespace

ExprLayout NDExprLayout(int kind) {
  if (kind < 0) return row(ELC_INVALID, 0, 0, 0, 0, 0, -1, false, false);
  if (kind < EK_FIRST_BINARY) return kOperandRows[kind];
  switch (kind) {
    case EK_DEFERRED_NAME:
    case EK_DEFERRED_QUALIFIED:
      return row(ELC_DEFERRED, 40, 0, 0, 0, 0, -1, false, false);
    case EK_SQL_TEXT:
      return row(ELC_SQL_TEXT, 6);
    case EK_TARGET_VALUE:
      return row(ELC_TARGET_VALUE, 6, 2, 2, 4);
    // Kind 210 lies inside the three-argument range, so it must be caught before the range tests;
    // there it would get 10 bytes and a result slot at 8 instead of 8 bytes and none.
    case EK_RANGE:
      return row(ELC_RANGE, 8, 3, 2, 4, 6);
    case EK_QUANTIFIER_SINGLE:
    case EK_QUANTIFIER_ALL:
    case EK_QUANTIFIER_ANY:
      return row(ELC_QUANTIFIER, 2);
    case EK_TEXT_ITEM:
      return row(ELC_TEXT_ITEM, 8, 0, 0, 0, 0, 6);
    case EK_SUBQUERY:
      return row(ELC_SUBQUERY, 16, 2, 2, 10);
    default:
      break;
  }
  // The tests check upper bounds only and so depend on their ascending order: kind 100 fails the
  // binary test and stops at the aggregate one.
  if (kind <= EK_LAST_BINARY) return row(ELC_BINARY, 8, 2, 2, 4, 0, 6);
  if (kind <= EK_LAST_AGGREGATE) return row(ELC_AGGREGATE, 8, 1, 2, 0, 0, 4);
  if (kind <= EK_LAST_UNARY) return row(ELC_UNARY, 6, 1, 2, 0, 0, 4);
  if (kind <= EK_LAST_TERNARY) return row(ELC_FUNCTION3, 10, 3, 2, 4, 6, 8);
  // The size here is only the 6-byte head; the counted flag tells callers to add the arguments.
  return row(ELC_NARY, ELC_NARY_ARGS_OFFSET, 0, 0, 0, 0, 4, true);
}

int NDExprNodeSize(const uint8_t *p, int room) {
  if (room < 2) return -1;
  ExprLayout l = NDExprLayout(BYTGet16LE(p));
  // For an n-ary node this also proves that the 6-byte head is there, so the count word can be
  // read below.
  if (l.cls == ELC_INVALID || l.size > room) return -1;
  if (!l.counted) return l.size;
  int count = BYTGet16LE(p + ELC_NARY_COUNT_OFFSET);
  // A count of 3 gives 6 + 2 * 3 = 12 bytes; with a room of 10 the result is -1.
  int size = ELC_NARY_ARGS_OFFSET + 2 * count;
  return count < 0 || size > room ? -1 : size;
}

// Output stops silently at max, so a result equal to max may mean that further children exist.
int NDExprChildren(const uint8_t *p, int room, TreePoolHandle *out, int max) {
  int size = NDExprNodeSize(p, room);
  if (size < 0) return -1;
  ExprLayout l = NDExprLayout(BYTGet16LE(p));
  int n = 0;
  for (int i = 0; i < l.childCount && n < max; ++i) out[n++] = BYTGetU16LE(p + l.childOffsets[i]);
  // size already includes the checked arguments: for 12 bytes the loop reads offsets 6, 8 and 10.
  if (l.counted)
    for (int off = ELC_NARY_ARGS_OFFSET; off + 2 <= size && n < max; off += 2) out[n++] = BYTGetU16LE(p + off);
  return n;
}
