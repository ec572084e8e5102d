// Fuzz entry point: arbitrary bytes taken as a code file. The check either
// refuses them or every entry it passed can be reached without reading
// outside the file: each statement's bytes are walked page by page and its
// node read at its handle, each call record decoded. Then the run time
// opens the bytes as a frame and loads every statement entry into the tree
// pool as it would before running it, and the loaded statement is dumped;
// nothing runs.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/values/bytes.h"
#include "compiler/codefile/code_file.h"
#include "interpreter/compiled/code_check.h"
#include "interpreter/compiled/code_internal.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/call_message.h"
#include "compiler/nodes/node_dump.h"
#include "runtime/memory/tree_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CodeFileView v;
  if (RTCheckCodeFile(data, size, &v) != 0) return 0;
  uint32_t sum = 0;
  for (int32_t n = 0; n < v.entries; ++n) {
    const uint8_t *e = data + (size_t(v.first) + size_t(n / CF_ENTRIES_PER_BLOCK)) * CF_BLOCK_SIZE +
                       size_t(n % CF_ENTRIES_PER_BLOCK) * CF_ENTRY_SIZE;
    const int16_t type = int16_t(BYTGet16LE(e + CE_TYPE));
    if (type < CE_STATEMENT || type == 17) continue;
    const size_t start = size_t(BYTGet32LE(e + CE_BLOCK)) * CF_BLOCK_SIZE + BYTGet16LE(e + CE_OFFSET);
    const size_t length = size_t(BYTGet16LE(e + CE_CONTEXT)) * CF_SEGMENT + BYTGet16LE(e + CE_CONTEXT + 2);
    if (start + length > size_t(v.first) * CF_BLOCK_SIZE) std::abort();
    for (size_t i = 0; i < length; ++i) sum += data[start + i];
    const TreePoolHandle handle = BYTGet16LE(e + CE_CONTEXT + 4);
    const size_t node = start + size_t(TRHandlePage(handle)) * CF_SEGMENT + size_t(TRHandleOffset(handle));
    if (node + 4 > start + length) std::abort();
    sum += BYTGet16LE(data + node);
    if (type == CE_CALL || type == CE_RETURN_VALUE || type == CE_TRANSFER) {
      CallMessage call;
      if (!CallMessage::decode(data + node, int(start + length - node), call)) std::abort();
      sum += uint32_t(call.name.size() + call.path.size());
    }
  }
  static bool started = TRInitPool() == 0;
  if (started) {
    RTInitCompiled("", 0);
    CallMessage m;
    m.name = "fuzz";
    if (RTOpenCodeBytes(nullptr, m, "fuzz", std::vector<uint8_t>(data, data + size), true) == 0) {
      const RTFrame &f = *RTState().frame;
      for (int32_t n = 0; n < v.entries; ++n) {
        const uint8_t *e = f.code.data() + (size_t(v.first) + size_t(n / CF_ENTRIES_PER_BLOCK)) * CF_BLOCK_SIZE +
                           size_t(n % CF_ENTRIES_PER_BLOCK) * CF_ENTRY_SIZE;
        const int16_t type = int16_t(BYTGet16LE(e + CE_TYPE));
        if (type < CE_STATEMENT || type == 17) continue;
        TreePoolHandle statement = TR_NULL_HANDLE;
        if (RTLoadTree(f, e, &statement) == 0) sum += uint32_t(NDDumpStatement(statement).size());
      }
    }
    RTPopFrame();
    ERRResetArgs();
  }
  volatile uint32_t keep = sum;
  (void)keep;
  return 0;
}
