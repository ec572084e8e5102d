// The support statements of the form run time that register a number and
// evaluate numbers for the nodes after them: code 46 (a numbered entry of
// the set table, kind 3, such as a form's object id with its occurrence
// count), code 47 (the subscripts of a list of field
// references) and code 89 (the parameters of the next node).
//
// Nodes (int16 words unless said):
//   46, 10 bytes: 0 code | 2 next | 4 int32 number | 8 value, stored in the
//      number's entry (a new one when there is none)
//   47, 6 bytes: 0 code | 2 next | 4 handle of the reference list; a
//      reference, 14 bytes: 0, 2, 4 the three subscript expressions (511
//      absent) | 6, 8, 10 their values | 12 next reference (511 at the end)
//   89, 28 bytes: 0 code | 2 next | 4 .. 14 the six parameter expressions
//      (511 absent) | 16 .. 26 their values
// Each value slot of a present expression receives the expression's value
// as a 16-bit integer (0 for a null); an absent one is left as it is.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int {
  XS_REFERENCE_SUBSCRIPTS = 3,
  XS_REFERENCE_BYTES = 14,
  XS_PARAMETER_COUNT = 6,
  XS_PARAMETER_NODE_BYTES = 28,
};

int16_t XSSetNumberedEntry(TreePoolHandle node, TreePoolHandle *out);
int16_t XSEvaluateCoordinates(TreePoolHandle node, TreePoolHandle *out);
int16_t XSEvaluateParameters(TreePoolHandle node, TreePoolHandle *out);
