// Deleting from a B-tree: an entry with subtrees on both sides is replaced
// by its predecessor from a leaf; removal may shrink the root, free an
// emptied node or merge an underfull node with a sibling (cascading up).
#include <array>
#include <cstring>

#include "storage/btree/btree_internal.h"
#include "storage/btree/btree_node.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_trace.h"

static int16_t removeEntry(BTHandle *h, BlockHandle *node, int pos);

static void markDirtyKeepPin(BlockHandle *b) {
  BIOMarkDirty(b->buffer);
  MUPinBlock(b);
}

// A sibling that is the node itself or its parent (a child pointer of a
// damaged tree that leads back up): merging would rewrite one block as two.
static int16_t corrupt(BlockHandle *node, BlockHandle *parent, BlockHandle *sib) {
  MUReleaseBlock(sib);
  MUReleaseBlock(node);
  MUReleaseBlock(parent);
  return EC_BAD_INDEX_NODE;
}

// right takes left's entries, the separator and its own; left is freed and
// the separator with the child pointer to left leaves the parent.
static int16_t merge(BTHandle *h, BlockHandle *parent, int sep, BlockHandle *left, BlockHandle *right) {
  const int k = h->keyLength, e = btEntrySize(h);
  uint8_t *l = left->data, *r = right->data, *p = parent->data;
  const int nl = BTNCount(l), nr = BTNCount(r), np = BTNCount(p);
  std::array<uint8_t, DB_BLOCK_SIZE> image;
  std::memcpy(image.data(), r, image.size());
  BTNInit(image.data(), h->index, BTNChild(l, 0));
  BYTPut16LE(image.data() + BTN_CHANGE, uint16_t(BTNChange(r) + 1));
  int at = 0;
  for (int i = 0; i < nl; ++i, ++at) BTNInsertAt(image.data(), at, BTNEntry(l, i, nl, e), BTNChild(l, i), k);
  BTNSetChild(image.data(), at, BTNChild(l, nl));
  BTNInsertAt(image.data(), at, BTNEntry(p, sep, np, e), BTNChild(l, nl), k);
  ++at;
  BTNSetChild(image.data(), at, BTNChild(r, 0));
  for (int i = 0; i < nr; ++i, ++at) BTNInsertAt(image.data(), at, BTNEntry(r, i, nr, e), BTNChild(r, i), k);
  BTNSetChild(image.data(), at, BTNChild(r, nr));
  std::memcpy(r + BTN_CHANGE, image.data() + BTN_CHANGE, int(DB_BLOCK_SIZE) - BTN_CHANGE);
  BIOMarkDirty(right->buffer);
  int16_t err = MUFreeBlock(left);
  if (err) {
    MUReleaseBlock(parent);
    return err;
  }
  return removeEntry(h, parent, sep);
}

