// Searching a B-tree and stepping through it: the path stack, key
// comparison (plain keys directly, others through the value comparison), the descent from the root, the
// step to the next or previous entry and loading an entry into a cursor.
#include <cstring>

#include "storage/btree/btree_internal.h"
#include "storage/btree/btree_node.h"
#include "storage/files/buffer_cache.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "runtime/start/fast_paths.h"

// Finds entries in a B-tree and moves a cursor from one to the next in order of key, then record
// address. btSearch descends from the root and records the blocks it passes on the path stack;
// btStep goes down into a subtree, sideways in the node, or up along that stack. btLoad then
// copies the entry under the cursor out of its node. One path stack serves every handle, and climb
// relies on it whenever it is not empty, so it must describe the cursor being stepped. Load the
// cursor after each step, because climb may search for the loaded entry again.
static int32_t pathBlocks[BT_MAX_DEPTH];
static int pathDepth = 0;

void btPathReset() { pathDepth = 0; }
// The depth limit also ends a descent through child pointers that form a loop.
int16_t btPathPush(int32_t block) {
  if (pathDepth >= BT_MAX_DEPTH) return EC_INDEX_TOO_DEEP;
  pathBlocks[pathDepth++] = block;
  return 0;
}
int32_t btPathPop() { return pathDepth ? pathBlocks[--pathDepth] : -1; }
int32_t btPathTop() { return pathDepth ? pathBlocks[pathDepth - 1] : -1; }
int btPathDepth() { return pathDepth; }

int btEntrySize(const BTHandle *h) { return h->keyLength + RECORD_ADDRESS_SIZE; }

// Points into the entry without copying, so the value holds only as long as those bytes do.
ValueDescriptor btEntryValue(const BTHandle *h, const uint8_t *entry) {
  ValueDescriptor v = h->key;
  v.state = VAL_STATE_VALUE;
  v.data = const_cast<uint8_t *>(entry);
  return v;
}

// The result is positive when the key sorts after the entry, negative when before, 0 when equal.
// If VALKeyOrder returns 0 it has set no order, and VALCompare decides.
int btCompareKey(const BTHandle *h, const ValueDescriptor &key, const uint8_t *entry) {
  ValueDescriptor stored = btEntryValue(h, entry);
  int order = 0;
  if (VALKeyOrder(&key, &stored, &order)) return order;
  uint8_t truth[2];
  ValueDescriptor result{VAL_INT, VAL_STATE_VALUE, 0, 2, truth};
  return VALCompare(VAL_OP_GREATER, &result, &key, &stored);
}

// The address breaks ties, so entries with the same key still have a fixed order.
int btCompareEntry(const BTHandle *h, const ValueDescriptor &key, const RecordAddress &address, const uint8_t *entry) {
  int c = btCompareKey(h, key, entry);
  if (c) return c;
  return RACompare(address, RAGet(entry + h->keyLength));
}

static bool isText(uint8_t type) { return (type & ~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT | VAL_COUNTED_BIT)) == VAL_CHAR; }

// A text key takes the case and collation bits of the index, so that it is compared by the rules
// the stored keys were sorted by. Other keys pass unchanged.
ValueDescriptor btFindKey(const BTHandle *h, const ValueDescriptor &key) {
  ValueDescriptor k = key;
  if (isText(k.type) && isText(h->key.type)) {
    const uint8_t bits = VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT;
    k.type = uint8_t((k.type & ~bits) | (h->key.type & bits));
  }
  return k;
}

// The key is converted straight into the entry's bytes; the caller provides btEntrySize bytes.
void btMakeEntry(const BTHandle *h, const BTKey &key, uint8_t *entry) {
  ValueDescriptor target = h->key;
  target.data = entry;
  VALConvert(&key.value, &target);
  RAPut(entry + h->keyLength, key.address);
}

namespace {

// The node last read and checked, and the block layer's epoch right after
// its read (nd null: none).
struct KeptNode {
  const XFILE *file = nullptr;
  int32_t block = -1;
  int index = -1, keyLength = -1;
  BlockHandle *nd = nullptr;
  uint64_t epoch = 0;
};
thread_local KeptNode keptNode;

}  // namespace

// MUReadBlock, MUNewBlock and MUFreeBlock step the epoch, so a kept node serves only repeated
// reads with no such call in between.
BlockHandle *btKeptNode(const BTHandle *h, int32_t block) {
  const KeptNode &k = keptNode;
  return k.nd && k.epoch == BIOEpoch() && k.file == h->file && k.block == block && k.index == h->index &&
                 k.keyLength == h->keyLength && RTFastPaths()
             ? k.nd
             : nullptr;
}

