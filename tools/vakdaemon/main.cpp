// vakdaemon: the stand-in server daemon. Switches: --all-interfaces (listen
// on every interface instead of loopback only), --log FILE (append its log
// to FILE instead of standard error), --help.
#include <cstdio>
#include <cstring>

#include "daemon.h"
#include "daemon_log.h"
#include "os_services.h"

static void usage(FILE *to) {
  std::fputs(
      "usage: vakdaemon [--all-interfaces] [--log FILE]\n"
      "Reads zivaroro.cfg (current directory, then $VAK), listens on its \"Port number\"\n"
      "(127.0.0.1 unless --all-interfaces) and starts its \"server command\" for each\n"
      "client with the connection on descriptor 0. SIGTERM or SIGINT stops it.\n",
      to);
}

int main(int argc, char **argv) {
  OSSetCreationMask();
  DaemonOptions options;
  const char *logPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--all-interfaces") == 0) {
      options.allInterfaces = true;
    } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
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
