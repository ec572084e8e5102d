// A set run opens its retrieval steps' server statements: refused while
// the call-level interface has not been started or the server is not
// connected.
#include "compiler/nodes/node_access.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_gateway.h"

namespace {

enum : int { ARG_SERVER = 2 };

}  // namespace

int16_t SQLOpenServerStatements(TreePoolHandle first) {
  const SQLGatewayState &g = SQLState();
  int guard = 0;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && guard++ < SQL_MAX_CHAIN;) {
    ServerStatement s;
    if (int16_t rc = NDLoad(h, s)) return rc;
    if (s.planned != 0) {
      bool connected = g.cpiStarted && s.server < g.connection.size() && g.connection[s.server] != SQL_NOT_CONNECTED;
      if (!connected) {
        const char *alias = SRVAliasName(s.server);
        const char *name = alias && *alias ? alias : SRVServerName(s.server);
        ERRPushText(ARG_SERVER, name ? name : "");
        ERRRaise(SQL_ERR_NOT_CONNECTED);
        return SQL_ERR_NOT_CONNECTED;
      }
    }
    h = s.next;
  }
  return 0;
}
