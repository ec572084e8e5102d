// Entry point of vakinit: the switches, then the program's work (INIMain).
#include <cstring>

#include "vakinit/init_main.h"
#include "runtime/os/os_services.h"
#include "runtime/os/program_usage.h"

namespace {

// Sets the file creation mask, lets the switch handler look at the first argument, and passes the
// remaining arguments to INIMain. Its result becomes the process's exit status through
// INIExitStatus.
constexpr const char *kUsage =
    "Usage: vakinit [directory_name] [encryption_key]\n"
    "Makes a new database in directory_name from the installation script\n"
    "init/vakinit.dat of the VAK directory. What is not given is asked for on\n"
    "the terminal; the key has at least 8 characters (RETURN: the default key).\n"
    "  -h, --help   print this text and exit\n"
    "Environment: VAK names the installation home directory (required).\n"
    "Progress and errors go to standard error; nothing is logged.\n"
    "Exit status: 0 the database was made (or an existing one kept); 1 VAK is\n"
    "not set, or a failure whose code ends in a zero byte; 2 an unknown switch;\n"
    "255 a bad argument or answer; otherwise the low byte of the error code of\n"
    "the stage that failed (its message on standard error).\n";

}  // namespace

int main(int argc, char **argv) {
  OSSetCreationMask();
  // Only the first argument can be a switch: a key may begin with "-".
  int handled = USGHandleSwitches(argc, argv, 1, "vakinit", kUsage);
  // A negative result means that no switch ended the run; 0 or above is itself the exit status.
  if (handled >= 0) return handled;
  if (argc > 1 && std::strcmp(argv[1], "--") == 0) {
    // For "-- -dir key" argc is 4: the program name moves over "--", and INIMain gets 3 arguments
    // with "-dir" at index 1.
    argv[1] = argv[0];
    return INIExitStatus(INIMain(argc - 1, argv + 1));
  }
  return INIExitStatus(INIMain(argc, argv));
}
