// vaktcap: writes the terminal descriptions of the terminals named on its
// command line from their terminfo entries (see vaktcap.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vaktcap.h"

namespace {

// Takes the named terminals one by one: VTCDescribe builds a record from terminfo and VTCWrite
// stores it in the chosen directory. A failure is reported and remembered in the exit status, but
// the remaining terminals are still processed.
constexpr const char *kUsage =
    "Usage: vaktcap [-d directory] terminal...\n"
    "Writes the terminal description terminal.vtcap of each terminal named from\n"
    "its terminfo entry, into the directory (default: the one VAK names), for\n"
    "the terminal driver of vakrun.\n"
    "  -d directory  where the descriptions are written\n"
    "  -h, --help    print this text and exit\n"
    "Exit status: 0 every description written; 1 a terminal without a terminfo\n"
    "entry or with a cursor address the driver cannot write (nothing is written\n"
    "for it); 2 wrong arguments.\n";

}  // namespace

int main(int argc, char **argv) {
  std::string directory = std::getenv("VAK") ? std::getenv("VAK") : "";
  int first = 1;
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Recognised only as the first argument: "-d out xterm" gives argc 4, and names start at index
  // 3. With "-d out" alone, first equals argc and the usage error follows.
  if (argc > 2 && std::strcmp(argv[1], "-d") == 0) {
    directory = argv[2];
    first = 3;
  }
  if (first >= argc || directory.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    TerminalDescription d;
    std::string why;
    // When the description fails, || skips the write, so why keeps the reason.
    if (!VTCDescribe(argv[i], &d, &why) || !VTCWrite(directory, argv[i], d, &why)) {
      std::fprintf(stderr, "vaktcap: %s; no description written.\n", why.c_str());
      status = 1;
    }
  }
  return status;
}
