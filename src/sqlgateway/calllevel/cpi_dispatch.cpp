// CPIDispatch: one operation to the back end of its connection through the
// back end's table, then the native codes of the statement's server kind
// mapped to not found, duplicate key and deadlock, and a deadlock turned
// into a rollback of every other connection (see cpi_operations.h).
#include <cstdio>
#include <cstring>

#include "sqlgateway/calllevel/cpi_internal.h"
#include "sqlgateway/calllevel/cpi_shared.h"
#include "sqlgateway/servers/srv_table.h"
#include "interpreter/xs_session_value.h"

namespace {

// What an operation number means to a back end.
enum Serve : uint8_t { UNKNOWN, NOTHING, CALL };

Serve agentServes(int op) {
  if (op == CPI_OP_NOTHING) return NOTHING;
  if (op == CPI_OP_REMOTE_UNDEFINED) return UNKNOWN;
  if (op >= CPI_OP_REMOTE_FIRST && op <= CPI_OP_REMOTE_LAST) return NOTHING;  // no caller in the interface
  return op >= CPI_OP_CONNECT && op <= CPI_OP_CLOSE_AREA ? CALL : UNKNOWN;
}

Serve jdbcServes(int op) {
  if (op == CPI_OP_NOTHING || op == CPI_OP_CLOSE_AREA) return NOTHING;
  if (op >= CPI_OP_CONNECT && op <= CPI_OP_CREATE_PROCEDURE) return CALL;
  return op == CPI_OP_DESCRIBE ? CALL : UNKNOWN;
}

void unknownOperation(int op) { std::fprintf(stderr, "Unknown CPI function type %d.\n", op); }

void call(CPIBackEnd &backEnd, const CPICall &c) {
  CPIBackEndOp f = backEnd.op[c.operation];
  if (f) {
    f(c);
  } else {
    CPISetFailure(CPI_ERR_NOT_OPEN);
    CPISetStatusMessage("The back end of this server is not built in.");
  }
}

struct NativeCode {
  int16_t kind;
  int32_t native;
  int32_t mapped;
};
constexpr NativeCode nativeCodes[] = {
    {SRV_KIND_ORACLE, 1403, CPI_NOT_FOUND},     {SRV_KIND_ORACLE, 1002, CPI_NOT_FOUND},
    {SRV_KIND_ORACLE, 1, CPI_DUPLICATE},        {SRV_KIND_ORACLE, 60, CPI_DEADLOCK},
    {SRV_KIND_SQLSERVER, -2, CPI_NOT_FOUND},    {SRV_KIND_SQLSERVER, 2601, CPI_DUPLICATE},
    {SRV_KIND_SQLSERVER, 2627, CPI_DUPLICATE},  {SRV_KIND_SQLSERVER, 1205, CPI_DEADLOCK},
    {SRV_KIND_SQLSERVER, 532, CPI_DEADLOCK},    {SRV_KIND_SQLSERVER, 10024, CPI_DEADLOCK},
};
struct StateCode {
  const char *state;
  int32_t mapped;
};
constexpr StateCode postgresStates[] = {
    {"XXXXX", CPI_NOT_FOUND}, {"23505", CPI_DUPLICATE}, {"40P01", CPI_DEADLOCK}};

int32_t mapped(int16_t kind, int32_t code) {
  if (kind == SRV_KIND_POSTGRES && code == CPI_ERR_STATE) {
    for (const StateCode &s : postgresStates)
      if (std::strcmp(CPIStatusState(), s.state) == 0) return s.mapped;
    return code;
  }
  for (const NativeCode &n : nativeCodes)
    if (n.kind == kind && n.native == code) return n.mapped;
  return code;
}

// Whether the session value goes to the connection before the operation.
bool sessionValueDue(const CPIConnection &k, int operation) {
  return k.jdbc && operation != CPI_OP_CONNECT && operation != CPI_OP_DISCONNECT &&
         XSSessionValue() != CPI().lastSessionValue;
}

// Runs the operation on the connection's back end (nothing without one);
// the session value first when the session's has changed.
void runOn(int connection, const CPICall &c, bool withSessionValue) {
  const CPIConnection &k = CPI().connection[size_t(connection)];
  if (k.agent) {
    switch (agentServes(c.operation)) {
      case CALL: call(CPIAgentBackEnd(), c); break;
      case NOTHING: break;
      case UNKNOWN: unknownOperation(c.operation); break;
    }
  } else if (k.jdbc) {
    if (withSessionValue && sessionValueDue(k, c.operation)) {
      CPICall value{connection, CPI_OP_SESSION_VALUE, 0, 0, 0, XSSessionValue()};
      call(CPIJdbcBackEnd(), value);
      CPI().lastSessionValue = value.sessionValue;
    }
    if (c.operation == CPI_OP_SESSION_VALUE) return call(CPIJdbcBackEnd(), c);
    switch (jdbcServes(c.operation)) {
      case CALL: call(CPIJdbcBackEnd(), c); break;
      case NOTHING: break;
      case UNKNOWN: unknownOperation(c.operation); break;
    }
  }
}

// Maps the native codes of the descriptor's server kind.
void mapNative(int32_t descriptor) {
  if (descriptor == 0 || !CPIDescriptorValid(descriptor)) return;
  int32_t code = mapped(CPIGet16(descriptor + CPI_D_KIND), CPIStatusCode());
  if (code != CPIStatusCode()) CPISetStatusCode(code);
}

// vakrun: the operation travels to the connection's program, the session
// value first when it has changed.
int32_t queueDispatch(int connection, int operation, int32_t descriptor, int32_t cursorDescriptor) {
  if (connection >= 0 && connection < CPI_CONNECTIONS &&
      sessionValueDue(CPI().connection[size_t(connection)], operation)) {
    uint8_t value = XSSessionValue();
    if (CPIQueueDispatch(connection, CPI_OP_SESSION_VALUE, value, 0) != 0) return CPIStatusCode();
    CPI().lastSessionValue = value;
    CPIResetStatus();
  }
  CPIQueueDispatch(connection, operation, descriptor, cursorDescriptor);
  return CPIStatusCode();
}

}  // namespace

