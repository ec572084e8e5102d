// The interpreter's answers to the lower layers: one call fills every hook
// of the run time, storage, dictionary and compiler that the interpreter
// serves (host variables, the Document files of memory sets, set
// evaluation's released variables, definition rows and outer-join marks, the multi-user layer's executor hooks and the hang-up action, the
// compiler's run-time services and control flow). The statement handlers
// are no hooks: they stand in the executor's static table.
#pragma once

void XSInstallLowerHooks();

// The compiler's hooks of the runner's statement builders only: the output
// list's RTOutputNode, the assignments, INPUT and argument references of
// the control-flow actions (control/control_flow.h), and the control-flow
// hooks themselves (part of XSInstallLowerHooks; tests that run the runner
// without the rest call it alone).
void RTInstallCompilerServices();
