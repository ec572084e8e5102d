// Fuzz entry point: a byte stream from a client, served by the agent's
// request loop on descriptor 0 (opcodes, command texts, host-variable
// descriptions and values), each command answered with its reply.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "client_statements.h"
#include "output_blocks.h"
#include "replies.h"
#include "request_dispatcher.h"
#include "request_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Log lines go nowhere: VAK names a folder that does not exist.
  static bool once = (setenv("VAK", "/nonexistent/vak-fuzz", 1), true);
  (void)once;
  if (size > 65536) size = 65536;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  // The replies must never block the loop: the client reads none of them.
  int big = 1 << 20;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = send(sv[1], data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  shutdown(sv[1], SHUT_WR);
  int saved = dup(0);
  dup2(sv[0], 0);
  close(sv[0]);
  for (int i = 0; i < 100000; ++i) {
    char *command = VSVDispatchRequests();
    if (!command) break;
    VSVSendReply();
  }
  VSVFreeAllStatements();
  VSVSetOutputMode(false);
  VSVCaptureTerminal(false);
  dup2(saved, 0);
  close(saved);
  close(sv[1]);
  return 0;
}
