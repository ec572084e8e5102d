// Layout of a B-tree node (one 1024-byte block of an index) and the work
// done inside one node: checking a node read from disk, the room test and
// the underflow and merge limits, inserting and removing an entry with its
// child pointer.
//
// Entries are the key bytes followed by the 8-byte record address; entry 0
// sits lowest and the last entry ends at byte 1023. Child i holds the
// entries between entry i - 1 and entry i; -1 is no subtree.
#pragma once
#include <cstdint>

enum : int {
  BTN_INDEX = 0,     // int16 index number 20..219
  BTN_COUNTER = 2,   // int16 write counter
  BTN_CHANGE = 4,    // int16 change counter
  BTN_COUNT = 6,     // int16 entry count
  BTN_CHILDREN = 8,  // int32 x (count + 1)
  BTN_USABLE = 1016, // bytes the room test measures against: the block less the 8-byte header
  // Limits of the room test and of the underflow and merge limits.
  BTN_CHILD_SIZE = 4,     // one child pointer
  BTN_ENTRY_ROOM = 12,    // what the tests count per entry beside its key: address 8, child pointer 4
  BTN_LIMIT_ROOM = 1012,  // the usable bytes less the extra child pointer, for the two limits
};

int16_t BTNIndex(const uint8_t *node);
int16_t BTNChange(const uint8_t *node);
int16_t BTNCount(const uint8_t *node);
void BTNSetCount(uint8_t *node, int count);
void BTNBumpChange(uint8_t *node);
int32_t BTNChild(const uint8_t *node, int i);
void BTNSetChild(uint8_t *node, int i, int32_t child);
// Entry i of a node of `count` entries of entrySize bytes.
uint8_t *BTNEntry(uint8_t *node, int i, int count, int entrySize);
const uint8_t *BTNEntry(const uint8_t *node, int i, int count, int entrySize);

// Makes the block an empty node of the index with child 0 (the write counter stays).
void BTNInit(uint8_t *node, int16_t index, int32_t child0);
// True when `count` entries of the key length fit in a block.
bool BTNFits(int count, int keyLength);
// 0 when the node belongs to the index and its count fits the block, else 2509.
int16_t BTNCheck(const uint8_t *node, int index, int keyLength);
// The room test: a node can hold `count` entries at page usage u.
bool BTNHasRoom(int count, int keyLength, int usage);
// Underflow limit L and merge limit M at page usage u.
int BTNUnderflowLimit(int keyLength, int usage);
int BTNMergeLimit(int keyLength, int usage);

// Inserts entry (keyLength + 8 bytes) at pos with child pointer c to its
// left (the old child pointers from pos on move one place up); the caller
// checked the room. The change counter is not touched.
void BTNInsertAt(uint8_t *node, int pos, const uint8_t *entry, int32_t child, int keyLength);
// Removes entry pos and child pointer pos.
void BTNRemoveAt(uint8_t *node, int pos, int keyLength);
