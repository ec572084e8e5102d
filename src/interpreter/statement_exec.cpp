// XSExecuteStatement and the transaction bracket (see statement_exec.h).
#include "interpreter/statement_exec.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/os/break_flag.h"
#include "interpreter/builtins/external_functions.h"
#include "runtime/errors/errors.h"
#include "interpreter/exec_start.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/compiled/run_time.h"
#include "interpreter/statement_trace.h"
#include "runtime/memory/tree_pool.h"
#include "interpreter/sets/set_file.h"
#include "storage/multiuser/mu_retry.h"
#include "storage/multiuser/mu_state.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output_settings.h"
#include "interpreter/program_runner.h"
#include "compiler/program_context.h"
#include "runtime/start/runtime_hooks.h"
#include "storage/storage_engine.h"
#include "runtime/memory/stmt_context.h"
#include "interpreter/sys_vars.h"
#include "storage/multiuser/transaction.h"
#include "dictionary/users/user_login.h"

namespace {

// Runs each statement inside a transaction bracket. XSExecuteStatement publishes the previous
// status, then XSRunStatement passes the statement through XSTransactionControl, XSExec and
// XSEndStatement. Control handles the transaction statements itself, or opens an implicit
// transaction for a data statement and makes it current; the end commits an owned transaction, or
// after a deadlock drops it and asks for a retry through the context's retryFlag. All of them
// share this one state, whose number is 0 while no transaction is open. Aborts made by the
// multi-user layer arrive through onLayerAbort, so XSInstallTransactionHooks has to run before the
// first statement.
TransactionState state;
// Set for XS_CODE_FETCH and taken by the next XSEndStatement, which then neither commits, retries
// nor calls XSSqlEndWork.
bool fetchBracket = false;  // the open code -4 bracket

constexpr int kModeOperand = 4;
constexpr int kSecondOperand = 4;
constexpr int kOutputPlan = 2;
constexpr int kFrontOffsetUnit = 8;
// Codes -6 to 15 read or change records: run outside a transaction they
// open one. Codes -6 to 14 need a session with a group.
constexpr int kFirstDataCode = -6;
constexpr int kLastDataCode = XS_LOGIN;
constexpr int kLastGroupCode = XS_FORM_FROM_SET;

void trace(const char *line) {
  if (XSSettings().transactionFlow) XSTraceLine(line);
}

// Ends the open transaction (1 commit, 0 abort; a read transaction ends
// with 2) and forgets it; the layer's result.
int16_t endOpen(int how) {
  if (state.number == 0) return 0;
  // Only a commit is turned into MU_END_READ; aborting a read transaction still passes MU_ABORT.
  int mode = how == MU_COMMIT && state.mode == MU_READ_TRANSACTION ? MU_END_READ : how;
  // While this is set, onLayerAbort ignores the layer's notice, so an abort asked for here is not
  // taken for a deadlock.
  state.endingItself = true;
  int16_t rc = MUEndTransaction(state.number, mode);
  state.endingItself = false;
  // Cleared even when the layer reports an error, so a failed commit is not ended a second time.
  state.number = 0;
  return rc;
}

// The trace line of a transaction that begins, explicit or implicit.
void traceStart(int16_t mode) {
  trace(mode == MU_READ_TRANSACTION ? "===> Transaction READ start.\n" : "===> Transaction start.\n");
}

void begin(int16_t mode) {
  state.number = MUBeginTransaction();
  state.mode = mode;
}

// Node words are read as signed; the cast keeps a handle with its top bit set from comparing as a
// negative number.
bool isHandle(int16_t h) { return uint16_t(h) != TR_NULL_HANDLE; }

bool touchesData(int16_t code, TreePoolHandle node) {
  if (code >= kFirstDataCode && code <= kLastDataCode) return true;
  switch (code) {
    case XS_OUTPUT:
      return isHandle(NDWord(node, kOutputPlan));
    case XS_IF:
    case XS_WHILE:
    case XS_ELSEIF:
    case XS_LIST_FILL:
    case XS_LIST_FILL_2:
    case XS_COLUMN_VALUES:
      return isHandle(NDWord(node, kSecondOperand));
    case XS_LET:
    case XS_CALL_ARGUMENTS: {
      int16_t inner = NDWord(node, kSecondOperand);
      // The operand is itself a node, and its own second operand decides. The outer test comes
      // first so that a null handle is never looked up.
      return isHandle(inner) && isHandle(NDWord(TreePoolHandle(inner), kSecondOperand));
    }
    default:
      return false;
  }
}

// Whether the running program's statement can be read again.
bool canReread() {
  // Compiled code runs a statement again in place.
  if (RTState().frame && RTState().frame->open) return true;
  // An interpreted statement can be read again only from a program source that is neither the
  // console nor a CHN_MEMFILE channel.
  const ProgramContext *ctx = PRSCurrentProgram();
  return ctx && ctx->source && !ctx->console && ctx->source->kind != CHN_MEMFILE;
}

void onLayerAbort(int16_t status) {
  if (state.endingItself) return;
  // The layer has already ended the transaction, so it is only forgotten here; the status waits
  // for XSEndStatement.
  state.deadlockCode = status;
  state.number = 0;
}

bool hangupDeferred() { return RTHangupPending() != 0; }

void fatalFromLayer() { XSFatalExit(); }

// The hang-up action of the run time: no poll acts while a commit copies
// its blocks back or the executor ends its transaction; the layer ends the
// process after it.
void hangupAction() {
  if (MUCopyBackRunning() || state.endingItself) return;
  XSFatalExit();
}

void publishStatus() {
  StmtContext *ctx = TRCurrentContext();
  int16_t code = ctx->errorCode, level = ctx->severity;
  // An error from before the statement: the runner set its severity aside
  // while the statement's own errors are told apart.
  RunnerGlobals &runner = RTGlobals();
  if (level == 0 && code != 0) level = runner.severityBefore;
  runner.severityBefore = 0;
  EVSetCellInt32(SV_ERR_CODE, code);
  // The "last" cells change only on an error and so outlive good statements: after a deadlock and
  // then a clean statement, SV_ERR_CODE is 0 while SV_LAST_ERR_CODE still holds 2010.
  if (code != 0) {
    EVSetCellInt32(SV_LAST_ERR_CODE, code);
    EVSetCellInt16(SV_LAST_ERR_LEVEL, level);
  }
  EVSetCellInt16(SV_ERR_LEVEL, level);
  // Cleared so that an error code found after the run belongs to the coming statement.
  ctx->errorCode = 0;
  ctx->severity = 0;
}

}  // namespace

