// The gateway's start and stop: SQLInitDefaults, SQLInit, SQLTerminate
// (see sql_gateway.h).
#include <new>

#include "sqlgateway/agent/agt_backend.h"
#include "sqlgateway/calllevel/cpi_operations.h"
#include "runtime/start/options.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/sql_translation.h"
#include "sqlgateway/servers/srv_table.h"
#include "runtime/errors/errors.h"

// Holds the gateway's two state objects and takes them through start and stop. Each is a
// function-local static, so every caller shares one instance, built at its first use.
// SQLInitDefaults fills the parameter default, SQLInit the per-server tables and flags, and
// SQLTerminate returns both objects to their initial values, which also serves as clean-up when
// SQLInit runs out of memory.
SQLGatewayState &SQLState() {
  static SQLGatewayState state;
  return state;
}

SQLTranslationState &SQLTranslation() {
  static SQLTranslationState state;
  return state;
}

void SQLInitSessionSwitches() {}

void SQLInitDefaults() {
  ValueDescriptor &d = SQLState().parameterDefault;
  d = ValueDescriptor{};
  d.type = VAL_VARCHAR;
  d.state = VAL_STATE_VALUE;
  d.length = int16_t(CNFNumber(OPT_PARAMETER_SIZE));
}

int16_t SQLInit() {
  SQLGatewayState &s = SQLState();
  s.failed = false;
  s.statementTransaction = false;
  s.explicitTransaction = false;
  SRVLoadAliases();
  try {
    s.connection.assign(SQL_SERVER_SLOTS, SQL_NOT_CONNECTED);
    s.prefixRange.assign(SQL_SERVER_SLOTS, SQL_PREFIX_RANGE_DEFAULT);
    s.procedureArea.assign(SQL_SERVER_SLOTS, SQL_PROC_AREA_CLOSED);
    // Clearing first drops the tables of an earlier start; resize alone would keep them in their
    // slots.
    s.dialect.clear();
    s.dialect.resize(SQL_SERVER_SLOTS);
    s.dialect[SRV_LOCAL] = std::make_unique<DialectTable>();
    SRVDefaultDialect(s.dialect[SRV_LOCAL].get(), SRV_LOCAL_NAME);
  } catch (const std::bad_alloc &) {
    SQLTerminate();
    return EC_GATEWAY_NO_MEMORY;
  }
  s.cpiStarted = false;
  s.status = nullptr;
  s.started = true;
  AGTInstall();
  SQLTranslation() = SQLTranslationState();
  return 0;
}

void SQLTerminate() {
  SQLGatewayState &s = SQLState();
  // Disconnecting comes first, because the reset below wipes the flag and the connection table.
  if (s.cpiStarted) CPIDisconnectAll();
  // The parameter default is carried over the reset, since SQLInit does not set it again.
  ValueDescriptor parameterDefault = s.parameterDefault;
  s = SQLGatewayState();
  s.parameterDefault = parameterDefault;
  SRVClearTable();
  SRVClearServerList();
  SQLTranslation() = SQLTranslationState();
}
