// Planning the server statements of a statement's retrievals at its end:
// the set contexts that have server items are resolved step by step, the
// items of each retrieval step are cut into runs of consecutive items on
// one server, and every run becomes one ServerStatement with its column
// lists, its key condition and its SELECT text, stored when it is finished.
//
// Positions are places in a context's order of retrieval; the item at a
// position is the context state's retrievalOrder entry. A selection string
// holds one byte per position (non-zero: the item takes part).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/memory/tree_pool.h"

struct DictObject;
struct ServerStatement;

enum : int16_t {
  SQL_ERR_NO_JOIN_STEP = 8216,  // a retrieval step finds no join step of its set evaluation
  SQL_ERR_KEY_UNKNOWN = 8281,   // a key condition, FOR UPDATE or keyed UPDATE or DELETE without a known key
};

// One run of a retrieval step: consecutive positions read by one statement.
struct SQLItemRun {
  int server = 0;
  int first = 0;  // position
  int count = 0;
};

// Cuts the positions first .. first+count-1 into runs by the servers of
// their items (server[position]: 1 local, 0 joins any server): a local item
// closes the open run; with onePerItem every server item is a run of its
// own; a server item opens a run when none is open, and closes the open
// run and opens a new one when both servers are known and differ; items of
// server 0 join the open run.
std::vector<SQLItemRun> SQLCutRuns(const uint8_t *server, int first, int count, bool onePerItem);

// The end of a statement: every analysed context with server items is
// resolved (SQLResolveContext); nothing in server-statement mode 3 when the
// statement uses only server sets and none was planned since. *result
// (when given) gets the server statement of the last step, which is then
// its target. 0 or the first error.
int16_t SQLResolveServerSets(TreePoolHandle rowLimit, TreePoolHandle *result);
// The retrieval steps of the context's set evaluation, each planned
// (SQLPlanSetStep); then the pending server set and a pending CHANGE or
// ADD. 8216 when an entity set, relationship or named set of the context
// is read by no step.
int16_t SQLResolveContext(int context, TreePoolHandle rowLimit, TreePoolHandle *result);
// A step of an entity set or relationship (or a named set while server
// sets are on) is one SELECT (SQLPlanSelect); a named set's items are cut
// into runs (SQLPlanItems). The last statement of the step's chain takes
// the row limit.
int16_t SQLPlanSetStep(int context, const struct RetrievalStep &step, const struct SetTableEntry &entry,
                       TreePoolHandle rowLimit);
// Makes the statement the one being planned for the server, with empty
// lists (the analysis's too) and a fresh text buffer; 0 or the code of
// the pool.
int16_t SQLBeginStatement(TreePoolHandle statement, int server, ServerStatement *s);
// The analysis's lists go into the statement, which is planned now (1000,
// class 0, the batch; the count of server statements rises); a batch
// above 1 matches its keys with its outputs (SQLMatchKeys).
int16_t SQLSetStatementLists(TreePoolHandle statement, ServerStatement *s, int32_t batch);
// Whether a named set is filled on its server: "$DefaultSet" while the
// statement met it as a server set, or a set whose descriptor says so.
bool SQLIsServerSet(DictObject *set);
// The items first .. first+count-1 of the context read by one SELECT of
// the statement, with their join, key and output columns and the server
// condition of the first item.
int16_t SQLPlanSelect(int context, TreePoolHandle statement, int first, int count, TreePoolHandle rowLimit);
// The items cut into runs on one server, each a statement chained after
// the given one; serverSet: the statement fills a server set.
int16_t SQLPlanItems(int context, TreePoolHandle statement, bool onePerItem, int first, int count, bool serverSet,
                     TreePoolHandle rowLimit);
// One run: its key columns, the output columns of its used items, the
// batch (1 for one row at a time, else the block factor), the key
// condition for a batch of rows and the SELECT; an idle run (no item used)
// gets its lists and no text.
int16_t SQLPlanRun(int context, TreePoolHandle statement, int server, int first, int count, const uint8_t *used,
                   bool serverSet, TreePoolHandle rowLimit);

// Each key column's indicator gets the position (from 0) of the output
// column whose field reference has the same field and item, or -1.
int16_t SQLMatchKeys(TreePoolHandle keys, TreePoolHandle outputs);

// The condition that selects rowCount rows of the selected items of the
// positions first .. first+count-1 of the current context by their keys
// (the key list of the analysis): per key column "column = ?" with a key
// parameter node, the columns ANDed; one key column gives "column IN (?,
// ...)" with rowCount marks; several are ORed rowCount times, sharing their
// key parameter nodes. *condition is 511 when no key column belongs to the
// range. 0, 8281 when the key of a set could not be determined, or 5002.
int16_t SQLGenKeyCondition(int first, int count, TreePoolHandle *condition, int rowCount, const uint8_t *selection);

// The end of a planned statement without server procedures: the text
// buffers are joined and stored as the statement's text, its procedure
// handle is 511. Output kind and keys describe the variables a server
// procedure would take; *procedure (when given) is 511. 0 or 8212.
int16_t SQLFinishStatement(TreePoolHandle statement, int outputKind, bool withKeys, TreePoolHandle *procedure);

// The longest chain of server statements that is walked (a loop in a saved
// chain ends there).
enum : int { SQL_MAX_CHAIN = 255 };

// Before a set run reads a step whose chain of server statements is
// planned: 0 when each can run; else 8275 is raised with the server's alias
// (argument 2) while the call-level interface has not been started or the
// server is not connected, and returned.
int16_t SQLOpenServerStatements(TreePoolHandle first);

// The lines of a chain of server statements for the tree dumper: per
// statement its server, kind, planned mark, batch, class, target and
// server-set marks, the output, input and key columns (type, length,
// nullable, indicator; a field reference's field and slot) and its text.
std::string SQLDumpServerStatements(TreePoolHandle first);

// Fills the compiler's hooks of the planning: the end of a statement, the
// translations of ADD, CHANGE and DELETE and the dump of its server
// statements (the programs' start-up calls it after
// SQLInstallHooks; tests of the analysis alone leave it out).
void SQLInstallPlanningHooks();
