// The evaluator's entry to the built-in functions of text, numbers and
// conversions, dates and times and edit masks: evaluates the arguments of
// a compiled call, computes the function and fills the result descriptor.
// Text results live in a buffer named by the node's result slot, made by
// the binder at the static length of the call (EVBindBuiltin) or, for a
// call evaluated unbound, at its first evaluation, and made larger when a
// later value needs more. Text arguments are taken at their display
// length (a counted text padded with blanks to its capacity) except where
// a function takes counted text by its count ($length, $insert, $concat).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

// The binder's part for a built-in call whose operands are bound: the
// result buffer at the static length of the call; for $mask the mask
// argument evaluated and compiled for the value's static type. Nothing for
// other kinds.
void EVBindBuiltin(int16_t kind, TreePoolHandle node);
// Kinds of one to three operands; false when the kind is none of these.
bool EVEvalBuiltin(int16_t kind, TreePoolHandle node, ValueDescriptor *result);
// The n-ary kinds $concat, $squeeze, $replace and $fill; false for others.
bool EVEvalBuiltinNary(int16_t kind, TreePoolHandle node, ValueDescriptor *result);
// The result buffer named by the slot at slotOffset of the node, holding at
// least need bytes (made or made larger as needed); null when the pool
// refuses it.
uint8_t *EVBuiltinBuffer(TreePoolHandle node, int slotOffset, int need);
