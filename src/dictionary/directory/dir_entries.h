// Internal helpers of the directory manager shared by its source files.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"

// Gives an unused pool place its slots and empty caches; -1 with *code 3001.
int16_t DIRPrepareEntry(int16_t place, int16_t *code);
// Frees an entry's caches and makes its place unused (its files closed first).
void DIRReleaseEntry(DirEntry *entry);
// An unused pool place, or -1.
int16_t DIRFreePlace();
// Whether the dictionary lock is to be taken here (create switch set, no lock held).
bool DIRTakeSharedLock();
void DIRGiveSharedLock(bool taken);
