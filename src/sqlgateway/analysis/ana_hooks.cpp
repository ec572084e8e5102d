// The compiler's hooks of the server-part analysis: each runs only while
// the session compiles for server sets (server-statement mode 2 or 3).
#include "compiler/builders/set_contexts.h"
#include "compiler/compiler_hooks.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_conditions.h"
#include "sqlgateway/analysis/ana_internal.h"

namespace {

// Connects the compiler to the server-part analysis through the functions that
// SQLInstallAnalysisHooks stores in the compiler's hook table. Each call tests the mode anew, so
// the hooks can stay installed while the analysis is off and then answer 0, a null handle or
// nothing. A reset switches field registration off and a newly opened context switches it on, so
// references are recorded only after a context has opened.
void resetAnalysis() {
  if (SQLAnalysisOn()) SQLResetAnalysis();
}
void contextPushed(int) {
  // The 1 switches registration on; the same call empties the registration list, dropping what an
  // earlier context left.
  if (SQLAnalysisOn()) SQLStartSetList(1);
}
int16_t registerField(TreePoolHandle node) { return SQLAnalysisOn() ? SQLScanExprFields(node) : 0; }
void openContext(TreePoolHandle handle, int context) {
  if (SQLAnalysisOn()) SQLOpenSetContext(handle, context);
}
TreePoolHandle candidate(TreePoolHandle statement, int context) {
  return SQLAnalysisOn() ? SQLServerSetCandidate(statement, context) : TR_NULL_HANDLE;
}
TreePoolHandle planStep(TreePoolHandle step, TreePoolHandle setSpec, int16_t *error, int context) {
  *error = 0;
  return SQLAnalysisOn() ? SQLPlanServerItem(step, setSpec, error, context) : TR_NULL_HANDLE;
}
// Mode 2, and mode 3 unless the statement names only server sets.
TreePoolHandle sortKeys(DictObject *object, TreePoolHandle statement, TreePoolHandle keys, int16_t *error, int context,
                        int noFallback) {
  *error = 0;
  int mode = SQLServerStatementMode();
  const SetSpecState &s = GSSetSpecs();
  bool onlyServerSets = s.serverStatement && !s.localProcessing;
  // In mode 3, serverStatement set with localProcessing clear ends here with a null handle and
  // error 0; mode 2 goes on whatever the two flags say.
  if (mode != 2 && (mode != 3 || onlyServerSets)) return TR_NULL_HANDLE;
  return SQLTranslateSortKeys(object, statement, keys, error, context, noFallback);
}

}  // namespace

void SQLInstallAnalysisHooks() {
  CompilerHooks &h = CMPHooks();
  h.sqlResetAnalysis = resetAnalysis;
  h.sqlSetContextOpened = contextPushed;
  h.sqlRegisterField = registerField;
  h.sqlOpenSetContext = openContext;
  h.sqlServerSetCandidate = candidate;
  h.sqlPlanServerItem = planStep;
  h.sqlTranslateSortKeys = sortKeys;
}
