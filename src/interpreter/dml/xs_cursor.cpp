// Agent cursors (see xs_cursor.h).
#include "interpreter/dml/xs_cursor.h"

#include <new>

#include "interpreter/dml/dml_common.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "interpreter/sets/set_eval.h"
#include "runtime/memory/stmt_context.h"
#include "interpreter/sys_vars.h"
#include "runtime/values/values.h"
#include "interpreter/dml/xs_document.h"

namespace {

// Serves a document-output statement to a client row by row, keeping each open cursor in a linked
// list and its trees in a saved tree pool. XSCursorOpen prepares and opens the set, then moves the
// session's pool into the cursor. Fetch, reopen and close work between enter, which makes that
// pool current, and leave, which puts it away and passes a statement error on to the session. Row
// position, row total and the end-of-data mark live behind the agent's hooks and not in the
// cursor, so they must belong to the cursor being fetched.
constexpr int kHostOutput = 2;

XSCursor *cursors = nullptr;  // newest first
int32_t nextId = 0;

const InterpreterHooks &hooks() { return XSHooks(); }

// A hook may be unset: the readers here then answer 0 or false and the setters do nothing. Without
// hostVarCount the count is 0, which sends XSDocumentStatement to document output.
int outputCount() { return hooks().hostVarCount ? hooks().hostVarCount(kHostOutput) : 0; }
int32_t rowPosition() { return hooks().rowPosition ? hooks().rowPosition() : 0; }
void setRowPosition(int32_t n) {
  if (hooks().setRowPosition) hooks().setRowPosition(n);
}
int32_t rowTotal() { return hooks().rowTotal ? hooks().rowTotal() : 0; }
void setFetchedRows(int32_t n) {
  if (hooks().setFetchedRows) hooks().setFetchedRows(n);
}
bool atEndOfData() { return hooks().isEndOfData && hooks().isEndOfData() != 0; }
void setEndOfData() {
  if (hooks().setEndOfData) hooks().setEndOfData(1);
}
void setNull(int n, int state, int row) {
  if (hooks().setHostVarNull) hooks().setHostVarNull(n, state, row);
}

// Makes the cursor's pool current with a clean statement context that
// carries the session's user; false after the push's raised error.
bool enter(XSCursor *c, int16_t *rc) {
  // The user and group are copied out before the push, because afterwards the current context is
  // the one in the cursor's pool.
  const StmtContext *session = TRCurrentContext();
  uint8_t user = session ? session->user : 255, group = session ? session->group : 255;
  *rc = TRPushPool(c->pool);
  if (*rc != 0) return false;
  StmtContext *ctx = TRCurrentContext();
  // An error left by an earlier request on this cursor would otherwise be reported again by leave.
  ctx->errorCode = 0;
  ctx->severity = 0;
  ctx->user = user;
  ctx->group = group;
  return true;
}

// Leaves the cursor's pool. What the operation registered in the pointer
// table stays with the cursor; a result of 0 becomes the statement's error
// code, which the session's statement context then carries too.
int16_t leave(XSCursor *c, int16_t result) {
  // The code and severity are read before the pop, while the cursor's context is still the current
  // one.
  const StmtContext *ctx = TRCurrentContext();
  int16_t code = ctx->errorCode, severity = ctx->severity;
  PTAdoptStatementEntries(&c->owned);
  TRPopPoolInto(c->pool);
  // A nonzero result takes precedence over the context's error code, and then nothing is copied to
  // the session. XS_NO_MORE_ROWS thus reaches the caller unchanged.
  if (result != 0 || code == 0) return result;
  StmtContext *session = TRCurrentContext();
  session->errorCode = code;
  session->severity = severity;
  return code;
}

// One member's columns into row j of the output host variables.
void placeRow(TreePoolHandle columns, int outputs, int row) {
  // Host variables count from 1 and rows from 0. Columns beyond the number of host variables are
  // not evaluated, and host variables beyond the columns are left untouched.
  int k = 1;
  for (TreePoolHandle h = columns; h != TR_NULL_HANDLE && k <= outputs; ++k) {
    OutputColumn column;
    if (NDLoad(h, column) != 0) return;
    h = column.next;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(column.expression, &v);
    // The indicator is set for values as well as nulls, so one left from an earlier row does not
    // survive. For a null the data of the host variable stays as it was.
    setNull(k, v.state, row);
    if (v.state != VAL_STATE_VALUE || !hooks().hostVarValue) continue;
    ValueDescriptor target{};
    hooks().hostVarValue(&target, kHostOutput, k, row);
    if (!target.data) continue;
    target.state = VAL_STATE_VALUE;
    VALConvert(&v, &target);
  }
}

void release(XSCursor *c) {
  // The entries are released one by one because they lie outside the pool; freeing the snapshot
  // alone would leave them allocated.
  for (PtrIndex index : c->owned) PTRelease(index);
  c->owned.clear();
  TRFreeSnapshot(c->pool);
  c->pool = nullptr;
}

}  // namespace

XSCursor *XSCursorFind(int32_t id) {
  for (XSCursor *c = cursors; c; c = c->next)
    if (c->id == id) return c;
  return nullptr;
}

void XSCursorFree(XSCursor *cursor) {
  // Walks the links rather than the nodes, so the newest cursor needs no special case. A cursor
  // that is not in the list is not deleted.
  for (XSCursor **p = &cursors; *p; p = &(*p)->next) {
    if (*p == cursor) {
      *p = cursor->next;
      delete cursor;
      return;
    }
  }
}

int XSCursorCount() {
  int n = 0;
  for (XSCursor *c = cursors; c; c = c->next) ++n;
  return n;
}

