// Ctrl-C in vakclient (see client_break.h).
#include "client_break.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>

#include "runtime/values/bytes.h"
#include "sqlgateway/client/cli_internal.h"
#include "sqlgateway/client/cli_library.h"

namespace {

// The handler does nothing but set this flag, since little else may be done inside a signal
// handler; the functions below poll it and do the sending.
volatile sig_atomic_t breakAsked = 0;

void onInterrupt(int) { breakAsked = 1; }

// Sends the message int32 6, int16 word with SIGINT left as it is.
bool sendWord(int socket, int16_t word) {
  uint8_t m[6];
  // The length counts its own four bytes: 4 + 2 = 6.
  BYTPut32BE(m, uint32_t(sizeof m));
  BYTPut16BE(m + 4, uint16_t(word));
  size_t sent = 0;
  while (sent < sizeof m) {
    // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a SIGPIPE
    // that would end the process.
    ssize_t n = ::send(socket, m + sent, sizeof m - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

}  // namespace

void CBInstall() {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  // Without SA_RESTART a blocking read fails with EINTR on Ctrl-C instead of resuming.
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
}

void CBClear() { breakAsked = 0; }

bool CBRequested() { return breakAsked != 0; }

// Waits without a time limit until the socket has something to report; *requestSent keeps the
// break from being sent twice, also across calls.
bool CBAwaitMessage(CLIConnection *connection, bool *requestSent) {
  for (;;) {
    if (breakAsked && !*requestSent) {
      if (!sendWord(connection->socket, kClientBlockBreak)) return false;
      *requestSent = true;
    }
    pollfd p{connection->socket, POLLIN, 0};
    int r = ::poll(&p, 1, -1);
    if (r > 0) return true;
    // EINTR goes round the loop again, so a Ctrl-C during the wait is sent at once.
    if (r < 0 && errno != EINTR) return false;
  }
}

bool CBAnswerBlock(CLIConnection *connection, bool *requestSent) {
  if (breakAsked) *requestSent = true;
  return sendWord(connection->socket, breakAsked ? kClientBlockBreak : kClientBlockAnswer);
}
