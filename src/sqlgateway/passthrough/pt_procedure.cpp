// Stored-procedure calls: the statement of code 95, its call text and the
// call with the program's variables as arguments (see pass_through.h).
#include <cstring>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "interpreter/eval/eval.h"
#include "interpreter/sets/set_table.h"
#include "runtime/errors/errors.h"
#include "runtime/os/string_utils.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/calllevel/cpi_operations.h"
#include "sqlgateway/passthrough/pass_through.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_gateway.h"

namespace {

enum : int { ARG_NAME = 2, MAX_ARGUMENTS = CPI_DIRECTION_COUNT, DIRECTION_IN = 1 };

// An argument of the call: its node, its value (the bytes kept) and where
// its variable lies.
struct Argument {
  TreePoolHandle node = TR_NULL_HANDLE;
  ValueDescriptor value{};
  SQLArgumentBytes bytes;
  bool output = false;
  int32_t variable = 0;
  int32_t data = 0;
};

bool plainPart(const std::string &s) { return UTIsPlainIdentifier(s.data(), int(s.size())); }

// Nodes whose value can take an output: fields and variables.
bool storable(TreePoolHandle node) {
  switch (NDWord(node, 0)) {
    case EK_FIELD:
    case EK_VARIABLE:
    case EK_PARAMETER:
    case EK_RESULT_VAR:
    case EK_VAR_BY_NODE:
    case EK_LOCAL_VAR: return true;
    default: return false;
  }
}

// Stores an output's value from its variable into the argument's storage
// (a null indicator makes it null).
void storeOutput(const Argument &a) {
  if (!storable(a.node) || !a.value.data) return;
  uint8_t *data = a.value.data;
  int32_t indicator = CPIGet32(a.variable + CPI_V_INDICATOR);
  if (indicator != 0 && CPIGet16(indicator) != 0) {
    data[-1] = VAL_STATE_NULL;
    return;
  }
  ValueDescriptor source = SQLArgumentValue(a.bytes.type, a.data, CPIGet16(a.variable + CPI_V_LENGTH));
  if (source.state != VAL_STATE_VALUE) return;
  ValueDescriptor target = a.value;
  target.state = VAL_STATE_VALUE;
  VALConvert(&source, &target);
  data[-1] = target.state;
}

int16_t endWith(int16_t error) {
  SQLEndWork();
  return error;
}

}  // namespace

int16_t SQLCallText(const std::string &name, int arguments, std::string *out) {
  size_t dot = name.find('.');
  bool plain = dot == std::string::npos ? plainPart(name)
                                        : plainPart(name.substr(0, dot)) && plainPart(name.substr(dot + 1));
  if (!plain) return EC_SQL_TEXT;
  *out = "{CALL " + name + " (";
  for (int i = 0; i < arguments; ++i) *out += i + 1 < arguments ? "?, " : "?)}";
  if (arguments == 0) *out += ")}";
  return 0;
}

