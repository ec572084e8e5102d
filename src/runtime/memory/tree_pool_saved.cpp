// Saved tree pools: moving the current pool into a snapshot, the stack of
// three pushed pools, and the stored form of a snapshot.
#include <cstring>
#include <new>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/memory/tree_pool_internal.h"

namespace {
// Each entry is a TreePool copied by value: the page-table pointer, fronts and marks, never the
// pages themselves.
constexpr int kStackSize = 3;
TreePool poolStack[kStackSize];
// Index of the top entry; -1 means empty, so the depth is stackTop + 1.
int32_t stackTop = -1;

void makeContextCurrent(uint8_t *page0) { TRSetCurrentContext(reinterpret_cast<StmtContext *>(page0)); }
}  // namespace

// Entry 0 is filled by the first push, so it holds the pool that was current before any snapshot
// was pushed. TRInitPool must read it before TRResetStack, which makes the answer null.
uint8_t **TRStackBottomTable() { return stackTop >= 0 ? poolStack[0].pageTable : nullptr; }
void TRResetStack() { stackTop = -1; }
int TRPoolStackDepth() { return int(stackTop + 1); }

// The pages change owner by pointer: the snapshot takes the old page table and the current pool
// gets a fresh one, so no page is copied.
TreePoolSnapshot *TRSaveTreePool() {
  TreePool &pool = *TRCurrentPool();
  if (pool.pageTable == nullptr || pool.pageTable[0] == nullptr) return nullptr;
  auto *snapshot = static_cast<TreePoolSnapshot *>(MEMAlloc(sizeof(TreePoolSnapshot)));
  uint8_t **table = TRNewPageTable();
  uint8_t *page0 = TRNewPage(0, TR_PAGE_SIZE);
  uint8_t *page127 = TRNewPage(TR_PAGES - 1, TR_PAGE_SIZE);
  // All four blocks are requested before the pool is touched, so a shortage leaves it as it was.
  // The table still has only null entries here, so freeing the array alone is enough.
  if (snapshot == nullptr || table == nullptr || page0 == nullptr || page127 == nullptr) {
    MEMFree(snapshot);
    MEMFree(table);
    MEMFree(page0);
    MEMFree(page127);
    return nullptr;
  }
  snapshot->front1 = pool.front1;
  snapshot->front2 = pool.front2;
  snapshot->front1High = pool.front1High;
  snapshot->front2Low = pool.front2Low;
  snapshot->pageTable = pool.pageTable;
  for (int p = 0; p < TR_PAGES; ++p) snapshot->pageSizes[p] = int16_t(TRPageSize(pool.pageTable, p));

  // The fresh page 0 starts with a copy of the statement context; the new
  // page is zeroed, so the spare byte is 0.
  StmtContext copy = *TRCurrentContext();
  copy.spare = 0;
  auto *ctx = new (page0) StmtContext(copy);
  table[0] = page0;
  table[TR_PAGES - 1] = page127;
  pool.pageTable = table;
  TRNewGeneration();
  TRSetCurrentContext(ctx);
  // Must follow the copying of the fronts and marks above, because it overwrites them in the
  // current pool.
  TRResetFronts();
  return snapshot;
}

void TRFreeSnapshot(TreePoolSnapshot *snapshot) {
  if (snapshot == nullptr) return;
  TRFreePageTable(snapshot->pageTable);
  MEMFree(snapshot);
}

// The snapshot's pages are shared, not copied: what is written while the pool is pushed lands in
// the snapshot's own pages. The snapshot must therefore not be freed before the matching pop.
int16_t TRPushPool(TreePoolSnapshot *snapshot) {
  if (snapshot == nullptr) return 0;
  if (snapshot->pageTable == nullptr || snapshot->pageTable[0] == nullptr) {
    ERRRaise(EC_SAVED_POOL_DAMAGED);
    return EC_SAVED_POOL_DAMAGED;
  }
  // Refused rather than overwriting a pool that its pusher expects back.
  if (stackTop + 1 >= kStackSize) {
    ERRPushInt16(ERR_SLOT_VALUE, int16_t(kStackSize));
    ERRRaise(EC_POOL_STACK_FULL);
    return EC_POOL_STACK_FULL;
  }
  // A loaded page's size word is the page's own bytes: keep it equal to the
  // size the page was made with, so that no later allocation trusts a wrong one.
  for (int p = 1; p < TR_PAGES - 1; ++p) {
    if (snapshot->pageTable[p] != nullptr && snapshot->pageSizes[p] >= TR_PAGE_SIZE) {
      int16_t word = snapshot->pageSizes[p];
      std::memcpy(snapshot->pageTable[p], &word, sizeof word);
    }
  }
  TreePool &pool = *TRCurrentPool();
  poolStack[++stackTop] = pool;
  pool.pageTable = snapshot->pageTable;
  TRNewGeneration();
  pool.front1 = snapshot->front1;
  pool.front1High = snapshot->front1High;
  pool.front2 = snapshot->front2;
  pool.front2Low = snapshot->front2Low;
  makeContextCurrent(pool.pageTable[0]);
  return 0;
}