XSCursor *XSCursorOpen(TreePoolHandle statement) {
  ListNode node;
  if (NDLoad(statement, node) != 0) return nullptr;
  TreePoolHandle root = XSOutputPrepare(statement);
  if (root == TR_NULL_HANDLE) return nullptr;
  XSSetRecordLimit(node.count, 1);
  if (hooks().setRowTotal) hooks().setRowTotal(XSRecordLimit());
  setRowPosition(0);
  // The set is opened while the session's pool is still current, so its run state is part of what
  // TRSaveTreePool later saves.
  if (int16_t rc = XSSetOpen(root)) {
    XSSetRelease(root);
    ERRRaise(rc);
    return nullptr;
  }
  auto *c = new (std::nothrow) XSCursor;
  TreePoolSnapshot *pool = nullptr;
  // The entries are adopted before the pool is saved. If either step or the allocation fails, pool
  // stays null and the set is released in the pool that is still current.
  if (c && PTAdoptStatementEntries(&c->owned)) pool = TRSaveTreePool();
  if (!pool) {
    XSSetRelease(root);
    if (c) release(c);
    delete c;
    ERRRaise(EC_NO_POOL_MEMORY);
    return nullptr;
  }
  // The id is taken only once nothing can fail any more, so a failed open uses up no number.
  c->id = nextId++;
  c->pool = pool;
  c->statement = statement;
  c->root = root;
  c->next = cursors;
  cursors = c;
  if (hooks().setCursorId) hooks().setCursorId(c->id);
  return c;
}

int16_t XSCursorFetch(int32_t id) {
  XSCursor *c = XSCursorFind(id);
  if (!c) return XS_ERR_NO_CURSOR;
  int16_t result = 0;
  if (!enter(c, &result)) return result;
  setFetchedRows(0);
  if (atEndOfData()) return leave(c, XS_NO_MORE_ROWS);
  int32_t position = rowPosition(), total = rowTotal();
  // The row limit has been reached: 0 with no rows fetched, unlike XS_NO_MORE_ROWS, which reports
  // that the set itself has run out.
  if (position >= total) return leave(c, 0);
  ListNode node;
  if (NDLoad(c->statement, node) != 0) return leave(c, 0);
  XSResetProcessed();
  int outputs = outputCount();
  int32_t size = hooks().fetchCapacity ? hooks().fetchCapacity() : 0;
  int32_t rows = 0;
  for (int32_t j = 0; j < size; ++j) {
    // The set is asked for a member before the limit is tested, so a set that ends exactly at the
    // limit still gets its end-of-data mark. With a total of 10 and a fetch size of 4, three
    // fetches place 4, 4 and 2 rows; the third then runs the set once more, and a member found
    // there is not placed.
    if (!XSSetRunOnce(c->root)) {
      setEndOfData();
      // A block that is only partly filled still returns 0; the next fetch finds the end-of-data
      // mark and returns XS_NO_MORE_ROWS at once.
      if (rows == 0) result = XS_NO_MORE_ROWS;
      break;
    }
    if (position >= total) break;
    XSEvalChain(node.let);
    EVSetCellInt32(SV_MEMBER_COUNT, EVCellInt32(SV_MEMBER_COUNT) + 1);
    placeRow(node.columns, outputs, j);
    ++rows;
    ++position;
  }
  setFetchedRows(rows);
  setRowPosition(position);
  return leave(c, result);
}

int16_t XSCursorReopen(int32_t id) {
  XSCursor *c = XSCursorFind(id);
  if (!c) return XS_ERR_NO_CURSOR;
  int16_t result = 0;
  if (!enter(c, &result)) return result;
  setRowPosition(0);
  result = XSSetReopen(c->root);
  // The set is reset only after it was re-opened without error. The row total is kept, so the full
  // limit applies again from position 0.
  if (result == 0) XSSetReset(c->root);
  return leave(c, result);
}

int16_t XSCursorClose(int32_t id) {
  XSCursor *c = XSCursorFind(id);
  if (!c) return XS_ERR_NO_CURSOR;
  int16_t result = 0;
  // If the pool cannot be made current, the set is not released through its tree, but the cursor
  // is still freed and unlinked. XSCursorCloseAll relies on this to end its loop.
  if (enter(c, &result)) {
    XSSetRelease(c->root);
    result = leave(c, 0);
  }
  release(c);
  XSCursorFree(c);
  return result;
}

void XSCursorCloseAll() {
  while (cursors) XSCursorClose(cursors->id);
  nextId = 0;
}

int16_t XSDocumentStatement(TreePoolHandle node, TreePoolHandle *out) {
  int outputs = outputCount();
  if (outputs <= 0) return XSDocumentOutput(node, out);
  bool reply = hooks().replyExpected && hooks().replyExpected();
  // A single row for a client that expects no rows: a statement without a
  // member answers a null row.
  if (!reply)
    for (int k = 1; k <= outputs; ++k) setNull(k, VAL_STATE_NULL, 0);
  XSMemberCounter() = 0;
  setFetchedRows(0);
  XSCursor *c = XSCursorOpen(node);
  if (!c) return XS_GROUP1;
  // The id is kept in a local because the cursor record is gone after XSCursorClose.
  int32_t id = c->id;
  XSCursorFetch(id);
  XSMemberCounter() = hooks().fetchedRows ? hooks().fetchedRows() : 0;
  if (!reply) {
    XSCursorClose(id);
    if (hooks().setCursorId) hooks().setCursorId(-1);
  }
  return XS_GROUP1;
}
