// Fuzz entry point for the tree dumper over arbitrary pages: the input's
// first two bytes are a handle (little-endian), the rest fills page 0 from
// byte 24 and then pages 1 and 2 of the tree pool, as a saved pool or a
// code file brings them in. The chain and the tree at the handle, and at
// the first places of page 0, are dumped as statements and as expressions.
#include <cstdint>
#include <cstring>

#include "compiler/nodes/node_dump.h"
#include "runtime/memory/tree_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = TRInitPool() == 0;
  if (!started || size < 2) return 0;
  TreePoolHandle start = TreePoolHandle(data[0] | (data[1] << 8));
  TreePool *pool = TRCurrentPool();
  TRFreeUnusedPages();
  size_t pos = 2;
  for (int page = 0; page < 3; ++page) {
    if (page > 0 && TRAllocPage(page, TR_PAGE_SIZE, nullptr, 1) != 0) break;
    uint8_t *p = pool->pageTable[page];
    int first = page == 0 ? TR_STATEMENT_START : TR_PAGE_HEADER;
    std::memset(p + first, 0, size_t(TR_PAGE_SIZE - first));
    size_t n = size - pos < size_t(TR_PAGE_SIZE - first) ? size - pos : size_t(TR_PAGE_SIZE - first);
    std::memcpy(p + first, data + pos, n);
    pos += n;
  }
  size_t total = NDDumpStatement(start).size() + NDDumpExpression(start).size();
  for (int part = 3; part < 19; ++part) {
    total += NDDumpStatement(TreePoolHandle(part)).size();
    total += NDDumpExpression(TreePoolHandle(part)).size();
  }
  return total == 0 ? 1 : 0;
}
