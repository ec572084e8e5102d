// The one seam of the file I/O of database files, journals, translog.vak,
// the lock files, the sequence file and the server log: open and close,
// whole positioned and streamed reads and writes (interrupted calls and
// short transfers continued), and the syncs. Tests make calls fail through
// it (a test hook, never a setting users see).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Opens path (O_CLOEXEC added); the descriptor, or -1 with errno.
int FIOOpen(const char *path, int flags, mode_t mode = 0660);
// Closes a descriptor opened through FIOOpen (or any other); close's result.
int FIOClose(int fd);
// Reads n bytes at offset, fewer only at the end of the file: the bytes
// read, or -1 with errno.
ssize_t FIOReadAt(int fd, void *buffer, size_t n, int64_t offset);
// Writes all n bytes at offset: true, or false with errno (EIO for a write
// that stopped short without an error).
bool FIOWriteAt(int fd, const void *data, size_t n, int64_t offset);
// Writes all n bytes at the file position (at the end with O_APPEND).
bool FIOWrite(int fd, const void *data, size_t n);
// fdatasync, or fsync when the file's size or other metadata changed:
// true, or false with errno.
bool FIOSync(int fd, bool metadata);
// Reserves the disk space of n bytes at offset beyond the file's end
// without changing its size, so that writing them later cannot find the
// disk full: true, or false with errno (ENOSPC; EOPNOTSUPP where the file
// system reserves nothing). FIOUnreserve gives such space back.
bool FIOReserve(int fd, int64_t offset, size_t n);
void FIOUnreserve(int fd, int64_t offset, size_t n);

// ---- Test hook: failing calls ----

enum class FIOCall { Open, Read, Write, Sync, Reserve };

struct FIOFault {
  FIOCall call = FIOCall::Write;
  std::string name;     // the call's file name contains this text ("" any file)
  int nth = 1;          // the nth such call since the fault was set fails
  bool after = false;   // and, when set, every such call after it (a full disk)
  int error = 5;        // errno given (EIO)
};

// Arms a fault (null takes it away); the counting starts at zero.
void FIOSetFault(const FIOFault *fault);
// Calls that the armed fault has failed so far.
int FIOFaultsGiven();
// The name a descriptor was opened with ("" when unknown).
const std::string &FIONameOf(int fd);

// ---- Test hook: power loss ----
//
// While recording, the seam keeps, per descriptor, every write since the
// descriptor's last sync with the bytes it replaced. A power loss then
// gives each such write its own fate, drawn from the seed: kept, dropped
// (the bytes before it put back, a file grown by it cut back) or its
// 1024-byte blocks filled with garbage; the latest writes go first. The
// caller then ends the process as a power loss would.

// Starts (true) or stops recording; either way the kept writes are forgotten.
void FIORecordUnsynced(bool on);
// Writes not yet synced, over all descriptors.
int FIOUnsyncedWrites();
// Applies the fates of the unsynced writes; counts of each fate in kept,
// dropped, garbled (any may be null).
void FIOPowerLoss(uint64_t seed, int *kept, int *dropped, int *garbled);
