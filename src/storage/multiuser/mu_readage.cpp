// Recency list of the read locks of a read transaction: nodes in one
// vector linked by index (a free chain reuses the slots), and a hash map
// from the packed (file, directory, block) to the node.
#include "storage/multiuser/mu_readage.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace {

struct AgeNode {
  uint64_t key = 0;
  int32_t prev = -1;  // towards the most recently used
  int32_t next = -1;  // towards the least recently used
};

struct AgeList {
  std::vector<AgeNode> nodes;
  std::unordered_map<uint64_t, int32_t> where;
  int32_t youngest = -1;
  int32_t oldest = -1;
  // Heads the slots given up by MUReadAgeForget; MUReadAgeAdd takes from here before it grows the
  // vector.
  int32_t freeChain = -1;  // linked through next
};

AgeList &ages() {
  static AgeList list;
  return list;
}

// Each field goes through its unsigned type first, so a negative value cannot spread sign bits
// over its neighbours: file 3, directory 1, block 5 gives 0x0003000100000005.
uint64_t pack(int16_t file, int16_t dir, int32_t block) {
  return uint64_t(uint16_t(file)) << 48 | uint64_t(uint16_t(dir)) << 32 | uint32_t(block);
}

// Node i must be linked: with both links at -1 it would pass for the sole node and empty both ends
// of the list.
void unlink(AgeList &l, int32_t i) {
  AgeNode &n = l.nodes[size_t(i)];
  if (n.prev >= 0) l.nodes[size_t(n.prev)].next = n.next; else l.youngest = n.next;
  if (n.next >= 0) l.nodes[size_t(n.next)].prev = n.prev; else l.oldest = n.prev;
  n.prev = n.next = -1;
}

void linkFirst(AgeList &l, int32_t i) {
  AgeNode &n = l.nodes[size_t(i)];
  n.prev = -1;
  n.next = l.youngest;
  // In an empty list the node becomes the oldest as well.
  if (l.youngest >= 0) l.nodes[size_t(l.youngest)].prev = i; else l.oldest = i;
  l.youngest = i;
}

}  // namespace

void MUReadAgeAdd(int16_t file, int16_t dir, int32_t block) {
  AgeList &l = ages();
  const uint64_t key = pack(file, dir, block);
  // One lookup both tests and reserves the key; the -1 is replaced below once a slot is chosen.
  auto [it, fresh] = l.where.try_emplace(key, -1);
  if (!fresh) {
    unlink(l, it->second);
    linkFirst(l, it->second);
    return;
  }
  int32_t i = l.freeChain;
  if (i >= 0) {
    l.freeChain = l.nodes[size_t(i)].next;
  } else {
    i = int32_t(l.nodes.size());
    // Growing may move the nodes, which is why links and map hold indexes, not pointers.
    l.nodes.emplace_back();
  }
  l.nodes[size_t(i)].key = key;
  it->second = i;
  linkFirst(l, i);
}

void MUReadAgeTouch(int16_t file, int16_t dir, int32_t block) {
  AgeList &l = ages();
  if (l.where.empty()) return;
  auto it = l.where.find(pack(file, dir, block));
  if (it == l.where.end() || it->second == l.youngest) return;
  unlink(l, it->second);
  linkFirst(l, it->second);
}

bool MUReadAgeOldest(MUReadAgeKey *key) {
  const AgeList &l = ages();
  if (l.oldest < 0) return false;
  const uint64_t k = l.nodes[size_t(l.oldest)].key;
  key->file = int16_t(uint16_t(k >> 48));
  key->dir = int16_t(uint16_t(k >> 32));
  key->block = int32_t(uint32_t(k));
  return true;
}

void MUReadAgeForget(int16_t file, int16_t dir, int32_t block) {
  AgeList &l = ages();
  if (l.where.empty()) return;
  auto it = l.where.find(pack(file, dir, block));
  if (it == l.where.end()) return;
  const int32_t i = it->second;
  l.where.erase(it);
  // Must come before next is reused for the free chain, since unlinking reads it to join the
  // neighbours.
  unlink(l, i);
  l.nodes[size_t(i)].next = l.freeChain;
  l.freeChain = i;
}

void MUReadAgeClear() {
  AgeList &l = ages();
  // An empty map can still leave forgotten slots in the vector, so both are tested.
  if (l.where.empty() && l.nodes.empty()) return;
  l.where.clear();
  l.nodes.clear();
  l.youngest = l.oldest = l.freeChain = -1;
}

int MUReadAgeCount() { return int(ages().where.size()); }
