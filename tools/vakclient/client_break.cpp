// Ctrl-C in vakclient (see client_break.h).
#include "client_break.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>

#include "cli_internal.h"
#include "cli_library.h"
#include "message_buffer.h"

namespace {

volatile sig_atomic_t breakAsked = 0;

void onInterrupt(int) { breakAsked = 1; }

}  // namespace

void CBInstall() {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
}

void CBClear() { breakAsked = 0; }

bool CBRequested() { return breakAsked != 0; }

bool CBAwaitMessage(CLIConnection *connection, bool *requestSent) {
  for (;;) {
    if (breakAsked && !*requestSent) {
      MessageBuffer m;
      if (!CLIStartRequest(m, kClientBlockBreak) || !CLISendRequest(connection, m)) return false;
      *requestSent = true;
    }
    pollfd p{connection->socket, POLLIN, 0};
    int r = ::poll(&p, 1, -1);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}
