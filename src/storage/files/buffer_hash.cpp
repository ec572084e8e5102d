// Coalesced-chain hash table of the buffer cache.
#include "storage/files/buffer_hash.h"

#include <new>
#include <vector>

#include "storage/files/buffer_cache.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"

// Finds cached blocks through chains of nodes linked by index within one array. A block goes into
// its home node if that is free, otherwise into a node from the free list's tail, appended to the
// chain that runs through the home node; chains of different home nodes can therefore merge. Free
// nodes use the same prev and next fields for their own list. BIOHashInit has to run before blocks
// are entered, and BIOUnhash rearranges chains so that a search from the home node still succeeds.
static std::vector<BIOHashNode> nodes;
static int hashBits = 0;
static int freeHead = -1;
static int freeTail = -1;

int16_t BIOHashInit(int totalBuffers) {
  int size, bits;
  // The size must stay 2 to the power of bits, because BIOHash returns a number of that many bits.
  // Each size exceeds its buffer limit, so 80 buffers get 256 nodes.
  if (totalBuffers <= 30) {
    size = 64, bits = 6;
  } else if (totalBuffers <= 60) {
    size = 128, bits = 7;
  } else if (totalBuffers <= 130) {
    size = 256, bits = 8;
  } else if (totalBuffers <= 300) {
    size = 512, bits = 9;
  } else {
    size = 1024, bits = 10;
  }
  try {
    nodes.assign(size, BIOHashNode{});
  } catch (const std::bad_alloc &) {
    nodes.clear();
    return EC_NO_CACHE_MEMORY;
  }
  hashBits = bits;
  for (int i = 0; i < size; ++i) {
    nodes[i].freeFlag = 1;
    nodes[i].prev = i - 1;
    nodes[i].next = i + 1 < size ? i + 1 : -1;
  }
  freeHead = 0;
  freeTail = size - 1;
  return 0;
}

void BIOHashTerm() {
  nodes.clear();
  nodes.shrink_to_fit();
  hashBits = 0;
  freeHead = freeTail = -1;
}

int BIOHashSize() { return int(nodes.size()); }
int BIOHashBits() { return hashBits; }
const BIOHashNode *BIOHashNodeAt(int index) { return &nodes[index]; }
int BIOHashFreeHead() { return freeHead; }
int BIOHashFreeTail() { return freeTail; }

int BIOHash(int slot, int32_t block) {
  uint32_t s = uint32_t(slot + 1) * 2048u;
  uint32_t b = uint32_t(block) + 1u;
  uint32_t h = ((s ^ b) * 40143u) & 0xFFFFu;
  // Keeps the top bits of the 16-bit product. Slot 0, block 0 with 8 bits: 2048 xor 1 is 2049,
  // times 40143 leaves 5327 in the low 16 bits, and 5327 >> 8 is node 20.
  return int(h >> (16 - hashBits));
}

static int homeOf(const BIOBuffer *buffer) { return BIOHash(buffer->file->slot, buffer->block); }

BIOBuffer *BIOHashFind(const XFILE *file, int32_t block) {
  if (nodes.empty()) return nullptr;
  int n = BIOHash(file->slot, block);
  // An occupied home node is kept for as long as any block belongs to it, so a free one proves the
  // block is not cached.
  if (nodes[n].freeFlag) return nullptr;
  for (; n != -1; n = nodes[n].next) {
    BIOBuffer *b = nodes[n].buffer;
    if (b->file == file && b->block == block) return b;
  }
  return nullptr;
}

// Takes node n out of the doubly linked free-node list.
static void unlinkFree(int n) {
  BIOHashNode &node = nodes[n];
  if (node.prev != -1)
    nodes[node.prev].next = node.next;
  else
    freeHead = node.next;
  if (node.next != -1)
    nodes[node.next].prev = node.prev;
  else
    freeTail = node.prev;
  node.prev = node.next = -1;
  node.freeFlag = 0;
}

// Duplicates are not detected, so callers look the block up first.
int16_t BIOHashInsert(BIOBuffer *buffer) {
  int home = homeOf(buffer);
  if (nodes[home].freeFlag) {
    unlinkFree(home);
    nodes[home].buffer = buffer;
    return 0;
  }
  int last = home;
  while (nodes[last].next != -1) last = nodes[last].next;
  int t = freeTail;
  if (t == -1) return EC_HASH_FULL;
  unlinkFree(t);
  nodes[last].next = t;
  nodes[t].prev = last;
  nodes[t].buffer = buffer;
  return 0;
}

// The buffer's file and block must still be those it was entered with.
int16_t BIOUnhash(BIOBuffer *buffer) {
  BIOEpochStep();
  int home = homeOf(buffer);
  if (nodes[home].freeFlag) {
    ERRRaise(EC_HASH_HOME_FREE);
    return EC_HASH_HOME_FREE;
  }
  int x = home;
  while (x != -1 && nodes[x].buffer != buffer) x = nodes[x].next;
  if (x == -1) {
    ERRRaise(EC_HASH_NOT_IN_CHAIN);
    return EC_HASH_NOT_IN_CHAIN;
  }
  // A block whose home node is X and that lies further down the chain would
  // be lost when X is freed: move it into X and remove its node instead.
  for (;;) {
    int y = nodes[x].next;
    while (y != -1 && homeOf(nodes[y].buffer) != x) y = nodes[y].next;
    if (y == -1) break;
    nodes[x].buffer = nodes[y].buffer;
    x = y;
  }
  BIOHashNode &node = nodes[x];
  if (node.prev != -1) nodes[node.prev].next = node.next;
  if (node.next != -1) nodes[node.next].prev = node.prev;
  node.buffer = nullptr;
  node.freeFlag = 1;
  node.prev = -1;
  node.next = freeHead;
  if (freeHead != -1)
    nodes[freeHead].prev = x;
  else
    freeTail = x;
  freeHead = x;
  return 0;
}
