// FMRunExecutorStatement and the saved front.
#include "forms/statements/executor_statement.h"

#include "compiler/nodes/stmt_codes.h"
#include "interpreter/statement_exec.h"
#include "runtime/values/bytes.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/errors/errors.h"

namespace {
// The null handle means nothing was saved. There is one place only, so a second save replaces the
// first, and a restore leaves it set.
TreePoolHandle savedFront = TR_NULL_HANDLE;
// Statement 46: 0 code | 2 next | 4 int32 number | 8 value.
constexpr int kNumberedNode = 10, kNumber = 4, kValue = 8;
}

void FMSaveFront() { savedFront = TRGetFront(1); }
void FMRestoreFront() {
  if (savedFront != TR_NULL_HANDLE) TRSetFront(1, savedFront);
}

int16_t FMRunExecutorStatement(TreePoolHandle statement, bool keep, TreePoolHandle *out) {
  StmtContext *ctx = TRCurrentContext();
  // Copied whole before the run, because the executor works in this same context.
  const StmtContext before = *ctx;
  ctx->statement = statement;
  ctx->keepFlag = keep ? 1 : 0;
  // Cleared so that an error left from earlier is not taken for a failure of this statement.
  ctx->errorCode = 0;
  int16_t rc = XSExecuteStatement(statement);
  // Fetched again, since the run may have changed which context is current.
  ctx = TRCurrentContext();
  if (rc != 0 || ctx->errorCode != 0) rc = EC_STATEMENT_FAILED;
  // Has to be read before the statement word is put back below.
  if (out) *out = keep ? TreePoolHandle(ctx->statement) : TR_NULL_HANDLE;
  const int16_t status = ctx->errorCode;
  ctx->statement = before.statement;
  ctx->keepFlag = before.keepFlag;
  ctx->frontPage = before.frontPage;
  ctx->frontOffset = before.frontOffset;
  // After a failure the executor's own code stays in the context for the caller; after success the
  // earlier one returns.
  ctx->errorCode = rc ? status : before.errorCode;
  return rc;
}

int16_t FMRegisterFormSet(uint32_t object, int16_t occurrences) {
  const TreePoolHandle front = TRGetFront(1);
  uint8_t node[kNumberedNode] = {};
  BYTPut16LE(node, XS_SET_NUMBERED_ENTRY);
  BYTPut16LE(node + 2, TR_NULL_HANDLE);
  BYTPut32LE(node + kNumber, object);
  BYTPut16LE(node + kValue, uint16_t(occurrences));
  const TreePoolHandle statement = TRAllocCopy(node, kNumberedNode);
  const int16_t rc = statement == TR_NULL_HANDLE ? int16_t(EC_FORMS_NO_MEMORY)
                                                 : FMRunExecutorStatement(statement, false, nullptr);
  // Gives back the node's space on failure as well as on success.
  TRSetFront(1, front);
  return rc;
}
