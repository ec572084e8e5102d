// SQLInstallHooks (see sql_gateway.h): the dictionary and the compiler reach
// the server table and the dialects through their hook tables.
#include "compiler_hooks.h"
#include "dictionary_hooks.h"
#include "sql_gateway.h"
#include "srv_dialect.h"
#include "srv_table.h"

void SQLInstallHooks() {
  DictionaryHooks &d = DDHooks();
  d.findServerAlias = SRVFindAlias;
  d.isAgentServer = SRVIsAgentServer;
  CompilerHooks &c = CMPHooks();
  c.findServerAlias = SRVFindAlias;
  c.isAgentServer = SRVIsAgentServer;
  c.loadDialect = SRVLoadDialect;
}
