// The storage engine's start, stop, settings and hooks.
#include "storage/storage_engine.h"

#include "storage/files/buffer_cache.h"
#include "runtime/start/options.h"

// Start and stop run through a replaceable function table, by default the buffer cache's; "data
// extend" is a clamped copy, refreshed only when the options are read again.
static int16_t plainStartup() { return BIOInit(); }
static int16_t plainShutdown() { return BIOTerm(); }
static void plainRegisterLockPath(const char *) {}

static const EIOEngine plainEngine = {plainStartup, plainShutdown, plainRegisterLockPath};
static const EIOEngine *engine = &plainEngine;
static int dataExtend = 1;

// Only the pointer is kept, so the table must outlive its use; switching neither stops nor starts
// an engine.
void EIOSetEngine(const EIOEngine *e) { engine = e ? e : &plainEngine; }

int16_t EIOInit() {
  int16_t rc = engine->startup();
  if (rc) {
    // The shutdown's own result is dropped so that the start-up's code reaches the caller.
    engine->shutdown();
    return rc;
  }
  EIOReadSettings();
  return 0;
}

int16_t EIOTerm() { return engine->shutdown(); }

void EIOReadSettings() {
  int n = CNFNumber(OPT_DATA_EXTEND);
  // Clamped to 1..1000: 0 gives 1, 5000 gives 1000.
  dataExtend = n < 1 ? 1 : n > 1000 ? 1000 : n;
}

int EIODataExtend() { return dataExtend; }

int16_t EIOOptVStart() { return 0; }
int16_t EIOOptVNotify(ESFILE *, int) { return 0; }
int16_t EIOOptVFlush(ESFILE *) { return 0; }
