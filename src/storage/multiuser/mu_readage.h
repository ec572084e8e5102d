// The ages of the read locks of a read transaction: a recency list of the
// recorded read locks (most recently used first) with a map from (file,
// directory, block) to its place, so that a touch, a new read lock and the
// choice of the least recently used lock take constant time. The lock list
// tells it of every entry that leaves (removal, release of the whole list),
// so the recency list never names an entry the lock list no longer holds.
#pragma once
#include <cstdint>

struct MUReadAgeKey {
  int16_t file = 0;
  int16_t dir = 0;
  int32_t block = 0;
};

// A new read lock becomes the most recently used one.
void MUReadAgeAdd(int16_t file, int16_t dir, int32_t block);
// A read lock used again becomes the most recently used one (nothing when
// it is not in the list).
void MUReadAgeTouch(int16_t file, int16_t dir, int32_t block);
// The least recently used read lock; false when there is none.
bool MUReadAgeOldest(MUReadAgeKey *key);
// An entry has left the lock list.
void MUReadAgeForget(int16_t file, int16_t dir, int32_t block);
// Every entry has left the lock list.
void MUReadAgeClear();
// Number of read locks in the recency list.
int MUReadAgeCount();
