// What the writers of INSERT, UPDATE and DELETE texts share (dml_sql.h):
// the statement being written and its pieces of text.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "sqlgateway/analysis/ana_records.h"

namespace sqldml {

// The statement being written, loaded, with a new text chain begun.
struct Writing {
  TreePoolHandle handle = TR_NULL_HANDLE;
  ServerStatement s;
  int context = 0;
  bool keyed = false;                           // the analysis's key list is not empty
  TreePoolHandle condition = TR_NULL_HANDLE;    // the server condition of the item
};
int16_t begin(TreePoolHandle statement, int item, Writing *w);
// Stores the statement's limit node and class back.
int16_t end(const Writing &w, int16_t rc);

int16_t raw(const char *text);
// The owner and table of the item, without alias.
int16_t table(const Writing &w, int item);
// TOP on SQL Server (before the table) and ROWNUM on oracle (ANDed into
// the condition).
int16_t top(Writing &w, TreePoolHandle limit);
int16_t rownum(Writing &w, TreePoolHandle limit);
// " SET column=value, ..." of the assignments (with keys, only those to
// the item's columns).
int16_t setClause(const Writing &w, TreePoolHandle values, int item);
// " WHERE " and the key condition of one row of the item, or without keys
// the condition when there is one; 8281 for keys without one of the item.
int16_t where(const Writing &w, int item);
// " WHERE key IN (SELECT key FROM source [WHERE condition])" when item 0
// of the context names a server-set source; 8281 without a key column.
int16_t serverSetWhere(const Writing &w);

// The target field and the value of an assignment (76 or 169; 511 none).
TreePoolHandle targetOf(TreePoolHandle assignment);
TreePoolHandle valueOf(TreePoolHandle assignment);
// Whether a field reference's column is of a varying text type.
bool varyingColumn(TreePoolHandle field);

}  // namespace sqldml

namespace sqldml {

// A new server statement for the server, made the one being planned
// (sqlgateway/planning); 8212 when the pool is full.
int16_t startStatement(int server, TreePoolHandle *statement);
// Its lists set (batch 0) before its text is written.
int16_t setLists(TreePoolHandle statement);
// Its text stored (output kind 1: the output list carries values sent).
int16_t finish(TreePoolHandle statement, bool withKeys);

// A chain of server statements, each appended after the last one of the
// chain so far (a SELECT may be a chain of runs itself).
struct Chain {
  TreePoolHandle first = TR_NULL_HANDLE;
  int16_t append(TreePoolHandle statement);
};

// The item positions of context 0 that assignments change and that lie on
// a server; they are marked changed in the context (FOR UPDATE reads it).
int markChangedItems(TreePoolHandle values, int *items);

}  // namespace sqldml
