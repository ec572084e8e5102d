// SQLMapStatus: the status block of the last call-level operation turned
// into the system's errors and messages, and kept as the last status (see
// sql_gateway.h). A server's own error is a failure of the statement: it is
// reported once as 8252, returned as 8252 and leaves failed set, so that the
// statement's server work is rolled back at its end.
#include <cstring>

#include "runtime/os/break_flag.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/sql_gateway.h"
#include "interpreter/sys_vars.h"
#include "sqlgateway/servers/srv_table.h"

namespace {

enum : int16_t {
  ERR_PROCEDURE_SERVER = 8233,
  ERR_PROCEDURE_WARNING = 8234,
  ERR_NO_MORE_ROWS = EC_SERVER_NO_MORE_ROWS,
  ERR_WARNING = 8253,
  ERR_JAVA_START = 8279,
  ERR_INTERFACE_BASE = 8300,
  ARG_NAME = 2,
  ARG_JAVA_MESSAGE = 5,
  ARG_CODE = 30,
  ARG_NAME_AGAIN = 31,
  ARG_MESSAGE = 32,
  // Characters of the server's message given to the message service, whose
  // argument room is shared by all the arguments of one message.
  MESSAGE_ARG_MAX = 160,
};
constexpr int32_t SERVER_CODE_MIN = -100000;  // codes from here up are the server's own

// Interface codes with an error of their own.
struct Fixed {
  int32_t code;
  int16_t error;
};
constexpr Fixed fixedErrors[] = {
    {CPI_ERR_JAVA_START, ERR_JAVA_START},   {CPI_ERR_NOT_OPEN, SQL_ERR_NOT_CONNECTED},
    {CPI_ERR_BAD_CONNECTION, SQL_ERR_NOT_CONNECTED}, {CPI_ERR_NAME_IN_USE, SQL_ERR_CONNECTED},
    {-100012, 8277}, {-100013, 8278}, {-100037, 8280}, {-100047, 8282},
};

const char *kindName(int kind) {
  switch (kind) {
    case SRV_KIND_POSTGRES: return "postgres";
    case SRV_KIND_SQLSERVER: return "sqlserver";
    case SRV_KIND_ORACLE: return "oracle";
    case SRV_KIND_MYSQL: return "mysql";
    case SRV_KIND_AGENT: return SRV_AGENT_NAME;
    default: return SRV_JDBC_NAME;
  }
}

void keepLastStatus(int32_t code, const char *message) {
  SQLLastStatus &last = SQLState().lastStatus;
  last.code = code;
  size_t n = strnlen(message, SQL_LAST_MESSAGE_MAX);
  for (size_t i = 0; i < n; ++i) last.message[i] = (message[i] == '\n' || message[i] == '\r') ? ' ' : message[i];
  last.message[n] = '\0';
  last.length = int16_t(n);
  EVSetSqlStatus(code, last.message, last.length);
}

void pushMessage() {
  char text[MESSAGE_ARG_MAX + 1];
  std::strncpy(text, SQLState().lastStatus.message, MESSAGE_ARG_MAX);
  text[MESSAGE_ARG_MAX] = '\0';
  ERRPushText(ARG_MESSAGE, text);
}

}  // namespace

int SQLMapStatus(int type, int16_t *errorOut, int kindCode) {
  SQLGatewayState &s = SQLState();
  int16_t out = 0;
  if (errorOut) *errorOut = 0;
  int32_t code = CPIStatusCode();
  if (code == 0) return 0;
  keepLastStatus(code, CPIStatusMessage());
  bool procedure = type == SQL_MAP_PROCEDURE;
  bool serverCode = false;
  int result = 1;
  if (code == CPI_NOT_FOUND && type != SQL_MAP_GENERAL) {
    out = type == SQL_MAP_CONDITION ? int16_t(ERR_NO_MORE_ROWS) : int16_t(EC_NO_RECORD);
  } else if (code == CPI_DUPLICATE) {
    out = EC_DUPLICATE_KEY;
    ERRRaise(EC_DUPLICATE_KEY);
    result = 0;
  } else if (code == CPI_DEADLOCK) {
    out = EC_DEADLOCK;
    s.failed = true;
    s.pendingDeadlock = EC_DEADLOCK;
    result = 0;
  } else if (code == CPI_ERR_BREAK) {
    RTSetBreakFlag(1);
  } else if (CPIStatusSuccess()) {
    ERRRaise(procedure ? ERR_PROCEDURE_WARNING : ERR_WARNING);
  } else if (code >= SERVER_CODE_MIN) {
    if (procedure) {
      out = ERR_PROCEDURE_SERVER;
    } else {
      out = SQL_ERR_SERVER;
      s.failed = true;
      serverCode = true;
    }
  } else {
    out = int16_t(ERR_INTERFACE_BASE + (SERVER_CODE_MIN - code));
    for (const Fixed &f : fixedErrors)
      if (f.code == code) out = f.error;
    if (code == CPI_ERR_JAVA_START) ERRPushText(ARG_JAVA_MESSAGE, s.lastStatus.message);
    if (!procedure) s.failed = true;
  }

  if (code == CPI_ERR_STATE) {
    ERRPushText(ARG_NAME, kindName(kindCode));
    ERRPushText(ARG_CODE, CPIStatusState());
    pushMessage();
    ERRRaise(SQL_ERR_SERVER);
  } else if (serverCode) {
    ERRPushText(ARG_NAME, kindName(kindCode));
    ERRPushInt16(ARG_CODE, int16_t(code));
    pushMessage();
    ERRRaise(SQL_ERR_SERVER);
  } else if (out != ERR_NO_MORE_ROWS) {
    ERRPushText(ARG_NAME, "ServerName");
    ERRPushInt32(ARG_CODE, code);
    ERRPushText(ARG_NAME_AGAIN, "ServerName");
    pushMessage();
    ERRRaise(SQL_ERR_SERVER);
  }
  if (errorOut) *errorOut = out;
  return result;
}
