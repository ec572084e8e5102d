// The run's shared state (see init_state.h).
#include "vakinit/init_state.h"

INIState &INI() {
  static INIState state;
  return state;
}
