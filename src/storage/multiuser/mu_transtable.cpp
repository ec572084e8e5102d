// The transaction table and the table and commit bytes of vaklock.vak.
#include "storage/multiuser/mu_transtable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_retry.h"
#include "storage/multiuser/mu_state.h"
#include "runtime/os/os_services.h"

namespace {

// The one descriptor of translog.vak for the process, -1 while it is closed. The byte locks do not
// use it: they are taken on the descriptor of vaklock.vak.
int tableFd = -1;

int users() { return MU().opt.users; }
// Rounded up to whole bytes: 10 users give 17 / 8 = 2 bytes.
int64_t bitmapLength() { return (int64_t(users()) + 7) / 8; }
// With 10 users, the record of user 3 starts at 12 + 2 + 24 * 3 = 86.
int64_t recordOffset(int u) { return MU_TABLE_HEADER + bitmapLength() + int64_t(MU_TABLE_RECORD) * u; }

bool readAt(int64_t offset, uint8_t *data, size_t n) { return FIOReadAt(tableFd, data, n, offset) == ssize_t(n); }

bool writeAt(int64_t offset, const uint8_t *data, size_t n) { return FIOWriteAt(tableFd, data, n, offset); }

// One lockf call on one byte of vaklock.vak.
int byteLock(int64_t offset, int type) {
  // lockf works from the current file position, so each try seeks first. A signal restarts the
  // loop, and any other error goes back to the caller as an errno value.
  const int fd = MUMainLockFd();
  for (;;) {
    if (lseek(fd, off_t(offset), SEEK_SET) < 0) return errno;
    if (lockf(fd, type, 1) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

int16_t MUOpenTransTable() {
  MUCloseTransTable();
  bool created = false;
  int fd = FIOOpen("translog.vak", O_RDWR);
  if (fd < 0 && errno == ENOENT) {
    // O_EXCL lets just one process create the file. One that loses the race gets EEXIST and opens
    // the winner's file instead.
    fd = FIOOpen("translog.vak", O_RDWR | O_CREAT | O_EXCL, 0660);
    if (fd >= 0) {
      created = true;
      // The umask may have removed permission bits from the mode given at creation.
      fchmod(fd, 0660);
    } else if (errno == EEXIST) {
      fd = FIOOpen("translog.vak", O_RDWR);
    }
  }
  if (fd < 0) {
    ERRPushText(ERR_SLOT_SUBJECT, "translog.vak");
    ERRRaise(EC_TRANSACTION_TABLE);
    return EC_TRANSACTION_TABLE;
  }
  tableFd = fd;
  MULockTransTable();
  uint8_t header[MU_TABLE_HEADER] = {};
  struct stat st;
  // A table that another agent is still creating has no header yet.
  const bool empty = fstat(fd, &st) == 0 && st.st_size == 0;
  int16_t rc = 0;
  if (created || empty) {
    BYTPut16LE(header + MUT_USERS, uint16_t(users()));
    std::vector<uint8_t> body(size_t(bitmapLength() + int64_t(MU_TABLE_RECORD) * users()), 0);
    // A zeroed slot number would read as user 0, so free records need an explicit -1.
    for (int u = 0; u < users(); ++u) BYTPut16LE(body.data() + bitmapLength() + MU_TABLE_RECORD * u + MUT_USER, uint16_t(-1));
    if (!writeAt(0, header, sizeof header) || !writeAt(MU_TABLE_HEADER, body.data(), body.size()))
      rc = EC_TRANSACTION_TABLE;
  } else if (!readAt(0, header, sizeof header)) {
    rc = EC_TRANSACTION_TABLE;
  } else if (BYTGet16LE(header + MUT_USERS) != users()) {
    ERRPushInt16(ERR_SLOT_VALUE, BYTGet16LE(header + MUT_USERS));
    ERRPushInt16(ERR_SLOT_NAME, int16_t(users()));
    rc = EC_TRANSACTION_TABLE_USERS;
  }
  MUUnlockTransTable();
  if (rc) {
    if (rc == EC_TRANSACTION_TABLE) ERRPushText(ERR_SLOT_SUBJECT, "translog.vak");
    ERRRaise(rc);
    MUCloseTransTable();
  }
  return rc;
}

void MUCloseTransTable() {
  if (tableFd >= 0) FIOClose(tableFd);
  tableFd = -1;
}

bool MUTransTableOpen() { return tableFd >= 0; }

void MULockTransTable() {
  // Any error leads to a pause and another try, so on return the byte is held.
  for (int retry = 0; byteLock(MUTransTableOffset(), F_LOCK) != 0; ++retry) MURetryPause(retry);
}

void MUUnlockTransTable() { byteLock(MUTransTableOffset(), F_ULOCK); }

int16_t MULockCommitByte(int u, bool wait) {
  int err = byteLock(MUCommitByteOffset(u), wait ? F_LOCK : F_TLOCK);
  if (err == 0) return 0;
  // A byte held by another process may be reported as either of these, depending on the system.
  if (err == EACCES || err == EAGAIN) return EC_LOCK_HELD;
  errno = err;
  return OSErrnoToCode();
}

void MUUnlockCommitByte(int u) { byteLock(MUCommitByteOffset(u), F_ULOCK); }

int16_t MUReadBitmap(std::vector<uint8_t> *bitmap) {
  bitmap->assign(size_t(bitmapLength()), 0);
  return readAt(MU_TABLE_HEADER, bitmap->data(), bitmap->size()) ? 0 : 1003;
}

int16_t MUWriteBitmap(const std::vector<uint8_t> &bitmap) {
  return writeAt(MU_TABLE_HEADER, bitmap.data(), bitmap.size()) ? 0 : 1006;
}

bool MUBitSet(const std::vector<uint8_t> &bitmap, int u) {
  // User 10 is bit 2 of byte 1. A user past the end of the bitmap counts as not set.
  return size_t(u / 8) < bitmap.size() && (bitmap[size_t(u / 8)] >> (u % 8)) & 1;
}

void MUSetBit(std::vector<uint8_t> *bitmap, int u, bool on) {
  if (size_t(u / 8) >= bitmap->size()) return;
  if (on)
    (*bitmap)[size_t(u / 8)] = uint8_t((*bitmap)[size_t(u / 8)] | (1 << (u % 8)));
  else
    (*bitmap)[size_t(u / 8)] = uint8_t((*bitmap)[size_t(u / 8)] & ~(1 << (u % 8)));
}

int16_t MUReadTableRecord(int u, MUTableRecord *r) {
  uint8_t b[MU_TABLE_RECORD];
  if (!readAt(recordOffset(u), b, sizeof b)) return EC_SHORT_READ;
  r->user = BYTGet16LE(b + MUT_USER);
  r->commit = BYTGet32LE(b + MUT_COMMIT);
  r->transaction = BYTGet32LE(b + MUT_TRANSACTION);
  r->begin.TblockNum = BYTGet32LE(b + MUT_BEGIN_BLOCK);
  r->begin.TOffset = BYTGet16LE(b + MUT_BEGIN_OFFSET);
  r->state = BYTGet16LE(b + MUT_STATE);
  return 0;
}

int16_t MUWriteTableRecord(int u, const MUTableRecord &r) {
  // Starting from zeros keeps the gaps at bytes 2-3, 18-19 and 22-23 zero on disk.
  uint8_t b[MU_TABLE_RECORD] = {};
  BYTPut16LE(b + MUT_USER, uint16_t(r.user));
  BYTPut32LE(b + MUT_COMMIT, uint32_t(r.commit));
  BYTPut32LE(b + MUT_TRANSACTION, uint32_t(r.transaction));
  BYTPut32LE(b + MUT_BEGIN_BLOCK, uint32_t(r.begin.TblockNum));
  BYTPut16LE(b + MUT_BEGIN_OFFSET, uint16_t(r.begin.TOffset));
  BYTPut16LE(b + MUT_STATE, uint16_t(r.state));
  return writeAt(recordOffset(u), b, sizeof b) ? 0 : 1006;
}

int16_t MUMarkCommitting(int u, const RecordAddress &begin, int32_t commit, int32_t transaction) {
  MULockTransTable();
  // Tried once, because waiting here would keep the table byte from all other users.
  int16_t rc = MULockCommitByte(u, false);
  if (rc) {
    MUUnlockTransTable();
    return rc;
  }
  MUTableRecord r;
  r.user = int16_t(u);
  r.commit = commit;
  r.transaction = transaction;
  r.begin = begin;
  r.state = 1;
  // The record goes in before the bit, so a reader holding the table byte who finds the bit set
  // also finds the begin address.
  rc = MUWriteTableRecord(u, r);
  std::vector<uint8_t> bitmap;
  // The whole bitmap is read, changed and written back. Without the table byte, another user's
  // change made in between would be lost.
  if (rc == 0) rc = MUReadBitmap(&bitmap);
  if (rc == 0) {
    MUSetBit(&bitmap, u, true);
    rc = MUWriteBitmap(bitmap);
  }
  // Rule 2 of the commit (transaction.h): the bit on disk before the copy-back.
  if (rc == 0 && !MU().opt.deferredWrites && !FIOSync(tableFd, false)) rc = EC_WRITE_FAILED;
  // Released on failure only. After success the commit byte stays held until MUClearCommitting
  // with locking, or MUUnlockCommitByte, gives it back.
  if (rc) MUUnlockCommitByte(u);
  MUUnlockTransTable();
  return rc;
}

int16_t MUClearCommitting(int u, bool locking) {
  // With locking false the caller must already hold the table byte, and the commit byte is left as
  // it is.
  if (locking) MULockTransTable();
  std::vector<uint8_t> bitmap;
  int16_t rc = MUReadBitmap(&bitmap);
  if (rc == 0) {
    MUSetBit(&bitmap, u, false);
    rc = MUWriteBitmap(bitmap);
  }
  MUTableRecord r;
  r.user = -1;
  // The record is freed even when the bitmap update failed; the first error is the one returned.
  int16_t rc2 = MUWriteTableRecord(u, r);
  if (rc == 0) rc = rc2;
  if (locking) {
    // The commit byte goes first, so whoever gets the table byte next finds it already released.
    MUUnlockCommitByte(u);
    MUUnlockTransTable();
  }
  return rc;
}
