// Static typing of expression trees: what an expression will yield, found
// without evaluating it (a few constant lengths are read on the way). The
// caller initialises the descriptor; kinds without a static type leave it
// as it was. Never allocates, never raises.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

// The longest text result.
constexpr int16_t CMP_TEXT_MAX = 32763;

// Fills type and length (leaves also decimals and the state 1); 511 leaves
// the descriptor unchanged.
void CMPTypeOfNode(TreePoolHandle node, ValueDescriptor *out);
// The n-ary part (kinds 239 and up).
void CMPTypeOfList(TreePoolHandle node, ValueDescriptor *out);
// The length a value of the descriptor's type takes as text.
int16_t CMPDisplayLength(const ValueDescriptor &d);
