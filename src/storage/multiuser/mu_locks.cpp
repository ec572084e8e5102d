// Byte-range block locks on the lock files.
#include "storage/multiuser/mu_locks.h"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <vector>

#include "storage/files/block_access.h"
#include "storage/files/buffer_cache.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_trace.h"
#include "runtime/os/os_services.h"

namespace {

bool busy(int err) { return err == EACCES || err == EAGAIN; }

// One fcntl call on length bytes at offset; 0 or errno.
int lockCall(int fd, int cmd, struct flock *fl, short type, int64_t length, int64_t offset) {
  *fl = {};
  fl->l_type = type;
  fl->l_whence = SEEK_SET;
  fl->l_start = off_t(offset);
  fl->l_len = off_t(length);
  ++MU().lockCalls;
  return fcntl(fd, cmd, fl) == 0 ? 0 : errno;
}

// One lock call (exclusive locks only, as lockf takes them); 0 or errno.
int lockOnce(int fd, int cmd, short type, int64_t length, int64_t offset) {
  struct flock fl;
  return lockCall(fd, cmd, &fl, type, length, offset);
}

// Tries of a held part without sleeping before the kernel's wait.
constexpr int kSpinTries = 200;

struct ByteSpan {
  int64_t offset, length;
};

// The part of [offset, offset + length) that a lock of another process
// covers (all of it when the kernel cannot say); false when none does.
bool heldByOther(int fd, int f, int64_t offset, int64_t length, ByteSpan *part) {
  if (f >= MU().opt.firstFileInRange) fd = MULockFdForFile(f);
  struct flock fl;
  *part = {offset, length};
  if (fd < 0 || lockCall(fd, F_GETLK, &fl, F_WRLCK, length, offset) != 0) return true;
  if (fl.l_type == F_UNLCK) return false;
  const int64_t end = offset + length;
  const int64_t start = std::max<int64_t>(offset, fl.l_start);
  const int64_t stop = fl.l_len == 0 ? end : std::min<int64_t>(end, int64_t(fl.l_start) + fl.l_len);
  if (start >= stop) return false;
  *part = {start, stop - start};
  return true;
}

// Takes every free byte of [offset, offset + length): what it got goes to
// *got, the parts other processes hold to *held. 0 or a code other than
// busy.
int16_t takeFree(int fd, int f, int64_t offset, int64_t length, std::vector<ByteSpan> *got,
                 std::vector<ByteSpan> *held) {
  while (length > 0) {
    int16_t rc = MULockRange(fd, F_TLOCK, length, offset, f);
    if (rc == 0) {
      got->push_back({offset, length});
      return 0;
    }
    if (rc != EC_LOCK_HELD) return rc;
    ByteSpan part;
    if (!heldByOther(fd, f, offset, length, &part)) continue;  // given back meanwhile
    held->push_back(part);
    rc = takeFree(fd, f, offset, part.offset - offset, got, held);
    if (rc) return rc;
    length = offset + length - (part.offset + part.length);
    offset = part.offset + part.length;
  }
  return 0;
}

// Takes the own byte of the write-intent range (-2) of f; the whole -1 range
// is held meanwhile, so that no file-level shared lock exists at that moment.
int16_t takeWriteIntent(int fd, int f, bool tryMode, uint8_t fileLock) {
  const int u = MU().opt.users;
  const int slot = MU().slot;
  for (;;) {
    const int64_t shared = MULockOffset(f, -1);
    const int64_t intent = MULockOffset(f, -2) + slot;
    int16_t rc = tryMode ? MULockRange(fd, F_TLOCK, u, shared, f) : MULockWhole(fd, f, u, shared);
    if (rc) return rc;
    int16_t got = MULockRange(fd, F_TLOCK, 1, intent, f);
    if (fileLock == MU_FILE_LOCK_SHARED)
      MULockOthers(f, -1, F_ULOCK);
    else
      MULockRange(fd, F_ULOCK, u, shared, f);
    if (got != EC_LOCK_HELD) return got;
    if (tryMode) return EC_LOCK_HELD;
    // Someone escalating to a file-level shared lock holds the whole -2
    // range: wait until it is done, then start again.
    rc = MULockRange(fd, F_LOCK, 1, intent, f);
    if (rc) return rc;
    MULockRange(fd, F_ULOCK, 1, intent, f);
  }
}

// A writer that waits for a block's range holds every byte of it that no
// reader holds meanwhile, the byte of the last user slot among them (as
// long as that user does not read the block). A transaction that holds no
// lock yet and finds that byte held waits until it is free before it takes
// its own byte, so that readers that begin one transaction after the other
// do not keep the waiting writer out. Holding nothing, it cannot close a
// circle of waits.
void letWriterThrough(int fd, int f, int64_t offset) {
  const MUState &s = MU();
  if (s.heldLocks != 0 || s.lockTimeout >= 0 || s.opt.users < 2) return;
  const int64_t probe = offset - s.slot + (s.slot == s.opt.users - 1 ? s.opt.users - 2 : s.opt.users - 1);
  ByteSpan part;
  if (!heldByOther(fd, f, probe, 1, &part)) return;
  if (MULockRange(fd, F_LOCK, 1, probe, f) == 0) MULockRange(fd, F_ULOCK, 1, probe, f);
}

// "verify buffers": a block cached by an earlier transaction is kept only
// when its write counter on disk still equals the cached one.
void verifyCached(XFILE *file, int32_t b) {
  BIOBuffer *buffer = BIOFind(file, b);
  if (!buffer) return;
  if (MUHandleOfBuffer(buffer)->transaction == MU().lastBegun) return;
  if (buffer->flags & (BIO_PINNED | BIO_DIRTY)) return;
  int16_t counter = 0;
  if (BIOPeekCounter(file, b, &counter) != 0 || counter != BYTGet16LE(buffer->data + 2)) BIODropBuffer(buffer);
}

}  // namespace