void btNoteNodeRead(const BTHandle *h, int32_t block, BlockHandle *nd) {
  keptNode = nd && BIOKeepsReads() ? KeptNode{h->file, block, h->index, h->keyLength, nd, BIOEpoch()} : KeptNode{};
}

BlockHandle *btReadNode(const BTHandle *h, int32_t block, int biomode, int access, int16_t *error) {
  // Reads that pin or update must go through MUReadBlock, so they neither use nor leave a kept
  // node.
  const bool plain = biomode == BIO_READ_ONLY && access == MU_ACCESS_READ;
  if (plain)
    if (BlockHandle *kept = btKeptNode(h, block)) return kept;
  BlockHandle *nd = MUReadBlock(h->file, block, biomode, access, error);
  if (!nd) return nullptr;
  // Block 0 is the file header, so a node's number must be above 0.
  int16_t rc = block > 0 ? BTNCheck(nd->data, h->index, h->keyLength) : int16_t(EC_BAD_INDEX_NODE);
  // Noted only after the check, so a kept node needs no second one; a bad node clears the note.
  btNoteNodeRead(h, block, rc == 0 && plain ? nd : nullptr);
  if (rc) {
    if (biomode == BIO_PIN) MUReleaseBlock(nd);
    ERRPushInt32(ERR_SLOT_NUMBER, block);
    ERRPushText(ERR_SLOT_SUBJECT, h->file->sysname.c_str());
    *error = rc;
    return nullptr;
  }
  return nd;
}

