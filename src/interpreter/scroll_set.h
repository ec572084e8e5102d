// Code 14 of the form run time: a named set scrolled behind a form. The
// set's current member moves as NEXT, PREVIOUS, TOP or BOTTOM say, but
// never so far that fewer members than the form's rows are left to show;
// then the nested chain shows the members from there.
//
// Node, 10 bytes (int16 words): 0 code | 2 next | 4 handle of the move: a
//   node of code 50 to 53 as the position statements have it (xs_find.h) |
//   6 the rows the form shows | 8 the nested chain (511 none)
// The out handle receives a node of 4 bytes: int32 -1 when the move
// reached an end of the set (TOP or PREVIOUS from the first member; NEXT
// or BOTTOM when the members left fit in the rows, unless NEXT moved by
// 0), else the members left from the new current member. A missing or
// empty set does nothing (out 511).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int { XS_SCROLL_NODE_BYTES = 10, XS_SCROLL_ANSWER_BYTES = 4 };

int16_t XSScrollNamedSet(TreePoolHandle node, TreePoolHandle *out);
