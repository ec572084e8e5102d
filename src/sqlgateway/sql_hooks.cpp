// SQLInstallHooks (see sql_gateway.h): the dictionary and the compiler reach
// the server table and the dialects, and the interpreter the server
// transactions, the gateway's status and the Java bridge, through their
// hook tables.
#include "compiler/compiler_hooks.h"
#include "dictionary/dictionary_hooks.h"
#include "interpreter/interpreter_hooks.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/descriptors/dsc_dml.h"
#include "sqlgateway/jdbc/jvm_bridge.h"
#include "sqlgateway/passthrough/pass_through.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "sqlgateway/servers/srv_table.h"

namespace {

int16_t pendingDeadlock() { return SQLState().pendingDeadlock; }
void clearPendingDeadlock() { SQLState().pendingDeadlock = 0; }
// A new server set without a field to serve as its key is a warning.
void checkServerKey(DictObject *set) { SQLCheckRelations(set, 0, 1); }
int32_t lastStatus(const char **message, int *length) {
  const SQLLastStatus &last = SQLState().lastStatus;
  if (message) *message = last.message;
  if (length) *length = last.length;
  return last.code;
}

}  // namespace

void SQLInstallHooks() {
  DictionaryHooks &d = DDHooks();
  d.findServerAlias = SRVFindAlias;
  d.isAgentServer = SRVIsAgentServer;
  d.checkServerKey = checkServerKey;
  SQLInstallAnalysisHooks();
  SQLInstallConnectHooks();
  SQLInstallPassThroughHooks();
  CompilerHooks &c = CMPHooks();
  c.findServerAlias = SRVFindAlias;
  c.isAgentServer = SRVIsAgentServer;
  c.loadDialect = SRVLoadDialect;
  InterpreterHooks &x = XSHooks();
  x.sqlRollback = SQLRollback;
  x.sqlEndWork = SQLEndWork;
  x.sqlPendingDeadlock = pendingDeadlock;
  x.sqlClearPendingDeadlock = clearPendingDeadlock;
  x.sqlIsConnected = SQLIsConnected;
  x.sqlLastStatus = lastStatus;
  x.javaCallStatic = JVMCallStatic;
  SQLInstallDmlRunHooks();
}
