// Handling of "-h", "--help" and unknown switches (see program_usage.h).
#include "runtime/os/program_usage.h"

#include <cstdio>
#include <cstring>

// Walks the leading arguments and stops at the first that decides: help, an unknown switch or
// "--". A lone "-" is passed over like a plain argument.
int USGHandleSwitches(int argc, char **argv, int switches, const char *program, const char *usage) {
  if (!argv) return -1;
  // Never beyond the last argument: argc 3 with switches 5 gives 2.
  const int last = switches < 0 ? argc - 1 : (switches < argc - 1 ? switches : argc - 1);
  for (int i = 1; i <= last; ++i) {
    const char *a = argv[i];
    if (!a || a[0] != '-' || a[1] == '\0') continue;
    if (std::strcmp(a, "--") == 0) break;
    if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
      std::fputs(usage, stdout);
      std::fflush(stdout);
      return USG_EXIT_OK;
    }
    std::fprintf(stderr, "%s: unknown switch %s\n", program, a);
    std::fputs(usage, stderr);
    std::fflush(stderr);
    return USG_EXIT_USAGE;
  }
  return -1;
}
