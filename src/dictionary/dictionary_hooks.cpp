// The dictionary's hook table (see dictionary_hooks.h).
#include "dictionary/dictionary_hooks.h"

#include "runtime/errors/errors.h"

// Holds the one hook table, built on first use with its hooks null, and two gateway calls that
// report an unknown server, by return code or raised error, without their hook.
DictionaryHooks &DDHooks() {
  static DictionaryHooks hooks;
  return hooks;
}

int16_t DDFindServerAlias(int optional, const char *alias, char *serverName, uint8_t *number) {
  if (DDHooks().findServerAlias) return DDHooks().findServerAlias(optional, alias, serverName, number);
  *number = 1;
  return EC_UNKNOWN_SERVER;
}

int DDIsAgentServer(int number) {
  if (DDHooks().isAgentServer) return DDHooks().isAgentServer(number);
  ERRRaise(EC_UNKNOWN_SERVER);
  return 0;
}
