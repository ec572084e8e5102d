// The handlers of the data statements in the executor's table: LIST (1),
// ADD (2), CHANGE (3), DELETE (4), FIND (5), ORDER (6), COMPUTE (8),
// LOCATE (9), dropping an index (10) and the position statements (50 to
// 53), each declared by its module.
#pragma once
#include "interpreter/dml/index_keys.h"
#include "interpreter/dml/xs_add.h"
#include "interpreter/dml/xs_change.h"
#include "interpreter/dml/xs_cursor.h"
#include "interpreter/dml/xs_document.h"
#include "interpreter/dml/xs_find.h"
