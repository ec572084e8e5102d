// Fills the run-time layer's hooks with the services the agent runs on: the
// server log for messages, the client reply for captured terminal lines, the
// compiled-procedure run time, the compile work file and the window system;
// the dictionary's and the compiler's hooks into the SQL gateway; and the
// compiler's hook for the session's output channel (the echo); and the
// check of who may run shell commands.
#pragma once

void VSVInstallHooks();
// Sends what the last captured write left pending after its last line feed
// as one more output line (at the end of a command).
void VSVFlushCapturedLine();
