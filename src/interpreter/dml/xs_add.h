// ADD (statement code 2) of one record to an entity set or relationship of
// this database: its assignments evaluated into a record buffer, the record
// written, its index keys added; a record refused by its assignments or by
// a unique index (8007) is deleted again. The node is the compiler's
// (nodes/dml_nodes.h).
#pragma once
#include <cstdint>

#include "tree_pool.h"

// The handler of code 2; group 2 (the error to raise, 0, or -1 when it
// raised its own).
int16_t XSAdd(TreePoolHandle node, TreePoolHandle *out);
