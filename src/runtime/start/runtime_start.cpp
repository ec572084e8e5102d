// Run-time and compiler start-up and the sequential block reader (see
// runtime_start.h). The compiled-procedure run time, the code generator and
// the buffer cache are reached through the run-time hooks.
#include "runtime/start/runtime_start.h"

#include <cstdio>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/memory/bounded_stack.h"
#include "runtime/start/runtime_hooks.h"

static char runtimeMode = 0;
static char sessionKind = 0;

char RTSRuntimeMode() { return runtimeMode; }
char RTSSessionKind() { return sessionKind; }

int16_t RTSStart(const char *mode, const char *kind, const char *terminalName) {
  sessionKind = kind != nullptr ? kind[0] : 0;
  runtimeMode = mode != nullptr ? mode[0] : 0;
  const char *terminal = terminalName != nullptr ? terminalName : "";
  int16_t rc = 0;
  if (RTHooks().rtInitCompiled != nullptr) rc = RTHooks().rtInitCompiled(terminal, int(std::strlen(terminal)));
  if (rc != 0) {
    std::fprintf(stderr, "*** Run-time system failure. RC=%d.\n", rc);
    if (RTHooks().rtCheckPendingTransfer != nullptr) RTHooks().rtCheckPendingTransfer();
  }
  return rc;
}

int16_t RTSInitCompiler() {
  int depth = CNFNumber(OPT_COMPILER_STACK);
  int16_t rc = RTHooks().cgOpenWorkFile != nullptr ? RTHooks().cgOpenWorkFile(depth) : 0;
  if (rc != 0) {
    ERRRaise(rc);
    return rc;
  }
  RTSStackSetSize(depth);
  return 0;
}

int16_t RTSReadBlocks(RTSHeldBlock *held, uint8_t *destination, int32_t *block, int16_t *offset, int32_t count,
                      int restart) {
  (void)restart;
  int32_t remaining = count;
  while (remaining > 0) {
    if (*offset < 0 || *offset >= 1024) return EC_SHORT_READ;
    // Each block is read through the cache when it is needed, also when the
    // read goes on inside the block of the last call: that buffer was given
    // back after its copy, and the cache may have used it for another block
    // since. A cached block costs no file read. Without a buffer cache there
    // is nothing to read from: the code of a failed block read.
    if (RTHooks().workBlockRead == nullptr) return EC_SHORT_READ;
    void *buffer = nullptr;
    const uint8_t *data = nullptr;
    int16_t rc = RTHooks().workBlockRead(held->file, *block, &buffer, &data);
    if (rc != 0) return rc;
    held->block = *block;
    int32_t n = remaining;
    if (n > 1024 - *offset) n = 1024 - *offset;
    std::memcpy(destination, data + *offset, size_t(n));
    destination += n;
    remaining -= n;
    if (RTHooks().workBlockRelease != nullptr) RTHooks().workBlockRelease(buffer);
    if (*offset + n == 1024) {
      *offset = 0;
      *block += 1;
      // Ending exactly at a block's end: the negative number tells the caller
      // that its next read starts on a fresh block.
      if (remaining == 0) *block = -*block;
    } else {
      *offset = int16_t(*offset + n);
    }
  }
  return 0;
}
