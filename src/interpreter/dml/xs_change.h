// CHANGE (statement code 3) and DELETE (code 4) of the records of a set's
// members in this database, with their index keys. CHANGE starts the new
// record of each assigned item from its current record, applies the
// assignments, moves the keys that changed and rewrites the records in
// place; a member refused by its assignments or a unique index (8007)
// keeps its records and keys. Values may come from a second set read in
// step with the members (FROM: a document's lines split into the fields,
// a field missing from a line leaving its target as it is), with a prompt
// of the member before each. DELETE removes each member's index keys and
// then its record. The nodes are the compiler's (nodes/dml_nodes.h).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The handlers (group 2: the error to raise, or -1).
int16_t XSChange(TreePoolHandle node, TreePoolHandle *out);
int16_t XSDelete(TreePoolHandle node, TreePoolHandle *out);
// CHANGE with the index-build flag: the statement's indexes are created
// anew and every member's keys added; no record is written.
int16_t XSChangeBuildIndexes(TreePoolHandle node);
