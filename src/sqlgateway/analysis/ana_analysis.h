// The server-part analysis of a statement, as the compiler calls it while
// it builds the statement: the reset before the parser runs, the start of a
// set context's field list, the registration of the server fields that the
// statement uses, the candidate for one whole server statement, the opening
// of a set context, sorting on the server, and the installation of the
// compiler's gateway hooks. The analysis runs only while the applicable
// server-statement mode is 2 or 3.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "sqlgateway/sql_expr.h"  // SQL_ERR_NO_TEMPLATE (8201)

struct DictObject;

// The server-statement mode that applies now: the compile-time one while
// the compiler writes a code file, else the interactive one.
int SQLServerStatementMode();

// Start of every statement: context 0; for both analysed contexts no server
// items, not opened, no candidate, no pending CHANGE or ADD; no statement
// being planned, its column lists and the registrations empty and
// registration off (they name nodes of the pool, which the statement starts
// afresh). The set builder forgets the statement's named sets itself.
void SQLResetAnalysis();
// Empties the registration list and turns registration on or off.
void SQLStartSetList(int on);
// Registers the server fields of an expression; 0, 7036 (argument 3 the
// set's and the field's names), 8201 or 8212.
int16_t SQLScanExprFields(TreePoolHandle expression);
// Registers the field references of an expression walked by the operand
// classes of the current server's dialect; 0, 8201 or an error of
// SQLScanExprFields.
int16_t SQLScanServerExpr(TreePoolHandle expression);
// Registers the fields of a condition (511: nothing); the first error.
int16_t SQLScanCondition(TreePoolHandle condition);
// The statement handle when the whole set evaluation of the context can
// go to one server as one statement (the context is then marked and its
// item copy takes over the compiler's kept marks); else 511.
TreePoolHandle SQLServerSetCandidate(TreePoolHandle statement, int context);
// The compiler builds the set evaluation of the context (handle 511
// when the compiler passes none): the context is opened for the analysis.
void SQLOpenSetContext(TreePoolHandle handle, int context);
// Sorting on the server (see ana_sort.cpp): the statement when the server
// sorts, 511 when the compiler builds its sort step; *error 0 or the code.
TreePoolHandle SQLTranslateSortKeys(DictObject *object, TreePoolHandle statement, TreePoolHandle sortKeys,
                                    int16_t *error, int context, int noFallback);

// Fills the compiler's hooks of the analysis (context opened, field
// registered, candidate, sort keys, conditions, retrieval steps).
void SQLInstallAnalysisHooks();
