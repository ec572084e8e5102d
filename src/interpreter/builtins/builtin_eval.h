// The evaluator's entry to the built-in functions of text, numbers and
// conversions, dates and times and edit masks: evaluates the arguments of
// a compiled call, computes the function and fills the result descriptor.
// Text results live in a buffer named by the node's result slot, made at
// the first evaluation and made larger when a later value needs more.
#pragma once
#include <cstdint>

#include "tree_pool.h"
#include "values.h"

// Kinds of one to three operands; false when the kind is none of these.
bool EVEvalBuiltin(int16_t kind, TreePoolHandle node, ValueDescriptor *result);
// The n-ary kinds $concat, $squeeze, $replace and $fill; false for others.
bool EVEvalBuiltinNary(int16_t kind, TreePoolHandle node, ValueDescriptor *result);
