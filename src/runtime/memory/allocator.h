// The system allocator: the one allocator for memory that does not come from
// the tree pool or the buffer cache. On shortage it drops the cached form and
// window definitions and tries again; when that fails the process ends.
#pragma once
#include <cstddef>
#include <cstdint>

// A block of at least size bytes; never returns null (see MEMFatal).
void *MEMAlloc(size_t size);
// Resizes a block from MEMAlloc under the same shortage rules.
void *MEMRealloc(void *block, size_t size);
// A block of at least size bytes, or null when the heap refuses it: no
// release of cached definitions, no unwind, no fatal end. For the tables
// whose owners report a shortage themselves (6003) and go on.
void *MEMTryAlloc(size_t size);
// Resizes a block of MEMTryAlloc or MEMAlloc; null on refusal (the block
// stays as it was).
void *MEMTryRealloc(void *block, size_t size);
// Releases a block from MEMAlloc or MEMTryAlloc (null is allowed).
void MEMFree(void *block);
// 1 while a caller of the forms run time holds its recovery point; 0 otherwise.
void MEMSetRecoveryMode(int16_t mode);
// Set by the forms run time when it has started.
void MEMSetRuntimeReady(int32_t ready);
// Ends the process after a fatal shortage with exit status 1; does not return.
[[noreturn]] void MEMFatal(int code);

// Thrown to the caller's recovery point in recovery mode 1 (the value is -1).
struct MEMRecoveryUnwind {
  int value;
};

// Test hooks only (no user can reach them): the next n system allocation
// attempts (MEMAlloc, MEMRealloc, MEMTryAlloc) fail as if the heap were
// exhausted; and a function told of every code the allocator raises (null:
// none).
void MEMTestFailNext(int n);
// As MEMTestFailNext, after the next skip attempts have been let through.
void MEMTestFailAfter(int skip, int n);
// The blocks of MEMAlloc and MEMTryAlloc not yet released (a test's check
// that an owner gave back everything it took).
int64_t MEMLiveBlocks();
void MEMTestSetRaiseObserver(void (*observer)(int code));
