// Entry point of vakinit. The program checks its installation home; its
// own work is added as the subsystems it runs on are built.
#include <cstdio>
#include <cstdlib>

int main() {
  const char *home = std::getenv("VAK");
  if (!home || !*home) {
    std::fputs("*** Error *** The VAK Environment Variable must be set to run VAK.\n", stderr);
    return 1;
  }
  std::fputs("vakinit: this build does not run sessions yet.\n", stderr);
  return 2;
}
