// The per-file lock records of the open transaction (FLEntry): per database
// file the counts of recorded read and write locks and the state of a
// file-level lock. The used entries form a prefix of the table.
#pragma once
#include <cstdint>

#include "storage/files/file_slots.h"

struct FLEntry {
  int16_t FileNum = -1;   // database file number, -1 free
  int16_t RCount = 0;     // recorded block read locks
  int16_t WCount = 0;     // shadowed (write-locked) blocks
  uint8_t FileLock = 0;   // 0 none, 1 file shared, 2 file exclusive
};

enum : uint8_t { MU_FILE_LOCK_NONE = 0, MU_FILE_LOCK_SHARED = 1, MU_FILE_LOCK_EXCLUSIVE = 2 };

// Allocates the table of size entries, all free; 8801 when memory is short.
int16_t MUAllocFileTable(int size);
void MUFreeFileTable();
// Frees the used entries (transaction begin).
void MUClearFileEntries();
// The entry of file number f: the first with that number, else the first
// free one, set to f with counts 0. A full table: lock reason "no free file
// entry", *error 2010, null.
FLEntry *MUFileEntryFor(int16_t f, int16_t *error);
// The same for an open file, whose lockEntry is set to the entry.
FLEntry *MUFileEntry(XFILE *file, int16_t *error);
// The entry of f if there is one, else null.
FLEntry *MUFindFileEntry(int16_t f);