int32_t CPIServeOperation(int connection, int operation, int32_t argument1, int32_t argument2) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  if (connection < 0 || connection >= CPI_CONNECTIONS) return CPIFail(CPI_ERR_BAD_CONNECTION), CPIStatusCode();
  bool value = operation == CPI_OP_SESSION_VALUE;
  CPICall c{connection, operation, value ? 0 : argument1, value ? 0 : argument2,
            operation == CPI_OP_BEGIN ? CPI_BEGIN_MODE : 0, uint8_t(value ? argument1 : 0)};
  runOn(connection, c, false);
  if (value) CPI().lastSessionValue = uint8_t(argument1);
  else mapNative(c.descriptor);
  return CPIStatusCode();
}

CPIBackEnd &CPIAgentBackEnd() {
  static CPIBackEnd table;
  return table;
}

CPIBackEnd &CPIJdbcBackEnd() {
  static CPIBackEnd table;
  return table;
}

int32_t CPIDispatch(int connection, int operation, int32_t descriptor, int32_t cursorDescriptor) {
  if (!CPIStarted()) return CPI_ERR_NOT_OPEN;
  if (connection < 0 || connection >= CPI_CONNECTIONS) {
    CPISetFailure(CPI_ERR_BAD_CONNECTION);
    return CPIStatusCode();
  }
  if (CPI().shared) return queueDispatch(connection, operation, descriptor, cursorDescriptor);
  CPICall c{connection, operation, descriptor, cursorDescriptor, operation == CPI_OP_BEGIN ? CPI_BEGIN_MODE : 0, 0};
  runOn(connection, c, true);
  mapNative(descriptor);
  if (CPIStatusCode() != CPI_DEADLOCK || operation == CPI_OP_ROLLBACK) return CPIStatusCode();

  // The others are rolled back; the deadlock's own texts are kept.
  CPIState &s = CPI();
  uint8_t saved[CPI_STATUS_SIZE];
  std::memcpy(saved, s.arena + CPI_STATUS_AT, sizeof saved);
  for (int i = 0; i <= s.highest; ++i) {
    const CPIConnection &k = s.connection[size_t(i)];
    if (i == connection || !k.inUse || (!k.agent && !k.jdbc)) continue;
    CPIResetStatus();
    if (k.agent) call(CPIAgentBackEnd(), CPICall{i, CPI_OP_ROLLBACK, 0, 0, 0, 0});
    else CPIDispatch(i, CPI_OP_ROLLBACK, 0, 0);
    if (!CPIStatusSuccess()) return CPIStatusCode();
  }
  std::memcpy(s.arena + CPI_STATUS_AT, saved, sizeof saved);
  s.deadlock = true;
  CPISetFailure(CPI_DEADLOCK);
  return CPI_DEADLOCK;
}
