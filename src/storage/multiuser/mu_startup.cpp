// Start and stop of the multi-user layer.
#include "storage/multiuser/mu_startup.h"

#include "storage/files/block_access.h"
#include "storage/files/buffer_cache.h"
#include "storage/multiuser/mu_filetable.h"
#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_locklist.h"
#include "storage/multiuser/mu_slots.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_trace.h"
#include "runtime/start/runtime_hooks.h"
#include "storage/storage_engine.h"

namespace {

// Ties the storage engine's start and stop to the multi-user layer and runs the transaction
// layer's optional steps from the table in MULayer(). MUInstall registers the entry points;
// MUStartup then reads the options, opens the cache and lock file, takes a user slot and only then
// does the work that depends on the slot. It returns at the first failing step without undoing
// earlier ones, which is left to MUShutdown.
int16_t engineShutdown() {
  MUShutdown();
  return 0;
}
void engineLockPath(const char *path) { MURegisterLockFile(0, 2, 0, path); }
void hookLockPath(int number, const char *path) { EIOSetLockPath(number, 2, 0, path); }

const EIOEngine multiUserEngine = {MUStartup, engineShutdown, engineLockPath};

}  // namespace

void MUInstall() {
  EIOSetEngine(&multiUserEngine);
  RTHooks().eioSetLockPath = hookLockPath;
}

MUTransactionLayer &MULayer() {
  static MUTransactionLayer layer;
  return layer;
}

void MUAbortTransaction() {
  if (MULayer().abortTransaction) {
    MULayer().abortTransaction();
    return;
  }
  MUReleaseAll(0, 1);
  MUReleaseConcurrentSlot();
  MUSetTransaction(0, MU_NO_TRANSACTION);
}

int16_t MUStartup() {
  MUState &s = MU();
  const MUTransactionLayer &layer = MULayer();
  MUSetTransaction(0, MU_NO_TRANSACTION);
  s.started = true;
  // Cleared before any step can fail, so that MUShutdown after a failed start can tell that no
  // slot was taken and writes no end line to the trace.
  s.slot = -1;
  s.concurrentHeld = false;
  MUReadOptions();
  MUSizeLockFiles();
  MULockFileRec(0);
  // MUBeginTransaction increments before use, so the first transaction of the session gets number
  // 2.
  s.lastBegun = 1;
  MUReleaseAll(0, 0);

  int16_t rc = BIOInit();
  if (rc) return rc;
  rc = MUOpenMainLockFile();
  if (rc) return rc;
  if (s.opt.automaticRecovery && layer.openTransactionTable) {
    rc = layer.openTransactionTable();
    if (rc) return rc;
  }
  rc = MUAllocUserSlot(&s.slot);
  if (rc) return rc;
  // Spreads the agents' first tries: with K = 3, slot 5 starts at byte 2 and slot 6 at byte 0.
  if (s.opt.concurrentUsers) s.concurrentByte = s.slot % s.opt.concurrentUsers;
  if (s.opt.lockTrace) {
    MUUserTrace(0);
    MUOpenLockTrace();
  }
  // Must come before openJournal, since this slot's journal may still hold the commit of a dead
  // user. The step returns nothing; a failed recovery of that commit is reported by openJournal.
  if (s.opt.automaticRecovery && layer.recoverDeadUsers) layer.recoverDeadUsers();
  if (layer.openJournal) {
    rc = layer.openJournal();
    if (rc) return rc;
  }
  rc = MUAllocFileTable(s.opt.fileTableSize);
  if (rc) return rc;
  MUSetTransaction(0, MU_NO_TRANSACTION);
  if (layer.checkJournal) {
    rc = layer.checkJournal();
    if (rc) return rc;
  }
  if (s.opt.logManager && layer.startLog) return layer.startLog();
  return 0;
}

void MUShutdown() {
  MUState &s = MU();
  const MUTransactionLayer &layer = MULayer();
  if (s.opt.lockTrace && s.slot >= 0) {
    MUUserTrace(1);
    MUCloseLockTrace();
  }
  if (layer.closeJournal) layer.closeJournal();
  if (s.opt.logManager && layer.stopLog) layer.stopLog();
  if (layer.closeTransactionTable) layer.closeTransactionTable();
  BIOTerm();
  MUReleaseAll(0, 0);
  MUFreeFileTable();
  // Closing the lock files gives back every lock of the process, its user
  // slot included.
  MUCloseLockFiles();
  s.slot = -1;
  s.concurrentHeld = false;
  MUSetTransaction(0, MU_NO_TRANSACTION);
  s.started = false;
}
