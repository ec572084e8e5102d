// Statement execution with the real multi-user layer: deadlock abort and
// retry, implicit and explicit transactions, their trace lines, the error
// system variables, the group gate, the bracket of a fetch (code -4) and
// the stored-procedure call before the executor.
#include <gtest/gtest.h>

#include <string>

#include "exec_fixture.h"
#include "compiler/nodes/node_access.h"

namespace {

struct RetryCase {
  const char *what;
  bool allowed;     // SET option 81
  bool owned;       // statement transactions: the statement owns its transaction
  int16_t limit;    // "transaction retries"
  int failures;
  int expectedAttempts;
  int16_t expectedCode;
};

TEST_F(ExecTest, DeadlockRetriesFollowTheSwitchesAndTheLimit) {
  const RetryCase cases[] = {
      {"no limit: until the statement succeeds", true, true, -1, 3, 4, 0},
      {"no retries: the first deadlock is reported", true, true, 0, 1, 1, 2010},
      {"two retries, then reported", true, true, 2, 5, 3, 2010},
      {"the second retry succeeds", true, true, 2, 2, 3, 0},
      {"retry off", false, true, -1, 1, 1, 2010},
      {"a transaction the statement does not own", true, false, -1, 1, 1, 2010},
  };
  for (const RetryCase &c : cases) {
    SCOPED_TRACE(c.what);
    attempts() = 0;
    failures() = c.failures;
    XSTransactions().statementTransactions = c.owned;
    XSTransactions().retryLimit = c.limit;
    XSSettings().retryAllowed = c.allowed;
    int runs = 0;
    do {
      ++runs;
      run(XS_ADD);
    } while (ctx()->retryFlag && runs < 20);
    EXPECT_EQ(attempts(), c.expectedAttempts);
    EXPECT_EQ(ctx()->errorCode, c.expectedCode);
    if (c.expectedCode) {
      EXPECT_EQ(ctx()->severity, 3);
    } else if (!c.owned) {
      run(XS_END_TRANSACTION);
    }
    EXPECT_EQ(ctx()->retryFlag, 0);
    // Committed or aborted: nothing stays open.
    EXPECT_EQ(XSTransactions().number, 0);
    EXPECT_EQ(MUCurrentTransaction(), 0);
    EXPECT_EQ(XSTransactions().retryCounter, 0);
  }
}

TEST_F(ExecTest, ImplicitTransactionStaysOpenAcrossStatementsUntilEnded) {
  run(XS_ADD);
  int32_t open = XSTransactions().number;
  EXPECT_NE(open, 0);
  EXPECT_EQ(XSTransactions().mode, MU_UPDATE_TRANSACTION);
  // Between statements the layer has no current transaction.
  EXPECT_EQ(MUCurrentTransaction(), 0);
  run(XS_ADD);
  EXPECT_EQ(XSTransactions().number, open);
  run(XS_END_TRANSACTION);
  EXPECT_EQ(XSTransactions().number, 0);
  EXPECT_EQ(ctx()->errorCode, 0);
}

TEST_F(ExecTest, QuitTransactionAndCleanupNeverReadAsADeadlock) {
  XSTransactions().statementTransactions = true;
  XSSettings().retryAllowed = true;
  run(XS_TRANSACTION, MU_UPDATE_TRANSACTION);
  run(XS_ADD);
  run(XS_QUIT_TRANSACTION);
  EXPECT_EQ(XSTransactions().deadlockCode, 0);
  EXPECT_EQ(ctx()->errorCode, 0);
  run(XS_ADD);  // an implicit transaction, owned and committed
  run(XS_TRANSACTION, MU_UPDATE_TRANSACTION);
  run(XS_ADD);
  XSCleanup();
  XSCleanup();  // safe twice
  EXPECT_EQ(XSTransactions().deadlockCode, 0);
  EXPECT_EQ(XSTransactions().number, 0);
  run(XS_ADD);
  EXPECT_EQ(ctx()->errorCode, 0);
  EXPECT_EQ(ctx()->retryFlag, 0);
}

TEST_F(ExecTest, TransactionCommitsAnOpenOneFirstAndTracesEachStep) {
  std::string tracePath = db.file("trace.out");
  ASSERT_EQ(CHNOpen(tracePath.c_str(), CHN_WRITE, &XSTraceChannel()), 0);
  XSSettings().transactionFlow = true;
  EXPECT_EQ(inTransaction(), '0');
  run(XS_TRANSACTION, MU_READ_TRANSACTION);
  int32_t first = XSTransactions().number;
  EXPECT_EQ(XSTransactions().mode, MU_READ_TRANSACTION);
  EXPECT_EQ(inTransaction(), '1');
  run(XS_TRANSACTION, MU_UPDATE_TRANSACTION);
  EXPECT_NE(XSTransactions().number, first);
  EXPECT_EQ(XSTransactions().mode, MU_UPDATE_TRANSACTION);
  run(XS_ADD);
  run(XS_END_TRANSACTION);
  EXPECT_EQ(inTransaction(), '0');
  run(XS_TRANSACTION, MU_UPDATE_TRANSACTION);
  run(XS_QUIT_TRANSACTION);
  EXPECT_EQ(inTransaction(), '0');
  EXPECT_EQ(ctx()->errorCode, 0);
  CHNClose(&XSTraceChannel());
  EXPECT_EQ(TempDir::read(tracePath),
            "===> Transaction READ start.\n"
            "===> Transaction start.\n"
            "<=== Transaction commit.\n"
            "===> Transaction start.\n"
            "<=== Transaction abort.\n");
}

TEST_F(ExecTest, ErrorVariablesShowThePreviousStatement) {
  ctx()->errorCode = 4008;
  ctx()->severity = 2;
  run(XS_END_TRANSACTION);
  EXPECT_EQ(EVCellInt32(SV_ERR_CODE), 4008);
  EXPECT_EQ(EVCellInt16(SV_ERR_LEVEL), 2);
  EXPECT_EQ(EVCellInt32(SV_LAST_ERR_CODE), 4008);
  EXPECT_EQ(EVCellInt16(SV_LAST_ERR_LEVEL), 2);
  run(XS_END_TRANSACTION);
  EXPECT_EQ(EVCellInt32(SV_ERR_CODE), 0);
  EXPECT_EQ(EVCellInt16(SV_ERR_LEVEL), 0);
  EXPECT_EQ(EVCellInt32(SV_LAST_ERR_CODE), 4008);
  EXPECT_EQ(EVCellInt16(SV_LAST_ERR_LEVEL), 2);
  EXPECT_EQ(EVSysCell(SV_ERR_CODE)->state, SV_VALUE);
}

TEST_F(ExecTest, SessionWithoutGroupMayNotRunDataStatements) {
  OBJSessionUser().user = 255;
  OBJSessionUser().group = 255;
  const int16_t node[2] = {XS_ADD, int16_t(TR_NULL_HANDLE)};
  TreePoolHandle h = TRAllocCopy(node, sizeof node);
  TreePoolHandle out = 7;
  bool owns = true;
  EXPECT_EQ(XSTransactionControl(XS_ADD, h, &owns, &out), XS_TC_HANDLED);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  EXPECT_EQ(ctx()->errorCode, 9979);
  EXPECT_EQ(attempts(), 0);
  // The transaction words need no group.
  ctx()->errorCode = 0;
  run(XS_TRANSACTION, MU_UPDATE_TRANSACTION);
  EXPECT_EQ(ctx()->errorCode, 0);
  EXPECT_EQ(inTransaction(), '1');
}

TEST_F(ExecTest, FetchGoesOnInTheOpenTransactionAndReportsADeadlockWithoutRetry) {
  XSTransactions().statementTransactions = true;
  XSSettings().retryAllowed = true;
  XSTransactions().retryLimit = -1;
  run(XS_TRANSACTION, MU_UPDATE_TRANSACTION);
  int32_t open = XSTransactions().number;
  OBJSessionUser().group = 255;  // no group gate for a fetch
  const int16_t node[2] = {XS_CODE_FETCH, int16_t(TR_NULL_HANDLE)};
  TreePoolHandle h = TRAllocCopy(node, sizeof node);
  TreePoolHandle out = TR_NULL_HANDLE;
  bool owns = true;
  EXPECT_EQ(XSTransactionControl(XS_CODE_FETCH, h, &owns, &out), XS_TC_DONE);
  EXPECT_FALSE(owns);
  EXPECT_EQ(XSTransactions().number, open);
  EXPECT_EQ(MUCurrentTransaction(), open);
  EXPECT_EQ(ctx()->errorCode, 0);
  // Without a deadlock the fetch only leaves no transaction current.
  EXPECT_EQ(XSEndStatement(owns), 0);
  EXPECT_EQ(XSTransactions().number, open);
  EXPECT_EQ(MUCurrentTransaction(), 0);
  // A deadlock: reported at once, never retried.
  XSTransactionControl(XS_CODE_FETCH, h, &owns, &out);
  touchBlockZero("vak0005", false);
  MUAbortTransaction();
  EXPECT_EQ(XSEndStatement(owns), 2010);
  EXPECT_EQ(ctx()->errorCode, 2010);
  EXPECT_EQ(ctx()->retryFlag, 0);
  EXPECT_EQ(XSTransactions().number, 0);
}

TEST_F(ExecTest, LockLimitsChangeOnlyOutsideATransaction) {
  run(XS_TRANSACTION, MU_UPDATE_TRANSACTION);
  EXPECT_EQ(XSSetLockLimit(40, true), 8846);
  EXPECT_EQ(lastRaised(), 8846);
  run(XS_END_TRANSACTION);
  EXPECT_EQ(XSSetLockLimit(40, true), 0);
  EXPECT_EQ(MU().opt.maxReadonlyLocks, 39);
  EXPECT_EQ(XSSetLockLimit(300, false), 0);
  EXPECT_EQ(MU().opt.maxLocks, 300);
}

TEST_F(ExecTest, DeadlockReasonIsTheLayersLast) {
  MUSetLockReason(MU_REASON_DEADLOCK);
  uint8_t area[SV_CELL_DATA + 2] = {};
  XSDeadlockReasonValue(area);
  EXPECT_EQ(area[SV_CELL_DATA - 1], SV_VALUE);
  EXPECT_EQ(area[SV_CELL_DATA], MU_REASON_DEADLOCK);
}

// The hooks of later subsystems at the start of each statement: the scan
// reset always, the stored-procedure call for a code-95 statement with a
// pending server statement, before transaction control and the executor.
struct StoredCallCase {
  const char *what;
  uint16_t pending;     // the StmtContext's server-statement header, 511 none
  int16_t callResult;   // what the call answers
  int expectedCalls;
  int16_t expectedReturn;
  int expectedExecuted; // runs of the executor's handler of code 95
};

int storedCalls = 0, scanResets = 0, executed = 0;
int16_t storedAnswer = 0;

// Code 95 always goes to the call first: the dispatcher has cleared the
// context's fourth word before the executor runs.
TEST_F(ExecTest, StoredProcedureCallRunsBeforeTheExecutor) {
  XSStatementHook().resetScanPosition = [] { ++scanResets; };
  XSStatementHook().storedProcedureCall = [](TreePoolHandle statement) -> int16_t {
    EXPECT_EQ(NDWord(statement, 0), XS_REMOTE_PROC);
    ++storedCalls;
    return storedAnswer;
  };
  XSTestReplaceHandler(XS_REMOTE_PROC, [](TreePoolHandle, TreePoolHandle *) -> int16_t {
    ++executed;
    return XS_GROUP1;
  });
  const StoredCallCase cases[] = {
      {"the call was made: nothing else runs", 7, -1, 1, 0, 0},
      {"the call failed: its code is returned", 7, 8230, 1, 8230, 0},
      {"nothing to call: the statement runs", 7, 0, 1, 0, 1},
      {"the context's fourth word is 511: the call still comes first", TR_NULL_HANDLE, -1, 1, 0, 0},
  };
  for (const StoredCallCase &c : cases) {
    SCOPED_TRACE(c.what);
    storedCalls = scanResets = executed = 0;
    storedAnswer = c.callResult;
    ctx()->paramChain = c.pending;
    ctx()->errorCode = 4008;  // the previous statement's error is published first
    ctx()->retryFlag = 1;
    EXPECT_EQ(run(XS_REMOTE_PROC), c.expectedReturn);
    EXPECT_EQ(storedCalls, c.expectedCalls);
    EXPECT_EQ(executed, c.expectedExecuted);
    EXPECT_EQ(scanResets, 1);
    EXPECT_EQ(EVCellInt32(SV_ERR_CODE), 4008);
    // Transaction control (which clears the retry flag) ran only when the
    // executor did.
    EXPECT_EQ(ctx()->retryFlag, c.expectedExecuted ? 0 : 1);
  }
  // Every statement resets the scans, not only code 95.
  scanResets = 0;
  run(XS_END_TRANSACTION);
  EXPECT_EQ(scanResets, 1);
  ctx()->paramChain = TR_NULL_HANDLE;
  ctx()->retryFlag = 0;
  XSTestReplaceHandler(XS_REMOTE_PROC, nullptr);
  XSStatementHook() = XSStatementHooks();
}

}  // namespace
