// The compile area's handle prefix and user file (see compile_area.h).
#include "compile_area.h"

#include <cstring>

static std::vector<uint8_t> prefix;

const std::vector<uint8_t> &VSVHandlePrefix() { return prefix; }

void VSVSetHandlePrefix(const uint8_t *userName, int32_t n) {
  prefix.assign(userName, userName + (n > 0 ? n : 0));
  prefix.resize(prefix.size() + 4, 0);
}

void VSVFreeHandlePrefix() { std::vector<uint8_t>().swap(prefix); }

// No user file is opened in this build: compile areas are opened by the
// compiled-procedure store.
int16_t VSVCloseUserFile() { return 0; }
