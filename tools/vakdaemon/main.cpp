// vakdaemon: the stand-in server daemon. Switches: --all-interfaces (listen
// on every interface instead of loopback only), --log FILE (append its log,
// and the output of its agents, to FILE instead of standard error), --help.
#include <cstdio>
#include <cstring>

#include "daemon.h"
#include "daemon_log.h"
#include "runtime/os/os_services.h"

// Turns the command line into a DaemonOptions and a log path, opens the log, then hands control to
// DMNRun, whose result becomes the exit status. All arguments are read before the log is opened,
// so --help or an unknown argument ends the program without creating a log file.
static void usage(FILE *to) {
  std::fputs(
      "usage: vakdaemon [--all-interfaces] [--log FILE]\n"
      "Reads zivaroro.cfg (current directory, then $VAK: where its agents look for it\n"
      "too), listens on its \"Port number\" (127.0.0.1 unless --all-interfaces) and\n"
      "starts its \"server command\" for each client with the connection on\n"
      "descriptor 0. Without a zivaroro.cfg it says on standard error which port and\n"
      "server command it uses. SIGTERM or SIGINT stops it.\n"
      "Files it writes: its log (--log FILE, appended; else standard error), which\n"
      "also takes the standard output and error of every agent it starts. The\n"
      "agents write the server log vaksvlog.vak in $VAK.\n"
      "Exit status: 0 stopped by a signal or --help, 1 the log file cannot be\n"
      "opened or the port cannot be listened on, 2 an unknown argument.\n",
      to);
}

int main(int argc, char **argv) {
  OSSetCreationMask();
  DaemonOptions options;
  // Stays null without --log; DMNOpenLog accepts that as success, so the failure message further
  // down always has a path to print.
  const char *logPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--all-interfaces") == 0) {
      options.allInterfaces = true;
    } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      // Steps over the file name so that it is not read as a switch. A final --log with no name
      // after it falls through to the unknown-argument branch and exits with 2.
      logPath = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0) {
      usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "vakdaemon: unknown argument %s\n", argv[i]);
      usage(stderr);
      return 2;
    }
  }
  if (!DMNOpenLog(logPath)) {
    std::fprintf(stderr, "vakdaemon: cannot open the log file %s\n", logPath);
    return 1;
  }
  return DMNRun(options);
}
