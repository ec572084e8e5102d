// Counts of the system calls that reach the kernel for the files of an
// engine: the benchmark program defines the C library's entry points for
// positioned and plain reads and writes, syncs and fcntl locks itself (the
// shared libraries of the peers bind to these too), counts each call while
// counting is on, and makes the system call directly.
#pragma once
#include <cstdint>

struct SysCounts {
  int64_t locks = 0;   // fcntl lock requests (set, wait, test)
  int64_t reads = 0;   // read, pread, readv
  int64_t writes = 0;  // write, pwrite, writev, pwritev
  int64_t syncs = 0;   // fsync, fdatasync, msync
};

// Starts counting from zero.
void SCStart();
// Stops counting; what was counted since SCStart.
SysCounts SCStop();
