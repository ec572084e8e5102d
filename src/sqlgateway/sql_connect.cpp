// CONNECT and DISCONNECT of a server alias and the connection test of
// "$isconnected" (see sql_gateway.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "sqlgateway/calllevel/cpi_operations.h"
#include "sqlgateway/calllevel/cpi_shared.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/servers/srv_table.h"

namespace {

enum : int { ARG_SERVER = 2 };

// vakrun's CONNECT starts the link to server access programs.
bool accessPrograms = false;

struct Resolved {
  std::string alias;
  char server[SRV_NAME_MAX + 1] = {};
  uint8_t number = 0;
};

// The alias without its trailing blanks, resolved to server name and
// number: 0, 8227 or 7901 (not raised).
int16_t resolve(const char *text, Resolved *r) {
  r->alias = text ? text : "";
  while (!r->alias.empty() && r->alias.back() == ' ') r->alias.pop_back();
  if (r->alias.size() > SRV_NAME_MAX) return SQL_ERR_ALIAS_LONG;
  return SRVFindAlias(0, r->alias.c_str(), r->server, &r->number);
}

int16_t failure(int16_t error, const Resolved &r) {
  SQLState().front = SQL_ARENA_FRONT;
  ERRPushText(ARG_SERVER, r.server);
  ERRRaise(error);
  return 0;
}

// The mapped status of a connect or disconnect: an error of its own is
// raised after the interface's report (8252, which the mapping raised).
int16_t mappedStatus(int kindCode) {
  int16_t error = 0;
  SQLMapStatus(SQL_MAP_GENERAL, &error, kindCode);
  if (error != 0 && error != SQL_ERR_SERVER && error != EC_DUPLICATE_KEY) ERRRaise(error);
  return error;
}

bool connected(const Resolved &r) {
  const SQLGatewayState &s = SQLState();
  return r.number < s.connection.size() && s.connection[r.number] != SQL_NOT_CONNECTED;
}

// The connect descriptor: the six texts as inputs of type 0 whose declared
// length is the text's length (an empty text is one blank). 0 on failure.
int32_t connectDescriptor(const char *const texts[SQL_CONNECT_TEXTS]) {
  int32_t d = CPIBeginDescriptor(1, nullptr, nullptr);
  if (d == 0) return 0;
  for (int i = 0; i < SQL_CONNECT_TEXTS; ++i) {
    const char *t = texts && texts[i] && texts[i][0] ? texts[i] : " ";
    if (CPIAddVariable(CPI_INPUT, 0, int32_t(std::strlen(t)), t, 0) < 0) return 0;
  }
  CPIEndDescriptor();
  return d;
}

}  // namespace

int16_t SQLConnectAlias(const char *alias, const char *const texts[SQL_CONNECT_TEXTS]) {
  SQLGatewayState &s = SQLState();
  Resolved r;
  if (int16_t e = resolve(alias, &r)) return failure(e, r);
  if (connected(r)) return failure(SQL_ERR_CONNECTED, r);
  if (!s.cpiStarted) {
    uint8_t *status = nullptr;
    int32_t rc = accessPrograms ? CPIInitShared(CPI_SHARED_CURSORS, CPI_SHARED_ARENA_SIZE, &status)
                                : CPIInit(CPI_SQL_ARENA_SIZE, &status);
    if (rc != 0) {
      ERRPushInt32(1, rc);
      return failure(SQL_ERR_CPI_START, r);
    }
    s.cpiStarted = true;
    s.status = status;
    s.front = SQL_ARENA_FRONT;
    s.keySharing = false;
    if (accessPrograms) {
      if (int16_t listed = SRVLoadServerList()) {
        ERRPushText(1, SRV_SERVER_LIST_FILE);
        ERRRaise(listed);
      }
    }
  }
  // vakrun: the server list gives the kind until the connection reports
  // its product.
  if (accessPrograms) {
    int16_t kind = SRV_KIND_VAK;
    if (int16_t e = SRVServerListKind(r.server, &kind)) return failure(e, r);
    SRVSetServerKind(r.number, kind);
  }
  int16_t error = 0;
  int32_t d = connectDescriptor(texts);
  if (d != 0) {
    int32_t index = CPIConnect(r.alias.c_str(), r.server, d);
    if (index >= 0 && r.number < s.connection.size()) {
      s.connection[r.number] = int16_t(index);
      s.prefixRange[r.number] = CPIGet16(d + CPI_D_HIGH_CHAR);
      SRVKindCode(r.number, CPIInputText(d, 1));
    }
    // The descriptor holds the password: nothing of it stays in the arena.
    int32_t end = CPIUsedOffset();
    if (uint8_t *bytes = end > d ? CPIAt(d, end - d) : nullptr) std::memset(bytes, 0, size_t(end - d));
  }
  error = mappedStatus(0);
  s.failed = false;
  s.front = SQL_ARENA_FRONT;
  return error;
}

void SQLUseAccessPrograms(bool on) { accessPrograms = on; }

int16_t SQLDisconnectAlias(const char *alias) {
  SQLGatewayState &s = SQLState();
  Resolved r;
  if (int16_t e = resolve(alias, &r)) return failure(e, r);
  if (!connected(r)) return failure(SQL_ERR_NOT_CONNECTED, r);
  CPIDisconnect(s.connection[r.number]);
  // A refused disconnect keeps the connection, which stays the server's.
  if (CPIStatusSuccess()) s.connection[r.number] = SQL_NOT_CONNECTED;
  int16_t error = mappedStatus(SRV_KIND_JDBC);
  s.failed = false;
  s.front = SQL_ARENA_FRONT;
  return error;
}

int SQLIsConnected(const char *text, int length) {
  if (!text || length < 0) return 0;
  std::string alias(text, strnlen(text, size_t(std::min(length, int(SRV_ALIAS_SCAN_MAX)))));
  Resolved r;
  if (SRVFindAlias(0, alias.c_str(), r.server, &r.number) != 0) return 0;
  return connected(r) ? 1 : 0;
}
