// The dictionary's hook table (see dictionary_hooks.h).
#include "dictionary_hooks.h"

DictionaryHooks &DDHooks() {
  static DictionaryHooks hooks;
  return hooks;
}
