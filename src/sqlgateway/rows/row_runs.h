// Server rows of set runs: what the set executor asks of the gateway for
// the chain of server statements of one retrieval step (the statements
// bound to the run's record buffers, built and prepared, their items, the
// key buffers of their items, their key values saved and loaded, batches
// of key rows bound), filled into the interpreter's hook table.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// Binds every column of the chain's statements against the record buffers
// (n of them, for the set context given), builds each statement's
// descriptor (the first one as the one SELECT of a scan unless
// chainSelects, every other one as a SELECT of a chain) and prepares it;
// *largest is the largest batch of the chain. Statements that are not
// active are left alone. 0 or the code raised.
int16_t SQLPrepareSetStatements(TreePoolHandle first, bool chainSelects, uint8_t *const *records, int n, int context,
                                int32_t *largest);
// Marks (1) in items (20 bytes) the items whose fields the statement's
// output and key columns name; *next its next statement, *batch its batch.
// 1 when the statement is active (planned, with a text or a procedure),
// else 0.
int SQLStatementItems(TreePoolHandle statement, uint8_t *items, TreePoolHandle *next, int32_t *batch);
// Whether the statement's SELECT computes the grouping of its retrieval:
// the planner gives it the grouped columns (an aggregate or a computed
// column among its outputs) only when the server groups; a SELECT whose
// outputs are all fields delivers rows the agent groups (regrouping rows
// that are groups already by the same keys changes nothing).
bool SQLGroupedRows(TreePoolHandle statement);
void SQLInstallRowHooks();
