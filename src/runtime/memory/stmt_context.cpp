// The current statement context pointer and the static start-up record.
#include "runtime/memory/stmt_context.h"

static StmtContext startupContext = {0, 24, 511, 511, 0, 0, 0, 0, 0, 0, 255, 255, 0};
static StmtContext *currentContext = &startupContext;

StmtContext *TRCurrentContext() { return currentContext; }
void TRSetCurrentContext(StmtContext *ctx) { currentContext = ctx ? ctx : &startupContext; }
StmtContext *TRStartupContext() { return &startupContext; }
