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

enum : int16_t {
  SQL_ERR_NO_JOIN_STEP = 8216,  // a retrieval step finds no join step of its set specification
  SQL_ERR_KEY_UNKNOWN = 8281,   // a key condition or FOR UPDATE over a set whose key is not known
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

// The lines of a chain of server statements for the tree dumper: per
// statement its server, kind, planned mark, batch, class, target and
// server-set marks, the output, input and key columns (type, length,
// nullable, indicator; a field reference's field and slot) and its text.
std::string SQLDumpServerStatements(TreePoolHandle first);

// Fills the compiler's hooks of the planning: the end of a statement and
// the dump of its server statements.
void SQLInstallPlanningHooks();
