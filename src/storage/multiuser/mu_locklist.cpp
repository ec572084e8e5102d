// The lock list of the open transaction and the release of all its locks.
#include "storage/multiuser/mu_locklist.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "storage/files/block_access.h"
#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_escalate.h"
#include "storage/multiuser/mu_filetable.h"
#include "storage/multiuser/mu_locks.h"
#include "storage/multiuser/mu_readage.h"
#include "storage/multiuser/mu_startup.h"
#include "storage/multiuser/mu_state.h"

namespace {

PINode *head = nullptr;
PINode *tail = nullptr;
// The nodes of the list in its order, for a binary search over them.
// Invariant: the same nodes as the list from head to tail, none empty
// while a search runs.
std::vector<PINode *> order;

// Enters node n at place i of the order; false when memory runs out.
bool enterNode(size_t i, PINode *n) {
  try {
    order.insert(order.begin() + std::ptrdiff_t(i), n);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}
struct {
  bool valid = false;
  PIPosition pos;
} cache;

// The memo of the entries the transaction found or recorded, by key, in
// direct-mapped slots: a block read again (the header, an index root, the
// next record of a page) is known without a search of the list. A slot
// holds the entry's location; it is valid while its generation is the
// memo's, which moves on when the list is freed or rebuilt. Invariant: a
// valid slot names an entry of the list with that location (an entry
// removed or given another location loses its slot).
constexpr int kMemoBits = 8;
struct MemoSlot {
  uint64_t key = 0;
  int32_t location = -1;
  uint32_t generation = 0;
};
MemoSlot memo[1 << kMemoBits];
uint32_t memoGeneration = 1;

uint64_t memoKey(int16_t f, int16_t d, int32_t b) {
  return uint64_t(uint16_t(f)) << 48 | uint64_t(uint16_t(d)) << 32 | uint32_t(b);
}
MemoSlot &memoSlot(uint64_t key) { return memo[(key * 0x9E3779B97F4A7C15ull) >> (64 - kMemoBits)]; }
void memoPut(const PIEntry &e) {
  const uint64_t key = memoKey(e.FileNum, e.Dir, e.BlockNum);
  memoSlot(key) = {key, e.Location, memoGeneration};
}
void memoDrop(const PIEntry &e) {
  const uint64_t key = memoKey(e.FileNum, e.Dir, e.BlockNum);
  MemoSlot &m = memoSlot(key);
  if (m.key == key) m.generation = 0;
}
void memoClear() {
  if (++memoGeneration == 0) {
    for (MemoSlot &m : memo) m.generation = 0;
    memoGeneration = 1;
  }
}

// Entries are ordered by (file, directory, block).
bool below(const PIEntry &e, int16_t f, int16_t d, int32_t b) {
  if (e.FileNum != f) return e.FileNum < f;
  if (e.Dir != d) return e.Dir < d;
  return e.BlockNum < b;
}
bool keyBelow(int16_t f, int16_t d, int32_t b, const PIEntry &e) {
  if (f != e.FileNum) return f < e.FileNum;
  if (d != e.Dir) return d < e.Dir;
  return b < e.BlockNum;
}

// First index whose entry is not below the key.
int searchNode(const PINode *n, int16_t f, int16_t d, int32_t b) {
  int lo = 0, hi = n->count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (below(n->entries[mid], f, d, b))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void unlinkNode(PINode *n) {
  order.erase(std::find(order.begin(), order.end(), n));
  if (n->prev) n->prev->next = n->next; else head = n->next;
  if (n->next) n->next->prev = n->prev; else tail = n->prev;
  delete n;
}

}  // namespace

PINode *MULockListHead() { return head; }

int MULockListCount() {
  int n = 0;
  for (PINode *p = head; p; p = p->next) n += p->count;
  return n;
}

void MUClearInsertCache() { cache.valid = false; }

// The first node whose last entry is not below the key (null: none): the
// nodes' ranges follow each other in order, so a binary search over them
// finds it.
PINode *firstNotBelow(int16_t f, int16_t d, int32_t b) {
  auto lastBelow = [&](const PINode *n) { return below(n->entries[n->count - 1], f, d, b); };
  auto at = std::partition_point(order.begin(), order.end(), lastBelow);
  return at == order.end() ? nullptr : *at;
}

bool MULockListLocate(int16_t f, int32_t b, PIPosition *pos, int16_t dir) {
  // Block -1 asks for the file's first entry of any directory.
  const int16_t d = b == -1 ? int16_t(INT16_MIN) : dir;
  bool found = false;
  PINode *n = firstNotBelow(f, d, b);
  PINode *prev = n ? n->prev : nullptr;
  for (; n; prev = n, n = n->next) {
    if (below(n->entries[n->count - 1], f, d, b)) continue;
    const PIEntry &first = n->entries[0];
    if (!keyBelow(f, d, b, first) || (b == -1 && f == first.FileNum)) {
      int i = searchNode(n, f, d, b);
      *pos = {n, i};
      if (i < n->count) {
        const PIEntry &e = n->entries[i];
        found = b == -1 ? e.FileNum == f : (e.FileNum == f && e.Dir == d && e.BlockNum == b);
      }
    } else if (prev && prev->count < MU_NODE_ENTRIES) {
      *pos = {prev, prev->count};
    } else {
      *pos = {n, 0};
    }
    break;
  }
  if (!n) *pos = tail ? PIPosition{tail, tail->count} : PIPosition{};
  cache.valid = true;
  cache.pos = *pos;
  return found;
}

bool MULockListFind(int16_t f, int32_t b, int16_t dir, int32_t *location, PIPosition *pos) {
  const uint64_t key = memoKey(f, dir, b);
  const MemoSlot &m = memoSlot(key);
  if (m.generation == memoGeneration && m.key == key) {
    *location = m.location;
    *pos = PIPosition{};
    return true;
  }
  if (!MULockListLocate(f, b, pos, dir)) return false;
  const PIEntry &e = pos->node->entries[pos->index];
  memoPut(e);
  *location = e.Location;
  return true;
}

void MULockListSetLocation(PIEntry *e, int32_t location) {
  e->Location = location;
  memoPut(*e);
}

PIEntry *MULockListAt(const PIPosition &pos) {
  if (!pos.node || pos.index < 0 || pos.index >= pos.node->count) return nullptr;
  return &pos.node->entries[pos.index];
}

int16_t MULockListInsert(XFILE *file, int32_t block, int32_t location, PIPosition pos, PIPosition *out,
                         int16_t dir) {
  MUState &s = MU();
  const int16_t f = file->filenum;
  *out = PIPosition{};
  int16_t rc = 0;
  FLEntry *entry = MUFileEntry(file, &rc);
  if (!entry) {
    MUAbortTransaction();
    return rc;
  }
  if (!cache.valid || !(cache.pos == pos)) MULockListLocate(f, block, &pos, dir);
  if (entry->FileLock != MU_FILE_LOCK_NONE && location == -1) return 0;

  if (!head) {
    PINode *n = new (std::nothrow) PINode;
    if (!n || !enterNode(0, n)) {
      delete n;
      ERRRaise(EC_NO_LOCK_MEMORY);
      return EC_NO_LOCK_MEMORY;
    }
    head = tail = n;
    pos = {n, 0};
  } else if (!pos.node) {
    pos = {tail, tail->count};
  }
  PINode *n = pos.node;
  int i = pos.index;
  if (n->count == MU_NODE_ENTRIES) {
    // The full node is split: a new node before it takes its first half.
    // The full node's place in the order: its last entry is above every
    // earlier node's.
    const auto at = std::partition_point(order.begin(), order.end(), [&](const PINode *o) {
      return below(o->entries[o->count - 1], n->entries[n->count - 1].FileNum, n->entries[n->count - 1].Dir,
                   n->entries[n->count - 1].BlockNum);
    });
    PINode *fresh = new (std::nothrow) PINode;
    if (!fresh || !enterNode(size_t(at - order.begin()), fresh)) {
      delete fresh;
      ERRRaise(EC_NO_LOCK_MEMORY);
      return EC_NO_LOCK_MEMORY;
    }
    const int half = MU_NODE_ENTRIES / 2;
    std::memcpy(fresh->entries, n->entries, sizeof(PIEntry) * half);
    std::memmove(n->entries, n->entries + half, sizeof(PIEntry) * (MU_NODE_ENTRIES - half));
    fresh->count = int16_t(half);
    n->count = int16_t(MU_NODE_ENTRIES - half);
    fresh->prev = n->prev;
    fresh->next = n;
    if (n->prev) n->prev->next = fresh; else head = fresh;
    n->prev = fresh;
    if (i > half)
      i -= half;
    else
      n = fresh;
  }
  std::memmove(n->entries + i + 1, n->entries + i, sizeof(PIEntry) * size_t(n->count - i));
  n->entries[i] = PIEntry{f, block, location, dir};
  memoPut(n->entries[i]);
  ++n->count;
  *out = {n, i};
  cache.valid = false;

  if (location == -1) {
    ++entry->RCount;
    if (entry->FileLock == MU_FILE_LOCK_NONE && s.transMode != MU_READ_TRANSACTION &&
        (entry->RCount > s.opt.maxReadCount || s.heldLocks > s.opt.maxLocks)) {
      rc = MUEscalateShared(file);
      if (rc) {
        MUAbortTransaction();
        return rc;
      }
    }
  } else {
    ++entry->WCount;
    if (entry->FileLock != MU_FILE_LOCK_EXCLUSIVE &&
        (entry->WCount > s.opt.maxWriteCount || s.heldLocks > s.opt.maxLocks)) {
      rc = MUEscalateExclusive(file);
      if (rc) {
        MUAbortTransaction();
        return rc;
      }
      entry->FileLock = MU_FILE_LOCK_EXCLUSIVE;
    }
  }
  return 0;
}

int16_t MULockListAppend(const PIEntry &entry) {
  if (!tail || tail->count == MU_NODE_ENTRIES) {
    PINode *n = new (std::nothrow) PINode;
    if (!n || !enterNode(order.size(), n)) {
      delete n;
      ERRRaise(EC_NO_LOCK_MEMORY);
      return EC_NO_LOCK_MEMORY;
    }
    n->prev = tail;
    if (tail) tail->next = n; else head = n;
    tail = n;
  }
  tail->entries[tail->count++] = entry;
  cache.valid = false;
  memoClear();
  return 0;
}

PIEntry *MULockListNext(PIPosition *pos) {
  if (!pos->node) return nullptr;
  const int16_t f = pos->node->entries[pos->index].FileNum;
  if (pos->index + 1 < pos->node->count) {
    ++pos->index;
  } else {
    if (!pos->node->next) return nullptr;
    *pos = {pos->node->next, 0};
  }
  PIEntry *e = &pos->node->entries[pos->index];
  return e->FileNum == f ? e : nullptr;
}

void MULockListRemove(const PIPosition &pos) {
  BIOEpochStep();
  PINode *n = pos.node;
  if (!n || pos.index < 0 || pos.index >= n->count) return;
  const PIEntry &e = n->entries[pos.index];
  MUReadAgeForget(e.FileNum, e.Dir, e.BlockNum);
  memoDrop(e);
  std::memmove(n->entries + pos.index, n->entries + pos.index + 1, sizeof(PIEntry) * size_t(n->count - pos.index - 1));
  if (--n->count == 0) unlinkNode(n);
  cache.valid = false;
}

void MUReleaseAll(int, int unlock) {
  BIOEpochStep();
  order.clear();
  cache.valid = false;
  memoClear();
  bool any = false;
  int16_t file = -1;
  while (head) {
    PINode *n = head;
    for (int i = 0; i < n->count; ++i) {
      const int16_t f = n->entries[i].FileNum;
      if (unlock && any && f != file) {
        int16_t rc = MUUnlockFile(file);
        if (rc && rc != EC_NO_LOCK_RECORD) ERRRaise(rc);
      }
      file = f;
      any = true;
    }
    head = n->next;
    delete n;
  }
  tail = nullptr;
  if (unlock && any) {
    int16_t rc = MUUnlockFile(file);
    if (rc && rc != EC_NO_LOCK_RECORD) ERRRaise(rc);
  }
  MUReadAgeClear();
  MU().readLockCount = -1;
}

void MUBeginLockState() {
  BIOEpochStep();
  MUState &s = MU();
  cache.valid = false;
  memoClear();
  s.readLockCount = -1;
  MUReadAgeClear();
  s.heldLocks = 0;
  s.lockReason = MU_REASON_NONE;
  MUClearFileEntries();
}
