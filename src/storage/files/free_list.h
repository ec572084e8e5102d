// The free list of a database file: blocks given back are chained from the
// header's free-list head (last in, first out); allocation takes the head or,
// when the list is empty, a new block at the end of the file, growing the
// file by "file extend" blocks at a time.
#pragma once
#include <cstdint>

#include "storage/files/buffer_cache.h"

// A pinned buffer of a newly allocated block (its old contents stay for a
// reused block). With extend 1 and "file extend" n > 1 an empty list makes
// the file n blocks longer; an error of that extension goes to *error while
// the new block is still returned.
BIOBuffer *BIOAlloc(XFILE *file, int16_t *error, int extend);
// Puts the buffer's block at the head of its file's free list.
int16_t BIOFree(BIOBuffer *buffer);
// Adds n blocks at the end of the file, chained in ascending order at the
// head of the free list.
int16_t BIOExtendFile(XFILE *file, int n);
