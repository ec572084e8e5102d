// The compiler's hooks of the server-part analysis.
#include "compiler/compiler_hooks.h"
#include "sqlgateway/analysis/ana_analysis.h"

void SQLInstallAnalysisHooks() {}
