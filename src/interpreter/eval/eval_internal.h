// What the evaluator's files share among themselves.
#pragma once
#include <cstdint>

#include "tree_pool.h"
#include "values.h"

// The value of host variable n of the current client statement (direction
// 1 input, 2 output; row 0); char and alpha text lose their trailing blanks
// and a NUL that ends the text.
void EVHostVariable(int direction, int n, ValueDescriptor *result);
// Kinds 15 to 238: operators, functions and the other kinds of one to
// three operands.
void EVEvalOperator(int16_t kind, TreePoolHandle node, ValueDescriptor *result);
// The bytes of the result buffer the node's 16-bit slot names, when the
// buffer holds at least length bytes; null (nothing to write through) when
// the slot holds 511 or names no such place.
uint8_t *EVResultBuffer(TreePoolHandle slot, int length);
