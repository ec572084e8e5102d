// The one table from expression node kind to layout class, shared by every
// walker of expression trees (field-reference test, condition split, stored
// nodes, typing, binding, evaluation, the dumper, the SQL text writer): the
// node's size, which of its words are child expressions, and where its
// result slot is (a word the evaluator fills with a work area when it binds
// the node; 511 from the builder).
//
//   kinds      class                 size       children          result slot
//   0, 1       constant              12         -                 -
//   2, 3, 11   field reference       40         22 (expression)   -
//   4-6, 14    variable reference    24         -                 -
//   7          argument number       4          -                 -
//   8          name-tree reference   16         -                 -
//   9          variable by node      24         8 (target)        -
//   10         set-slot reference    12         -                 -
//   12, 13     indirect operand      10         2, 6              -
//   15, 16     deferred name         40         - (never evaluated)
//   17         literal SQL text      6          -                 -
//   18-97      binary                8          2, 4              6
//   98-104     aggregate             8          2                 4 (and 6)
//   105-204    unary                 6          2                 4
//   169        target value          6          2, 4              -
//   205-237    three-argument func.  10         2, 4, 6           8
//   210        range (BETWEEN)       8          2, 4, 6           -
//   220-222    quantifier leaf       2          -                 -
//   238        form or window text   8          - (word 2: field) 6
//   239 and up n-ary                 6 + 2n     6, 8, ...         4
//   246        subquery              16         2, 10             -
// Kinds 18, 19 and 25 to 39 (and the other gaps of the ranges) take the
// layout of their range. The third operand of a ternary node, and every
// child word, may be 511.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum ExprLayoutClass : uint8_t {
  ELC_CONSTANT,
  ELC_FIELD_REF,
  ELC_VARIABLE,
  ELC_ARG_NUMBER,
  ELC_NAME_TREE,
  ELC_VAR_BY_NODE,
  ELC_SET_SLOT,
  ELC_INDIRECT,
  ELC_DEFERRED,
  ELC_SQL_TEXT,
  ELC_BINARY,
  ELC_AGGREGATE,
  ELC_UNARY,
  ELC_TARGET_VALUE,
  ELC_FUNCTION3,
  ELC_RANGE,
  ELC_QUANTIFIER,
  ELC_TEXT_ITEM,
  ELC_NARY,
  ELC_SUBQUERY,
  ELC_INVALID,  // a negative kind: no node
};

constexpr int ELC_MAX_FIXED_CHILDREN = 3;
constexpr int ELC_NARY_COUNT_OFFSET = 2;
constexpr int ELC_NARY_ARGS_OFFSET = 6;

struct ExprLayout {
  ExprLayoutClass cls;
  int16_t size;                                  // bytes; n-ary: without the arguments
  uint8_t childCount;                            // fixed child words
  uint8_t childOffsets[ELC_MAX_FIXED_CHILDREN];  // byte offsets of the child words
  int8_t resultSlot;                             // byte offset of the result slot; -1 none
  bool counted;                                  // n-ary: count at 2, arguments from 6
  bool evaluated;                                // false for deferred names and invalid kinds
};

// The layout of a kind (ELC_INVALID, size 0, for a negative kind).
ExprLayout NDExprLayout(int kind);
// The size of the node at p of room bytes (n-ary nodes with their
// arguments); -1 when the node, or its argument count, does not fit in the
// room or the count is negative.
int NDExprNodeSize(const uint8_t *p, int room);
// The child handles of the node at p of room bytes, fixed children first
// then n-ary arguments, at most max; the number of children, or -1 when
// the node does not fit. 511 children are included as they are stored.
int NDExprChildren(const uint8_t *p, int room, TreePoolHandle *out, int max);
