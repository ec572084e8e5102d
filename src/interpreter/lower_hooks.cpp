// XSInstallLowerHooks (see lower_hooks.h).
#include "interpreter/lower_hooks.h"

#include "compiler/compiler_hooks.h"
#include "interpreter/control/control_flow.h"
#include "interpreter/eval/eval.h"
#include "interpreter/output/output_list.h"
#include "interpreter/output/xml_rows.h"
#include "interpreter/set_option.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/statement_exec.h"

// Fills the hooks of the lower layers by running their installers in turn, the compiler's last;
// that step stores four statement builders through the reference CMPHooks returns and then has the
// control-flow installer add its own.
void XSInstallLowerHooks() {
  EVInstallHooks();
  XSInstallXmlOutput();
  XSInstallSetHooks();
  XSInstallSetOptionHooks();
  XSInstallTransactionHooks();
  RTInstallCompilerServices();
}

void RTInstallCompilerServices() {
  CompilerHooks &h = CMPHooks();
  h.outputNode = RTOutputNode;
  h.runAssignNode = RTRunAssignNode;
  h.setArguments = RTSetArguments;
  h.argRefNode = RTArgRefNode;
  RTInstallControlFlow();
}
