// The agent's log prefix and the error service's bridge to the server log
// (see agent_log.h).
#include "vakdbagent/agent_log.h"

#include <string>

#include "runtime/start/runtime_hooks.h"
#include "runtime/io/server_log.h"

void VSVSetLogPrefix(const char *name, const char *workPath) {
  std::string p = "[";
  p += name ? name : "";
  p += ", ";
  p += workPath ? workPath : "";
  p += "] ";
  NETSetLogPrefix(p.c_str());
}

void VSVLogMessageOutput(const char *text, int severity) { NETLogMessage(text, severity); }

void VSVInstallMessageLog() { RTHooks().messageOutput = VSVLogMessageOutput; }
