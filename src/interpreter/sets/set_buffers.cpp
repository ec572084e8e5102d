// Record buffers of a set run that are longer than a page of the statement
// region: they come from the system heap, and each is entered in the
// pointer table with statement scope, so that it lives exactly as long as
// the statement's bindings that point into it. A block whose entry the
// statement's end has released is freed at the next preparation.
#include <cstring>
#include <vector>

#include "runtime/memory/allocator.h"
#include "runtime/memory/pointer_table.h"
#include "interpreter/sets/set_internal.h"

namespace {

struct HeapBuffer {
  PtrIndex entry;
  void *block;
};

// Never destroyed: blocks still listed at the process's end go with it.
std::vector<HeapBuffer> &heapBuffers() {
  static auto *list = new std::vector<HeapBuffer>;
  return *list;
}

}  // namespace

uint8_t *XSHeapRecordBuffer(int length) {
  void *block = MEMTryAlloc(size_t(length));
  if (!block) return nullptr;
  PtrIndex entry = PTRegister(block, PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER, "record buffer");
  if (entry == PT_NONE) {
    MEMFree(block);
    return nullptr;
  }
  heapBuffers().push_back({entry, block});
  std::memset(block, 0, size_t(length));
  return static_cast<uint8_t *>(block);
}

void XSFreeEndedRecordBuffers() {
  std::vector<HeapBuffer> &list = heapBuffers();
  size_t kept = 0;
  for (const HeapBuffer &b : list) {
    if (PTGet(b.entry) == b.block)
      list[kept++] = b;
    else
      MEMFree(b.block);
  }
  list.resize(kept);
}

size_t XSHeapRecordBufferCount() { return heapBuffers().size(); }
