// The statements that shape a selection around its set evaluation: the
// grouping node (code 23) with HAVING and aggregates, DISTINCT (24), the
// ordering node (25) and SORT (6), and the lists they carry: sort keys,
// COMPUTE items and computed columns (kind 11). Layouts in
// nodes/retrieval_nodes.h.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  GS_ERR_KEEP_WITH_GROUPING = 4420,
  GS_ERR_MIXED_SERVER_SETS = 7043,  // local and server sets mixed in server mode 2
  GS_ERR_NO_DISTINCT_COLUMNS = 7044,
};

// A sort key {next 511, expression, direction (1 ascending, also when
// omitted, 2 descending)}; the run-time words stay 0. 511 for 511.
TreePoolHandle GSSortKey(TreePoolHandle expression, int direction);
// A COMPUTE item {expression, next 511}; 511 for 511.
TreePoolHandle GSComputeItem(TreePoolHandle expression);
// Appends a sort key or a COMPUTE item to the list (511 empty); the list's
// head.
TreePoolHandle GSAppendSortKey(TreePoolHandle list, TreePoolHandle key);
TreePoolHandle GSAppendComputeItem(TreePoolHandle list, TreePoolHandle item);
// Sort keys that are numeric constants name output columns (from 1): the
// key's expression becomes that column's; a number beyond the columns
// leaves the key as it is.
void GSSortByColumnNumber(TreePoolHandle keys, TreePoolHandle columns);
// A computed column (kind 11) over the expression: a field-reference layout
// with the type, length and decimals given (0 untyped), slot 0 and the
// expression in its expression word.
TreePoolHandle GSComputedColumn(TreePoolHandle expression, uint8_t type, int16_t length, int16_t decimals);
// The decimals a computed column over the expression shows: those of a
// "$tonumber" with a constant second argument, of an aggregate other than
// a count over a field (the field's) or over such a "$tonumber"; -1 for
// any other expression.
int GSColumnDecimals(TreePoolHandle expression);
// The ordering node (code 25) over the set evaluation; with a set object
// (SORT) the SORT node (code 6) over it that names the set. 511 after the
// error was raised.
TreePoolHandle GSOrderNode(TreePoolHandle setEval, TreePoolHandle keys, DictObject *sortSet, int mode);
// The grouping node (code 23). local 1 (first form): *grouping becomes 511
// and every output column and ORDER BY key gets an untyped computed column
// over its expression (its decimals those of GSColumnDecimals, else 0); local 0 (second form): *grouping is the GROUP BY
// list and every output column that is no field reference gets a typed
// computed column. 511 for a set evaluation of 511.
TreePoolHandle GSGroupNode(TreePoolHandle setEval, TreePoolHandle groupBy, TreePoolHandle having,
                           TreePoolHandle orderBy, TreePoolHandle columns, TreePoolHandle distinct, int local,
                           TreePoolHandle *grouping);
// The DISTINCT node (code 24) over the context's selection, or its default
// columns when it has none (7044 when there are none either).
TreePoolHandle GSDistinctNode(TreePoolHandle setEval, int context);
// 1 when the set evaluation's sets are local (also for 511), 0 when they
// are all on a server; local and server sets mixed in server mode 2 raise
// 7043 and give 1.
int GSLocalItems(TreePoolHandle setEval);
