// The one table of the run-time layer's upward calls.
#include "runtime/start/runtime_hooks.h"

RuntimeHooks &RTHooks() {
  static RuntimeHooks hooks;
  return hooks;
}
