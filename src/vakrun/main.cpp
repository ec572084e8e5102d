// Entry point of vakrun: the switches, the installation home, then the
// program's work (RUNMain).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/os/os_services.h"
#include "runtime/os/program_usage.h"
#include "startup/dictionary_header.h"
#include "vakrun/run_main.h"

namespace {

// Starts the program: sets the file creation mask, lets the switch handler answer or refuse
// switches with the usage text below, checks the installation home and then hands over to RUNMain.
// Each check that fails ends the process with its own exit status before any session work begins.
constexpr const char *kUsage =
    "Usage: vakrun [start_program]\n"
    "The interactive environment: runs the start program (default vakprof),\n"
    "then the statements typed at the prompt \"> \" until the end of input\n"
    "(Ctrl-D), then vadere. It runs in the database folder that the \"database\n"
    "path\" of config.vak names (default the current one).\n"
    "  -h, --help   print this text and exit\n"
    "Environment: VAK names the installation home directory (required, an\n"
    "existing directory); VAKTERM, else TERM, names the terminal, whose\n"
    "description VAK/<name>.vtcap is.\n"
    "Errors go to standard error; nothing is logged.\n"
    "Exit status: 0 the session ended; 1 VAK is not set or is not a directory;\n"
    "2 an unknown switch; 98 the session was ended at once (a hang-up, the\n"
    "quit key answered n); 255 the database path cannot be entered or the\n"
    "dictionary's file 99 is missing or invalid; otherwise the low byte of the\n"
    "code of the start-up step that failed.\n";

}  // namespace

int main(int argc, char **argv) {
  OSSetCreationMask();
  int handled = USGHandleSwitches(argc, argv, 1, "vakrun", kUsage);
  // A result of zero or more is the exit status of a switch already dealt with; a negative one
  // means the start goes on.
  if (handled >= 0) return handled;
  const char *home = std::getenv("VAK");
  // An empty VAK is refused like an unset one.
  if (!home || !*home) {
    std::fputs("*** Error *** The VAK Environment Variable must be set to run VAK.\n", stderr);
    return USG_EXIT_FAILURE;
  }
  struct stat st;
  // stat follows symbolic links, so a link to a directory is accepted as the home.
  if (stat(home, &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "*** Error *** The VAK Environment Variable names %s, which is not a directory.\n", home);
    return USG_EXIT_FAILURE;
  }
  return VSVExitStatus(RUNMain(argc, argv));
}
