// The dictionary lock.
#include "storage/multiuser/mu_dictlock.h"

#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_locks.h"

// MULockSpec turns the mode into a length and offset, and MULockRange locks that range for modes 1
// and 2 or unlocks it for 3 and 4.
int16_t MUDictLock(int mode) {
  int64_t length = 0, offset = 0;
  int16_t rc = MULockSpec(1, mode, 0, &length, &offset);
  if (rc) return rc;
  const int fd = MUMainLockFd();
  if (fd < 0) return 0;
  return MULockRange(fd, mode <= 2 ? F_LOCK : F_ULOCK, length, offset, 1);
}
