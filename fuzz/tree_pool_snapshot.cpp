// Fuzz entry point for the stored form of a saved tree pool: the input's
// first 268 bytes are decoded; when they are accepted, the statement-region
// pages are made and filled from the rest of the input, the pool is pushed,
// used and popped, as loading a stored compiled procedure does.
#include <cstdint>
#include <cstring>

#include "runtime/memory/tree_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = TRInitPool() == 0;
  if (!started) return 0;
  TreePoolSnapshot *s = TRSnapshotDecode(data, size);
  if (s == nullptr) return 0;
  size_t pos = TR_SNAPSHOT_RECORD_SIZE;
  int last = TRHandlePage(s->front1) > s->front1High ? TRHandlePage(s->front1) : s->front1High;
  for (int p = 0; p <= last; ++p) {
    uint8_t *page = TRSnapshotAllocPage(s, p);
    if (page == nullptr) continue;
    size_t n = size - pos < size_t(s->pageSizes[p]) ? size - pos : size_t(s->pageSizes[p]);
    std::memcpy(page, data + pos, n);
    pos += n;
  }
  s->front2 = TRMakeHandle(TR_PAGES - 1, 0);
  s->front2Low = TR_PAGES - 1;
  if (TRPushPool(s) == 0) {
    TRAllocPage(TR_PAGES - 1, TR_PAGE_SIZE, nullptr, 2);
    for (int i = 0; i < 4; ++i) {
      TreePoolHandle h = TRAllocCopy(nullptr, 1000 * i + 8);
      if (h != TR_NULL_HANDLE) std::memset(TRHandleToPtr(h), 0x5A, size_t(1000 * i + 8));
    }
    TRFreeUnusedPages();
    TRPopPool();
  }
  TRFreeSnapshot(s);
  return 0;
}
