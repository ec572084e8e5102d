// XSInstallLowerHooks (see lower_hooks.h).
#include "interpreter/lower_hooks.h"

#include "interpreter/eval/eval.h"
#include "interpreter/interpreter_standin.h"
#include "interpreter/output/xml_rows.h"
#include "interpreter/set_option.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/statement_exec.h"

void XSInstallLowerHooks() {
  EVInstallHooks();
  XSInstallXmlOutput();
  XSInstallSetHooks();
  XSInstallSetOptionHooks();
  XSInstallTransactionHooks();
  RTInstallCompilerServices();
}
