// The hooks that both interactive programs fill in the same way: the
// compiled-procedure run time, the compile work file, the end of the
// storage, the "shell commands" setting, the compiler's output channel and
// executor, the form statements, the interpreter's lower hooks, the stored
// collating table and the SQL gateway.
#pragma once

void VSVInstallSharedHooks();