// The fronts and marks of the pool being left are dropped here; a caller that needs them kept uses
// TRPopPoolInto.
void TRPopPool() {
  if (stackTop < 0) return;
  TreePool &pool = *TRCurrentPool();
  pool = poolStack[stackTop--];
  TRNewGeneration();
  if (pool.pageTable != nullptr && pool.pageTable[0] != nullptr)
    makeContextCurrent(pool.pageTable[0]);
  else
    TRSetCurrentContext(nullptr);
}

void TRPopPoolInto(TreePoolSnapshot *snapshot) {
  if (stackTop < 0) return;
  const TreePool &pool = *TRCurrentPool();
  // Only the snapshot whose table is current takes the values over; with another one or null this
  // is a plain pop.
  if (snapshot != nullptr && snapshot->pageTable == pool.pageTable) {
    snapshot->front1 = pool.front1;
    snapshot->front2 = pool.front2;
    snapshot->front1High = pool.front1High;
    snapshot->front2Low = pool.front2Low;
    // Sizes are read again because TRAllocPage may have added pages, or replaced some by larger
    // ones, since the push.
    for (int p = 0; p < TR_PAGES; ++p) snapshot->pageSizes[p] = int16_t(TRPageSize(pool.pageTable, p));
  }
  TRPopPool();
}

void TRSnapshotEncode(const TreePoolSnapshot &snapshot, std::vector<uint8_t> &out) {
  size_t start = out.size();
  out.resize(start + TR_SNAPSHOT_RECORD_SIZE);
  uint8_t *p = out.data() + start;
  BYTPut32LE(p, 0);
  BYTPut16LE(p + 4, snapshot.front1);
  BYTPut16LE(p + 6, snapshot.front2);
  BYTPut16LE(p + 8, uint16_t(snapshot.front1High));
  BYTPut16LE(p + 10, uint16_t(snapshot.front2Low));
  // The sizes start at byte 12, so page 127's lies at 12 + 2 * 127 = 266 and ends the 268 bytes.
  for (int i = 0; i < TR_PAGES; ++i) BYTPut16LE(p + 12 + 2 * i, uint16_t(snapshot.pageSizes[i]));
}

// Page 0 may not be absent, since TRPushPool needs it for the statement context. Negative sizes
// fail on every page.
static bool validSize(int page, int size) {
  if (page == 0) return size == TR_PAGE_SIZE;
  if (page == TR_PAGES - 1) return size == 0 || size == TR_PAGE_SIZE;
  return size == 0 || size >= TR_PAGE_SIZE;
}

TreePoolSnapshot *TRSnapshotDecode(const uint8_t *bytes, size_t size) {
  if (bytes == nullptr || size < size_t(TR_SNAPSHOT_RECORD_SIZE)) {
    ERRRaise(EC_SAVED_POOL_DAMAGED);
    return nullptr;
  }
  TreePoolSnapshot s;
  s.pageTable = nullptr;
  s.front1 = BYTGetU16LE(bytes + 4);
  s.front2 = BYTGetU16LE(bytes + 6);
  s.front1High = BYTGet16LE(bytes + 8);
  s.front2Low = BYTGet16LE(bytes + 10);
  // Front 1 may stand on pages 0 to 126 and front 2 on pages 1 to 127. For example, a front 1 of
  // 65024 is page 127 (65024 >> 9) and is refused.
  bool ok = TRHandlePage(s.front1) < TR_PAGES - 1 && TRHandlePage(s.front2) >= 1 && s.front1High >= 0 &&
            s.front1High < TR_PAGES - 1 && s.front2Low >= 1 && s.front2Low < TR_PAGES;
  for (int i = 0; i < TR_PAGES; ++i) {
    s.pageSizes[i] = BYTGet16LE(bytes + 12 + 2 * i);
    if (!validSize(i, s.pageSizes[i])) ok = false;
  }
  if (!ok) {
    ERRRaise(EC_SAVED_POOL_DAMAGED);
    return nullptr;
  }
  auto *snapshot = static_cast<TreePoolSnapshot *>(MEMAlloc(sizeof(TreePoolSnapshot)));
  uint8_t **table = TRNewPageTable();
  if (snapshot == nullptr || table == nullptr) {
    MEMFree(snapshot);
    MEMFree(table);
    ERRRaise(EC_NO_POOL_MEMORY);
    return nullptr;
  }
  *snapshot = s;
  // Set after the copy, which brought in the null page table of s.
  snapshot->pageTable = table;
  return snapshot;
}

uint8_t *TRSnapshotAllocPage(TreePoolSnapshot *snapshot, int page) {
  if (snapshot == nullptr || snapshot->pageTable == nullptr || page < 0 || page >= TR_PAGES) return nullptr;
  int size = snapshot->pageSizes[page];
  if (size <= 0) return nullptr;
  // The new page is made before the old one is freed, so on a shortage the earlier page stays in
  // the table.
  uint8_t *p = TRNewPage(page, size);
  if (p == nullptr) return nullptr;
  MEMFree(snapshot->pageTable[page]);
  snapshot->pageTable[page] = p;
  return p;
}
