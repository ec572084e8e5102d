// The analysis state of the agent process and its reset at the start of a
// statement.
#include "sqlgateway/analysis/ana_state.h"

ServerAnalysis &SQLAnalysis() {
  static ServerAnalysis state;
  return state;
}

ServerContextState *SQLContextState(int context) {
  if (context < 0 || context >= SQL_ANALYSED_CONTEXTS) return nullptr;
  return &SQLAnalysis().contexts[context];
}
