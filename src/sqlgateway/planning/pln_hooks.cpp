// The compiler's hooks of the planning of server statements and of the
// translations of ADD, CHANGE and DELETE, the set executor's hooks of
// server rows, and the expression writer's sub-select.
#include "compiler/compiler_hooks.h"
#include "interpreter/interpreter_hooks.h"
#include "sqlgateway/dml/dml_translate.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/rows/row_runs.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/sql_expr.h"

void SQLInstallPlanningHooks() {
  CompilerHooks &c = CMPHooks();
  c.dumpServerStatements = SQLDumpServerStatements;
  c.sqlResolveServerSets = SQLResolveServerSets;
  XSHooks().sqlOpenServerStatements = SQLOpenServerStatements;
  SQLInstallRowHooks();
  SQLSubSelect() = SQLGenComparisonSubSelect;
  SQLInstallDmlHooks();
}
