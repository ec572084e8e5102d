// File-level lock escalation.
#include "storage/multiuser/mu_escalate.h"

#include "storage/files/block_access.h"
#include "storage/multiuser/mu_filetable.h"
#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_locklist.h"
#include "storage/multiuser/mu_locks.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_trace.h"

// Trades a file's block locks for one file-level lock. The shared path holds the whole -2 range
// while it takes the own byte of the -1 range, and gives the block read locks back only once that
// byte is held, so the file stays covered throughout. The exclusive path locks the region in one
// request and leaves FileLock to its caller.
int16_t MUEscalateShared(XFILE *file) {
  MUState &s = MU();
  const int f = file->filenum;
  if (s.opt.lockTrace) MUTraceRequest(6, f, -1);
  if (s.transMode == MU_READ_TRANSACTION) return 0;
  int16_t rc = 0;
  FLEntry *entry = MUFileEntry(file, &rc);
  const int fd = MUMainLockFd();
  const int u = s.opt.users;
  const int64_t intent = MULockOffset(f, -2);
  if (entry) rc = MULockRange(fd, F_LOCK, u, intent, f);
  if (rc == 0) {
    rc = MULockRange(fd, F_LOCK, 1, MULockOffset(f, -1) + s.slot, f);
    // The -2 range is given back (the own byte stays while the file has a
    // write intent), also when the shared lock could not be had.
    if (entry->WCount >= 1)
      MULockOthers(f, -2, F_ULOCK);
    else
      MULockRange(fd, F_ULOCK, u, intent, f);
  }
  // Entries with a shadow copy keep their block lock; only those at Location -1 are read locks
  // that the file lock now replaces.
  if (rc == 0) {
    PIPosition pos;
    PIEntry *e = MULockListLocate(int16_t(f), -1, &pos) ? MULockListAt(pos) : nullptr;
    for (; e; e = MULockListNext(&pos))
      if (e->Location == -1) MULockRange(fd, F_ULOCK, 1, MULockOffset(f, e->BlockNum) + s.slot, f);
    entry->FileLock = MU_FILE_LOCK_SHARED;
  }
  if (s.opt.lockTrace) MUTraceLine(0);
  return rc;
}

int16_t MUEscalateExclusive(XFILE *file) {
  MUState &s = MU();
  const int f = file->filenum;
  if (s.opt.lockTrace) MUTraceRequest(5, f, -1);
  const MULockFileRecord *rec = MULockFileRec(MULockFileOfFile(f));
  // fs counts the -2 and -1 ranges as well as the blocks, so the region starts at -2.
  int16_t rc = MULockRange(MUMainLockFd(), F_LOCK, rec->fs, MULockOffset(f, -2), f);
  if (rc == 0) {
    if (const FLEntry *entry = MUFindFileEntry(int16_t(f))) s.heldLocks -= entry->WCount + entry->RCount;
  }
  if (s.opt.lockTrace) MUTraceLine(0);
  return rc;
}
