// Internals shared by the B-tree files: the path stack of the last descent,
// key comparison, reading a node with its checks, searching, stepping and
// loading an entry into a cursor.
#pragma once
#include <cstdint>

#include "storage/btree/btree.h"

// The path stack: blocks from the root to the node reached by the last
// descent (that node on top). Shared by all handles; trusted only right
// after a search.
void btPathReset();
int16_t btPathPush(int32_t block);  // 2500 beyond 20 levels
int32_t btPathPop();                // -1 when empty
int32_t btPathTop();                // -1 when empty
int btPathDepth();

int btEntrySize(const BTHandle *h);
// The stored key of an entry seen as a value of the index's type.
ValueDescriptor btEntryValue(const BTHandle *h, const uint8_t *entry);
// Three-way comparison of a key value with an entry's key.
int btCompareKey(const BTHandle *h, const ValueDescriptor &key, const uint8_t *entry);
// Three-way comparison of (key, address) with an entry.
int btCompareEntry(const BTHandle *h, const ValueDescriptor &key, const RecordAddress &address, const uint8_t *entry);
// A caller's key as the search key of a find: texts take the index's case
// and collation bits so that they order as the entries do.
ValueDescriptor btFindKey(const BTHandle *h, const ValueDescriptor &key);
// Converts a caller's key into the stored entry form (key bytes in the
// index's type and length, then the address).
void btMakeEntry(const BTHandle *h, const BTKey &key, uint8_t *entry);

// Reads a node of the index (2509 when it is not one; a pin taken is given back).
BlockHandle *btReadNode(const BTHandle *h, int32_t block, int biomode, int access, int16_t *error);
// With the fast paths on, a node read for reading only while the block
// layer's epoch stays as it was right after the last read of that node
// comes from that read: the handle still holds the node with its lock, and
// its bytes passed the node check. A find reads its node up to four times
// a step, and a scan steps within one node most of the time.
// The node of the index last read and checked, if it may be used again.
BlockHandle *btKeptNode(const BTHandle *h, int32_t block);
// Notes a node read outside btReadNode whose bytes passed the node check
// (nd null: not to be used again).
void btNoteNodeRead(const BTHandle *h, int32_t block, BlockHandle *nd);
// Descends from the root to the node that holds (key, address) or where it
// belongs; the cursor gets the node, the position and the flags.
int16_t btSearch(BTHandle *h, const ValueDescriptor &key, const RecordAddress &address, BTCursor *cursor);
// Steps the cursor one entry forward (+1) or backward (-1); 2502 past either end.
int16_t btStep(BTHandle *h, BTCursor *cursor, int direction);
// Loads the entry at the cursor's node and position into the cursor.
int16_t btLoad(BTHandle *h, BTCursor *cursor);
// Reads header block 0 again for the index's root.
int16_t btRereadRoot(BTHandle *h);
