// The builders of the statements that read sets: FIND so far (the node
// layouts are those of nodes/retrieval_nodes.h).
#pragma once
#include <cstdint>

#include "tree_pool.h"

// FIND (code 5) over the set evaluation, with the record count (a numeric
// constant), the COMPUTE list (511 none) and the target name; when the
// pending server sets give a server statement and the SERVERSETS switch is
// on, the server wrapper (code 96) in its place. 511 for a set evaluation
// of 511 or after the error was raised.
TreePoolHandle GSBuildFind(TreePoolHandle setEval, const char *targetName, TreePoolHandle count,
                           TreePoolHandle compute);
