// XSInstallLowerHooks (see lower_hooks.h).
#include "lower_hooks.h"

#include "eval/eval.h"
#include "interpreter_standin.h"
#include "output/xml_rows.h"
#include "set_option.h"
#include "sets/set_eval.h"
#include "statement_exec.h"

void XSInstallLowerHooks() {
  EVInstallHooks();
  XSInstallXmlOutput();
  XSInstallSetHooks();
  XSInstallSetOptionHooks();
  XSInstallTransactionHooks();
  RTInstallCompilerServices();
}
