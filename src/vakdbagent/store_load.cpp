// Running a stored procedure: each saved statement's pool read back from
// the user file, checked, pushed and run (see procedure_store.h). The
// file is outside input: a record of the wrong length, a snapshot with
// impossible fronts or page sizes, a missing page or a statement handle
// outside the loaded pages gives 9330 and runs nothing more.
#include <algorithm>
#include <cstring>

#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"
#include "vakdbagent/parameters.h"
#include "vakdbagent/procedure_store.h"
#include "vakdbagent/request_dispatcher.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_state.h"
#include "runtime/memory/stmt_context.h"
#include "vakdbagent/store_internal.h"
#include "runtime/memory/tree_pool.h"

namespace {

constexpr int16_t kOpcodeStored = 56;
constexpr int kLeastNode = 4;  // a statement node's code and next handle

// Request 56: the parameter block was answered with a failure.
bool blockRefused = false;

// Request 56 whose procedure cannot run: the block the client sends next
// is read and answered with the run's code, so that client and agent stay
// in step, and nothing runs.
void refuseBlock() {
  int code = TRCurrentContext()->errorCode;
  MessageBuffer block;
  MsgRecv(kVSVClientSocket, block);
  MsgFree(block);
  VSVSendStatus(code != 0 ? code : kVSVBadRequest, 1);
  blockRefused = true;
}

int16_t damaged(const PSUserFile &f) {
  ERRPushText(ERR_SLOT_SUBJECT, f.path.c_str() + 1);
  ERRRaise(EC_CODE_FILE_DAMAGED);
  return EC_CODE_FILE_DAMAGED;
}

// Reads the record of the cursor's entry, which must be exactly n bytes.
bool readExactly(PSUserFile &f, const BTCursor &cursor, uint8_t *buffer, int n) {
  int length = n + 1;
  return EIORead(&f.records, cursor.entry.address, buffer, &length) == 0 && length == n;
}

// The handle names a place inside a loaded page where a node can start.
bool insideLoadedPages(const TreePoolSnapshot &s, TreePoolHandle h, int last) {
  const int page = TRHandlePage(h), offset = TRHandleOffset(h);
  if (h == TR_NULL_HANDLE || (h & 511) == 511 || page > last || !s.pageTable[page]) return false;
  const int start = page == 0 ? TR_STATEMENT_START : TR_PAGE_HEADER;
  return offset >= start && offset + kLeastNode <= s.pageSizes[page];
}

// Reads the statement whose snapshot record the cursor stands on, with its
// pages; null after raising 9330. The cursor is left on its last page.
TreePoolSnapshot *loadStatement(PSUserFile &f, BTCursor *cursor) {
  uint8_t record[TR_SNAPSHOT_RECORD_SIZE + 1];
  TreePoolSnapshot *s = nullptr;
  if (readExactly(f, *cursor, record, TR_SNAPSHOT_RECORD_SIZE)) s = TRSnapshotDecode(record, TR_SNAPSHOT_RECORD_SIZE);
  if (!s) {
    damaged(f);
    return nullptr;
  }
  // The persistent region starts empty; only the statement region was saved.
  s->front2 = TRMakeHandle(TR_PAGES - 1, 0);
  s->front2Low = TR_PAGES - 1;
  s->pageSizes[TR_PAGES - 1] = 0;
  const int last = std::max(TRHandlePage(s->front1), int(s->front1High));
  bool ok = true;
  for (int p = 0; p <= last && ok; ++p) {
    if (s->pageSizes[p] <= 0) continue;
    uint8_t *page = TRSnapshotAllocPage(s, p);
    ok = page && BTFindNext(&f.index, VAL_OP_EQUAL, nullptr, cursor) == 0 &&
         readExactly(f, *cursor, page, s->pageSizes[p]);
  }
  for (int p = last + 1; p < TR_PAGES; ++p) s->pageSizes[p] = 0;
  // Front 1 goes on in a loaded page, the statement starts in one.
  const int frontPage = TRHandlePage(s->front1);
  ok = ok && s->pageTable[0] && s->pageTable[frontPage] &&
       ((s->front1 & 511) == 511 || TRHandleOffset(s->front1) <= s->pageSizes[frontPage]);
  if (ok) {
    const StmtContext *saved = reinterpret_cast<const StmtContext *>(s->pageTable[0]);
    ok = insideLoadedPages(*s, saved->statement, last);
  }
  if (!ok) {
    TRFreeSnapshot(s);
    damaged(f);
    return nullptr;
  }
  return s;
}

// Runs one loaded statement in its own pool with the session's user and
// group (never those of the session that compiled it); the first
// statement of request 56 reads the parameter block first. Its code and
// severity go into the session's StmtContext when not 0. False when the
// run must stop (the block failed, or the pool could not be pushed).
bool runStatement(TreePoolSnapshot *s, bool readParameters, bool *parametersRead) {
  StmtContext *outer = TRCurrentContext();
  const uint8_t user = outer->user, group = outer->group;
  if (TRPushPool(s) != 0) return false;
  // From here the snapshot's pages are the pool's.
  StmtContext *ctx = TRCurrentContext();
  ctx->user = user;
  ctx->group = group;
  ctx->errorCode = 0;
  ctx->severity = 0;
  ctx->retryFlag = 0;
  int16_t rc = TRAllocPage(TR_PAGES - 1, TR_PAGE_SIZE, nullptr, 2);
  if (rc) ERRRaise(rc);
  if (rc == 0 && readParameters) {
    MessageBuffer unused;
    *parametersRead = true;
    rc = VSVReadParameters(kOpcodeStored, unused);
    if (rc) blockRefused = true;
  }
  if (rc == 0) {
    TreePoolHandle kept = TR_NULL_HANDLE;
    CMPDispatchStatement(TRCurrentContext()->statement, 0, &kept);
  }
  ctx = TRCurrentContext();
  const int16_t code = ctx->errorCode, severity = ctx->severity;
  // A cursor the statement opened may have taken the pool's pages with it:
  // what is freed is the table the pool has now.
  uint8_t **left = TRCurrentPool()->pageTable;
  TRPopPool();
  s->pageTable = left;
  if (code != 0) {
    outer = TRCurrentContext();
    outer->errorCode = code;
    outer->severity = severity;
  }
  return rc == 0;
}

}  // namespace

