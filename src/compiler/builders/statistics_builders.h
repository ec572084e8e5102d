// SET SIZE object number and SET SELECTIVITY member number number number:
// the optimizer's figures of an object, stored at once (OBJSetStatistics).
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

// The values are number constants (511: none, read as 1.0, the factor that
// stands for the optimizer's default). 0, or 1 after the error was raised.
int16_t GSSetStatistics(DictObject *object, TreePoolHandle first, TreePoolHandle second, TreePoolHandle third);
