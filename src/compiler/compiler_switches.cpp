// The compiler's parse-time switches (see compiler_switches.h).
#include "compiler/compiler_switches.h"

// Keeps one process-wide set of switches, built on first use; a reset restores the defaults but
// carries updatableCheck across.
CompilerSwitches &CMPSwitches() {
  static CompilerSwitches switches;
  return switches;
}

void CMPResetSwitches() {
  bool updatableCheck = CMPSwitches().updatableCheck;
  CMPSwitches() = CompilerSwitches();
  CMPSwitches().updatableCheck = updatableCheck;
}
