// The shared counters of vaklock.vak.
#include "storage/multiuser/mu_counters.h"

#include <unistd.h>

#include <algorithm>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_locks.h"
#include "storage/multiuser/mu_retry.h"
#include "storage/multiuser/mu_state.h"
#include "runtime/os/os_services.h"

namespace {
// Gives processes a common set of numbered 32-bit counters, stored one after another in the lock
// file. MUCounter locks the four bytes of one counter, reads them, returns or changes the value
// and unlocks, so an increment is one step as seen by other callers that use the same lock.
constexpr int kLongestCounterPause = 3;  // the retry whose pause is the longest (up to 8 ms)
}  // namespace

// *value is the output of a read or increment and the input of any other op. It is meaningful only
// when 0 is returned.
int16_t MUCounter(int op, int n, int32_t *value) {
  const int fd = MUMainLockFd();
  const int64_t offset = int64_t(n) * 4;
  if (n < 0 || offset + 4 > MU().counterArea || fd < 0) {
    ERRPushText(ERR_SLOT_SUBJECT, "vaklock.vak");
    ERRRaise(EC_SHORT_READ);
    return EC_SHORT_READ;
  }
  const int attempts = std::max(2 * MU().opt.users, 20) + 1;
  int16_t rc = 0;
  for (int i = 0; i < attempts; ++i) {
    // A counter is held only for its read and write: short pauses do.
    if (i > 0) MURetryPause(std::min(i - 1, kLongestCounterPause));
    rc = MULockRange(fd, F_LOCK, 4, offset, 0);
    if (rc == 0) break;
  }
  if (rc) {
    // Failing to lock these two counters gets its own raised code, with the lock's code as
    // argument.
    if (n == MU_COUNTER_COMMIT || n == MU_COUNTER_RECOVERY) {
      const int code = n == MU_COUNTER_COMMIT ? 8838 : 8842;
      ERRPushInt16(ERR_SLOT_VALUE, rc);
      ERRRaise(code);
      return int16_t(code);
    }
    return rc;
  }
  uint8_t bytes[4];
  int16_t result = 0;
  ssize_t got = FIOReadAt(fd, bytes, 4, offset);
  if (got != 4) {
    // A failed read raises the system error first and is then reported with a count of 0; a short
    // read reports the bytes it got.
    if (got < 0) ERRRaise(OSErrnoToCode());
    ERRPushText(ERR_SLOT_SUBJECT, "vaklock.vak");
    ERRPushInt32(ERR_SLOT_NUMBER, int32_t(n));
    ERRPushInt32(ERR_SLOT_COUNT, int32_t(got < 0 ? 0 : got));
    ERRRaise(EC_SHORT_READ);
    result = EC_SHORT_READ;
  } else {
    int32_t current = BYTGet32LE(bytes);
    bool write = true;
    if (op == MU_COUNTER_READ) {
      *value = current;
      write = false;
    } else if (op == MU_COUNTER_INCREMENT) {
      if (current == 2147483647) {
        ERRPushInt16(ERR_SLOT_VALUE, int16_t(n));
        ERRRaise(EC_COMMIT_NUMBER_MAX);
        result = EC_COMMIT_NUMBER_MAX;
        write = false;
      } else {
        // Only a warning: from 2147482648 on, the increment still goes ahead and result stays 0.
        if (current > 2147482647) {
          ERRPushInt16(ERR_SLOT_VALUE, int16_t(n));
          ERRRaise(EC_COMMIT_NUMBER_NEAR_MAX);
        }
        *value = current + 1;
      }
    }
    if (write) {
      BYTPut32LE(bytes, uint32_t(*value));
      if (!FIOWriteAt(fd, bytes, 4, offset)) {
        ERRPushText(ERR_SLOT_SUBJECT, "vaklock.vak");
        ERRRaise(EC_WRITE_FAILED);
        result = EC_WRITE_FAILED;
      }
    }
  }
  // Nothing returns between taking the lock and this line, so read, limit and write errors release
  // it too.
  MULockRange(fd, F_ULOCK, 4, offset, 0);
  return result;
}
