// FMRunExecutorStatement and the saved front.
#include "forms/statements/executor_statement.h"

#include "interpreter/statement_exec.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/errors/errors.h"

namespace {
TreePoolHandle savedFront = TR_NULL_HANDLE;
}

void FMSaveFront() { savedFront = TRGetFront(1); }
void FMRestoreFront() {
  if (savedFront != TR_NULL_HANDLE) TRSetFront(1, savedFront);
}

int16_t FMRunExecutorStatement(TreePoolHandle statement, bool keep, TreePoolHandle *out) {
  StmtContext *ctx = TRCurrentContext();
  const StmtContext before = *ctx;
  ctx->statement = statement;
  ctx->keepFlag = keep ? 1 : 0;
  ctx->errorCode = 0;
  int16_t rc = XSExecuteStatement(statement);
  ctx = TRCurrentContext();
  if (rc != 0 || ctx->errorCode != 0) rc = EC_STATEMENT_FAILED;
  if (out) *out = keep ? TreePoolHandle(ctx->statement) : TR_NULL_HANDLE;
  const int16_t status = ctx->errorCode;
  ctx->statement = before.statement;
  ctx->keepFlag = before.keepFlag;
  ctx->frontPage = before.frontPage;
  ctx->frontOffset = before.frontOffset;
  ctx->errorCode = rc ? status : before.errorCode;
  return rc;
}
