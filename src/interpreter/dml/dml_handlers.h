// The handlers of the data statements in the executor's table: LIST (1),
// ADD (2), CHANGE (3), DELETE (4), FIND (5), ORDER (6), COMPUTE (8),
// LOCATE (9), dropping an index (10) and the position statements (50 to
// 53), each declared by its module.
#pragma once
#include "index_keys.h"
#include "xs_add.h"
#include "xs_change.h"
#include "xs_cursor.h"
#include "xs_document.h"
#include "xs_find.h"