int64_t MULockOffset(int f, int32_t b) {
  const MUState &s = MU();
  const int n = MULockFileOfFile(f);
  const MULockFileRecord *rec = MULockFileRec(n);
  if (!rec) return -1;
  int64_t block = b;
  if (block >= rec->maxbnum) block %= rec->maxbnum;
  const int64_t place = n == 0 ? int64_t(f) : int64_t(f % s.opt.lockFileRange);
  return place * rec->fs + (block + 2) * int64_t(s.opt.users) + s.base;
}

int16_t MULockRange(int fd, int type, int64_t length, int64_t offset, int f) {
  MUState &s = MU();
  if (f >= s.opt.firstFileInRange) {
    fd = MULockFdForFile(f);
    if (fd < 0) return EC_DEADLOCK;
  }
  int err = 0;
  if (type == F_LOCK && s.lockTimeout >= 0) {
    // One-second tries; a time-out of 0 is a single try.
    const int tries = s.lockTimeout == 0 ? 1 : s.lockTimeout;
    for (int i = 0; i < tries; ++i) {
      err = lockOnce(fd, F_SETLK, F_WRLCK, length, offset);
      if (!busy(err)) break;
      if (s.lockTimeout > 0) sleep(1);
    }
    if (busy(err)) return MULockFailure(MU_REASON_TIME_OUT);
  } else if (type == F_ULOCK) {
    err = lockOnce(fd, F_SETLK, F_UNLCK, length, offset);
  } else {
    err = lockOnce(fd, type == F_TLOCK ? F_SETLK : F_SETLKW, F_WRLCK, length, offset);
  }
  if (err) {
    if (busy(err) && type == F_TLOCK) return EC_LOCK_HELD;
    if (err == EDEADLK) return MULockFailure(MU_REASON_DEADLOCK);
    errno = err;
    return OSErrnoToCode();
  }
  s.heldLocks += type == F_ULOCK ? -1 : 1;
  return 0;
}

int16_t MULockWhole(int fd, int f, int64_t length, int64_t offset) {
  MUState &s = MU();
  const int32_t heldBefore = s.heldLocks;
  std::vector<ByteSpan> got, held;
  int16_t rc = takeFree(fd, f, offset, length, &got, &held);
  if (rc == 0 && s.lockTimeout >= 0 && !held.empty()) {
    // One-second tries of the parts still held by others (the first try
    // was the one above), as MULockRange makes them.
    const int tries = s.lockTimeout == 0 ? 1 : s.lockTimeout;
    for (int i = 1; i < tries && !held.empty() && rc == 0; ++i) {
      sleep(1);
      std::vector<ByteSpan> still;
      for (const ByteSpan &h : held)
        if (rc == 0) rc = takeFree(fd, f, h.offset, h.length, &got, &still);
      held.swap(still);
    }
    if (rc == 0 && !held.empty()) rc = MULockFailure(MU_REASON_TIME_OUT);
  }
  // A reader gives its byte back at the end of its transaction and may
  // take it again at once, before the kernel's wait has woken this
  // process: the parts still held are first tried a while without
  // sleeping, every part in each round, so that the writer is there when
  // any of the readers' bytes comes free and waits for the longest of
  // their transactions rather than for one after the other.
  for (int spin = 0; rc == 0 && s.lockTimeout < 0 && spin < kSpinTries && !held.empty(); ++spin) {
    size_t kept = 0;
    for (size_t i = 0; i < held.size(); ++i) {
      const int16_t tried = rc ? rc : MULockRange(fd, F_TLOCK, held[i].length, held[i].offset, f);
      if (tried == 0)
        got.push_back(held[i]);
      else if (tried == EC_LOCK_HELD || rc)
        held[kept++] = held[i];
      else
        rc = tried;
    }
    held.resize(kept);
  }
  // Then waiting in the kernel, which also finds deadlocks: a part is ours
  // once the call returns, whoever else held a byte of it meanwhile.
  for (size_t i = 0; rc == 0 && s.lockTimeout < 0 && i < held.size(); ++i) {
    rc = MULockRange(fd, F_LOCK, held[i].length, held[i].offset, f);
    if (rc == 0) got.push_back(held[i]);
  }
  if (rc)
    for (const ByteSpan &g : got) MULockRange(fd, F_ULOCK, g.length, g.offset, f);
  s.heldLocks = heldBefore + (rc == 0 ? 1 : 0);
  return rc;
}

