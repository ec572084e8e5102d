// Translating ADD, CHANGE and DELETE whose target lies on a server into
// chains of server statements, as the compiler's builders ask for them
// (while the session compiles for server sets):
//
//   ADD     one INSERT of the target's values (purpose of the run time: 50);
//           a source set on a server is read by its own SELECT first (with
//           the SERVERSETS switch on, the INSERT takes that SELECT)
//   CHANGE  one UPDATE per changed item on a server, each keyed by the row
//           the set evaluation fetched (66); or one whole UPDATE with the
//           server condition when the server can do the whole statement
//   DELETE  one keyed DELETE of item 0 (82), or one whole DELETE
//
// A keyed statement has the key columns of its item; its output list holds
// the values it sends, bound to its "?" marks in order (SQLBuildValueColumns).
// A whole statement (no key columns) has its parameters as inputs: the
// assignments' values first, then the server condition's. The set
// evaluation of a whole statement is not planned: its retrieval step's
// server statement stays unplanned (planned 0, no text), for the run time
// runs the whole statement once instead of reading members.
//
// With the SERVERSETS switch on, a CHANGE or DELETE of a named set whose
// item 0 names its rows by a server-set source writes the server-set
// forms (dml_sql.h); when the named set is itself a server set, the set's
// SELECT comes first in the chain and the flag out is 1: the statement's
// rows are the server's business. Without a source the server-set forms
// would change every row of the table: the members are then changed one
// by one by their keys.
//
// Errors of resolution, of the writers and of finishing are returned; the
// builder raises them and builds nothing.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// values: the assignment list (n-ary 241 of {76, field, value} and {169,
// field}); count: the statement's record count; perMember: the statement
// needs its members one by one (a result-set name or a COMPUTE list), so
// no whole UPDATE or DELETE. *statement the first server statement (511
// none), *serverSet 1 when the server statements handle the rows.
int16_t SQLTranslateAdd(TreePoolHandle values, TreePoolHandle count, TreePoolHandle source, TreePoolHandle *statement,
                        int *serverSet);
int16_t SQLTranslateChange(TreePoolHandle setEval, TreePoolHandle values, TreePoolHandle count, int perMember,
                           TreePoolHandle *statement, int *serverSet);
int16_t SQLTranslateDelete(TreePoolHandle setEval, TreePoolHandle count, int perMember, TreePoolHandle *statement,
                           int *serverSet);

// Whether one UPDATE or DELETE can do the whole statement on its server:
// context 0 opened and context 1 not; one item, on a server; its kind 4
// (sets); no sort keys and no pending server set; no candidate and no
// pending CHANGE or ADD; no condition of the statement's own (a condition
// the agent evaluates: a filter step or a step's local part); every
// condition of the context the server's; not perMember; and a row limit
// the server kind can write (none; TOP on SQL Server, ROWNUM on oracle, of
// a constant).
bool SQLWholeStatementAllowed(TreePoolHandle setEval, TreePoolHandle count, int perMember);
// The whole UPDATE of context 0's item: only when every assigned value is
// translatable (*translated 0 otherwise, nothing made). Values become
// parameterized inputs (a value WHERE condition is first wrapped in a
// first-non-null list with an empty text), the server condition's
// parameters follow; afterwards every value is as written again
// (SQLFindParamNodes).
int16_t SQLTranslateChangeAll(TreePoolHandle values, TreePoolHandle count, TreePoolHandle *statement,
                              bool *translated);
// The whole DELETE of context 0's item 0 with the server condition.
int16_t SQLTranslateDeleteAll(TreePoolHandle count, TreePoolHandle *statement, bool *translated);
// Every assignment whose value a parameter node (kind 12) replaced gets
// the expression that parameter stands for back (also inside the
// first-non-null wrap of a value WHERE condition, which is undone).
void SQLFindParamNodes(TreePoolHandle values);

// Fills the compiler's hooks of the three translations.
void SQLInstallDmlHooks();
