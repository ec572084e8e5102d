// Escalation of a file's block locks to a file-level lock: shared (the own
// byte of the file's -1 range, taken while the whole -2 range is held so that
// no write intent exists) and exclusive (the file's whole region).
#pragma once
#include <cstdint>

#include "storage/files/file_slots.h"

// Not in read transactions (there: 0 and nothing). The file's recorded read
// locks are given back; FileLock becomes 1. 0 or the lock's code.
int16_t MUEscalateShared(XFILE *file);
// Locks the whole region, waiting with the time-out, and lowers the held-lock
// counter by the file's counts; the caller sets FileLock 2. 0 or the code.
int16_t MUEscalateExclusive(XFILE *file);
