// The compiler's hook table (see compiler_hooks.h).
#include "compiler/compiler_hooks.h"

#include "runtime/errors/errors.h"
#include "runtime/values/values.h"

// Holds the one table of upward calls and wraps some of them, so that callers get a defined result
// when a hook is unset.
enum : int16_t { NO_GATEWAY = 7901 };

CompilerHooks &CMPHooks() {
  static CompilerHooks hooks;
  return hooks;
}

int16_t CMPFindServerAlias(int optional, const char *alias, char *serverName, uint8_t *number) {
  if (CMPHooks().findServerAlias) return CMPHooks().findServerAlias(optional, alias, serverName, number);
  *number = 1;
  return NO_GATEWAY;
}

// A result of 0 also means "no", so the missing gateway is reported by raising the error.
int CMPIsAgentServer(int number) {
  if (CMPHooks().isAgentServer) return CMPHooks().isAgentServer(number);
  ERRRaise(NO_GATEWAY);
  return 0;
}

int16_t CMPLoadDialect(int number) {
  if (CMPHooks().loadDialect) return CMPHooks().loadDialect(number);
  return NO_GATEWAY;
}

bool CMPHostVariable(int direction, int n, ValueDescriptor *out) {
  *out = ValueDescriptor{};
  // Set before the call, so a hook that leaves *out alone also counts as none.
  out->type = 255;
  if (CMPHooks().hostVariable) CMPHooks().hostVariable(direction, n, out);
  return out->type != 255;
}
