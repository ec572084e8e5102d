// Byte-range block locks: the offset of a block's range in its lock file,
// lockf-style exclusive locks on byte ranges with the lock time-out, a
// writer's whole range taken so that readers cannot keep it out, the range
// of a lock mode, block locks with the write-intent protocol, single bytes
// and the release of a file's whole region.
//
// Region of database file f: range -2 (write intent), range -1 (file-level
// shared lock), then one range of U bytes per block position; a reader
// locks its own byte of a range, a writer all U bytes.
#pragma once
#include <unistd.h>

#include <cstdint>

#include "storage/files/file_slots.h"
#include "storage/multiuser/mu_filetable.h"

// Modes of MULockBlock (MU_TRY, 16, added: try without waiting).
enum : int { MU_LOCK_EXCLUSIVE = 1, MU_LOCK_SHARED = 2, MU_UNLOCK_EXCLUSIVE = 3, MU_UNLOCK_SHARED = 4 };

// The 64-bit offset of the range of block b (or -1, -2) of database file f in
// its lock file.
int64_t MULockOffset(int f, int32_t b);
// One lock call on length bytes at offset; type is lockf's F_ULOCK, F_LOCK
// (waiting with the lock time-out) or F_TLOCK. For f at or above "first file
// in lock range" the lock file of f is used instead of fd. 0; 2100 busy in
// try mode; 2010 with reason "time out" or "a deadlock" (or without one when
// the lock file cannot be opened); else the system error code.
int16_t MULockRange(int fd, int type, int64_t length, int64_t offset, int f);
// A writer's whole range (a block's U bytes, the -1 range), waiting with
// the lock time-out: one call when nobody else holds a byte of it. Else the
// writer takes at once every byte that is free and holds it while it waits
// for the bytes others hold, so that readers who come meanwhile wait behind
// it and cannot keep it out by taking turns. Counts as one held lock; on
// failure the bytes taken are given back. Codes as MULockRange.
int16_t MULockWhole(int fd, int f, int64_t length, int64_t offset);
// The range of mode m: 1 and 3 the block's U bytes, 2 and 4 the own byte;
// other modes 8823.
int16_t MULockSpec(int f, int mode, int32_t b, int64_t *length, int64_t *offset);
// Locks (F_LOCK, F_TLOCK) or unlocks (F_ULOCK) the bytes of a range except
// the own byte.
int16_t MULockOthers(int f, int32_t b, int type);
// One byte, the first of the range of (f, b): kind 2 locks (wait 1 waiting,
// else try), kind 1 unlocks.
int16_t MULockByte(int f, int kind, int wait, int32_t b);
// A block lock of mode 1 to 4 (+16 try). With a file given its FLEntry of the
// current transaction is looked up or taken; else entry (may be null) is used.
int16_t MULockBlock(XFILE *file, int mode, int f, int32_t b, FLEntry *entry);
// Releases the whole region of f; 8827 (raised) when f has no FLEntry.
int16_t MUUnlockFile(int f);
