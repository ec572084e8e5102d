// SELECT statements for sets on one server: the sort keys that the server
// applies, the row limit in the forms the server kinds take (TOP, LIMIT,
// ROWNUM), and the writers of the statement and its clauses. They write
// into the SQL text buffer (sql_text.h) for the current server.
//
// Sort keys are kept per analysed set context (0 and 1), 20 at most, from
// SQLAddSortKey until SQLGenOrderBy consumes them; their count is the
// context state's (ana_state.h).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int { SQL_MAX_SORT_KEYS = 20 };

// Forms of a row limit; the form of a limit written as "?" is what the
// statement's class records (ROWNUM is then recorded as 0).
enum : int16_t {
  SQL_LIMIT_TOP = 5,
  SQL_LIMIT_LIMIT = 6,
  SQL_LIMIT_ROWNUM = 7,
  SQL_CLASS_ROWNUM = 0,
};

// What SQLAddSortKey gives for a key the server cannot sort by: not a
// message, the same value SQLTranslateSortKeys gives when the agent sorts.
constexpr int16_t SQL_SORT_KEY_REFUSED = 511;

// The largest row limit that is written; a limit at or above it writes nothing.
constexpr int32_t SQL_LIMIT_WRITTEN_BELOW = 2147483646;
// The record limit of a statement that gives none.
constexpr int32_t SQL_LIMIT_NONE = 2147483647;

struct ServerSortKey {
  int32_t keyId = 0;            // the field's object id; for an expression the running counter
  int16_t item = 0;             // item index of a field key
  uint8_t direction = 1;        // 1 ascending, else descending
  TreePoolHandle expression = TR_NULL_HANDLE;
  int16_t spare = -1;
};

// The sort keys of a context (0 or 1); null for another context.
ServerSortKey *SQLSortKeys(int context);
// The running counter that numbers expression keys starts again at 0.
void SQLResetSortKeyCounter();
// Adds a key of the direction for the expression: a field reference with
// its field id and item; any other expression after its agent values have
// become parameters, numbered by the running counter. 0 when added, the
// code of the parameterization, or SQL_SORT_KEY_REFUSED when the key is
// not added (past the twentieth, or its value must be computed by the
// agent): the agent then sorts.
int16_t SQLAddSortKey(int context, TreePoolHandle expression, int direction);

// Whether the limit is a constant (511: none, 2147483647), and its value
// as the statement's record limit takes it.
bool SQLConstantLimit(TreePoolHandle limit, int32_t *value);
// Writes the row limit in the form (SQL_LIMIT_*), with the texts before
// and after the value. A constant limit below 2147483646 is written as its
// value (TOP and LIMIT) or ANDed into *condition as " ROWNUM " <= value;
// any other limit becomes a parameter node (*parameter) whose form goes to
// *position. 0 or the code of the writer or the tree pool; *parameter is
// 511 when no parameter was made.
int16_t SQLGenRowLimit(TreePoolHandle limit, int16_t form, const char *before, const char *after,
                       TreePoolHandle *condition, TreePoolHandle *parameter, int16_t *position);
// The value of a row-limit expression as the statement's record limit
// takes it (null 0, a negative value 2147483647); the running statement's
// own record limit is left as it was.
int32_t SQLRowLimitValue(TreePoolHandle limit);

struct ServerStatement;
// The row limit of a statement in a form (SQLGenRowLimit): a limit written
// as "?" records its form as the statement's class, and TOP's parameter as
// its limit node.
int16_t SQLGenStatementLimit(ServerStatement &s, TreePoolHandle limit, int16_t form, const char *before,
                             const char *after, TreePoolHandle *condition);

// What a SELECT of a context takes from the statement beside its items:
// DISTINCT, the grouping list (the GROUP BY keys, a SortKey chain; 511 for
// aggregates over one group) and its grouped result columns (an
// OutputColumn chain, used instead of the output columns; 511 when not
// grouped), and whether a row limit may
// cut rows on the server (every condition and every item of the context
// is the server's).
struct SQLSelectInputs {
  bool distinct = false;
  TreePoolHandle grouping = TR_NULL_HANDLE;
  TreePoolHandle groupedColumns = TR_NULL_HANDLE;
  TreePoolHandle groupCondition = TR_NULL_HANDLE;  // HAVING of a grouping, 511 none
  bool limitMayBePushed = false;
};
SQLSelectInputs &SQLSelectInput(int context);

// The SELECT of the selected positions first .. first+count-1 of the
// context for the current server statement (the analysis's), in a new text
// chain: the server-set INSERT head of a target statement, DISTINCT, the
// row limit in the server kind's form, the columns, FROM, WHERE with the
// condition, GROUP BY, ORDER BY and FOR UPDATE. The statement records the
// limit parameter, its class and its input list. 0 or the first error.
int16_t SQLGenSelect(int context, TreePoolHandle condition, int first, int count, const uint8_t *selection,
                     TreePoolHandle limit);
// The same SELECT in parentheses, appended to the current text, its
// columns the expressions of an n-ary list of results: TOP on SQL Server
// and LIMIT on postgres and mysql whether or not the limit may be pushed,
// FOR UPDATE in the outermost context while the switch is on (8281 when a
// key of the items is not known). 0 or the first error.
int16_t SQLGenSubSelect(int context, TreePoolHandle condition, int first, int count, const uint8_t *selection,
                        TreePoolHandle limit, TreePoolHandle results);
// The expression writer's sub-select (SQLSubSelect, sql_expr.h): the
// sub-select of a kind-246 comparison written from the analysed state of
// its set evaluation's context, its one column the result. 8201 when the
// server cannot take it (no column, an item not on the statement's server,
// a context no longer the set evaluation's). 0 or the first error.
int16_t SQLGenComparisonSubSelect(TreePoolHandle subquery, int mode);
// The clauses, each appended to the current text; 0 or the first error.
// Output columns in a qualification mode (sql_expr.h).
int16_t SQLGenSelectColumns(int context, TreePoolHandle outputs, int mode, bool withoutOwner);
int16_t SQLGenGroupColumns(TreePoolHandle grouped);
// " FROM " and the table items of the selected positions; an item with a
// join condition is written by its join (the join kinds are restored after).
int16_t SQLGenFrom(int context, int first, int count, const uint8_t *selection);
int16_t SQLGenWhere(TreePoolHandle condition, int mode);
int16_t SQLGenGroupBy(TreePoolHandle grouping);
// The context's sort keys, consumed (its count is 0 afterwards).
int16_t SQLGenOrderBy(int context);