int16_t VSVLoadCompiledProcedure(const uint8_t *handle, int32_t size) {
  if (handle == nullptr || size <= PS_NUMBER_SIZE) return kVSVBadRequest;
  const int32_t n = size - PS_NUMBER_SIZE;
  if (VSVCheckUserName(handle, n) != 0) return kVSVBadRequest;
  int32_t number = 0;
  std::memcpy(&number, handle + n, sizeof number);
  const bool parameters = VSVIsParameterMode();
  bool parametersRead = false;
  blockRefused = false;
  int16_t rc = VSVOpenUserFile(handle, n);
  if (rc) {
    ERRRaise(rc);
    if (parameters) refuseBlock();
    return 0;
  }
  PSUserFile &f = PSRunFile().open ? PSRunFile() : PSArea();
  BTKey key;
  key.value = PSNumberKey(&number);
  BTCursor cursor;
  rc = BTFind(&f.index, key, VAL_OP_EQUAL, nullptr, &cursor);
  if (rc) ERRRaise(rc);
  for (bool first = true; rc == 0; first = false) {
    TreePoolSnapshot *s = loadStatement(f, &cursor);
    if (!s) break;
    bool goOn = runStatement(s, first && parameters, &parametersRead);
    TRFreeSnapshot(s);
    if (!goOn) break;
    // The next statement's snapshot, or the end of the procedure.
    rc = BTFindNext(&f.index, VAL_OP_EQUAL, nullptr, &cursor);
  }
  if (parameters && !parametersRead) refuseBlock();
  return VSVCloseUserFile();
}

bool VSVStoredBlockRefused() { return blockRefused; }
