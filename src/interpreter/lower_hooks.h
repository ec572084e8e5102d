// The interpreter's answers to the lower layers: one call fills every hook
// of the run time, storage, dictionary and compiler that the interpreter
// serves (operand evaluation and host variables, the XML writer and memory
// sets, set evaluation's released variables, definition rows and outer-join
// marks, the multi-user layer's executor hooks and the hang-up action, the
// compiler's run-time services and control flow). The statement handlers
// are no hooks: they stand in the executor's static table.
#pragma once

void XSInstallLowerHooks();
