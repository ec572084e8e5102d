// EVAllocPersistent (see eval_alloc.h).
#include "interpreter/eval_alloc.h"

#include <cstring>

// Allocates from the persistent front and copies only when a handle came back, data exists and
// length is positive.
TreePoolHandle EVAllocPersistent(const void *data, int32_t length) {
  TreePoolHandle h = TRAlloc(2, length, &TRCurrentPool()->front2);
  if (h == TR_NULL_HANDLE || data == nullptr || length <= 0) return h;
  std::memcpy(TRHandleToPtr(h), data, size_t(length));
  return h;
}
