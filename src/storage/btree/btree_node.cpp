// Work inside one B-tree node.
#include "storage/btree/btree_node.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/records/record_address.h"

// Reads and changes the bytes of one node block in place. Child pointers grow upward from the
// header while entries are packed against the end of the block, so the free space lies between
// them. An entry's address therefore depends on the count: insert and remove locate the entries
// with the old count, shift them and store the new count last. Neither checks the position or the
// room, so the caller must.
int16_t BTNIndex(const uint8_t *node) { return BYTGet16LE(node + BTN_INDEX); }
int16_t BTNChange(const uint8_t *node) { return BYTGet16LE(node + BTN_CHANGE); }
int16_t BTNCount(const uint8_t *node) { return BYTGet16LE(node + BTN_COUNT); }
void BTNSetCount(uint8_t *node, int count) { BYTPut16LE(node + BTN_COUNT, uint16_t(count)); }
void BTNBumpChange(uint8_t *node) { BYTPut16LE(node + BTN_CHANGE, uint16_t(BTNChange(node) + 1)); }
int32_t BTNChild(const uint8_t *node, int i) { return BYTGet32LE(node + BTN_CHILDREN + BTN_CHILD_SIZE * i); }
void BTNSetChild(uint8_t *node, int i, int32_t child) {
  BYTPut32LE(node + BTN_CHILDREN + BTN_CHILD_SIZE * i, uint32_t(child));
}

// Counts back from the block's end: with 3 entries of 18 bytes, entry 0 starts at 1024 - 54 = 970.
uint8_t *BTNEntry(uint8_t *node, int i, int count, int entrySize) {
  return node + int(DB_BLOCK_SIZE) - (count - i) * entrySize;
}
const uint8_t *BTNEntry(const uint8_t *node, int i, int count, int entrySize) {
  return node + int(DB_BLOCK_SIZE) - (count - i) * entrySize;
}

void BTNInit(uint8_t *node, int16_t index, int32_t child0) {
  // Clearing from the change counter on spares the write counter that lies before it.
  std::memset(node + BTN_CHANGE, 0, int(DB_BLOCK_SIZE) - BTN_CHANGE);
  BYTPut16LE(node + BTN_INDEX, uint16_t(index));
  BTNSetChild(node, 0, child0);
}

// With 10-byte keys, 46 entries need 12 + 46 * 22 = 1024 bytes and just fit.
bool BTNFits(int count, int keyLength) {
  return count >= 0 &&
         BTN_CHILDREN + BTN_CHILD_SIZE * (count + 1) + count * (keyLength + RECORD_ADDRESS_SIZE) <= int(DB_BLOCK_SIZE);
}

int16_t BTNCheck(const uint8_t *node, int index, int keyLength) {
  if (BTNIndex(node) != index) return EC_BAD_INDEX_NODE;
  if (!BTNFits(BTNCount(node), keyLength)) return EC_BAD_INDEX_NODE;
  return 0;
}

bool BTNHasRoom(int count, int keyLength, int usage) {
  return count * (keyLength + BTN_ENTRY_ROOM) + BTN_CHILD_SIZE <= usage * BTN_USABLE / 100;
}

int BTNUnderflowLimit(int keyLength, int usage) {
  // The integer division makes steps: the factor is 0 below usage 50, 1 up to 99 and 2 at 100. At
  // 100 with 10-byte keys the limit is 2024 / 220 = 9.
  return (usage / 50) * BTN_LIMIT_ROOM / (10 * (keyLength + BTN_ENTRY_ROOM));
}
int BTNMergeLimit(int keyLength, int usage) {
  return (8 * usage / 100) * BTN_LIMIT_ROOM / (10 * (keyLength + BTN_ENTRY_ROOM));
}

void BTNInsertAt(uint8_t *node, int pos, const uint8_t *entry, int32_t child, int keyLength) {
  const int n = BTNCount(node);
  const int e = keyLength + RECORD_ADDRESS_SIZE;
  uint8_t *base = BTNEntry(node, 0, n, e);
  // The entries before the position move one entry toward lower addresses.
  if (pos > 0) std::memmove(base - e, base, size_t(pos * e));
  std::memcpy(base - e + pos * e, entry, size_t(e));
  uint8_t *children = node + BTN_CHILDREN;
  // With 3 entries and pos 1, children 1 to 3 move to 2 to 4, which frees slot 1.
  std::memmove(children + 4 * (pos + 1), children + 4 * pos, size_t(4 * (n + 1 - pos)));
  BTNSetChild(node, pos, child);
  BTNSetCount(node, n + 1);
}

void BTNRemoveAt(uint8_t *node, int pos, int keyLength) {
  const int n = BTNCount(node);
  const int e = keyLength + RECORD_ADDRESS_SIZE;
  uint8_t *base = BTNEntry(node, 0, n, e);
  // The entries before it move up by one entry.
  if (pos > 0) std::memmove(base + e, base, size_t(pos * e));
  uint8_t *children = node + BTN_CHILDREN;
  // Child pos is overwritten, so the caller must already have dealt with its subtree.
  std::memmove(children + 4 * pos, children + 4 * (pos + 1), size_t(4 * (n - pos)));
  BYTPut32LE(children + 4 * n, 0);
  BTNSetCount(node, n - 1);
}
