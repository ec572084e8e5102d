// ADD (statement code 2) to an entity set or relationship of this
// database: one record, or one per member of a source set (ADD ... FROM;
// a document's lines split into the fields, with a prompt before each
// line when the statement has a prompt list): the assignments evaluated
// into a record buffer, the record written, its index keys added; a record
// refused by its assignments or by a unique index (8007) is deleted again
// and the statement goes on. The node is the compiler's
// (nodes/dml_nodes.h).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The handler of code 2; group 2 (the error to raise, 0, or -1 when it
// raised its own).
int16_t XSAdd(TreePoolHandle node, TreePoolHandle *out);
