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
// The commit keeps these rules (the code and the crash tests name the rule
// they keep by its number):
//  1. No block of a shared file is written in place before its shadow copy
//     and the commit records (begin, lock list, end marked committing) are
//     in the journal and, with "deferred writes" no, on disk.
//  2. The user's bit in translog.vak is set before the first copy-back
//     write, and cleared only after the end record reads committed.
//  3. Every file of the commit is opened before any block is copied back:
//     a file that cannot be opened aborts the commit whole. A commit whose
//     records or bit cannot be written aborts with 8812 and changes no file.
//  4. With "deferred writes" no each copied-back file is synced once before
//     it is closed; the end record is marked committed only after every
//     file of the commit is synced.
//  5. A commit whose records and bit are on disk is decided. A copy-back
//     write or sync that fails after that leaves it pending (its bit set,
//     its shadow copies kept), and the next recovery pass completes it:
//     the commit succeeds with the warning 8847, never with an error the
//     client would take for a rollback.
//  6. Journal blocks go back to the journal's free list only after the bit
//     is cleared, or when the commit never set it.
//  7. Locks are given back only after the copy-back and its syncs ended.
//  8. A recovery copies the whole lock list back again, so that it may run
//     any number of times: a file is extended by what it holds on disk,
//     not by what its header says; the commit counter is never left behind
//     the recovery mark.
//  9. A transaction that a recovery may have overlapped (a recovery ended
//     after it began, or its own pass completed a dead user's commit) ends
//     with 2010, so the caller runs it again on whole files.
// 10. A database file removed while the transaction is open (ERASE of the
//     set whose records it holds) loses the transaction's shadow copies of
//     its blocks at once: the commit never writes them into a file of that
//     number made again, nor fails on the file that is gone. The
//     transaction keeps its locks on those blocks until it ends.
// 11. A recovery reads a dead user's journal as the disk holds it, never
//     from blocks that this process cached in an earlier recovery: the
//     slot's next user rewrites the journal, in the blocks given back under
//     rule 6. A recovery drops what it still caches of the journal before
//     it opens it and closes the journal's slot when it is done.
// 12. The disk space of every file that a commit makes longer is reserved
//     before its records and bit are written: a full disk ends the commit
//     as an abort that changed no file, with 1006, and once the commit is
//     decided its copy-back writes only where the space is the file's
//     (where the file system reserves nothing, the copy-back extends it).
// With "deferred writes" yes nothing is synced (rules 1 and 4 hold only up
// to what the operating system has written): a process that dies loses
// nothing committed, a power loss may (README, Configuration).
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
// and, with "log manager" yes (log_manager.h):
//   logbegin   after the log's begin record
//   logimage   after a before-image, before its block is overwritten
//   restore    between two blocks a restore writes back
// MUSetFaultHook installs a function that runs at each point instead (tests
// that need another action, e.g. a hangup during the copy-back).
#pragma once
#include <cstdint>

#include "storage/files/block_access.h"
#include "storage/multiuser/mu_state.h"
#include "storage/records/record_address.h"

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

// After database file name (a system name, with or without its flag byte)
// was removed: the open transaction forgets its shadow copies of the
// file's blocks, their journal blocks going back to the journal's free
// list, and holds those blocks as read locks (rule 10). Nothing for a name
// without a file number or a file the transaction did not change.
void MUForgetFileChanges(const char *name);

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
