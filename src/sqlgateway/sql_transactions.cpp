// The server transactions of the gateway: the language's transaction
// statements on the servers and the statement transaction around every
// server statement (see sql_gateway.h).
#include "sqlgateway/calllevel/cpi_operations.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/servers/srv_table.h"

namespace {

int16_t mapped() {
  int16_t error = 0;
  SQLMapStatus(SQL_MAP_GENERAL, &error, SRV_KIND_JDBC);
  return error;
}

}  // namespace

int16_t SQLBeginTransaction(int all) {
  SQLGatewayState &s = SQLState();
  if (!s.cpiStarted) return 0;
  if (s.explicitTransaction && !s.failed)
    if (int16_t e = SQLCommit(all)) return e;
  CPIBegin(all != 0);
  int16_t error = mapped();
  s.failed = false;
  return error;
}

int16_t SQLCommit(int all) {
  if (!SQLState().cpiStarted) return 0;
  if (CPICommit(all != 0) == CPI_ERR_NO_TRANSACTION) return 0;
  return mapped();
}

int16_t SQLRollback() {
  SQLGatewayState &s = SQLState();
  if (!s.cpiStarted) return 0;
  int32_t code = CPIRollback();
  s.explicitTransaction = false;
  // Nothing of the rolled-back work is used again: the statement that a
  // deadlock ended leaves the statement area free, as SQLEndWork does.
  s.front = SQL_ARENA_FRONT;
  if (code == CPI_ERR_NO_TRANSACTION) return 0;
  return mapped();
}

int16_t SQLBeginWork() {
  SQLGatewayState &s = SQLState();
  if (!s.explicitTransaction) {
    if (int16_t e = SQLBeginTransaction(0)) {
      ERRRaise(e);
      return e;
    }
  }
  s.pendingDeadlock = 0;
  s.statementTransaction = true;
  return 0;
}

int16_t SQLEndWork() {
  SQLGatewayState &s = SQLState();
  int16_t e = 0;
  if (s.failed) e = SQLRollback();
  else if (!s.explicitTransaction) e = SQLCommit(0);
  if (e != 0) {
    s.front = SQL_ARENA_FRONT;
    ERRRaise(e);
    return e;
  }
  s.failed = false;
  s.statementTransaction = false;
  s.front = SQL_ARENA_FRONT;
  return 0;
}
