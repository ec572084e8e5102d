// The server transaction of the call-level interface: begin, commit and
// rollback over the connections in use (see cpi_operations.h).
#include "sqlgateway/calllevel/cpi_internal.h"
#include "sqlgateway/sql_gateway.h"

namespace {

// Dispatches op to every connection in use whose flag is set (every one
// with all), in index order; false at the first failure.
bool toEach(int op, bool all, int16_t CPIConnection::*flag) {
  CPIState &s = CPI();
  for (int i = 0; i <= s.highest; ++i) {
    const CPIConnection &k = s.connection[size_t(i)];
    if (!k.inUse || (!all && !(k.*flag))) continue;
    CPIDispatch(i, op, 0, 0);
    if (!CPIStatusSuccess()) return false;
  }
  return true;
}

void endTransaction() {
  CPI().transactionActive = false;
  CPI().deadlock = false;
}

}  // namespace

int32_t CPIBegin(bool all) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  CPI().deadlock = false;
  if (CPI().areaOpen) return CPIFail(CPI_ERR_AREA_OPEN), CPIStatusCode();
  if (toEach(CPI_OP_BEGIN, all, &CPIConnection::beginFlag)) CPI().transactionActive = true;
  return CPIStatusCode();
}

int32_t CPICommit(bool all) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (CPI().deadlock) CPIFail(CPI_ERR_DEADLOCK_COMMIT);
  else if (!CPI().transactionActive) CPIFail(CPI_ERR_NO_TRANSACTION);
  else toEach(CPI_OP_COMMIT, all, &CPIConnection::commitFlag);
  endTransaction();
  return CPIStatusCode();
}

int32_t CPIRollback() {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  CPIResetStatus();
  if (!CPI().transactionActive) CPIFail(CPI_ERR_NO_TRANSACTION);
  else toEach(CPI_OP_ROLLBACK, SQLState().explicitTransaction, &CPIConnection::commitFlag);
  endTransaction();
  return CPIStatusCode();
}
