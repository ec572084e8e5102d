// The output list (statement code 17): OUTPUT and the lines of a text block
// in generate mode write their expressions as one line to the output
// channel, or, when the current client statement has output host
// variables, as the one row of the client's reply.
//
// Statement node, 8 bytes: 0 code 17 | 2 plan (511: the list refers to no
// record field) | 4 column chain (nodes/column_nodes.h) | 6 line-end flag
// (1; 0 when the line goes on with the next write).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The node over a column chain; setSpec and context are those of a list
// over a set (511 and 0 without). 511 when the pool is full.
TreePoolHandle RTOutputNode(TreePoolHandle setSpec, TreePoolHandle columns, int lineEnd, int context);
// Writes the list as a line.
void XSOutputLine(TreePoolHandle node);
// Fills the client's output host variables from the list (one row per
// client statement).
void XSOutputToClient(TreePoolHandle node);
// The executor's handler of code 17.
int16_t XSOutputStatement(TreePoolHandle node, TreePoolHandle *out);
