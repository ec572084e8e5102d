// What only the agent adds to the server log: its own process prefix and
// the bridge that sends the error service's messages there.
#pragma once

// The agent's prefix: "[" name ", " work path "] ".
void VSVSetLogPrefix(const char *name, const char *workPath);

// Hook for the error service's message output: NETLogMessage(text, severity).
void VSVLogMessageOutput(const char *text, int severity);
// Installs VSVLogMessageOutput as RTHooks().messageOutput.
void VSVInstallMessageLog();