int16_t SQLCallProcedure(uint8_t server, const std::string &callText, const std::string &name,
                         TreePoolHandle arguments) {
  SQLGatewayState &g = SQLState();
  if (!g.cpiStarted) return SQL_ERR_NOT_CONNECTED;
  int connection = server < g.connection.size() ? int(g.connection[server]) : int(SQL_NOT_CONNECTED);
  if (connection < 0) {
    const char *alias = SRVAliasName(server);
    ERRPushText(ARG_NAME, alias ? alias : "");
    ERRRaise(SQL_ERR_NOT_CONNECTED);
    return SQL_ERR_NOT_CONNECTED;
  }
  int16_t kind = SRVServerKind(server);
  NaryNode list;
  if (arguments != TR_NULL_HANDLE)
    if (int16_t rc = NDLoad(arguments, list)) return rc;
  if (list.args.size() > size_t(MAX_ARGUMENTS)) {
    ERRPushText(ARG_NAME, name.c_str());
    ERRRaise(SQL_ERR_PARAMETER_COUNT);
    return SQL_ERR_PARAMETER_COUNT;
  }
  if (int16_t rc = SQLBeginWork()) return rc;
  int32_t d = SQLHandBuiltDescriptor(kind, callText.c_str(), int32_t(callText.size()), name.c_str());
  if (d == 0) {
    int16_t error = 0;
    SQLMapStatus(SQL_MAP_GENERAL, &error, kind);
    return endWith(error);
  }
  CPIDescribe(connection, d);
  if (!CPIStatusSuccess()) {
    int16_t error = 0;
    SQLMapStatus(SQL_MAP_GENERAL, &error, kind);
    return endWith(error);
  }
  int16_t inputs = CPIGet16(d + CPI_D_INPUT_COUNT), outputs = CPIGet16(d + CPI_D_OUTPUT_COUNT);
  if (inputs < 0) {
    // The describe failed: the code it left is raised as the server's
    // error, with the server's message.
    int16_t error = 0;
    CPISetFailure(outputs);
    SQLMapStatus(SQL_MAP_GENERAL, &error, kind);
    return endWith(error != 0 ? error : outputs);
  }
  if (size_t(inputs + outputs) != list.args.size()) {
    ERRPushText(ARG_NAME, name.c_str());
    ERRRaise(SQL_ERR_PARAMETER_COUNT);
    return endWith(SQL_ERR_PARAMETER_COUNT);
  }
  // The variables made below count the inputs and outputs afresh.
  CPIPut16(d + CPI_D_INPUT_COUNT, 0);
  CPIPut16(d + CPI_D_OUTPUT_COUNT, 0);
  // Every argument evaluated first: the evaluator's scratch is reused, so
  // each value keeps its bytes here.
  std::vector<Argument> args(list.args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    Argument &a = args[i];
    a.node = list.args[i];
    a.output = CPIGet16(d + CPI_D_DIRECTIONS + 2 * int32_t(i)) != DIRECTION_IN;
    alignas(8) uint8_t scratch[EV_SCRATCH * 4];
    SQLEvalValue(a.node, &a.value, scratch);
    if (a.value.type == 0) {
      ERRRaise(SQL_ERR_NO_SQL_VALUE);
      return endWith(SQL_ERR_NO_SQL_VALUE);
    }
    a.bytes = SQLArgumentOf(a.value);
    if (a.output && a.bytes.type == SQL_PT_VARYING && a.value.length > a.bytes.length)
      a.bytes.length = a.value.length;  // room for what the server gives back
    if (!storable(a.node)) a.value.data = nullptr;
  }
  // The variables: inputs first, then outputs, each in argument order.
  for (bool output : {false, true})
    for (Argument &a : args)
      if (a.output == output) {
        a.variable = SQLHandBuiltVariable(d, output, a.bytes.type, a.bytes.length);
        if (a.variable == 0) {
          int16_t error = 0;
          SQLMapStatus(SQL_MAP_GENERAL, &error, kind);
          return endWith(error);
        }
      }
  for (Argument &a : args) {
    int16_t indicator = a.bytes.null ? -1 : 0;
    if (!SQLHandBuiltData(a.variable, a.bytes.type, a.bytes.length, indicator, &a.data)) {
      int16_t error = 0;
      SQLMapStatus(SQL_MAP_GENERAL, &error, kind);
      return endWith(error);
    }
    int32_t at = a.data;
    if (a.bytes.type == SQL_PT_VARYING) {
      CPIPut16(at, a.bytes.null ? 0 : int16_t(a.bytes.bytes.size()));
      at += 2;
    }
    if (!a.bytes.bytes.empty())
      std::memcpy(CPIAt(at, int32_t(a.bytes.bytes.size())), a.bytes.bytes.data(), a.bytes.bytes.size());
  }
  CPIExecImmediate(connection, d);
  int16_t error = 0;
  SQLMapStatus(SQL_MAP_GENERAL, &error, kind);
  if (error == 0)
    for (const Argument &a : args)
      if (a.output) storeOutput(a);
  SQLEndWork();
  return 0;
}

int16_t XSStoredProcCall(TreePoolHandle statement) {
  RemoteExecNode node;
  if (int16_t rc = NDLoad(statement, node)) return rc;
  ValueDescriptor v{};
  alignas(8) uint8_t scratch[EV_SCRATCH * 4];
  v.data = scratch;
  EVEvalOperand(node.server, &v);
  if (v.state != VAL_STATE_VALUE) {
    ERRRaise(SQL_ERR_NO_SERVER_VALUE);
    return SQL_ERR_NO_SERVER_VALUE;
  }
  int16_t length = 0;
  const uint8_t *text = nullptr;
  alignas(8) uint8_t textScratch[64];
  EVTextOf(&v, &length, &text, textScratch);
  std::string alias = text && length > 0 ? std::string(reinterpret_cast<const char *>(text), size_t(length)) : "";
  while (!alias.empty() && alias.back() == ' ') alias.pop_back();
  uint8_t server = 1;
  if (int16_t rc = SRVFindAlias(0, alias.c_str(), nullptr, &server)) {
    ERRRaise(rc);
    return rc;
  }
  if (SRVIsAgentServer(server) || server == 1) {
    // Nothing would run, and the program would go on with its outputs
    // unchanged: the call is refused.
    ERRPushText(ARG_NAME, alias.c_str());
    ERRRaise(SQL_ERR_NO_PROCEDURES);
    return SQL_ERR_NO_PROCEDURES;
  }
  std::string name;
  ConstNode c;
  if (NDLoad(node.text, c) == 0 && c.length > 0)
    name.assign(reinterpret_cast<const char *>(NDConstData(c)), size_t(c.length));
  NaryNode list;
  if (node.arguments != TR_NULL_HANDLE)
    if (int16_t rc = NDLoad(node.arguments, list)) return rc;
  std::string callText;
  if (int16_t rc = SQLCallText(name, int(list.args.size()), &callText)) {
    ERRPushText(ARG_NAME, name.c_str());
    ERRRaise(rc);
    return rc;
  }
  // The sets the USING list names are looked up as the call runs.
  int16_t references = 0;
  XSResolveStatementSets(node.names, &references, 0);
  int16_t rc = SQLCallProcedure(server, callText, name, node.arguments);
  if (rc == SQL_ERR_NOT_CONNECTED && !SQLState().cpiStarted) {
    ERRPushText(ARG_NAME, alias.c_str());
    ERRRaise(rc);
  }
  return rc != 0 ? rc : -1;
}
