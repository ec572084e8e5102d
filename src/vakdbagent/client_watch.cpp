// The watch over the client's connection (see client_watch.h).
#include "vakdbagent/client_watch.h"

#include <sys/socket.h>

#include <cerrno>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/replies.h"
#include "runtime/io/server_log.h"

namespace {

constexpr int kBreakRequestLength = 6;  // int32 length, int16 57

bool armed = false;
bool lost = false;

// A failed look that means the peer is gone; other failures (descriptor 0
// not a socket, no data yet) say nothing about it.
bool meansGone(int err) { return err == ECONNRESET || err == EPIPE || err == ENOTCONN || err == ETIMEDOUT; }

}  // namespace

void VSVMarkClientLost() {
  if (!lost) NETLog(NET_LOG_INFO, 0, "The client connection is gone: the running command is broken off.\n", nullptr);
  lost = true;
  RTSetBreakFlag(1);
}

bool VSVClientLost() { return lost; }

void VSVStartClientWatch() { lost = false; }

void VSVPollClient() {
  if (!armed) return;
  if (lost) {
    RTSetBreakFlag(1);
    return;
  }
  uint8_t head[kBreakRequestLength];
  ssize_t n;
  do {
    n = ::recv(kVSVClientSocket, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n == 0 || (n < 0 && meansGone(errno))) {
    VSVMarkClientLost();
    return;
  }
  if (n == kBreakRequestLength && BYTGet32BE(head) == kBreakRequestLength &&
      int16_t(BYTGet16BE(head + 4)) == kVSVAnswerBreak) {
    // The break request is taken out of the connection: it has no answer.
    ssize_t taken;
    do {
      taken = ::recv(kVSVClientSocket, head, sizeof head, MSG_DONTWAIT);
    } while (taken < 0 && errno == EINTR);
    RTSetBreakFlag(1);
  }
}

void VSVWatchClient(bool on) {
  armed = on;
  RTSetBreakPoll(on ? VSVPollClient : nullptr);
}
