// The lock files: vaklock.vak (lock file 0: counters, user slots, the
// concurrent-user, transaction-table and commit bytes, and the block lock
// regions of the files below "first file in lock range") and vaklock.N for
// the higher file numbers. A registry keeps per lock-file number its
// descriptor, its "lock path" prefix and the sizing of its lock regions.
//
// vaklock.vak holds data only in its counter area; the other bytes are
// ranges locked with fcntl, never written. For U user slots ("maximum
// users"), X = U when "maximum concurrent users" is set (else 0) and the
// counter area S (4; 8 with "automatic recovery"; 12 with "lock trace"):
//   offset              size  use
//        0                 4  int32 LE commit counter (MU_COUNTER_COMMIT)
//        4                 4  int32 LE recovery mark (with "automatic recovery")
//        8                 4  int32 LE lock-trace counter (with "lock trace")
//        S                 U  user slot bytes, slot u at S + u
//        S + U             X  concurrent-user bytes
//        S + U + X + 1     1  transaction-table byte (with "automatic recovery")
//        S + U + X + 4     U  commit bytes, slot u at S + U + X + 4 + u
//        base              -  block lock regions of the files (MUState::base:
//                             U + 4 + X, 2U + 11 + X with "automatic recovery",
//                             2U + 15 + X with "lock trace")
// The offsets are MUSlotOffset, MUConcurrentOffset, MUTransTableOffset and
// MUCommitByteOffset (mu_state.h); the counters are read by MUCounter.
#pragma once
#include <cstdint>
#include <string>

struct MULockFileRecord {
  int number = 0;          // N
  int fd = -1;             // open descriptor, -1 when not open
  std::string prefix;      // the lock path ending in "/", or empty
  bool sized = false;
  int64_t maxlkpos = 2147483647;  // highest usable lock offset
  int64_t maxbnum = 0;     // MAXBNUM: block ranges per file region
  int64_t fs = 0;          // bytes of one file's region
};

// Registers lock file n: kind 1 sets its descriptor to value, kind 2 its
// lock path (refused with a message on standard error when the record
// exists already or the path is too long).
void MURegisterLockFile(int n, int kind, int value, const char *path);
// The "lock path" setting of the configuration reader (forwards to
// MURegisterLockFile).
void EIOSetLockPath(int n, int kind, int value, const char *path);

// The record of lock file n, created when missing (null only for a number
// outside 0..MU_MAX_LOCK_FILE); sized on first use once the options are read.
MULockFileRecord *MULockFileRec(int n);
// The record if it exists, else null.
MULockFileRecord *MUFindLockFile(int n);
enum : int { MU_MAX_LOCK_FILE = 10000 };
// Computes maxlkpos, MAXBNUM and fs of a record from the options.
void MUSizeLockFile(MULockFileRecord *rec);
// Sizes every registered lock file (start-up, after the options are read).
void MUSizeLockFiles();

// Name of lock file n: its lock path + "vaklock." + n ("vak" for 0).
std::string MULockFileName(int n);
// Opens lock file n (creating it empty, mode 0660, when missing); an open one
// is reused. 1 and *fd on success (*created tells whether it was created), 0
// on failure with errno set.
int MUOpenLockFile(int *fd, bool *created, int n);
// Opens vaklock.vak; a new or short file gets its counter area filled up with
// zero bytes while the area is locked. 0 or an error code.
int16_t MUOpenMainLockFile();
// The descriptor of vaklock.vak (-1 when not open) and of the lock file that
// holds the regions of database file f (opened when needed; -1 on failure,
// after the message on standard error).
int MUMainLockFd();
int MULockFdForFile(int f);
// Lock file number of database file f (0 below "first file in lock range").
int MULockFileOfFile(int f);
// Closes every lock file (releasing every lock of the process in them) and
// frees the registry.
void MUCloseLockFiles();
