// Statement execution: the bracket around the statement executor. It
// publishes the previous statement's status in the error system variables,
// runs the transaction statements, opens implicit transactions around data
// statements, ends a statement with commit, or with abort and retry after a
// deadlock, and holds the fatal exit and the clean-up at the end of a run.
//
// Between statements the multi-user layer's current transaction is 0: the
// executor keeps the open transaction's number and mode, makes it current
// for each statement and ends it with MUEndTransaction.
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  XS_ERR_LOCK_LIMIT = 8846,
  XS_ERR_FATAL = 9014,
  XS_FATAL_EXIT_STATUS = 98,
};

// Results of XSTransactionControl.
enum : int16_t { XS_TC_HANDLED = 0, XS_TC_DONE = 1, XS_TC_END_SESSION = 2, XS_TC_EXECUTE = 3 };

// The statement code of a fetch that goes on in the open transaction of its
// cursor (no new transaction, no group gate, no retry).
constexpr int16_t XS_CODE_FETCH = -4;

// The executor's transaction state (one per process).
struct TransactionState {
  int32_t number = 0;          // open transaction of the multi-user layer, 0 none
  int16_t mode = 1;            // 1 update, 3 read
  int16_t defaultMode = 1;     // SET option 115
  bool statementTransactions = false;  // SET option 119
  int16_t deadlockCode = 0;    // 2010 when the layer aborted the transaction as a victim
  int16_t retryCounter = 0;
  int16_t retryLimit = 10;     // "transaction retries"; negative: no limit
  int16_t retryDelay = 0;      // "transaction delay", seconds
  bool explicitOpen = false;   // a TRANSACTION statement's transaction is open
  bool running = false;        // XSRunStatement runs
  bool endingItself = false;   // the executor ends the transaction itself
};
TransactionState &XSTransactions();
// The retry allowed and transaction trace switches live in the output settings.

// What later subsystems run at the start of every statement, null until
// they install it: the reset of the scan nodes' outer-join start (set
// evaluation), and the call of a stored procedure on a foreign server for a
// statement of code 95, before any transaction control (-1 the call was
// made, 0 nothing to do, else an error code).
struct XSStatementHooks {
  void (*resetScanPosition)() = nullptr;
  int16_t (*storedProcedureCall)(TreePoolHandle statement) = nullptr;
};
XSStatementHooks &XSStatementHook();

// Runs the statement whose handle the StmtContext holds; 0 or an error code
// (that of a stored-procedure call that failed; other errors are raised).
int16_t XSExecuteStatement(TreePoolHandle statement);
// Runs one statement; 1 when it ended the session (code 90), else 0.
int XSRunStatement(TreePoolHandle statement, TreePoolHandle *out);
// Transaction control by code; one of the XS_TC_ results. *owns is set when
// the statement opened the transaction and owns it.
int16_t XSTransactionControl(int16_t code, TreePoolHandle statement, bool *owns, TreePoolHandle *out);
// The end of a statement: deadlock abort and retry, or the commit of an
// owned transaction; the commit's result.
int16_t XSEndStatement(bool owns);
// Forgets the transaction, cleans up, stops the storage engine, raises 9014
// and exits with status 98.
[[noreturn]] void XSFatalExit();
// End-of-run clean-up: aborts an open transaction, releases the set work
// file, stops the external-function program. Safe to run twice.
void XSCleanup();
// Whether a hang-up waits to end the process.
bool XSHangupPending();
// Clears the deadlock retry counter (each program's statement loop starts so).
void XSClearRetryCounter();

// `$InTransaction` and the explicit transaction flag.
void XSSetTransactionState(char state);
char XSTransactionState();
// SET options 116 and 117: 8846 (raised) while a transaction is open.
int16_t XSSetLockLimit(int16_t value, bool readOnly);
// `$DeadlockReason` in the layout of a system-variable cell: the state byte
// right before the int16 reason code of the last transaction end, at 8.
void XSDeadlockReasonValue(uint8_t *valueArea);

// Fills the multi-user layer's executor hooks (abort notice, deferred
// hang-up, fatal exit), the hang-up action of the run time and its output
// trim and channel line-mode hooks (SET options 95 and 91).
void XSInstallTransactionHooks();
