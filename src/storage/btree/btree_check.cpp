// The B-tree checker.
#include "storage/btree/btree_check.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <set>

#include "storage/btree/btree_internal.h"
#include "storage/btree/btree_node.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"

namespace {

// Checks an index in three passes that share the set of blocks seen. The first walks the tree from
// the root in key order, testing each node and comparing each entry with the one before it. The
// second follows the free list, and the third scans the file for blocks of the index that the walk
// did not reach. Structural faults go into the result's problem text, while failed reads come back
// as error codes.
struct Walk {
  BTHandle *h;
  BTCheckResult *out;
  bool keep;
  std::set<int32_t> seen;
  std::vector<uint8_t> last;  // the previous entry in order
  bool haveLast = false;
  int16_t err = 0;
};

void fail(Walk &w, const char *what, int32_t block) {
  // Only the first problem is kept, since later ones may just follow from it.
  if (!w.out->problem.empty()) return;
  char text[160];
  std::snprintf(text, sizeof text, "%s (block %ld)", what, long(block));
  w.out->problem = text;
}

int compareEntries(Walk &w, const uint8_t *a, const uint8_t *b) {
  ValueDescriptor key = btEntryValue(w.h, a);
  return btCompareEntry(w.h, key, RAGet(a + w.h->keyLength), b);
}

void visitEntry(Walk &w, const uint8_t *entry, int32_t block) {
  const size_t e = size_t(btEntrySize(w.h));
  // Equality fails too: the same key may repeat, but only with a rising address. The previous
  // entry may come from another node, so order is checked across node borders.
  if (w.haveLast && compareEntries(w, w.last.data(), entry) >= 0) fail(w, "entries out of order", block);
  w.last.assign(entry, entry + e);
  w.haveLast = true;
  ++w.out->entries;
  if (w.keep) w.out->ordered.emplace_back(entry, entry + e);
}

// Height of the subtree at block (0 for -1), entries visited in order.
int walk(Walk &w, int32_t block, int depth) {
  if (block == -1) return 0;
  // The root is depth 1, so a node at depth 21 is refused.
  if (depth > BT_MAX_DEPTH) {
    fail(w, "tree deeper than 20 levels", block);
    return 0;
  }
  // Also ends the recursion when a child pointer leads back up the tree.
  if (!w.seen.insert(block).second) {
    fail(w, "node reached twice", block);
    return 0;
  }
  w.out->nodes.push_back(block);
  BlockHandle *nd = MUReadBlock(w.h->file, block, BIO_READ_ONLY, MU_ACCESS_READ, &w.err);
  if (!nd) return 0;
  std::array<uint8_t, DB_BLOCK_SIZE> node;
  // The walk works on a copy because the block is read without a pin and the recursion reads
  // further blocks before this node is finished.
  std::memcpy(node.data(), nd->data, node.size());
  if (BTNIndex(node.data()) != w.h->index) {
    fail(w, "node of another owner", block);
    return 0;
  }
  const int n = BTNCount(node.data());
  // Must come before any entry is located, as an entry's place is computed from the count.
  if (!BTNFits(n, w.h->keyLength)) {
    fail(w, "entry count does not fit the block", block);
    return 0;
  }
  if (n == 0 && block != w.h->root) fail(w, "empty node below the root", block);
  if (n == 0 && block == w.h->root && BTNChild(node.data(), 0) != -1) fail(w, "empty root with a child", block);
  const int e = btEntrySize(w.h);
  int height = -1;
  // A node with n entries has n + 1 child pointers. With n = 2 the order is child 0, entry 0,
  // child 1, entry 1, child 2.
  for (int i = 0; i <= n && !w.err && w.out->problem.empty(); ++i) {
    const int32_t child = BTNChild(node.data(), i);
    if (child != -1) {
      // Subtrees may differ in depth: an emptied inner node gives its place
      // to its only child.
      const int hc = walk(w, child, depth + 1);
      if (hc > height) height = hc;
    }
    if (i < n) visitEntry(w, BTNEntry(node.data(), i, n, e), block);
  }
  // A leaf keeps height at -1 and returns 1; a node whose children return 1 and 2 returns 3.
  return (height < 0 ? 0 : height) + 1;
}

}  // namespace

int16_t BTCheckTree(BTHandle *h, BTCheckResult *out, bool keepEntries) {
  *out = BTCheckResult{};
  Walk w{h, out, keepEntries, {}, {}, false, 0};
  int16_t err = 0;
  BlockHandle *hd = MUReadBlock(h->file, 0, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  if (!hd) return err;
  // Replaces the root held in the handle, so the check starts from the one the header names now.
  h->root = DBHFirstBlock(hd->data, h->index);
  int32_t freeHead = BYTGet32LE(hd->data + DBH_FREE_HEAD);
  int32_t top = BYTGet32LE(hd->data + DBH_FILE_TOP);
  if (h->root == -1) {
    out->problem = "the index has no root";
    return 0;
  }
  out->height = walk(w, h->root, 1);
  if (w.err) return w.err;
  // After a walk cut short the seen set is incomplete, and the scan below would report sound nodes
  // as lost.
  if (!out->problem.empty()) return 0;

  // No node of the tree is on the free list.
  std::set<int32_t> freeBlocks;
  for (int32_t b = freeHead; b != -1;) {
    // Block 0 is the header and top is exclusive: with top 50, blocks 1 to 49 are valid. A
    // repeated block means the list loops.
    if (b <= 0 || b >= top || !freeBlocks.insert(b).second) {
      fail(w, "free list broken", b);
      return 0;
    }
    if (w.seen.count(b)) {
      fail(w, "node on the free list", b);
      return 0;
    }
    BlockHandle *fb = MUReadBlock(h->file, b, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!fb) return err;
    // A free block keeps its link to the next one at the offset where the header keeps the list's
    // head.
    b = BYTGet32LE(fb->data + DBH_FREE_HEAD);
  }
  // Every block that the index owns is part of the tree.
  for (int32_t b = 1; b < top; ++b) {
    BlockHandle *nd = MUReadBlock(h->file, b, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!nd) return err;
    if (BTNIndex(nd->data) == h->index && !w.seen.count(b)) {
      fail(w, "node of the index not in the tree", b);
      return 0;
    }
  }
  return 0;
}
