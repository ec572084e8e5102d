// The process's CompilerFlags.
#include "compiler/nodes/compiler_flags.h"

// Builds the process's flags on first call; a reset assigns in place, so held references stay
// valid.
CompilerFlags &CMPFlags() {
  static CompilerFlags flags;
  return flags;
}

void CMPResetFlags() { CMPFlags() = CompilerFlags{}; }
