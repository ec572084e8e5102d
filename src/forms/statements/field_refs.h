// The check of a statement's field references against the open display,
// with the evaluation of their subscripts (statement 47), and the
// attribute query of the expression evaluator that stands on it.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// Checks a chain of form references (compiler/nodes/form_nodes.h) against
// the live buffer: a display reference (kind 3) must name the current
// display, a form reference (kind 1) a component loaded at state 1; the
// others pass. 3504 without an open display, 3507 for a reference outside
// it, 5003 when a subscript's evaluation failed. The subscripts' values
// are stored in the references' value words (-1 until evaluated).
int16_t FMCheckFieldRefs(TreePoolHandle references);
// The attribute query of the evaluator's field-attribute node (kind 238):
// the reference is checked (a failing check answers 0, text untouched),
// then FMQueryAttribute writes the attribute into the 256-byte text.
// Non-zero when it answered.
int FMQueryFieldAttribute(TreePoolHandle reference, int attribute, char *text);
// The answer of an attribute query over a checked reference list: 1 when
// it wrote the attribute's text, else 0.
int FMQueryAttribute(TreePoolHandle references, int attribute, char *text);
