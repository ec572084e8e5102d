// The fast paths' switch (see fast_paths.h).
#include "runtime/start/fast_paths.h"

#include <cstdlib>

bool RTFastPaths() {
  static const bool on = std::getenv("VAKSLOWPATHS") == nullptr;
  return on;
}
