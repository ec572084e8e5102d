// Entry point of vakdbagent: the switches, then the agent's work (VSVMain).
#include "vakdbagent/agent_startup.h"
#include "runtime/os/os_services.h"
#include "runtime/os/program_usage.h"

namespace {

// The exit statuses listed here describe what main returns, so a change to either must be carried
// into the other.
constexpr const char *kUsage =
    "Usage: vakdbagent\n"
    "Serves one client connection, which the server daemon passes on\n"
    "descriptor 0; it is not run from a terminal. It takes no arguments.\n"
    "  -h, --help   print this text and exit\n"
    "Environment: VAK names the installation home directory (required).\n"
    "Log: the server log vaksvlog.vak in the VAK directory; with \"file\n"
    "statistics\" yes the block statistics go to vakstats in the work path.\n"
    "Exit status: 0 the session ended; 1 VAK is not set, or an error code that\n"
    "ends in a zero byte; 2 an unknown switch, or the database path cannot be\n"
    "entered; 3 descriptor 0 is not a socket; 255 the dictionary's file 99 is\n"
    "missing or invalid; otherwise the low byte of the session's error code.\n";

}  // namespace

int main(int argc, char **argv) {
  OSSetCreationMask();
  int handled = USGHandleSwitches(argc, argv, -1, "vakdbagent", kUsage);
  // Zero or more is already the exit status and ends the process before VSVMain runs; a negative
  // result lets the session start.
  if (handled >= 0) return handled;
  // A process status keeps only eight bits: 9270 (0x2436) becomes 54, while 9216 (0x2400) would
  // read as success, hence the 1 promised in the usage text.
  return VSVExitStatus(VSVMain());
}
