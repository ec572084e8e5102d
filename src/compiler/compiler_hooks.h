// Upward calls of the language compiler: services of the SQL gateway that
// the compiler calls while it builds statements on server sets (resolving
// an alias, the agent-server test, loading a server's dialect). Each hook
// has a no-gateway default; the gateway fills them in. Every upward call of
// the compiler is listed here.
#pragma once
#include <cstdint>

struct CompilerHooks {
  // Resolve a server alias to a server number (0 or 7901; *number 1 by default).
  int16_t (*findServerAlias)(int optional, const char *alias, char *serverName, uint8_t *number) = nullptr;
  // Whether a server number is the agent-to-agent server (an unknown number raises 7901).
  int (*isAgentServer)(int number) = nullptr;
  // Load a server's dialect file (0 or an error code).
  int16_t (*loadDialect)(int number) = nullptr;
};

CompilerHooks &CMPHooks();

// The hooks, or without a gateway: no alias known (*number 1, 7901); no
// server known (7901 raised, 0); no dialect (7901).
int16_t CMPFindServerAlias(int optional, const char *alias, char *serverName, uint8_t *number);
int CMPIsAgentServer(int number);
int16_t CMPLoadDialect(int number);
