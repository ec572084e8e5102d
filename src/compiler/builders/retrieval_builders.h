// The builders of the statements that read sets: LIST, FIND, COMPUTE,
// LOCATE and DISPOSE (the node layouts are those of nodes/retrieval_nodes.h);
// the shaping nodes (grouping, DISTINCT, ordering, sort keys, COMPUTE items)
// are in grouping_builders.h, the set algebra in set_algebra.h.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  GS_ERR_DISPOSE_VARIABLE = 4417,  // DISPOSE of a variable that is not a dictionary variable
  GS_ERR_DISPOSE_OBJECT = 7511,    // DISPOSE of another object than a directory, form or menu
};

// LIST (code 1) over the set evaluation: without columns the default
// columns of the context, or for a document without fields the column of
// its unstructured line; 511 for a set evaluation of 511 or after the
// error was raised.
TreePoolHandle GSBuildList(TreePoolHandle setEval, TreePoolHandle count, TreePoolHandle columns, TreePoolHandle let,
                           int context, const char *targetName, TreePoolHandle grouping);
// COMPUTE (code 8) and LOCATE (code 9); 511 for a set evaluation of 511 or
// after the error was raised.
TreePoolHandle GSBuildCompute(TreePoolHandle setEval, TreePoolHandle count, TreePoolHandle compute,
                              const char *targetName);
TreePoolHandle GSBuildLocate(TreePoolHandle setEval, TreePoolHandle count, const char *setName);
// DISPOSE: a 4-byte copy of the object's id in front of the chain (a form
// or in-core entity set gives the ids of its members); the chain, or 511
// after the error was raised.
TreePoolHandle GSObjectIdList(DictObject *object, TreePoolHandle chain);
// The DISPOSE node (code 60) {60, 511, mode, list}: mode 1 over an n-ary
// list of the chain, modes 2 (ALL) and 3 (SET) with 511.
TreePoolHandle GSPairNode(TreePoolHandle chain, int mode);

// FIND (code 5) over the set evaluation, with the record count (a numeric
// constant), the COMPUTE list (511 none) and the target name; when the
// pending server sets give a server statement and the SERVERSETS switch is
// on, the server wrapper (code 96) in its place. 511 for a set evaluation
// of 511 or after the error was raised.
TreePoolHandle GSBuildFind(TreePoolHandle setEval, const char *targetName, TreePoolHandle count,
                           TreePoolHandle compute);
