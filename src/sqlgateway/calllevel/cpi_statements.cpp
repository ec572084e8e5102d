// Statement operations of the call-level interface: prepare, open, fetch,
// close, keyed fetch, execute, release, execute immediate and describe,
// each with its checks in order (see cpi_operations.h).
#include "sqlgateway/calllevel/cpi_internal.h"

namespace {

// Checks statement requests against the descriptor and the shared CPI() state, then passes them to
// CPIDispatch with an operation code; the outcome stays in the shared status, which this helper
// reads back. A successful prepare leaves a cursor slot and the connection number in the
// descriptor, and open, fetch, keyed fetch, close, execute and release find both there. Execute
// immediate and create procedure hold a slot only for the length of the call. The shared area flag
// shuts out execute immediate and describe while it is set, and create procedure needs it set.
int32_t code() { return CPIStatusCode(); }

// The checks of a prepared statement: its connection, an active
// transaction, its cursor slot.
bool checkPrepared(int32_t descriptor) {
  // Validity comes first because the connection and cursor checks below read their numbers out of
  // the descriptor.
  if (!CPIDescriptorValid(descriptor)) return CPIFail(CPI_ERR_BAD_CURSOR);
  if (!CPICheckConnection(CPIGet16(descriptor + CPI_D_CONNECTION))) return false;
  if (!CPI().transactionActive) return CPIFail(CPI_ERR_NO_TRANSACTION);
  if (!CPICursorTaken(CPIGet16(descriptor + CPI_D_CURSOR))) return CPIFail(CPI_ERR_BAD_CURSOR);
  return true;
}

bool isSelect(int32_t descriptor) { return CPIGet8(descriptor + CPI_D_SELECT) != 0; }

int cursorOf(int32_t descriptor) { return CPIGet16(descriptor + CPI_D_CURSOR); }

int32_t dispatch(int32_t descriptor, int op) {
  return CPIDispatch(CPIGet16(descriptor + CPI_D_CONNECTION), op, descriptor, 0);
}

// Frees the descriptor's slot and forgets its number, keeping the status.
void dropCursor(int32_t descriptor) {
  // A descriptor without a taken slot is left alone, so callers may come here after a failed
  // check.
  if (!CPICursorTaken(cursorOf(descriptor))) return;
  CPIFreeCursor(descriptor);
  // CPIPrepare accepts only -1 here, so this is what lets the descriptor be prepared again.
  CPIPut16(descriptor + CPI_D_CURSOR, -1);
}

// Runs op with a cursor slot taken for the length of the call.
int32_t withCursor(int connection, int32_t descriptor, int op) {
  if (CPIAllocCursor(descriptor) != 0) return code();
  // The result is ignored because the status carries it; the slot goes back on success and failure
  // alike.
  CPIDispatch(connection, op, descriptor, 0);
  dropCursor(descriptor);
  return code();
}

}  // namespace

int32_t CPIPrepare(int connection, int32_t descriptor, int32_t cursorDescriptor) {
  // Returned directly, before the shared status is touched; the other entry points start the same
  // way.
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!CPIDescriptorValid(descriptor)) return CPIFail(CPI_ERR_BAD_CURSOR), code();
  if (!CPICheckConnection(connection)) return code();
  if (!CPI().transactionActive) return CPIFail(CPI_ERR_NO_TRANSACTION), code();
  // Any number but -1 counts as a statement still prepared. Going on would overwrite the number of
  // its slot, so it has to be released first.
  if (cursorOf(descriptor) != -1) return CPIFail(CPI_ERR_PREPARED), code();
  // A descriptor with a procedure skips the text checks. For the rest, the select flag is read
  // only after CPICheckSelect has succeeded.
  if (!CPIHasProcedure(descriptor)) {
    if (CPICheckSelect(descriptor) != 0) return code();
    if (!isSelect(descriptor) && cursorDescriptor != 0) {
      char c = CPIFirstWord(descriptor);
      // Only the first letter is compared, in either case: with a cursor descriptor given,
      // "update" and "delete" pass and "insert" is refused.
      if (c != 'U' && c != 'u' && c != 'D' && c != 'd') return CPIFail(CPI_ERR_NOT_POSITIONED), code();
      // The cursor must belong to the connection being prepared on; its validity is tested first,
      // since the comparison reads its connection field.
      if (!CPIDescriptorValid(cursorDescriptor) || CPIGet16(cursorDescriptor + CPI_D_CONNECTION) != connection)
        return CPIFail(CPI_ERR_OTHER_CONNECTION), code();
      if (!isSelect(cursorDescriptor)) return CPIFail(CPI_ERR_CURSOR_NOT_QUERY), code();
    }
  }
  // The slot is taken after all the checks, so the returns above have nothing to undo.
  if (CPIAllocCursor(descriptor) != 0) return code();
  CPIDispatch(connection, CPI_OP_PREPARE, descriptor, cursorDescriptor);
  if (CPIStatusSuccess()) {
    // Later calls take the connection from this field. A failed prepare sets it to -1 instead and
    // gives the slot back.
    CPIPut16(descriptor + CPI_D_CONNECTION, int16_t(connection));
  } else {
    dropCursor(descriptor);
    CPIPut16(descriptor + CPI_D_CONNECTION, -1);
  }
  return code();
}

int32_t CPIOpen(int32_t descriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!checkPrepared(descriptor)) return code();
  // A procedure passes whatever its select flag says; plain text must be a select.
  if (!CPIHasProcedure(descriptor) && !isSelect(descriptor)) return CPIFail(CPI_ERR_NOT_QUERY), code();
  if (CPICursorOpen(cursorOf(descriptor))) return CPIFail(CPI_ERR_CURSOR_OPEN), code();
  dispatch(descriptor, CPI_OP_OPEN);
  // Marked open only on success, so a failed open can be tried again without a close.
  if (CPIStatusSuccess()) CPISetCursorOpen(cursorOf(descriptor), true);
  return code();
}

