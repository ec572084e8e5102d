// CHANGE (statement code 3) and DELETE (code 4) of the records of a set's
// members in this database, with their index keys. CHANGE starts the new
// record of each assigned item from its current record, applies the
// assignments, moves the keys that changed and rewrites the records in
// place; a member refused by its assignments or a unique index (8007)
// keeps its records and keys. Values may come from a second set read in
// step with the members (FROM: a document's lines split into the fields,
// a field missing from a line leaving its target as it is), with a prompt
// of the member before each. DELETE removes each member's index keys and
// then its record. Items on a foreign server change through the node's
// chain of UPDATE statements, or DELETE's statement (dml/server_dml.h):
// keyed ones run per member with the member's key (a duplicate refuses the
// member as 8007, a member without key value as 8270, and the statement
// goes on; any other failure of the server ends it); one without key
// columns changes the whole set on the server at once, reads no member and
// leaves $MemberCount at 0. The nodes are the compiler's
// (nodes/dml_nodes.h).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The handlers (group 2: the error to raise, or -1).
int16_t XSChange(TreePoolHandle node, TreePoolHandle *out);
int16_t XSDelete(TreePoolHandle node, TreePoolHandle *out);
// CHANGE with the index-build flag: the statement's indexes are created
// anew and every member's keys added; no record is written.
int16_t XSChangeBuildIndexes(TreePoolHandle node);