int16_t btRereadRoot(BTHandle *h) {
  int16_t err = 0;
  BlockHandle *hd = MUReadBlock(h->file, 0, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  if (!hd) return err;
  h->root = DBHFirstBlock(hd->data, h->index);
  return 0;
}

static void place(BTCursor *c, BlockHandle *nd, int32_t block, int position) {
  c->block = block;
  c->handle = nd;
  c->change = BTNChange(nd->data);
  c->position = int16_t(position);
}

int16_t btSearch(BTHandle *h, const ValueDescriptor &key, const RecordAddress &address, BTCursor *c) {
  c->keyFound = 0;
  c->exact = 0;
  btPathReset();
  int16_t err = 0;
  // In a read transaction the root held in the handle may not be the one to use, so it is taken
  // from the header again.
  if (MUCurrentPath().transactionMode() == MU_READ_TRANSACTION && (err = btRereadRoot(h))) return err;
  if (h->root == -1) return EC_NO_SUCH_INDEX;
  const int e = btEntrySize(h);
  int32_t blk = h->root;
  for (;;) {
    BlockHandle *nd = btReadNode(h, blk, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!nd) return err;
    if ((err = btPathPush(blk))) return err;
    const uint8_t *d = nd->data;
    const int n = BTNCount(d);
    // Finds the first entry not below the key and address. With 3 entries and a key between
    // entries 1 and 2, mid 1 sets lo to 2, mid 2 sets hi to 2, and child 2 is followed.
    int lo = 0, hi = n, pos = -1;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      const uint8_t *entry = BTNEntry(d, mid, n, e);
      int cmp = btCompareKey(h, key, entry);
      if (cmp == 0) {
        // Stays set while the search goes on for the address, so the caller can tell a known key
        // from a known entry.
        c->keyFound = 1;
        cmp = RACompare(address, RAGet(entry + h->keyLength));
        if (cmp == 0) {
          c->exact = 1;
          pos = mid;
          break;
        }
      }
      if (cmp > 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (pos < 0) pos = lo;
    const int32_t child = BTNChild(d, pos);
    // An exact match may end in an inner node. Without one the search ends where the child is -1,
    // and the position is where the entry would go, possibly one past the last.
    if (child == -1 || c->exact) {
      place(c, nd, blk, pos);
      return 0;
    }
    blk = child;
  }
}

// Down from a child to the first (forward) or last (backward) entry of its subtree.
static int16_t descend(BTHandle *h, BTCursor *c, int32_t blk, int direction) {
  // The nodes passed are not on the path stack, so it no longer describes the cursor.
  btPathReset();
  int16_t err = 0;
  for (int depth = 0; depth <= BT_MAX_DEPTH; ++depth) {
    BlockHandle *nd = btReadNode(h, blk, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!nd) return err;
    const int n = BTNCount(nd->data);
    // An empty node below another has no entry to stop at; going backward, the position would be
    // -1.
    if (n == 0) return EC_BAD_INDEX_NODE;
    const int32_t child = BTNChild(nd->data, direction > 0 ? 0 : n);
    if (child == -1) {
      place(c, nd, blk, direction > 0 ? 0 : n - 1);
      return 0;
    }
    blk = child;
  }
  return EC_INDEX_TOO_DEEP;
}

// Up from the cursor's node to the first ancestor entry in the direction.
static int16_t climb(BTHandle *h, BTCursor *c, int direction) {
  int16_t err = 0;
  // descend left the stack empty. The search fills it again from the cursor's loaded key and
  // address, so those must be current.
  if (btPathDepth() == 0) {
    // Rebuild the path by searching for the cursor's entry again.
    BTCursor found;
    const ValueDescriptor key = c->entry.value;
    if ((err = btSearch(h, key, c->entry.address, &found))) return err;
    BlockHandle *nd = btReadNode(h, found.block, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!nd) return err;
    const int n = BTNCount(nd->data);
    if (!found.exact) {
      // The entry is gone; its place stands for it.
      if (direction > 0 && found.position < n) {
        place(c, nd, found.block, found.position);
        return 0;
      }
      if (direction < 0 && found.position > 0) {
        place(c, nd, found.block, found.position - 1);
        return 0;
      }
    }
    place(c, nd, found.block, found.position);
  }
  int32_t left = c->block;
  for (;;) {
    // The top of the stack is the node being left; once it is gone, the new top is its parent.
    btPathPop();
    // The root itself was left, so there is no further entry in this direction.
    if (btPathDepth() == 0) return EC_NO_INDEX_ENTRY;
    const int32_t parent = btPathTop();
    BlockHandle *pd = btReadNode(h, parent, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!pd) return err;
    const int n = BTNCount(pd->data);
    int j = 0;
    while (j <= n && BTNChild(pd->data, j) != left) ++j;
    if (j > n) return EC_BAD_INDEX_NODE;
    // Entry j follows child j and entry j - 1 precedes it. Coming up from child 1 of 3 entries,
    // forward gives entry 1 and backward entry 0; from child 3, forward has to climb on.
    if (direction > 0 && j < n) {
      place(c, pd, parent, j);
      return 0;
    }
    if (direction < 0 && j > 0) {
      place(c, pd, parent, j - 1);
      return 0;
    }
    left = parent;
  }
}

int16_t btStep(BTHandle *h, BTCursor *c, int direction) {
  int16_t err = 0;
  BlockHandle *nd = btReadNode(h, c->block, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  if (!nd) return err;
  const uint8_t *d = nd->data;
  const int n = BTNCount(d);
  const int pos = c->position;
  if (direction > 0) {
    // The subtree between this entry and the next comes first. A position of -1 gives q = 0 and so
    // starts before the first entry.
    const int q = pos + 1;
    if (q >= 0 && q <= n && BTNChild(d, q) != -1) return descend(h, c, BTNChild(d, q), 1);
    if (q >= 0 && q < n) {
      place(c, nd, c->block, q);
      return 0;
    }
  } else {
    // Child pos holds the entries just below entry pos, so its last one comes before entry pos -
    // 1.
    if (pos >= 0 && pos <= n && BTNChild(d, pos) != -1) return descend(h, c, BTNChild(d, pos), -1);
    if (pos - 1 >= 0 && pos - 1 < n) {
      place(c, nd, c->block, pos - 1);
      return 0;
    }
  }
  return climb(h, c, direction);
}

int16_t btLoad(BTHandle *h, BTCursor *c) {
  int16_t err = 0;
  BlockHandle *nd = btReadNode(h, c->block, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  if (!nd) return err;
  const int n = BTNCount(nd->data);
  // A search that ended past the last entry leaves the position at n, which is refused here.
  if (c->position < 0 || c->position >= n) return EC_NO_INDEX_ENTRY;
  const uint8_t *entry = BTNEntry(nd->data, c->position, n, btEntrySize(h));
  // The copy lives in the handle's buffer, so the next load through the same handle overwrites the
  // key of any cursor loaded before.
  std::memcpy(h->keyBuffer.data(), entry, size_t(h->keyLength));
  c->entry.value = h->key;
  c->entry.value.data = h->keyBuffer.data();
  c->entry.address = RAGet(entry + h->keyLength);
  place(c, nd, c->block, c->position);
  return 0;
}