// node: read for update and pinned; the node is the top of the path stack.
// Removes entry pos and the child pointer to its left (a subtree on its
// left only takes the right place first), then deals with an emptied root
// and with underflow.
static int16_t removeEntry(BTHandle *h, BlockHandle *node, int pos) {
  const int k = h->keyLength;
  const int usage = BTPageUsage();
  uint8_t *d = node->data;
  if (BTNChild(d, pos) != -1 && BTNChild(d, pos + 1) == -1) {
    BTNSetChild(d, pos + 1, BTNChild(d, pos));
    BTNSetChild(d, pos, -1);
  }
  BTNRemoveAt(d, pos, k);
  BTNBumpChange(d);
  const int n = BTNCount(d);
  const int32_t c0 = BTNChild(d, 0);
  int16_t err = 0;

  if (btPathDepth() <= 1) {
    if (n == 0 && c0 != -1) {
      // The tree shrinks by one level.
      BlockHandle *hd = MUReadBlock(h->file, 0, BIO_READ_ONLY, MU_ACCESS_UPDATE, &err);
      if (!hd) {
        BIOMarkDirty(node->buffer);
        return err;
      }
      DBHSetFirstBlock(hd->data, h->index, c0);
      h->root = c0;
      BIOMarkDirty(hd->buffer);
      return MUFreeBlock(node);
    }
    BIOMarkDirty(node->buffer);
    return 0;
  }
  if (n > BTNUnderflowLimit(k, usage)) {
    BIOMarkDirty(node->buffer);
    return 0;
  }

  markDirtyKeepPin(node);
  btPathPop();
  BlockHandle *parent = btReadNode(h, btPathTop(), BIO_PIN, MU_ACCESS_UPDATE, &err);
  if (!parent) {
    MUReleaseBlock(node);
    return err;
  }
  uint8_t *p = parent->data;
  const int np = BTNCount(p);
  int at = 0;
  while (at <= np && BTNChild(p, at) != node->block) ++at;
  if (at > np || parent->block == node->block) {
    MUReleaseBlock(node);
    MUReleaseBlock(parent);
    return EC_BAD_INDEX_NODE;
  }
  if (n == 0) {
    BTNSetChild(p, at, c0);
    BIOMarkDirty(parent->buffer);
    return MUFreeBlock(node);
  }
  const int limit = BTNMergeLimit(k, usage);
  if (at < np && BTNChild(p, at + 1) != -1) {
    BlockHandle *sib = btReadNode(h, BTNChild(p, at + 1), BIO_PIN, MU_ACCESS_UPDATE, &err);
    if (!sib) {
      MUReleaseBlock(node);
      MUReleaseBlock(parent);
      return err;
    }
    if (sib->block == node->block || sib->block == parent->block) return corrupt(node, parent, sib);
    const int total = n + BTNCount(sib->data) + 1;
    if (total < limit && BTNFits(total, k)) return merge(h, parent, at, node, sib);
    MUReleaseBlock(sib);
  }
  if (at > 0 && BTNChild(p, at - 1) != -1) {
    BlockHandle *sib = btReadNode(h, BTNChild(p, at - 1), BIO_PIN, MU_ACCESS_UPDATE, &err);
    if (!sib) {
      MUReleaseBlock(node);
      MUReleaseBlock(parent);
      return err;
    }
    if (sib->block == node->block || sib->block == parent->block) return corrupt(node, parent, sib);
    const int total = n + BTNCount(sib->data) + 1;
    if (total < limit && BTNFits(total, k)) return merge(h, parent, at - 1, sib, node);
    MUReleaseBlock(sib);
  }
  MUReleaseBlock(node);
  MUReleaseBlock(parent);
  return 0;
}

int16_t BTDelete(BTHandle *h, const BTKey &key) {
  MUTraceOperation(MU_OP_BTDELETE);
  if (!h->file) return EC_NO_SUCH_INDEX;
  if (key.value.state != VAL_STATE_VALUE) return 0;
  std::array<uint8_t, 512> entry{};
  btMakeEntry(h, key, entry.data());
  const ValueDescriptor stored = btEntryValue(h, entry.data());
  BTCursor c;
  int16_t err = btSearch(h, stored, key.address, &c);
  if (err) return err;
  if (!c.exact) return EC_INDEX_ENTRY_MISSING;
  BlockHandle *node = btReadNode(h, c.block, BIO_PIN, MU_ACCESS_UPDATE, &err);
  if (!node) return err;
  uint8_t *d = node->data;
  const int pos = c.position;
  if (BTNChild(d, pos) == -1 || BTNChild(d, pos + 1) == -1) return removeEntry(h, node, pos);

  // Subtrees on both sides: the predecessor (the last entry of the left
  // subtree's rightmost leaf) takes the entry's place and leaves its leaf.
  int32_t blk = BTNChild(d, pos);
  BlockHandle *leaf = nullptr;
  for (;;) {
    if ((err = btPathPush(blk))) break;
    BlockHandle *nd = btReadNode(h, blk, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!nd) break;
    const int n = BTNCount(nd->data);
    if (n == 0) {
      err = EC_BAD_INDEX_NODE;
      break;
    }
    const int32_t last = BTNChild(nd->data, n);
    if (last == -1) {
      leaf = btReadNode(h, blk, BIO_PIN, MU_ACCESS_UPDATE, &err);
      break;
    }
    blk = last;
  }
  if (!leaf) {
    MUReleaseBlock(node);
    return err;
  }
  const int e = btEntrySize(h);
  const int nl = BTNCount(leaf->data);
  std::memcpy(BTNEntry(d, pos, BTNCount(d), e), BTNEntry(leaf->data, nl - 1, nl, e), size_t(e));
  BTNBumpChange(d);
  BIOMarkDirty(node->buffer);
  return removeEntry(h, leaf, nl - 1);
}
