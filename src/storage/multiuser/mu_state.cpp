// The multi-user layer's process state and the options it reads.
#include "storage/multiuser/mu_state.h"

#include <cstring>

#include "storage/files/block_access.h"
#include "runtime/errors/errors.h"
#include "runtime/start/options.h"

// Keeps the process's single MUState and turns the configured options into the byte layout of the
// main lock file. MUReadOptions must run first, because the offset functions compute from the
// counter area, user count and reserved bytes it stores. The rest are small accessors for the
// current transaction, the lock time-out and the reason of the last lock failure, which the other
// multi-user code shares through MU().
MUState &MU() {
  static MUState state;
  return state;
}

void MUReadOptions() {
  MUState &s = MU();
  MUOptions &o = s.opt;
  o.users = CNFNumber(OPT_MAXIMUM_USERS);
  if (o.users < 1) o.users = 1;
  o.concurrentUsers = CNFNumber(OPT_MAXIMUM_CONCURRENT_USERS);
  // A limit that could not restrict anyone counts as no limit: with 10 users, K = 10 becomes 0,
  // while K = 9 stays.
  if (o.concurrentUsers >= o.users || o.concurrentUsers < 0) o.concurrentUsers = 0;
  o.maxFileNumber = CNFNumber(OPT_MAXIMUM_FILE_NUMBER);
  if (o.maxFileNumber < 1) o.maxFileNumber = 1;
  o.firstFileInRange = CNFNumber(OPT_FIRST_FILE_IN_LOCK_RANGE);
  if (o.firstFileInRange < 1) o.firstFileInRange = 1;
  o.lockFileRange = CNFNumber(OPT_LOCK_FILE_RANGE);
  if (o.lockFileRange < 1) o.lockFileRange = 1;
  o.largeFileLocking = CNFYes(OPT_LARGE_FILE_LOCKING);
  o.automaticRecovery = CNFYes(OPT_AUTOMATIC_RECOVERY);
  o.lockTrace = CNFYes(OPT_LOCK_TRACE);
  o.auditUpdates = CNFYes(OPT_AUDIT_UPDATES);
  o.maxReadCount = CNFNumber(OPT_MAXIMUM_READ_COUNT);
  o.maxWriteCount = CNFNumber(OPT_MAXIMUM_WRITE_COUNT);
  o.maxLocks = CNFNumber(OPT_MAXIMUM_LOCKS);
  // With its built-in default text the read-only limit follows "buffers".
  bool readonlyDefault = std::strcmp(CNFValue(OPT_MAXIMUM_READONLY_LOCKS), CNFDefault(OPT_MAXIMUM_READONLY_LOCKS)) == 0;
  // The test compares texts, so a configured value spelled like the default also follows
  // "buffers". Either source is reduced by one: 500 gives 499.
  o.maxReadonlyLocks = (readonlyDefault ? CNFNumber(OPT_BUFFERS) : CNFNumber(OPT_MAXIMUM_READONLY_LOCKS)) - 1;
  o.fileTableSize = CNFNumber(OPT_MULTIUSER_FILE_TABLE_SIZE);
  if (o.fileTableSize < 1) o.fileTableSize = 1;
  o.fileExtend = CNFNumber(OPT_FILE_EXTEND);
  o.deferredWrites = CNFYes(OPT_DEFERRED_WRITES);
  o.verifyBuffers = CNFYes(OPT_VERIFY_BUFFERS);
  o.logManager = CNFYes(OPT_LOG_MANAGER);

  // With 100 users, no trace and no recovery, the slots are bytes 4 to 103 and the block regions
  // begin at 104.
  const int64_t u = o.users;
  s.counterArea = o.lockTrace ? 12 : o.automaticRecovery ? 8 : 4;
  // Reserves U bytes whatever K is, so changing K from 2 to 3 moves none of the bytes behind them.
  s.reservedConcurrent = o.concurrentUsers ? o.users : 0;
  const int64_t x = s.reservedConcurrent;
  if (o.lockTrace)
    s.base = 2 * u + 15 + x;
  else if (o.automaticRecovery)
    s.base = 2 * u + 11 + x;
  else
    s.base = u + 4 + x;
  // Reading the options again discards a time-out set through MUSetLockTimeout.
  s.lockTimeout = 300;
}

int64_t MUSlotOffset(int slot) { return int64_t(MU().counterArea) + slot; }
int64_t MUConcurrentOffset(int j) { return int64_t(MU().counterArea) + MU().opt.users + j; }
// With recovery on, no trace, 100 users and no concurrent limit this is 8 + 100 + 0 + 1 = 109.
int64_t MUTransTableOffset() { return int64_t(MU().counterArea) + MU().opt.users + MU().reservedConcurrent + 1; }
int64_t MUCommitByteOffset(int slot) {
  return int64_t(MU().counterArea) + MU().opt.users + MU().reservedConcurrent + 4 + slot;
}

void MUSetTransaction(int32_t number, int16_t mode) {
  BIOEpochStep();
  MU().transNumber = number;
  MU().transMode = number == 0 ? int16_t(MU_NO_TRANSACTION) : mode;
}
int32_t MUCurrentTransaction() { return MU().transNumber; }
int16_t MUTransactionMode() { return MU().transMode; }

void MUSetLockTimeout(int16_t seconds) { MU().lockTimeout = seconds; }
int16_t MULockTimeout() { return MU().lockTimeout; }

// Indexed by the MU_REASON_ values, so the order here must match that enum.
static const char *const kReasons[] = {
    "normal completion",
    "time out",
    "transaction recovery",
    "unknown reason",
    "an update in a read transaction",
    "a deadlock",
    "a lock request outside a transaction",
    "problems converting DOS locks",
    "no free file entry",
    "could not access sequence number",
};

int16_t MULockReason() { return MU().lockReason; }
const char *MULockReasonText(int reason) {
  if (reason < 0 || reason >= int(sizeof kReasons / sizeof kReasons[0])) return kReasons[MU_REASON_UNKNOWN];
  return kReasons[reason];
}
void MUSetLockReason(int16_t reason) { MU().lockReason = reason; }
void MUPushLockReason() { ERRPushText(ERR_SLOT_VALUE, MULockReasonText(MU().lockReason)); }
// Every reason yields the same code, so the cause survives only in lockReason. Nothing is raised
// here; the caller pushes the text and raises the error itself.
int16_t MULockFailure(int16_t reason) {
  MU().lockReason = reason;
  return EC_DEADLOCK;
}
