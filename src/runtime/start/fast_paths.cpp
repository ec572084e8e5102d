// The fast paths' switch (see fast_paths.h).
#include "runtime/start/fast_paths.h"

#include <cstdlib>

int8_t rtFastPathsState = -1;

bool rtAskFastPaths() {
  rtFastPathsState = std::getenv("VAKSLOWPATHS") == nullptr ? 1 : 0;
  return rtFastPathsState == 1;
}
