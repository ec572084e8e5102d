// STAND-IN for the language compiler (see compiler_standin.h).
#include "compiler_standin.h"

#include "pointer_table.h"
#include "stmt_context.h"
#include "tree_pool.h"

// Sets up the tree pool and a statement context whose group and user of 255 stand for nobody
// logged on, then releases the statement's or the session's pointer-table entries as the session
// proceeds.
int16_t CMPStartup(int, const char *, int) {
  int16_t rc = TRInitPool();
  if (rc != 0) return rc;
  StmtContext *ctx = TRCurrentContext();
  ctx->paramChain = TR_NULL_HANDLE;
  ctx->errorCode = 0;
  ctx->severity = 0;
  ctx->group = 255;
  ctx->user = 255;
  return TRAllocPage(TR_PAGES - 1, TR_PAGE_SIZE, nullptr, 2);
}

void CMPResetStatementPool() {
  TRFreeUnusedPages();
  PTEndScope(PT_SCOPE_STATEMENT);
  TRCurrentContext()->paramChain = TR_NULL_HANDLE;
}

int16_t CMPEndSession() {
  PTEndScope(PT_SCOPE_SESSION);
  return 0;
}

int16_t CGOpenWorkFile(int) { return 0; }