TransactionState &XSTransactions() { return state; }

void XSInstallTransactionHooks() {
  MUExecutorHooks &h = MUExecutor();
  h.transactionAborted = onLayerAbort;
  h.hangupDeferred = hangupDeferred;
  h.fatalExit = fatalFromLayer;
  RTSetHangupAction(hangupAction);
  // The lambdas read the settings at each call, so a changed option takes effect without
  // installing again.
  RTHooks().outputTrim = [] { return XSSettings().outputTrim; };
  RTHooks().channelLineMode = [] { return int(XSSettings().documentFormat); };
}

bool XSHangupPending() { return RTHangupPending() != 0; }
void XSClearRetryCounter() { state.retryCounter = 0; }

void XSSetTransactionState(char value) {
  EVSetCellText(SV_IN_TRANSACTION, &value, 1);
  state.explicitOpen = value == '1';
}

char XSTransactionState() {
  const SysVarCell *c = EVSysCell(SV_IN_TRANSACTION);
  return c && c->state == SV_VALUE ? char(c->data[0]) : '0';
}

int16_t XSSetLockLimit(int16_t value, bool readOnly) {
  if (state.number != 0) {
    if (readOnly) ERRPushText(3, "read only ");
    ERRRaise(XS_ERR_LOCK_LIMIT);
    return XS_ERR_LOCK_LIMIT;
  }
  // The read-only limit is stored one lower than given: 100 becomes 99. The other limit is stored
  // as it is.
  if (readOnly) MU().opt.maxReadonlyLocks = value - 1;
  else MU().opt.maxLocks = value;
  return 0;
}

void XSDeadlockReasonValue(uint8_t *valueArea) {
  // The state goes to byte 7 and the reason to bytes 8 and 9, so the area needs at least 10 bytes.
  valueArea[SV_CELL_DATA - 1] = SV_VALUE;
  int16_t reason = MULockReason();
  std::memcpy(valueArea + SV_CELL_DATA, &reason, sizeof reason);
}

XSStatementHooks &XSStatementHook() {
  static XSStatementHooks hooks;
  return hooks;
}

int16_t XSExecuteStatement(TreePoolHandle statement) {
  RTTestNoteStatement("executor", NDWord(statement, 0));
  const XSStatementHooks &hooks = XSStatementHook();
  if (hooks.resetScanPosition) hooks.resetScanPosition();
  publishStatus();
  StmtContext *ctx = TRCurrentContext();
  if (NDWord(statement, 0) == XS_REMOTE_PROC && hooks.storedProcedureCall) {
    // The call runs before any transaction control.
    int16_t rc = hooks.storedProcedureCall(statement);
    // A negative result means the call was made and nothing is left to run; 0 falls through to
    // normal execution.
    if (rc < 0) return 0;
    if (rc != 0) return rc;
  }
  TreePoolHandle out = TR_NULL_HANDLE;
  XSRunStatement(statement, &out);
  ctx = TRCurrentContext();
  if (ctx->errorCode == 0 && ctx->keepFlag == 1) {
    TreePoolHandle front = TRGetFront(1);
    ctx->frontPage = int16_t(TRHandlePage(front));
    // The low nine bits of the handle are the slot, counted in units of 8 bytes: slot 5 gives
    // offset 40, and the highest, 511, gives 4088.
    ctx->frontOffset = int16_t((front & 511) * kFrontOffsetUnit);
    ctx->statement = out;
  }
  return 0;
}

