// Transactions of one agent process: begin, commit and abort, the user's
// journal of shadow copies, the commit records, the transaction table
// translog.vak and the recovery of the commits of dead users. Installing
// the layer (MUTransactionInstall, after MUInstall) makes the locked,
// journalled block access the path of the record and B-tree layers and
// fills the multi-user start-up's transaction steps.
//
// Use by a program or benchmark:
//   MUInstall(); MUTransactionInstall();   // before the configuration is read
//   EIOInit();                             // multi-user start-up
//   int32_t n = MUBegin(MU_UPDATE_TRANSACTION);
//   ... EIOOpen / EIOAdd / BTAdd ...       // blocks go to shadow copies
//   int16_t rc = MUCommit();               // or MUAbort()
//   EIOTerm();
// A commit that returns 2010 was turned into an abort (the caller retries);
// so is an abort after an error that returns 2010.
//
// TEST-ONLY FAULT INJECTION (inert unless set; never set it in a real
// installation): the environment variable VAK_TEST_CRASH_POINT names a
// point of the commit as "<point>" or "<point>:<n>" (the n-th time the
// point is reached in this process, counted from 1; default 1). When it is
// reached the process kills itself with SIGKILL. The points:
//   records    after the begin record, before the journal records are complete
//   committing after the transaction table marks the commit as committing
//   block      between the copy-back of two blocks
//   sync       after a file's last copy-back write, before the file's sync
//   file       between the copy-back of two files
//   clearbit   after the end record is rewritten, before the table bit is cleared
// MUSetFaultHook installs a function that runs at each point instead (tests
// that need another action, e.g. a hangup during the copy-back).
#pragma once
#include <cstdint>

#include "block_access.h"
#include "mu_state.h"
#include "record_address.h"

// How a transaction ends (MUEndTransaction, MUFinishTransaction).
enum : int { MU_ABORT = 0, MU_COMMIT = 1, MU_END_READ = 2 };

// Starts a transaction: aborts a transaction whose lock list is still
// present (2010 raised), resets the lock state and gives the new number.
int32_t MUBeginTransaction();
// Ends transaction n (how 1 commit, 0 abort, 2 end a read transaction);
// the worst error code met (2010 when a commit became an abort). With
// "automatic recovery" an abort runs a recovery pass too, and gives 2010
// when it completed a dead user's commit or when another recovery ended
// after the transaction began: the transaction may have read blocks of a
// half-copied commit, so the error that made the caller abort is to be
// retried.
int16_t MUEndTransaction(int32_t n, int how);
// The work of MUEndTransaction for the journal of user; journalled 0 is
// recovery replaying another user's lock list (no journal records, no table
// locks). *end gets the address of the end record in the journal.
int16_t MUFinishTransaction(int32_t n, int how, int journalled, int user, RecordAddress *end);

// Plain use: MUBeginTransaction and MUSetTransaction(n, mode) in one call;
// commit (a read transaction is ended) and abort of the current transaction.
int32_t MUBegin(int16_t mode);
int16_t MUCommit();
int16_t MUAbort();

// Installs the transaction layer into the multi-user layer and the block
// access path (call after MUInstall, before EIOInit). MUTransactionUninstall
// puts the plain path back.
void MUTransactionInstall();
void MUTransactionUninstall();

// Set while a commit copies its shadow blocks back (the hangup handler reads
// it: a hangup during the copy-back is deferred to the end of the
// transaction).
bool MUCopyBackRunning();

// What the transaction layer asks of the statement executor. Unset fields do
// nothing.
struct MUExecutorHooks {
  // After an abort: clear the executor's current transaction and set its
  // last status (2010).
  void (*transactionAborted)(int16_t status) = nullptr;
  // Whether the executor deferred a hangup during the copy-back.
  bool (*hangupDeferred)() = nullptr;
  // The executor's fatal exit (stops the data manager, ends the process).
  void (*fatalExit)() = nullptr;
};
MUExecutorHooks &MUExecutor();

// The user's journal: its name for a slot (audit path, "/", "vaktrans.",
// slot; 8828 when 256 characters or longer) and the open journal.
int16_t MUJournalName(int slot, char *buffer, int size);
XFILE *MUJournalFile();

// Test-only: a function run at each fault point (null: the environment
// variable decides).
void MUSetFaultHook(void (*hook)(const char *point));
