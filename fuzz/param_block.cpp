// Fuzz entry point: a parameter block of a remote call as a client sends it,
// read into the set table, and the results message written from what was
// bound. The first byte picks the request (54 the block alone, 50 or 55 a
// block in a message of its own followed by one more); the rest is the byte
// stream on descriptor 0: the block's messages, its continuations and the
// answers to the parts of the results.
#include <unistd.h>

#include <cstdint>

#include "fuzz_support.h"
#include "runtime/io/message_socket.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/parameters.h"
#include "vakdbagent/request_state.h"
#include "interpreter/sets/set_table.h"
#include "runtime/memory/stmt_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  FuzzQuietLog();
  static const int16_t opcodes[] = {54, 50, 55};
  int16_t opcode = opcodes[data[0] % 3];
  int sv[2];
  // Neither the replies nor the results may block: the client reads none.
  if (!FuzzFeedSocket(data + 1, size - 1, sv, 1 << 20)) return 0;
  int saved = dup(0);
  dup2(sv[0], 0);
  close(sv[0]);
  MessageBuffer request;
  int16_t skipped = 0;
  if (opcode != 54 || (MsgRecv(0, request) >= 0 && MsgGetInt16(request, &skipped)))
    if (VSVReadParameters(opcode, request) == 0) VSVSendResults(0, 1);
  VSVRestoreOwnSettings();
  VSVCaptureTerminal(false);
  VSVParams().entries.clear();
  SYMFreeTree(&VSVParams().kind4Names);
  XSSetTableClear();
  dup2(saved, 0);
  close(saved);
  close(sv[1]);
  return 0;
}
