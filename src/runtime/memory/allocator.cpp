// The system allocator: allocation with release-and-retry on shortage, the
// unwind to a forms caller's recovery point and the fatal end of the process.
#include "runtime/memory/allocator.h"

#include <cstdlib>

#include "runtime/errors/errors.h"
#include "runtime/start/runtime_hooks.h"

static int32_t runtimeReady = 0;
static int16_t recoveryMode = 0;
static int failNext = 0;
static int skipFirst = 0;  // attempts let through before failNext applies
static void (*raiseObserver)(int) = nullptr;
static int64_t liveBlocks = 0;
// Depth of shortage handling: allocations made by the error service or the
// forms run time while a shortage is handled are plain and never injected.
static int handling = 0;
struct HandlingShortage {
  HandlingShortage() { ++handling; }
  ~HandlingShortage() { --handling; }
};

static void observe(int code) {
  if (raiseObserver) raiseObserver(code);
}

static bool injectedFailure() {
  if (handling > 0 || failNext <= 0) return false;
  if (skipFirst > 0) {
    --skipFirst;
    return false;
  }
  --failNext;
  return true;
}

static void *systemAlloc(void *block, size_t size) {
  if (injectedFailure()) return nullptr;
  if (size == 0) size = 1;
  void *p = block ? std::realloc(block, size) : std::malloc(size);
  if (p && !block) ++liveBlocks;
  return p;
}

// The shortage steps after a failed first attempt: fatal before the forms run
// time has started, unwind in recovery mode, else release the cached
// definitions and try once more.
static void *shortage(void *block, size_t size) {
  if (runtimeReady == 0) MEMFatal(EC_OUT_OF_MEMORY);
  if (recoveryMode == 1) throw MEMRecoveryUnwind{-1};
  {
    HandlingShortage guard;
    observe(9010);
    ERRRaise(EC_MEMORY_SHORT);
    if (RTHooks().fmCacheReleaseAll) RTHooks().fmCacheReleaseAll();
    observe(9011);
    ERRRaise(EC_DEFINITIONS_RELEASED);
  }
  void *p = systemAlloc(block, size);
  if (p) return p;
  MEMFatal(EC_OUT_OF_MEMORY);
}

void *MEMAlloc(size_t size) {
  void *p = systemAlloc(nullptr, size);
  return p ? p : shortage(nullptr, size);
}

void *MEMRealloc(void *block, size_t size) {
  void *p = systemAlloc(block, size);
  return p ? p : shortage(block, size);
}

void *MEMTryAlloc(size_t size) { return systemAlloc(nullptr, size); }

void *MEMTryRealloc(void *block, size_t size) { return systemAlloc(block, size); }

void MEMFree(void *block) {
  if (block) --liveBlocks;
  std::free(block);
}

void MEMSetRecoveryMode(int16_t mode) { recoveryMode = mode; }
void MEMSetRuntimeReady(int32_t ready) { runtimeReady = ready; }

void MEMFatal(int code) {
  ++handling;
  if (runtimeReady && RTHooks().fmCloseCaptureFile) RTHooks().fmCloseCaptureFile();
  if (code != 0) {
    observe(code);
    ERRRaise(code);
  }
  observe(9013);
  ERRRaise(EC_TERMINATING);
  if (runtimeReady && RTHooks().eioTerm) RTHooks().eioTerm();
  // A fatal shortage is a failure: the exit status must not read as success.
  std::exit(1);
}

void MEMTestFailNext(int n) {
  failNext = n;
  skipFirst = 0;
}
void MEMTestFailAfter(int skip, int n) {
  failNext = n;
  skipFirst = skip;
}
int64_t MEMLiveBlocks() { return liveBlocks; }
void MEMTestSetRaiseObserver(void (*observer)(int code)) { raiseObserver = observer; }
