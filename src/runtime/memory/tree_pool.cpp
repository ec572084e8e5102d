// The current tree pool: handles, pages, the two allocation fronts and the
// statement reset.
#include <cstring>
#include <new>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/memory/tree_pool_internal.h"

TreePool trCurrentPool = {nullptr, 3, 0, TreePoolHandle(127 << 9), 127};

// Starts at 1, so that a decoded entry of generation 0 is never current.
uint32_t trGeneration = 1;

static bool quietAlloc = false;
void TRSetQuietAlloc(bool on) { quietAlloc = on; }
bool TRQuietAlloc() { return quietAlloc; }

// Raises a tree-pool error returned by TRAllocPage (not in the quiet mode).
static void raisePoolError(int16_t code) {
  if (quietAlloc) return;
  if (code == EC_POOL_FULL)
    ERRRaise(EC_POOL_FULL);
  else
    ERRRaise(EC_NO_POOL_MEMORY);
}

uint8_t *TRNewPage(int page, int size) {
  auto *p = static_cast<uint8_t *>(quietAlloc ? MEMTryAlloc(size_t(size)) : MEMAlloc(size_t(size)));
  if (p == nullptr) return nullptr;
  std::memset(p, 0, size_t(size));
  if (page != 0 && page != TR_PAGES - 1) {
    int16_t word = int16_t(size);
    std::memcpy(p, &word, sizeof word);
  }
  return p;
}

uint8_t **TRNewPageTable() {
  auto **table = static_cast<uint8_t **>(MEMAlloc(sizeof(uint8_t *) * TR_PAGES));
  if (table != nullptr)
    for (int i = 0; i < TR_PAGES; ++i) table[i] = nullptr;
  return table;
}

void TRFreePageTable(uint8_t **pageTable) {
  if (pageTable == nullptr) return;
  for (int i = 0; i < TR_PAGES; ++i) MEMFree(pageTable[i]);
  MEMFree(pageTable);
}

void *TRHandleToPtr(TreePoolHandle handle) {
  int page = TRHandlePage(handle);
  if (handle == TR_NULL_HANDLE || (handle & 511) == 511 || page >= TR_PAGES ||
      trCurrentPool.pageTable == nullptr || trCurrentPool.pageTable[page] == nullptr) {
    ERRRaise(EC_EMPTY_POOL_REFERENCE);
    return nullptr;
  }
  return trCurrentPool.pageTable[page] + TRHandleOffset(handle);
}

TreePoolHandle TRMakeHandle(int page, int offset) {
  int part = (offset + 7) / 8;
  if (offset > 4080) part = 511;
  return TreePoolHandle(((page & 127) << 9) | part);
}

int16_t TRAllocPage(int page, int size, int *sizeOut, int front) {
  if (page < 0 || page >= TR_PAGES) return EC_POOL_FULL;
  if (front == 1 && page >= TRHandlePage(trCurrentPool.front2)) return EC_POOL_FULL;
  if (front == 2 && page <= TRHandlePage(trCurrentPool.front1)) return EC_POOL_FULL;
  if (size < TR_PAGE_SIZE) size = TR_PAGE_SIZE;
  // Pages 0 and 127 carry no size word and are always 4088 bytes.
  if ((page == 0 || page == TR_PAGES - 1) && size > TR_PAGE_SIZE) return EC_POOL_FULL;
  if (size > INT16_MAX) return EC_NO_POOL_MEMORY;
  if (trCurrentPool.pageTable == nullptr) return EC_NO_POOL_MEMORY;
  uint8_t *&slot = trCurrentPool.pageTable[page];
  if (slot != nullptr && TRPageSize(trCurrentPool.pageTable, page) != size) {
    MEMFree(slot);
    slot = nullptr;
  }
  if (slot == nullptr) {
    TRNewGeneration();
    slot = TRNewPage(page, size);
    if (slot == nullptr) return EC_NO_POOL_MEMORY;
  }
  if (sizeOut != nullptr) *sizeOut = size;
  if (front == 1 && page > trCurrentPool.front1High) trCurrentPool.front1High = int16_t(page);
  if (front == 2 && page < trCurrentPool.front2Low) trCurrentPool.front2Low = int16_t(page);
  return 0;
}

