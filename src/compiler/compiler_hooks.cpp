// The compiler's table of upward calls (see compiler_hooks.h).
#include "compiler_hooks.h"

CompilerHooks &CMPHooks() {
  static CompilerHooks hooks;
  return hooks;
}
