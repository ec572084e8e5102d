// Tree-pool allocation for the evaluator's neighbours: data that must
// outlive the statement (the compiler, the optimizer and the SQL gateway)
// goes into the persistent region, front 2 of the tree pool.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// Takes length bytes from the persistent region, copies data into them when
// data is given, and returns the handle; 511 when the region is full (the
// tree pool has then raised 5001 or 5002).
TreePoolHandle EVAllocPersistent(const void *data, int32_t length);
