// The chunked command text of requests 50, 55 and 56 and what follows it
// (see parameters.h).
#include <climits>
#include <cstring>
#include <string>

#include "message_socket.h"
#include "parameters.h"
#include "replies.h"
#include "request_dispatcher.h"
#include "request_state.h"
#include "request_trace.h"

namespace {

constexpr int16_t kOpcodeCompile = 55, kOpcodeStored = 56;
constexpr int32_t kTextEnd = -1, kTextContinues = 0;

int16_t unreadable() {
  VSVSendStatus(kVSVBadRequest, 0);
  return kVSVBadRequest;
}

// Appends n bytes to the command text of total bytes, keeping room for a NUL.
bool append(const uint8_t *bytes, int32_t n, int32_t *total) {
  RequestState &rs = VSVRequestState();
  if (*total > INT32_MAX - n - 1) return false;
  int32_t need = *total + n + 1;
  if (rs.textCapacity < need) {
    int32_t wanted = rs.textCapacity > INT32_MAX / 2 ? need : rs.textCapacity * 2;
    if (!VSVGrowText(&rs.commandText, &rs.textCapacity, wanted > need ? wanted : need)) return false;
  }
  std::memcpy(rs.commandText + *total, bytes, size_t(n));
  *total += n;
  return true;
}

// The lines of the text (NUL-separated) for the request trace.
void trace(int16_t opcode, int32_t total) {
  if (!VSVIsRequestTracing()) return;
  if (opcode == kOpcodeStored) {
    VSVTraceText("%s\n", "<compiled>");
    return;
  }
  std::string text(VSVRequestState().commandText, size_t(total));
  for (char &c : text)
    if (c == 0) c = '\n';
  VSVTraceText("%s\n", text.c_str());
}

}  // namespace

int16_t VSVReceiveParamText(MessageBuffer &message, int16_t opcode) {
  RequestState &rs = VSVRequestState();
  rs.parameterMode = 1;
  int32_t total = 0;
  if (!VSVGrowText(&rs.commandText, &rs.textCapacity, rs.textCapacity > 0 ? rs.textCapacity : 1)) return unreadable();
  for (;;) {
    int32_t n = 0;
    if (!MsgGetInt32(message, &n)) return unreadable();
    if (n > 0) {
      const uint8_t *bytes = nullptr;
      if (!MsgGetpChar(message, n, &bytes) || !append(bytes, n, &total)) return unreadable();
      continue;
    }
    if (n == kTextContinues) {
      // The next message has no opcode: its first field is the next length.
      if (VSVSendPair(0, 1) != 0 || MsgRecv(kVSVClientSocket, message) < 0) return unreadable();
      continue;
    }
    if (n != kTextEnd) return unreadable();
    break;
  }
  rs.commandText[total] = 0;
  rs.paramTextLength = total;
  trace(opcode, total);
  // Stored compiled procedures are run by the compiled-procedure store,
  // which this build does not have: the handle cannot be served.
  if (opcode == kOpcodeStored) return unreadable();
  VSVSendStatus(0, 1);
  if (opcode == kOpcodeCompile) rs.procedureCounter += 1;
  int16_t rc = VSVReadParameters(opcode, message);
  if (rc == 0 && opcode == kOpcodeCompile) rs.batchedReply = 1;
  return rc;
}