int16_t MULockSpec(int f, int mode, int32_t b, int64_t *length, int64_t *offset) {
  switch (mode) {
    case 1:
    case 3:
      *offset = MULockOffset(f, b);
      *length = MU().opt.users;
      return 0;
    case 2:
    case 4:
      *offset = MULockOffset(f, b) + MU().slot;
      *length = 1;
      return 0;
    default:
      ERRPushInt16(ERR_SLOT_VALUE, int16_t(mode));
      ERRRaise(EC_BAD_LOCK_MODE);
      return EC_BAD_LOCK_MODE;
  }
}

int16_t MULockOthers(int f, int32_t b, int type) {
  const int u = MU().opt.users;
  const int slot = MU().slot;
  const int fd = MUMainLockFd();
  const int64_t offset = MULockOffset(f, b);
  int16_t rc = 0;
  if (slot > 0) {
    rc = MULockRange(fd, type, slot, offset, f);
    if (rc) return rc;
  }
  if (slot < u - 1) {
    rc = MULockRange(fd, type, u - slot - 1, offset + slot + 1, f);
    if (rc && slot > 0 && type != F_ULOCK) MULockRange(fd, F_ULOCK, slot, offset, f);
  }
  return rc;
}

int16_t MULockByte(int f, int kind, int wait, int32_t b) {
  const int64_t offset = MULockOffset(f, b);
  if (kind == 2) return MULockRange(MUMainLockFd(), wait == 1 ? F_LOCK : F_TLOCK, 1, offset, f);
  if (kind == 1) return MULockRange(MUMainLockFd(), F_ULOCK, 1, offset, f);
  ERRPushInt16(ERR_SLOT_VALUE, int16_t(kind));
  ERRRaise(EC_BAD_LOCK_MODE);
  return EC_BAD_LOCK_MODE;
}

int16_t MULockBlock(XFILE *file, int mode, int f, int32_t b, FLEntry *entry) {
  MUState &s = MU();
  if (s.opt.lockTrace) MUTraceRequest(mode, f, b);
  int16_t rc = 0;
  if (file) entry = MUFileEntry(file, &rc);
  const int m = mode & ~MU_TRY;
  const bool tryMode = (mode & MU_TRY) != 0;
  const uint8_t fileLock = entry ? entry->FileLock : uint8_t(MU_FILE_LOCK_NONE);
  const bool firstWrite = m == int(MU_LOCK_EXCLUSIVE) && fileLock != MU_FILE_LOCK_EXCLUSIVE && (!entry || entry->WCount == 0);
  bool intentTried = false;
  int64_t length = 0, offset = 0;
  const int fd = MUMainLockFd();
  if (rc == 0) rc = MULockSpec(f, m, b, &length, &offset);
  if (rc == 0) {
    switch (m) {
      case MU_UNLOCK_SHARED:
      case MU_UNLOCK_EXCLUSIVE:
        rc = MULockRange(fd, F_ULOCK, length, offset, f);
        break;
      case MU_LOCK_SHARED:
        if (fileLock != MU_FILE_LOCK_NONE) break;
        if (!tryMode) letWriterThrough(fd, f, offset);
        rc = MULockRange(fd, tryMode ? F_TLOCK : F_LOCK, length, offset, f);
        break;
      case MU_LOCK_EXCLUSIVE:
        if (fileLock == MU_FILE_LOCK_EXCLUSIVE) break;
        if (firstWrite) {
          intentTried = true;
          rc = takeWriteIntent(fd, f, tryMode, fileLock);
        }
        if (rc == 0) rc = tryMode ? MULockRange(fd, F_TLOCK, length, offset, f) : MULockWhole(fd, f, length, offset);
        break;
    }
  }
  if (rc == 0 && file && s.opt.verifyBuffers && (m == MU_LOCK_SHARED || m == MU_LOCK_EXCLUSIVE)) verifyCached(file, b);
  if (rc && intentTried) MULockRange(fd, F_ULOCK, 1, MULockOffset(f, -2) + s.slot, f);
  if (s.opt.lockTrace) MUTraceLine(rc == EC_LOCK_HELD ? EC_LOCK_HELD : 0);
  return rc;
}

int16_t MUUnlockFile(int f) {
  BIOEpochStep();
  if (!MUFindFileEntry(int16_t(f))) {
    ERRPushInt16(ERR_SLOT_VALUE, int16_t(f));
    ERRRaise(EC_NO_LOCK_RECORD);
    return EC_NO_LOCK_RECORD;
  }
  const MULockFileRecord *rec = MULockFileRec(MULockFileOfFile(f));
  return MULockRange(MUMainLockFd(), F_ULOCK, rec->fs, MULockOffset(f, -2), f);
}
