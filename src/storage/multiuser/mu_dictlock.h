// The dictionary lock: the lock range of block 0 of database file 1, taken
// shared (own byte) while a statement is parsed and exclusive (all bytes)
// while the dictionary changes.
#pragma once
#include <cstdint>

// 1 take exclusive, 2 take shared (both waiting with the lock time-out),
// 3 release exclusive, 4 release shared; other modes 8823. Without the
// multi-user layer (no lock file open) there is nobody to exclude: 0.
int16_t MUDictLock(int mode);
