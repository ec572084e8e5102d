// The multi-user layer's process state: the options read at start-up, the
// layout of the counter, slot and commit bytes of vaklock.vak, the user slot,
// the current transaction, the lock reason, the held-lock counter and the
// lock time-out.
#pragma once
#include <cstdint>

struct MUOptions {
  int users = 100;              // U, "maximum users"
  int concurrentUsers = 0;      // K, "maximum concurrent users" (0: not limited)
  int maxFileNumber = 400;      // "maximum file number"
  int firstFileInRange = 10000; // F, "first file in lock range"
  int lockFileRange = 9999;     // R, "lock file range"
  bool largeFileLocking = false;
  bool automaticRecovery = false;
  bool lockTrace = false;
  bool auditUpdates = false;
  int maxReadCount = 20;
  int maxWriteCount = 20;
  int maxLocks = 500;
  int maxReadonlyLocks = 499;   // the option's value minus 1
  int fileTableSize = 100;
  int fileExtend = 1;
  bool deferredWrites = true;
  bool verifyBuffers = false;
  bool logManager = false;
};

// Lock reasons (index of the last reason a lock failed).
enum : int16_t {
  MU_REASON_NONE = 0,
  MU_REASON_TIME_OUT = 1,
  MU_REASON_RECOVERY = 2,
  MU_REASON_UNKNOWN = 3,
  MU_REASON_UPDATE_IN_READ = 4,
  MU_REASON_DEADLOCK = 5,
  MU_REASON_OUTSIDE_TRANSACTION = 6,
  MU_REASON_DOS_LOCKS = 7,
  MU_REASON_NO_FILE_ENTRY = 8,
  MU_REASON_SEQUENCE = 9,
};

struct MUState {
  bool started = false;         // read by the executor's hangup handler
  MUOptions opt;
  int counterArea = 4;          // S: 4, 8 ("automatic recovery") or 12 ("lock trace")
  int reservedConcurrent = 0;   // X: U when concurrent users are limited, else 0
  int64_t base = 104;           // first byte of the block lock regions
  int16_t slot = -1;            // this process's user slot
  int16_t transMode = 2;        // 1 update, 2 none, 3 read
  int32_t transNumber = 0;      // current transaction (0 none)
  int32_t lastBegun = 0;        // transaction counter: number of the last one begun
  int16_t lockReason = 0;
  int32_t heldLocks = 0;        // held-lock counter
  int16_t lockTimeout = 300;    // one-second tries; negative: wait in the kernel
  int concurrentByte = 0;       // j, the next concurrent-user byte to try
  bool concurrentHeld = false;
  int16_t readLockCount = -1;   // read-lock counter of read transactions
  int64_t lockCalls = 0;        // fcntl calls on the lock files since start (the tests count them)
};

MUState &MU();

// Reads the options and computes the layout (S, X, base).
void MUReadOptions();

// Offsets in vaklock.vak (its byte table is in mu_lockfile.h).
int64_t MUSlotOffset(int slot);
int64_t MUConcurrentOffset(int j);
int64_t MUTransTableOffset();
int64_t MUCommitByteOffset(int slot);

// Current transaction number and mode; number 0 forces mode 2.
void MUSetTransaction(int32_t number, int16_t mode);
int32_t MUCurrentTransaction();
int16_t MUTransactionMode();

// The lock time-out in one-second tries (negative: wait in the kernel; 0: one try).
void MUSetLockTimeout(int16_t seconds);
int16_t MULockTimeout();

// The lock reason: its index, its text ("unknown reason" outside the table),
// setting it, and pushing its text as error argument 1 for 2010.
int16_t MULockReason();
const char *MULockReasonText(int reason);
void MUSetLockReason(int16_t reason);
void MUPushLockReason();
// Sets the reason and gives 2010.
int16_t MULockFailure(int16_t reason);
