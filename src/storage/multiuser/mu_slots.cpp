// User slots and concurrent-user bytes.
#include "storage/multiuser/mu_slots.h"

#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_locks.h"
#include "storage/multiuser/mu_retry.h"
#include "storage/multiuser/mu_state.h"

// Claims single bytes of the main lock file as limited resources: a user slot for the whole
// session and, when limited, one of K concurrent-user bytes per transaction. The slot search
// passes over busy bytes, while the concurrent search tries every byte once and then waits on one.
// concurrentByte names the byte to try or the one held, so it must not change while concurrentHeld
// is set.
int16_t MUAllocUserSlot(int16_t *slot) {
  const int fd = MUMainLockFd();
  const int u = MU().opt.users;
  for (int i = 0; i < u; ++i) {
    int16_t rc = MULockRange(fd, F_TLOCK, 1, MUSlotOffset(i), 0);
    if (rc == 0) {
      *slot = int16_t(i);
      return 0;
    }
    if (rc != EC_LOCK_HELD) return rc;
  }
  ERRPushInt16(ERR_SLOT_VALUE, int16_t(u));
  ERRRaise(EC_USER_SLOTS_FULL);
  return EC_USER_SLOTS_FULL;
}

int16_t MUTakeConcurrentSlot() {
  MUState &s = MU();
  const int k = s.opt.concurrentUsers;
  if (k == 0 || s.concurrentHeld) return 0;
  const int fd = MUMainLockFd();
  for (int retry = 0;;) {
    for (int tried = 0; tried < k; ++tried) {
      int16_t rc = MULockRange(fd, F_TLOCK, 1, MUConcurrentOffset(s.concurrentByte), 0);
      if (rc == 0) {
        s.concurrentHeld = true;
        return 0;
      }
      if (rc != EC_LOCK_HELD) return rc;
      // With K = 3 and a start at byte 2, the round tries 2, 0 and 1 and comes back to 2, the byte
      // waited for below.
      s.concurrentByte = (s.concurrentByte + 1) % k;
    }
    // All K are busy: wait for one of them.
    int16_t rc = MULockRange(fd, F_LOCK, 1, MUConcurrentOffset(s.concurrentByte), 0);
    if (rc == 0) {
      s.concurrentHeld = true;
      return 0;
    }
    if (rc != EC_DEADLOCK) return rc;
    s.concurrentByte = (s.concurrentByte + 1) % k;
    MURetryPause(retry++);
  }
}

void MUReleaseConcurrentSlot() {
  MUState &s = MU();
  if (!s.concurrentHeld) return;
  MULockRange(MUMainLockFd(), F_ULOCK, 1, MUConcurrentOffset(s.concurrentByte), 0);
  s.concurrentHeld = false;
}
