// STAND-IN for the query optimizer, replaced by the optimizer's own issue:
// the entries the set builder calls, with their real names and arguments.
//
// OPTChooseOrder takes a prescribed first item (the outer-join item)
// first and every other item (relationships of kind 6 have no step) in
// list order; no item gets a predicate of its own and the whole WHERE
// predicate stays the rest, which the set builder puts into one filter
// after the last step. OPTStrategy emits one retrieval step per item: a
// scan (code 26) for an entity set, a relationship of kind 7, a form, a
// menu and an in-core entity set; a stored-set scan (code 28) with its
// layout signature for a stored set; a document step (code 29); and fills
// the set header's arrays for the item's slots from their structure
// records. No index is chosen and no trace is printed.
#pragma once
#include <cstdint>

#include "dict_types.h"
#include "tree_pool.h"

struct SetSpecContext;

// The order of retrieval of the context's items: *steps, items[i] the set
// item record of step i, links[i] 511. An error is raised and items[0]
// set to 511.
int16_t OPTChooseOrder(TreePoolHandle *predicate, TreePoolHandle firstItem, SetSpecContext *contexts,
                       int contextIndex, int *steps, TreePoolHandle *items, TreePoolHandle *links,
                       TreePoolHandle prescribed);
// Emits the retrieval step of one item into the chain of the set
// evaluation; 0 or an error code (raised).
int16_t OPTStrategy(TreePoolHandle item, TreePoolHandle link, TreePoolHandle setEval, SetSpecContext *contexts,
                    int contextIndex);
// A Role (kind 12) stands for the object it belongs to; any other object is
// itself. Null with *code set when the role's object is missing.
DictObject *OPTResolveRole(DictObject *object, int16_t *code);
// Relationship joins come with the optimizer: the first item unchanged.
TreePoolHandle OPTMarkRelationships(TreePoolHandle firstItem, SetSpecContext *contexts);
// The item whose owner is the preserved side of an outer-join comparison:
// none yet (511).
TreePoolHandle OPTOuterJoinItem();
