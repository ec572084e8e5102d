// Expressions that the dictionary stores with an object (a relationship's
// or a role's join condition, a derived field's defining expression): the
// storing of a compiled tree into the object's record list and the loading
// of it back into the statement region for another set context.
//
// One listed record per node, in prefix order: the node, then each of its
// operands whose word is not 511 (binary: left, right; aggregate and unary:
// the operand; ternary: the three, the third unless 511; n-ary: the
// arguments from the last to the first; a kind-9 variable its target). A
// constant is followed by one record of its value's bytes. In a stored
// record every operand word is 0 when an operand record follows and 511
// when none does, and a result slot is 511: stored records hold no pool
// handle.
//
//   node                                   record
//   field reference (kinds 2, 3)           40 bytes: 16 i16 the set's
//                                          position in the defining
//                                          statement minus 1 (-1 its first
//                                          set) | 12 u32 0 | 22 i16 511
//   variable reference (kinds 4, 9)        24 bytes
//   constant (0, 1), set slot (10)         12 bytes (a set slot's slot as
//                                          a field's, its address 0)
//   binary, aggregate, unary, ternary      10 bytes, shorter nodes padded
//                                          with zero bytes
//   n-ary                                  6 + 2 × argument count
//
// Kinds that name the running program or the running statement (5 and 14
// parameters and local variables, 6 the program's result, 7 argument
// numbers, 8 name-tree references, host variables, and nodes that hold
// pool handles of their own: 11-13, 15-17, 238, 246, quantifier leaves)
// cannot be stored: 7880. Aggregates outside a report: 7862.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  GS_ERR_STORED_POSITION = 7004,
  GS_ERR_STORED_OBJECT = 7032,
  GS_ERR_NO_STORED_EXPRESSION = 7033,
  GS_ERR_STORED_LOCKED = 7045,
  FC_ERR_AGGREGATE = 7862,
  FC_ERR_NOT_STORABLE = 7880,
};

// Modes of GSLoadStoredExpression: a derived field's expression (7033 when
// it has none), a relationship's join condition, a role's condition.
enum : int { GS_LOAD_FIELD = 5, GS_LOAD_RELATIONSHIP = 6, GS_LOAD_ROLE = 12 };

// Where the loaded references point: a stored slot of -1 is the given
// position, a slot k from 0 is positions[k] (7004 beyond count); without a
// table the given position is the only entry. Slots become context × 20 +
// position.
struct StoredBase {
  int context = 0;
  int position = 0;
  const int16_t *positions = nullptr;
  int count = 0;
};

// Stores the tree node by node into the open record list (offset 8) of the
// descriptor in slot; 0 or the first failure's code (raised).
int16_t FCStoreExpression(DescriptorSlot *slot, TreePoolHandle expression);

// Loads the expression stored with the object into the statement region,
// re-based as the base says; 511 when the object stores none (mode 5: 7033
// raised with its name) or after an error was raised (*code, when given,
// receives 0 or the code).
TreePoolHandle GSLoadStoredExpression(int mode, DictObject *object, const StoredBase &base, int16_t *code = nullptr);