TreePoolHandle TRAlloc(int front, int32_t length, TreePoolHandle *frontHandle) {
  // The largest object a page can hold: its size word must stay an int16.
  if (length < 0 || length > INT16_MAX - TR_PAGE_HEADER - 7 || frontHandle == nullptr) {
    raisePoolError(EC_NO_POOL_MEMORY);
    return TR_NULL_HANDLE;
  }
  int n = (int(length) + 7) & ~7;
  TreePoolHandle pos = *frontHandle;
  int page = TRHandlePage(pos);
  int part = pos & 511;
  // A front standing on a page that does not exist yet (page 127 before
  // compiler start-up made it, or a front set to a page not yet loaded) gets
  // that page first.
  if (part != 511 && (trCurrentPool.pageTable == nullptr || trCurrentPool.pageTable[page] == nullptr)) {
    int16_t code = TRAllocPage(page, TR_PAGE_SIZE, nullptr, front);
    if (code != 0) {
      raisePoolError(code);
      return TR_NULL_HANDLE;
    }
    if (page != 0 && page != TR_PAGES - 1 && part * 8 < TR_PAGE_HEADER) part = TR_PAGE_HEADER / 8;
  }
  TreePoolHandle result;
  if (part != 511 && part * 8 + n <= TR_PAGE_SIZE - 1) {
    result = TreePoolHandle((page << 9) | part);
    part += n / 8;
  } else {
    int next = front == 1 ? page + 1 : page - 1;
    int made = 0;
    int16_t code = TRAllocPage(next, n + TR_PAGE_HEADER, &made, front);
    if (code != 0) {
      raisePoolError(code);
      return TR_NULL_HANDLE;
    }
    page = next;
    result = TreePoolHandle((page << 9) | (TR_PAGE_HEADER / 8));
    part = TR_PAGE_HEADER / 8 + n / 8;
    if (made > TR_PAGE_SIZE || part > 511) part = 511;
  }
  *frontHandle = TreePoolHandle((page << 9) | part);
  // Pages 0, 1, 2 and 127 outlive the statement reset and a page of the same
  // size is taken over as it is, so the object may hold an earlier
  // statement's bytes: what is handed out is always zeros.
  std::memset(trCurrentPool.pageTable[page] + TRHandleOffset(result), 0, size_t(n));
  return result;
}

TreePoolHandle TRAllocCopy(const void *data, int32_t length) {
  TreePoolHandle h = TRAlloc(1, length, &trCurrentPool.front1);
  if (h != TR_NULL_HANDLE && data != nullptr && length > 0)
    std::memcpy(trCurrentPool.pageTable[TRHandlePage(h)] + TRHandleOffset(h), data, size_t(length));
  return h;
}

TreePoolHandle TRAllocDesc(int kind, const void *data, int32_t length, int aux) {
  TreePoolHandle dataHandle = TRAllocCopy(data, length);
  if (dataHandle == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  uint8_t desc[sizeof(TreePoolDescriptor)] = {};
  BYTPut16LE(desc, uint16_t(kind));
  desc[2] = uint8_t(aux);
  BYTPut32LE(desc + 4, uint32_t(length));
  BYTPut32LE(desc + 8, dataHandle);
  TreePoolHandle h = TRAlloc(1, sizeof desc, &trCurrentPool.front1);
  if (h == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  uint8_t *p = trCurrentPool.pageTable[TRHandlePage(h)] + TRHandleOffset(h);
  // Byte 3 is left as it was.
  std::memcpy(p, desc, 3);
  std::memcpy(p + 4, desc + 4, 8);
  return h;
}

TreePoolHandle TRAllocText(const char *text, int32_t length, int aux) {
  return TRAllocDesc(1, text, length, aux);
}

TreePoolHandle TRGetFront(int front) { return front == 2 ? trCurrentPool.front2 : trCurrentPool.front1; }

void TRSetFront(int front, TreePoolHandle position) {
  if (position != TRGetFront(front)) TRNewGeneration();
  if (front == 2)
    trCurrentPool.front2 = position;
  else
    trCurrentPool.front1 = position;
}

void TRResetFronts() {
  TRNewGeneration();
  trCurrentPool.front1 = TRMakeHandle(0, TR_STATEMENT_START);
  trCurrentPool.front1High = 0;
  trCurrentPool.front2 = TRMakeHandle(TR_PAGES - 1, 0);
  trCurrentPool.front2Low = TR_PAGES - 1;
}

int16_t TRInitPool() {
  uint8_t **table = TRNewPageTable();
  if (table == nullptr) {
    ERRRaise(EC_NO_POOL_MEMORY);
    return EC_NO_POOL_MEMORY;
  }
  table[0] = TRNewPage(0, TR_PAGE_SIZE);
  if (table[0] == nullptr) {
    MEMFree(table);
    ERRRaise(EC_NO_POOL_MEMORY);
    return EC_NO_POOL_MEMORY;
  }
  StmtContext previous = *TRCurrentContext();
  // The pool this process made itself is the bottom of a non-empty stack,
  // else the current one; pushed snapshots belong to their savers.
  uint8_t **own = TRStackBottomTable();
  TRResetStack();
  if (own == nullptr) own = trCurrentPool.pageTable;
  TRSetCurrentContext(nullptr);
  TRFreePageTable(own);
  trCurrentPool.pageTable = table;
  TRNewGeneration();
  auto *ctx = new (table[0]) StmtContext(previous);
  ctx->spare = 0;
  TRSetCurrentContext(ctx);
  TRResetFronts();
  return 0;
}

void TRFreeUnusedPages() {
  TRNewGeneration();
  if (trCurrentPool.pageTable != nullptr) {
    int top1 = TRHandlePage(trCurrentPool.front1);
    if (trCurrentPool.front1High > top1) top1 = trCurrentPool.front1High;
    int low2 = TRHandlePage(trCurrentPool.front2);
    if (trCurrentPool.front2Low < low2) low2 = trCurrentPool.front2Low;
    auto freePage = [](int p) {
      if (p >= 3 && p <= TR_PAGES - 2) {
        MEMFree(trCurrentPool.pageTable[p]);
        trCurrentPool.pageTable[p] = nullptr;
      }
    };
    for (int p = 3; p <= top1 && p <= TR_PAGES - 2; ++p) freePage(p);
    for (int p = low2 < 3 ? 3 : low2; p <= TR_PAGES - 2; ++p) freePage(p);
  }
  TRResetFronts();
}