int XSRunStatement(TreePoolHandle statement, TreePoolHandle *out) {
  state.running = true;
  int16_t code = NDWord(statement, 0);
  bool owns = false;
  int16_t rc = XSTransactionControl(code, statement, &owns, out);
  if (rc == XS_TC_END_SESSION) {
    state.running = false;
    return 1;
  }
  // Handled statements skip XSEndStatement, which is why a TRANSACTION statement leaves its
  // transaction open.
  if (rc == XS_TC_EXECUTE) {
    XSExec(statement, out);
    XSEndStatement(owns);
  }
  // Also covers the handled statements, which do not pass the same check in XSEndStatement.
  if (XSHangupPending()) XSFatalExit();
  state.running = false;
  return 0;
}

int16_t XSTransactionControl(int16_t code, TreePoolHandle statement, bool *owns, TreePoolHandle *out) {
  StmtContext *ctx = TRCurrentContext();
  ctx->retryFlag = 0;
  // Copied anew for each statement, since a LOGIN may have changed the session; the group check
  // below uses this copy.
  ctx->user = OBJSessionUser().user;
  ctx->group = OBJSessionUser().group;
  *owns = false;
  switch (code) {
    case XS_OUTPUT_FILE:
      XSSetOutputFile(statement);
      return XS_TC_HANDLED;
    case XS_TRANSACTION: {
      // Transactions do not nest: a second TRANSACTION statement ends the first, and the new one
      // begins even if that commit failed.
      if (state.number != 0) {
        // The open transaction is committed first; its failure is reported.
        int16_t rc = endOpen(MU_COMMIT);
        if (rc != 0) ERRRaise(rc);
      }
      int16_t mode = NDWord(statement, kModeOperand) == MU_READ_TRANSACTION ? MU_READ_TRANSACTION
                                                                            : MU_UPDATE_TRANSACTION;
      begin(mode);
      traceStart(mode);
      if (XSSqlBeginTransaction(1) != 0) return XS_TC_DONE;
      XSSetTransactionState('1');
      return XS_TC_HANDLED;
    }
    case XS_END_TRANSACTION: {
      trace("<=== Transaction commit.\n");
      // The database side ends first, so its result can still choose between commit and rollback
      // on the server side.
      int16_t rc = endOpen(MU_COMMIT);
      if (rc != 0) {
        ERRRaise(rc);
        // The database side failed: the server side is not committed either.
        XSSqlRollback();
      } else {
        int16_t sql = XSSqlCommit(1);
        if (sql != 0) ERRRaise(sql);
      }
      XSSetTransactionState('0');
      return XS_TC_HANDLED;
    }
    case XS_QUIT_TRANSACTION: {
      trace("<=== Transaction abort.\n");
      int16_t rc = endOpen(MU_ABORT);
      if (rc != 0) ERRRaise(rc);
      // The server side is rolled back whether or not the abort above succeeded.
      int16_t sql = XSSqlRollback();
      if (sql != 0) ERRRaise(sql);
      XSSetTransactionState('0');
      return XS_TC_HANDLED;
    }
    case XS_END_SESSION:
      XSCleanup();
      return XS_TC_END_SESSION;
    case XS_CONNECT:
    case XS_DISCONNECT:
      if (XSHooks().sqlConnection) XSHooks().sqlConnection(code, statement);
      return XS_TC_HANDLED;
    case XS_CODE_FETCH:
      MUSetTransaction(state.number, state.number ? state.mode : int16_t(MU_NO_TRANSACTION));
      state.deadlockCode = 0;
      XSSqlClearPendingDeadlock();
      fetchBracket = true;
      return XS_TC_DONE;
    default:
      break;
  }
  if (state.number == 0 && touchesData(code, statement)) {
    bool dml = code == XS_ADD || code == XS_CHANGE || code == XS_DELETE;
    // Changing statements get an update transaction whatever the default: with defaultMode 3 a
    // reading statement opens mode 3, but XS_DELETE opens mode 1.
    begin(dml ? int16_t(MU_UPDATE_TRANSACTION) : state.defaultMode);
    traceStart(state.mode);
    // Without ownership XSEndStatement does not commit, and the implicit transaction stays open
    // for the statements that follow.
    if (state.statementTransactions) *owns = true;
  }
  // With nothing open, MU_NO_TRANSACTION is passed because state.mode still holds the mode of an
  // earlier transaction.
  MUSetTransaction(state.number, state.number ? state.mode : int16_t(MU_NO_TRANSACTION));
  // A deadlock mark left from earlier would make XSEndStatement abort this statement.
  state.deadlockCode = 0;
  XSSqlClearPendingDeadlock();
  // LOGIN lies just past kLastGroupCode, so a session without a group can still log in.
  if (ctx->group == OBJ_NO_USER && code >= kFirstDataCode && code <= kLastGroupCode) {
    ERRRaise(EC_NOT_LOGGED_ON);
    *out = TR_NULL_HANDLE;
    return XS_TC_HANDLED;
  }
  return XS_TC_EXECUTE;
}

