// The SQL texts that change rows of a set on a server: INSERT (VALUES, or
// a source SELECT), the keyed or conditional UPDATE and DELETE, and the
// UPDATE and DELETE of a server set. Each writer starts a new text chain
// (sql_text.h) for the statement the analysis is planning (its key list is
// the analysis's: a statement with key columns changes one row named by
// its keys, one without changes every row its condition selects), in the
// dialect and kind of the current server; the caller stores the text
// (SQLFinishStatement). Names go through the object-name writer, which
// writes only plain identifiers.
//
// Items are table positions of the analysis's current context; the
// condition of a statement is the server condition of its item there.
// A value list is an n-ary list of assignments {76, field, value} or
// {169, field} (no value). What a value is written as:
//
//   statement                   $serverfunction   other value     no value
//   INSERT                      its SQL           ?  (1)          ?  (1)
//   UPDATE with keys, and the
//   UPDATE of a server set      its SQL           ?               ?
//   UPDATE without keys         its SQL           its SQL (2)     ?
//
//   (1) ZEVARUV.VRTRIM(?) on oracle for a column of a varying text type
//   (2) a parameter node (kind 12) into a column of a varying text type
//       gets the conversion RTRIM(?), on oracle ZEVARUV.VRTRIM(?)
//
// Every "?" of a value is bound from the statement's output list (one
// column per value, in order; SQLBuildValueColumns), except in an UPDATE
// without keys, whose parameters are its input columns. (The UPDATE of a
// server set has the key columns of its item, whose first it names in its
// sub-select; its values are bound as the keyed UPDATE's are.)
//
// Row limits: TOP after "UPDATE " or "DELETE " on SQL Server, ROWNUM ANDed
// into the condition on oracle; the other kinds write none.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// "INSERT INTO owner.table (columns) " and either the text of the source
// SELECT (the stored text of that server statement, 511 none) or
// " VALUES (values)". Item 0 is the target.
int16_t SQLGenInsert(TreePoolHandle statement, TreePoolHandle values, TreePoolHandle sourceSelect);
// "UPDATE owner.table SET column=value, ..." over the assignments to the
// item's columns (with keys; without keys every assignment), then
// " WHERE " and the key condition of one row (with keys), or the
// condition (without keys, none: no WHERE). 8281 when the statement has
// keys but none of the item, or the key of the set is not known.
int16_t SQLGenUpdate(TreePoolHandle statement, TreePoolHandle values, int item, TreePoolHandle rowLimit);
// The UPDATE of the rows of a server set: the SET clause of every
// assignment, and with a server-set source (the join condition of item 0
// of the context, the expression that names the set's rows) " WHERE key IN
// (SELECT key FROM source [WHERE condition])" over the first key column;
// 8281 with a source and no key column.
int16_t SQLGenUpdateServerSet(TreePoolHandle statement, TreePoolHandle values, int item, TreePoolHandle rowLimit);
// "DELETE  FROM owner.table" of item 0, then the WHERE as for UPDATE.
int16_t SQLGenDelete(TreePoolHandle statement, TreePoolHandle rowLimit);
// The DELETE of the rows of a server set, with the WHERE of
// SQLGenUpdateServerSet.
int16_t SQLGenDeleteServerSet(TreePoolHandle statement, TreePoolHandle rowLimit);
