// STAND-IN for the language compiler, used until it is built: the session
// calls of the compiler (start-up, statement-region reset, end of session,
// compile work file) with their real names and arguments.
// Start-up makes the session's tree pool as the compiler does; the three
// start-up statements and the end-of-session statement are not run (there
// is no executor yet). The compiler's own issue replaces this file by the
// real code.
#pragma once
#include <cstdint>

// Prepares the tree pool for the session (the number is ignored; the agent
// passes 1024); 0 or the failing step's code.
int16_t CMPStartup(int ignored, const char *terminalName, int length);
// Empties the statement's part of the tree pool before each statement and
// releases the statement-scope entries of the pointer table.
void CMPResetStatementPool();
// Runs the end-of-session statement; the dispatcher's result. Releases every
// entry of the pointer table.
int16_t CMPEndSession();
// Creates the compile work file with the given stack depth; 0 or a code.
int16_t CGOpenWorkFile(int depth);