int16_t XSEndStatement(bool owns) {
  if (XSHangupPending()) XSFatalExit();
  StmtContext *ctx = TRCurrentContext();
  if (RTBreakFlag() != 0 && ctx->errorCode == EC_CHANNEL_BROKEN) RTSetBreakFlag(0);
  // Taken and cleared before any return, so the mark cannot reach the next statement.
  bool fetch = fetchBracket;
  fetchBracket = false;
  if (state.deadlockCode == EC_DEADLOCK || XSSqlPendingDeadlock() == EC_DEADLOCK) {
    // Kept now because deadlockCode is reset below, before the message is built.
    const bool lockFailure = state.deadlockCode == EC_DEADLOCK;
    XSSqlRollback();
    XSSqlClearPendingDeadlock();
    // A code of 0 means the server side reported the deadlock, so the local transaction is still
    // open and must be aborted. Otherwise the layer has ended it already.
    if (state.deadlockCode == 0) endOpen(MU_ABORT);
    state.number = 0;
    state.deadlockCode = 0;
    // Only an owned transaction may be retried: in a longer one the work of earlier statements is
    // lost too, and running this statement again would not restore it.
    bool retry = !fetch && owns && XSSettings().retryAllowed && canReread();
    if (retry) {
      ++state.retryCounter;
      // With a limit of 10 the first ten deadlocks are retried and the eleventh is raised; a limit
      // of 0 allows no retry.
      retry = state.retryLimit < 0 || state.retryCounter <= state.retryLimit;
    }
    if (retry) {
      ctx->retryFlag = 1;
      // The failed try must not show up as an error when the statement runs again.
      ctx->errorCode = 0;
      ctx->severity = 0;
      MURetryPause(state.retryCounter - 1);
      if (state.retryDelay > 0) sleep(unsigned(state.retryDelay));
    } else {
      state.retryCounter = 0;
      // The message names why the lock layer ended the transaction.
      if (lockFailure) MUPushLockReason();
      ERRRaise(EC_DEADLOCK);
      ctx = TRCurrentContext();
      ctx->errorCode = EC_DEADLOCK;
      ctx->severity = 3;
    }
    // The explicit transaction is gone as well, so the system variable and its flag have to
    // follow.
    if (state.explicitOpen) XSSetTransactionState('0');
    MUSetTransaction(0, MU_NO_TRANSACTION);
    return EC_DEADLOCK;
  }
  // The retries count consecutive deadlocks of one statement: a statement
  // that got through leaves the next one all of them.
  state.retryCounter = 0;
  int16_t rc = 0;
  // A transaction the statement does not own stays open; the call below only stops it from being
  // current.
  if (!fetch && owns && state.number != 0) {
    rc = endOpen(MU_COMMIT);
    if (rc != 0) ERRRaise(rc);
  }
  MUSetTransaction(0, MU_NO_TRANSACTION);
  if (!fetch) XSSqlEndWork();
  return rc;
}

void XSCleanup() {
  if (state.number != 0) {
    int16_t rc = endOpen(MU_ABORT);
    if (rc != 0) ERRRaise(rc);
  }
  XSSetFileRelease();
  EVKillExternal();
}

void XSFatalExit() {
  // The end itself reads blocks: their polls must not end it again.
  RTSetHangupPending(0);
  // With the number at 0, XSCleanup skips its abort and only releases the set file and the
  // external program.
  state.number = 0;
  XSCleanup();
  if (XSHooks().fatalExit) XSHooks().fatalExit();
  EIOTerm();
  ERRSetSwitch('F', 1);
  ERRRaise(XS_ERR_FATAL);
  // _exit does not flush the stdio buffers, so pending output would be lost without this.
  std::fflush(nullptr);
  // No exit handlers: the process may end from deep inside a statement.
  _exit(XS_FATAL_EXIT_STATUS);
}
