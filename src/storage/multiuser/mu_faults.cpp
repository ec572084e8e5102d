// The test-only fault points of the commit: inert unless the environment
// variable VAK_TEST_CRASH_POINT names a point or a test installs a hook.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/multiuser/mu_txstate.h"
#include "storage/multiuser/transaction.h"

namespace {
void (*faultHook)(const char *) = nullptr;
int reached = 0;
}  // namespace

void MUSetFaultHook(void (*hook)(const char *point)) { faultHook = hook; }

void MUFaultPoint(const char *point) {
  if (faultHook) {
    faultHook(point);
    return;
  }
  const char *spec = std::getenv("VAK_TEST_CRASH_POINT");
  if (!spec || !*spec) return;
  const char *colon = std::strchr(spec, ':');
  const size_t length = colon ? size_t(colon - spec) : std::strlen(spec);
  if (length != std::strlen(point) || std::strncmp(spec, point, length) != 0) return;
  const int wanted = colon ? std::atoi(colon + 1) : 1;
  if (++reached >= wanted) kill(getpid(), SIGKILL);
}
