// The shared counters in the counter area of vaklock.vak: counter 0 the
// commit number, counter 1 the commit number at the last recovery ("automatic
// recovery"), counter 2 the lock-trace sequence ("lock trace"). Each is read
// and written only under the lock of its 4 bytes.
#pragma once
#include <cstdint>

enum : int { MU_COUNTER_READ = 0, MU_COUNTER_WRITE = 1, MU_COUNTER_INCREMENT = 2 };
enum : int { MU_COUNTER_COMMIT = 0, MU_COUNTER_RECOVERY = 1, MU_COUNTER_TRACE = 2 };

// op 0 reads counter n into *value, 1 writes *value, 2 increments it and
// gives the new value. 0 or an error code: 8838 / 8842 when the lock of
// counter 0 / 1 fails (counter 2: the lock's own code, not raised), 1003 read
// failure, 1006 short write, 8831 the counter is at 2147483647 (nothing
// written); 8832 is raised as a warning when the counter is near its maximum.
int16_t MUCounter(int op, int n, int32_t *value);
