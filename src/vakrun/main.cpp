// Entry point of vakrun. The program checks its switches and its
// installation home; its own work is added as the subsystems it runs on
// are built.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/os/os_services.h"
#include "runtime/os/program_usage.h"

namespace {

constexpr const char *kUsage =
    "Usage: vakrun\n"
    "The interactive environment (this build checks its installation home\n"
    "and does not run sessions yet).\n"
    "  -h, --help   print this text and exit\n"
    "Environment: VAK names the installation home directory (required, an\n"
    "existing directory).\n"
    "Errors go to standard error; nothing is logged.\n"
    "Exit status: 0 help printed; 1 VAK is not set or is not a directory;\n"
    "2 an unknown switch, or no session can be run by this build.\n";

}  // namespace

int main(int argc, char **argv) {
  OSSetCreationMask();
  int handled = USGHandleSwitches(argc, argv, -1, "vakrun", kUsage);
  if (handled >= 0) return handled;
  const char *home = std::getenv("VAK");
  if (!home || !*home) {
    std::fputs("*** Error *** The VAK Environment Variable must be set to run VAK.\n", stderr);
    return USG_EXIT_FAILURE;
  }
  struct stat st;
  if (stat(home, &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "*** Error *** The VAK Environment Variable names %s, which is not a directory.\n", home);
    return USG_EXIT_FAILURE;
  }
  std::fputs("vakrun: this build does not run sessions yet.\n", stderr);
  return USG_EXIT_USAGE;
}
