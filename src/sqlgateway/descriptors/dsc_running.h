// Binding values into the variables of a built statement descriptor, storing
// fetched values back into fields, and running the CPI operations of a
// server statement. Every operation but fetch, close and release first
// begins the statement's server transaction (SQLBeginWork) when none is
// active; the CPI's status is then mapped (SQLMapStatus) and the mapped
// error returned.
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"

struct ServerStatement;

enum : int16_t {
  SQL_ERR_KEY_NO_VALUE = EC_SERVER_NO_VALUE,  // a field reference among the inputs has no value
  SQL_ERR_NO_STATEMENT = 8349,    // a fetch without a statement
  SQL_NO_MORE_ROWS = EC_SERVER_NO_MORE_ROWS,  // a fetch past the last row (raises nothing)
};

// Each input column's expression is evaluated and converted into its
// variable (indicator 0, the column's scale the value's, text padded); a
// null value sets the indicator -1, or gives 8270 when the expression is a
// field reference. A column without expression is the upper bound of a
// prefix range: the value of the column before it, without trailing
// blanks, followed by the server's prefix-range character. The limit of a
// TOP goes into the long-data variable.
int16_t SQLBindInputs(TreePoolHandle statement);
// Each bound key column (indicator not -1): 1 at once when one has no
// value, else converted and padded; 0.
int16_t SQLBindKeyInputs(TreePoolHandle statement);
// The output list as the SET or VALUES of an UPDATE or INSERT: each value
// converted, a null one with indicator -1.
void SQLBindSetValues(TreePoolHandle statement);
// Each output column with an expression: the column's value (null when its
// indicator is negative) converted into the field it names, whose state
// byte is set from the result.
void SQLStoreOutputs(TreePoolHandle statement);

// Prepares the statement on its server's connection with its batch, then
// writes the SQL trace.
int16_t SQLPrepare(TreePoolHandle statement);
// The SQL trace, while SET SQLTRACE is on: unless the program runs from the
// console, "name[line] " of the running program and the statement's source
// line; then "SQL Syntax: ", the statement's text and a line end, all on
// the trace channel and flushed.
void SQLTraceStatement(const ServerStatement &statement);
int16_t SQLOpenCursor(TreePoolHandle statement);
// 0 with the outputs stored, 8250 after the last row, 8349 without a
// statement, or the mapped error.
int16_t SQLFetch(TreePoolHandle statement);
// Sends nothing while the statement is not planned.
int16_t SQLCloseCursor(TreePoolHandle statement);
// A keyed fetch when the descriptor has saved rows, else open, fetch and
// close; outputs stored when a row came.
int16_t SQLFetchOne(TreePoolHandle statement);
int16_t SQLExecInsert(TreePoolHandle statement);
// Without a key list the inputs are bound (8270 executes nothing) and the
// row count is the CPI's; with keys the set values and the keys are bound
// (a key without value executes nothing and gives 0).
int16_t SQLExecUpdate(TreePoolHandle statement, int32_t *rows = nullptr);
int16_t SQLExecDelete(TreePoolHandle statement, int32_t *rows = nullptr);
int16_t SQLRelease(TreePoolHandle statement);
