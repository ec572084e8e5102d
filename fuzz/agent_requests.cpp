// Fuzz entry point: a byte stream from a client, served by the agent's
// request loop on descriptor 0 (opcodes, command texts, host-variable
// descriptions and values), each command answered with its reply.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "client_statements.h"
#include "fuzz_support.h"
#include "output_blocks.h"
#include "replies.h"
#include "request_dispatcher.h"
#include "request_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzQuietLog();
  int sv[2];
  // The replies must never block the loop: the client reads none of them.
  if (!FuzzFeedSocket(data, size, sv, 1 << 20)) return 0;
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
