// Loading and running one compiled statement (see code_internal.h): its
// tree-pool pages are copied from the frame's checked bytes into the pool,
// the fronts set as they stood when it was compiled, and the statement
// handed to the statement executor (or the forms run time) as if it had
// just been parsed.
#include <cstdio>
#include <cstring>

#include "runtime/values/bytes.h"
#include "compiler/codefile/code_file.h"
#include "interpreter/compiled/code_internal.h"
#include "compiler/compiler_hooks.h"
#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/node_access.h"
#include "runtime/os/os_services.h"
#include "interpreter/output_settings.h"
#include "interpreter/statement_exec.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/io/text_channel.h"

namespace {

constexpr int kSessionBytes = 17;  // the StmtContext from the user number on stays the session's

void saveOutcome() {
  RTRunState &st = RTState();
  const StmtContext *ctx = TRCurrentContext();
  st.savedError = ctx->errorCode;
  st.savedClass = ctx->severity;
  st.savedRetry = ctx->retryFlag;
  st.savedKeep = ctx->keepFlag;
}

void accountingLine(const RTFrame &f, const int64_t before[2], const int64_t after[2]) {
  RTRunState &st = RTState();
  char line[256];
  std::snprintf(line, sizeof line, "\"%s\",%d,\"RU\",%ld,%ld,\"RS\",%ld,%ld\n", f.name.c_str(),
                int(TRCurrentContext()->lineNumber), long(before[0] - st.times[0]), long(after[0] - before[0]),
                long(before[1] - st.times[1]), long(after[1] - before[1]));
  CHNWriteLine(&XSTraceChannel(), line);
  st.times[0] = after[0];
  st.times[1] = after[1];
}

}  // namespace

int16_t RTLoadTree(const RTFrame &f, const uint8_t *entry, TreePoolHandle *statement) {
  const int32_t block = int32_t(BYTGet32LE(entry + CE_BLOCK));
  const int16_t offset = int16_t(BYTGet16LE(entry + CE_OFFSET));
  const int16_t frontPage = int16_t(BYTGet16LE(entry + CE_CONTEXT));
  const int16_t frontOffset = int16_t(BYTGet16LE(entry + CE_CONTEXT + 2));
  // The check passed the file; these guards keep every read inside it
  // whatever the entry holds.
  if (block < 1 || block >= f.view.first || offset < 0 || offset >= CF_BLOCK_SIZE || frontPage < 0 ||
      frontPage >= TR_PAGES || frontOffset < TR_STATEMENT_START * (frontPage == 0) || frontOffset > TR_PAGE_SIZE)
    return EC_CODE_FILE_DAMAGED;
  const int64_t start = int64_t(block) * CF_BLOCK_SIZE + offset;
  const int64_t length = int64_t(frontPage) * CF_SEGMENT + frontOffset;
  if (start + length > int64_t(f.view.first) * CF_BLOCK_SIZE || start + length > int64_t(f.code.size()))
    return EC_CODE_FILE_DAMAGED;
  CMPResetStatementPool();
  TreePool *pool = TRCurrentPool();
  StmtContext *ctx = TRCurrentContext();
  uint8_t session[sizeof(StmtContext)];
  std::memcpy(session, ctx, sizeof session);
  const uint8_t *from = f.code.data() + start;
  for (int page = 0; page <= frontPage; ++page) {
    int size = 0;
    if (int16_t rc = TRAllocPage(page, CF_SEGMENT, &size, 1)) {
      ERRRaise(rc);
      return rc;
    }
    uint8_t *to = pool->pageTable[page];
    const int n = page < frontPage ? int(CF_SEGMENT) : int(frontOffset);
    std::memcpy(to, from, size_t(n));
    std::memset(to + n, 0, size_t(size - n));
    // A page's size word is the pool's, never the file's.
    if (page != 0) BYTPut16LE(to, uint16_t(size));
    from += n;
  }
  // Page 0 began with the StmtContext as it stood when the statement was
  // compiled; the session's part and the last statement's outcome are put back.
  ctx = TRCurrentContext();
  std::memcpy(reinterpret_cast<uint8_t *>(ctx) + kSessionBytes, session + kSessionBytes,
              sizeof(StmtContext) - kSessionBytes);
  ctx->errorCode = RTState().savedError;
  ctx->severity = RTState().savedClass;
  ctx->retryFlag = 0;
  TRSetFront(1, TRMakeHandle(frontPage, frontOffset));
  if (RTState().persistentFront != TR_NULL_HANDLE) TRSetFront(2, RTState().persistentFront);
  *statement = ctx->statement;
  // The handle is the file's: it must name a node inside the loaded pages.
  if (NDRoom(*statement) < 4 || TRHandlePage(*statement) > frontPage) return EC_CODE_FILE_DAMAGED;
  return 0;
}

int16_t RTLoadStatement(RTFrame &f, const uint8_t *entry, int type) {
  TreePoolHandle statement = TR_NULL_HANDLE;
  int16_t rc = RTLoadTree(f, entry, &statement);
  if (rc) return rc;
  RTRunState &st = RTState();
  int64_t before[2] = {}, after[2] = {};
  if (st.accounting) OSTimes(before);
  const CompilerHooks &h = CMPHooks();
  if (type == CE_STATEMENT) {
    ERRResetArgs();
    if (XSExecuteStatement(statement) != 0) rc = EC_STATEMENT_FAILED;
  } else if (h.runFormStatement && h.runFormStatement(statement) != 0) {
    rc = RT_ERR_FORM_STATEMENT_FAILED;
  }
  if (st.accounting) {
    OSTimes(after);
    accountingLine(f, before, after);
  }
  saveOutcome();
  if (rc) ERRRaise(rc);
  return rc;
}

int16_t RTRunControlNode(int16_t code) {
  TRSetFront(1, TRMakeHandle(0, TR_STATEMENT_START));
  const int16_t node[2] = {code, int16_t(TR_NULL_HANDLE)};
  TreePoolHandle h = TRAllocCopy(node, sizeof node);
  if (h == TR_NULL_HANDLE) return EC_STATEMENT_FAILED;
  StmtContext *ctx = TRCurrentContext();
  ctx->statement = h;
  ctx->errorCode = RTState().savedError;
  ctx->severity = RTState().savedClass;
  int16_t rc = XSExecuteStatement(h) != 0 ? int16_t(EC_STATEMENT_FAILED) : int16_t(0);
  RTRunState &st = RTState();
  ctx = TRCurrentContext();
  st.savedError = ctx->errorCode;
  st.savedClass = ctx->severity;
  st.savedRetry = ctx->retryFlag;
  if (rc) ERRRaise(rc);
  return rc;
}
