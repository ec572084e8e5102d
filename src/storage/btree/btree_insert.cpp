// Inserting into a B-tree: the room test, the split of a full node into a
// new left node, a promoted entry and the old node, the insertion of the
// promoted entry into the parent (a new root when the root split), and the
// restoring of a node whose split could not be finished.
#include <array>
#include <cstring>

#include "storage/btree/btree_internal.h"
#include "storage/btree/btree_node.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_trace.h"

static int16_t btInsert(BTHandle *h, BlockHandle *node, int pos, const uint8_t *entry, int32_t child);

// The split root gets a new root above it: child 0 the left node, child 1 the old root.
static int16_t newRoot(BTHandle *h, const uint8_t *entry, int32_t oldBlock, int32_t leftBlock) {
  int16_t err = 0;
  BlockHandle *root = MUNewBlock(h->file, &err, 1);
  if (!root) return err ? err : int16_t(EC_NO_FREE_BUFFER);
  BTNInit(root->data, h->index, oldBlock);
  BTNInsertAt(root->data, 0, entry, leftBlock, h->keyLength);
  BTNBumpChange(root->data);
  BlockHandle *hd = MUReadBlock(h->file, 0, BIO_PIN, MU_ACCESS_UPDATE, &err);
  if (!hd) {
    MUFreeBlock(root);
    return err;
  }
  DBHSetFirstBlock(hd->data, h->index, root->block);
  h->root = root->block;
  BIOMarkDirty(hd->buffer);
  BIOMarkDirty(root->buffer);
  return 0;
}

// Puts the promoted entry into the parent of the split node, before the old node.
static int16_t insertParent(BTHandle *h, const uint8_t *entry, int32_t oldBlock, int32_t leftBlock) {
  btPathPop();
  if (btPathDepth() == 0) return newRoot(h, entry, oldBlock, leftBlock);
  int16_t err = 0;
  BlockHandle *parent = btReadNode(h, btPathTop(), BIO_PIN, MU_ACCESS_UPDATE, &err);
  if (!parent) return err;
  const int n = BTNCount(parent->data);
  int i = 0;
  while (i < n && BTNChild(parent->data, i) != oldBlock) ++i;
  return btInsert(h, parent, i, entry, leftBlock);
}

// node: read for update and pinned; it is released (dirty or not) in every case.
static int16_t btInsert(BTHandle *h, BlockHandle *node, int pos, const uint8_t *entry, int32_t child) {
  uint8_t *d = node->data;
  const int n = BTNCount(d);
  const int k = h->keyLength;
  const int e = btEntrySize(h);
  if (BTNHasRoom(n + 1, k, BTPageUsage())) {
    BTNInsertAt(d, pos, entry, child, k);
    BTNBumpChange(d);
    BIOMarkDirty(node->buffer);
    return 0;
  }

  // Split. The node's bytes are kept so that a split that cannot be
  // finished leaves it as it was.
  std::array<uint8_t, DB_BLOCK_SIZE> saved;
  std::memcpy(saved.data(), d, saved.size());
  int16_t err = 0;
  BlockHandle *left = MUNewBlock(h->file, &err, 1);
  if (!left) {
    MUReleaseBlock(node);
    return err ? err : int16_t(EC_NO_FREE_BUFFER);
  }
  BTNBumpChange(d);
  const int half = n / 2;
  uint8_t *l = left->data;
  BTNInit(l, h->index, BTNChild(d, 0));
  for (int i = 0; i < half; ++i) BTNInsertAt(l, i, BTNEntry(d, i, n, e), BTNChild(d, i), k);
  BTNSetChild(l, half, BTNChild(d, half));
  std::array<uint8_t, 512> promoted;
  std::memcpy(promoted.data(), BTNEntry(d, half, n, e), size_t(e));
  // The old node keeps entries half + 1 .. n - 1 (already at the block's end)
  // and child pointers half + 1 .. n, moved to the front.
  std::memmove(d + BTN_CHILDREN, d + BTN_CHILDREN + 4 * (half + 1), size_t(4 * (n - half)));
  BTNSetCount(d, n - half - 1);
  if (half >= pos) {
    BTNInsertAt(l, pos, entry, child, k);
    BTNBumpChange(l);
  }

  err = insertParent(h, promoted.data(), node->block, left->block);
  if (err) {
    std::memcpy(d, saved.data(), saved.size());
    MUReleaseBlock(node);
    MUFreeBlock(left);
    return err;
  }
  BIOMarkDirty(left->buffer);
  if (pos - half - 1 >= 0) {
    BTNInsertAt(d, pos - half - 1, entry, child, k);
    BTNBumpChange(d);
  }
  BIOMarkDirty(node->buffer);
  return 0;
}

int16_t BTAdd(BTHandle *h, const BTKey &key, int unique) {
  MUTraceOperation(MU_OP_BTADD);
  if (!h->file) return EC_NO_SUCH_INDEX;
  if (key.value.state != VAL_STATE_VALUE) return 0;
  std::array<uint8_t, 512> entry{};
  btMakeEntry(h, key, entry.data());
  const ValueDescriptor stored = btEntryValue(h, entry.data());
  BTCursor c;
  int16_t err = btSearch(h, stored, key.address, &c);
  if (err) return err;
  if (c.exact) return EC_SAME_INDEX_ENTRY;
  const int16_t warning = (c.keyFound && unique == 1) ? int16_t(2501) : int16_t(0);
  BlockHandle *node = btReadNode(h, c.block, BIO_PIN, MU_ACCESS_UPDATE, &err);
  if (!node) return err;
  err = btInsert(h, node, c.position, entry.data(), -1);
  return err ? err : warning;
}
