// The compiler's hooks of the planning of server statements.
#include "compiler/compiler_hooks.h"
#include "interpreter/interpreter_hooks.h"
#include "sqlgateway/planning/pln_plan.h"

void SQLInstallPlanningHooks() {
  CompilerHooks &c = CMPHooks();
  c.dumpServerStatements = SQLDumpServerStatements;
  c.sqlResolveServerSets = SQLResolveServerSets;
  XSHooks().sqlOpenServerStatements = SQLOpenServerStatements;
}
