// The shared counters of vaklock.vak.
#include "mu_counters.h"

#include <unistd.h>

#include <algorithm>

#include "bytes.h"
#include "errors.h"
#include "file_io.h"
#include "mu_lockfile.h"
#include "mu_locks.h"
#include "mu_retry.h"
#include "mu_state.h"
#include "os_services.h"

namespace {
// Reads, increments or sets one 4-byte counter in the shared lock file, holding a lock on just
// those bytes so that processes do not lose each other's updates. MUCounter checks the range,
// retries the lock with growing pauses, does the read and any write, then unlocks at a single
// exit.
constexpr int kLongestCounterPause = 3;  // the retry whose pause is the longest (up to 8 ms)
}  // namespace

int16_t MUCounter(int op, int n, int32_t *value) {
  const int fd = MUMainLockFd();
  // Computed in 64 bits so a large n cannot wrap past the range check. With a counterArea of 40, n
  // 9 ends at 40 and passes, while n 10 is refused.
  const int64_t offset = int64_t(n) * 4;
  if (n < 0 || offset + 4 > MU().counterArea || fd < 0) {
    ERRPushText(5, "vaklock.vak");
    ERRRaise(1003);
    return 1003;
  }
  // 5 users give 21 attempts, 30 users give 61.
  const int attempts = std::max(2 * MU().opt.users, 20) + 1;
  int16_t rc = 0;
  for (int i = 0; i < attempts; ++i) {
    // A counter is held only for its read and write: short pauses do.
    if (i > 0) MURetryPause(std::min(i - 1, kLongestCounterPause));
    rc = MULockRange(fd, F_LOCK, 4, offset, 0);
    if (rc == 0) break;
  }
  if (rc) {
    if (n == MU_COUNTER_COMMIT || n == MU_COUNTER_RECOVERY) {
      const int code = n == MU_COUNTER_COMMIT ? 8838 : 8842;
      ERRPushInt16(1, rc);
      ERRRaise(code);
      return int16_t(code);
    }
    // Other counters return the lock's code without raising it here.
    return rc;
  }
  uint8_t bytes[4];
  int16_t result = 0;
  ssize_t got = FIOReadAt(fd, bytes, 4, offset);
  if (got != 4) {
    if (got < 0) ERRRaise(OSErrnoToCode());
    ERRPushText(5, "vaklock.vak");
    ERRPushInt32(21, int32_t(n));
    ERRPushInt32(22, int32_t(got < 0 ? 0 : got));
    ERRRaise(1003);
    result = 1003;
  } else {
    int32_t current = BYTGet32LE(bytes);
    bool write = true;
    if (op == MU_COUNTER_READ) {
      *value = current;
      write = false;
    } else if (op == MU_COUNTER_INCREMENT) {
      // The highest value is never stepped over: nothing is written and *value stays as it was.
      if (current == 2147483647) {
        ERRPushInt16(1, int16_t(n));
        ERRRaise(8831);
        result = 8831;
        write = false;
      } else {
        if (current > 2147482647) {
          ERRPushInt16(1, int16_t(n));
          ERRRaise(8832);
        }
        *value = current + 1;
      }
    }
    // An op that is neither read nor increment arrives here with the caller's *value, which is
    // stored as given.
    if (write) {
      BYTPut32LE(bytes, uint32_t(*value));
      if (!FIOWriteAt(fd, bytes, 4, offset)) {
        ERRPushText(5, "vaklock.vak");
        ERRRaise(1006);
        result = 1006;
      }
    }
  }
  MULockRange(fd, F_ULOCK, 4, offset, 0);
  return result;
}