namespace {

// Fetch and close: the checks of open, but the cursor must be open.
int32_t onOpenCursor(int32_t descriptor, int op) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!checkPrepared(descriptor)) return code();
  if (!CPIHasProcedure(descriptor) && !isSelect(descriptor)) return CPIFail(CPI_ERR_NOT_QUERY), code();
  if (!CPICursorOpen(cursorOf(descriptor))) return CPIFail(CPI_ERR_CURSOR_CLOSED), code();
  dispatch(descriptor, op);
  // A failed close leaves the cursor marked open, so close can be repeated. A fetch never changes
  // the mark, whatever its status.
  if (op == CPI_OP_CLOSE && CPIStatusSuccess()) CPISetCursorOpen(cursorOf(descriptor), false);
  return code();
}

}  // namespace

int32_t CPIFetch(int32_t descriptor) { return onOpenCursor(descriptor, CPI_OP_FETCH); }
int32_t CPIClose(int32_t descriptor) { return onOpenCursor(descriptor, CPI_OP_CLOSE); }

int32_t CPIFetchKey(int32_t descriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!checkPrepared(descriptor)) return code();
  // Unlike CPIFetch, there is no test of the open mark, so a keyed fetch goes through with the
  // cursor open or closed.
  if (!CPIHasProcedure(descriptor) && !isSelect(descriptor)) return CPIFail(CPI_ERR_NOT_QUERY), code();
  return dispatch(descriptor, CPI_OP_FETCH_KEY);
}

int32_t CPIExecute(int32_t descriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!checkPrepared(descriptor)) return code();
  // The reverse of the test in CPIOpen: select text is refused here, while a procedure passes
  // both.
  if (!CPIHasProcedure(descriptor) && isSelect(descriptor)) return CPIFail(CPI_ERR_QUERY), code();
  return dispatch(descriptor, CPI_OP_EXECUTE);
}

int32_t CPIRelease(int32_t descriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!CPIDescriptorValid(descriptor)) return CPIFail(CPI_ERR_BAD_CURSOR), code();
  // The empty branch skips the dispatch but still reaches dropCursor below. In the next test, the
  // deadlock flag lets a release through although no transaction is active.
  if (!CPICheckConnection(CPIGet16(descriptor + CPI_D_CONNECTION))) {
  } else if (!CPI().transactionActive && !CPI().deadlock) {
    CPIFail(CPI_ERR_NO_TRANSACTION);
  } else if (!CPICursorTaken(cursorOf(descriptor))) {
    CPIFail(CPI_ERR_BAD_CURSOR);
  } else {
    dispatch(descriptor, CPI_OP_RELEASE);
  }
  // Runs after a refused or failed release too, so the slot is not left taken; the status still
  // reports the failure.
  dropCursor(descriptor);
  return code();
}

namespace {

// The checks of execute immediate and describe: the connection, an active
// transaction, the procedure area closed.
bool checkUnprepared(int connection, int32_t descriptor) {
  if (!CPIDescriptorValid(descriptor)) return CPIFail(CPI_ERR_BAD_CURSOR);
  // The connection is the caller's argument, because only a successful prepare stores one in the
  // descriptor.
  if (!CPICheckConnection(connection)) return false;
  if (!CPI().transactionActive) return CPIFail(CPI_ERR_NO_TRANSACTION);
  if (CPI().areaOpen) return CPIFail(CPI_ERR_AREA_OPEN);
  return true;
}

}  // namespace

int32_t CPIExecImmediate(int connection, int32_t descriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!checkUnprepared(connection, descriptor)) return code();
  return withCursor(connection, descriptor, CPI_OP_EXEC_IMMEDIATE);
}

int32_t CPIDescribe(int connection, int32_t descriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!checkUnprepared(connection, descriptor)) return code();
  // Describe takes no cursor slot, unlike execute immediate.
  return CPIDispatch(connection, CPI_OP_DESCRIBE, descriptor, 0);
}

int32_t CPIOpenProcedureArea(int connection, int32_t descriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!CPICheckConnection(connection)) return code();
  CPIDispatch(connection, CPI_OP_OPEN_AREA, descriptor, 0);
  // There is one flag for all connections: while it is set, CPIBegin, CPIExecImmediate and
  // CPIDescribe fail on every one of them.
  if (CPIStatusSuccess()) CPI().areaOpen = true;
  return code();
}

int32_t CPICreateProcedure(int connection, int32_t descriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!CPIDescriptorValid(descriptor)) return CPIFail(CPI_ERR_BAD_CURSOR), code();
  if (!CPICheckConnection(connection)) return code();
  // The open area takes the place of the active transaction that the other statement calls ask
  // for.
  if (!CPI().areaOpen) return CPIFail(CPI_ERR_AREA_CLOSED), code();
  if (CPICheckSelect(descriptor) != 0) return code();
  if (!isSelect(descriptor) && CPIHasProcedure(descriptor)) {
    char c = CPIFirstWord(descriptor);
    if (c != 'U' && c != 'D') return CPIFail(CPI_ERR_NOT_POSITIONED), code();
  }
  return withCursor(connection, descriptor, CPI_OP_CREATE_PROCEDURE);
}

int32_t CPICloseProcedureArea(int connection) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!CPICheckConnection(connection)) return code();
  CPIDispatch(connection, CPI_OP_CLOSE_AREA, 0, 0);
  // After a failed close the area still counts as open, so the close can be repeated.
  if (CPIStatusSuccess()) CPI().areaOpen = false;
  return code();
}
