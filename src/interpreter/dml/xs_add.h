// ADD (statement code 2) to an entity set or relationship of this
// database: one record, or one per member of a source set (ADD ... FROM;
// a document's lines split into the fields, with a prompt before each
// line when the statement has a prompt list): the assignments evaluated
// into a record buffer, the record written, its index keys added; a record
// refused by its assignments or by a unique index (8007) is deleted again
// and the statement goes on. A target on a foreign server gets its rows
// through the node's INSERT statement instead (prepared once, run per row,
// released at the end): a duplicate on the server is refused as 8007, any
// other failure of the server ends the statement, and a kept set holds
// each added row's member item made from its key values (key width). The
// node is the compiler's (nodes/dml_nodes.h).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The handler of code 2; group 2 (the error to raise, 0, or -1 when it
// raised its own).
int16_t XSAdd(TreePoolHandle node, TreePoolHandle *out);
