// What the evaluator's files share among themselves.
#pragma once
#include <cstdint>

#include "compiler/nodes/node_access.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

// The value of host variable n of the current client statement (direction
// 1 input, 2 output; row 0); char and alpha text lose their trailing blanks
// and a NUL that ends the text.
void EVHostVariable(int direction, int n, ValueDescriptor *result);
// Kinds 15 to 238: operators, functions and the other kinds of one to
// three operands.
void EVEvalOperator(int16_t kind, TreePoolHandle node, ValueDescriptor *result);
// A comparison, AND, OR or NOT decoded once (decoded_nodes.h): what
// EVEvalOperator gives for the node.
struct DecodedNode;
void EVEvalDecodedOperator(const DecodedNode &node, ValueDescriptor *result);
// The bytes of the result buffer the node's 16-bit slot names, when the
// buffer holds at least length bytes; null (nothing to write through) when
// the slot holds 511 or names no such place. Inlined: aggregates ask at
// every member.
inline uint8_t *EVResultBuffer(TreePoolHandle slot, int length) {
  if (slot == TR_NULL_HANDLE) return nullptr;
  return NDPeek(slot, length < 1 ? 1 : length);
}
// Variables held in the set table (kinds 4, 9 and 14): the node's cached
// entry, found or made at its first evaluation; kind 9 one element by its
// subscript.
void EVStoredVariable(int16_t kind, uint8_t *p, TreePoolHandle node, ValueDescriptor *result);
// Stores a value into the target of an assignment: converted into the
// target's type, length and scale, and its state written into the state
// byte before the target's data.
void EVAssignField(TreePoolHandle node, ValueDescriptor *target, const ValueDescriptor *value);
// An assignment to a text slot (target kind 7 or 8): a copy of the value's
// text (empty when it has none) becomes the target's data and is noted
// under the target node.
void EVAssignText(TreePoolHandle target, ValueDescriptor *r, const ValueDescriptor *value);
// The assignment node (kind 76).
void EVAssign(TreePoolHandle node, ValueDescriptor *result);
// The aggregates (kinds 98 to 104) and DISTINCT (173) under the aggregate
// switch; their binding: the accumulators and the remembered value (p the
// node's bytes).
void EVAggregate(int16_t kind, TreePoolHandle node, ValueDescriptor *result);
void EVDistinctValue(TreePoolHandle node, ValueDescriptor *result);
void EVBindAggregate(int16_t kind, uint8_t *p);
void EVBindDistinct(uint8_t *p);
// Notes that a document field was delivered with its line-end sequences
// turned into newlines (EVLineEndsConverted).
void EVNoteLineEndsConverted();
