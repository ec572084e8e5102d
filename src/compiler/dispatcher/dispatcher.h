// The statement dispatcher and the compiler's session start and end: every
// compiled statement is handed to CMPDispatchStatement, which records it in
// the StmtContext and, by its code's class, runs it (statement executor or
// form run time), keeps it, appends it to the code file (compile mode) or
// saves the pool for a client's prepared command; with accounting on it
// writes a CPU-time line per statement. Beside it the query optimizer's
// start.
#pragma once
#include <cstdint>

#include "compiler/codefile/code_file.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"

// Runs, keeps or compiles the statement; 0 or the class's failure code
// (5003, 5006; 5004 in compile mode; 9979). *out is 511 unless the keep
// flag is 1 and the statement ran: then the StmtContext's statement handle.
int16_t CMPDispatchStatement(TreePoolHandle statement, int keep, TreePoolHandle *out);
// Empties the statement region of the pool before each statement and
// releases the statement-scope entries of the pointer table.
void CMPResetStatementPool();
// The session's start: pool, StmtContext, persistent page and the start-up
// statements 55, 100 and 120, then the optimizer; 0 or the failing step's code.
int16_t CMPStartup(int ignored, const char *terminalName, int length);
// Dispatches the end-of-session statement {90, 511}; the dispatcher's
// result. Releases every entry of the pointer table.
int16_t CMPEndSession();
// The virtual screen's size that the form start-up reported.
void CMPScreenSize(int16_t *rows, int16_t *columns);
// The running program's accounting switch (until SET sets it).
void CMPSetAccounting(int on);

// The query optimizer's start: default cost factors and config.str.
int16_t OPTStartup();
