// The chunked command text of requests 50, 55 and 56 and what follows it
// (see parameters.h).
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/io/message_socket.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/parameters.h"
#include "vakdbagent/procedure_store.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_dispatcher.h"
#include "vakdbagent/request_state.h"
#include "vakdbagent/request_trace.h"
#include "vakdbagent/run_command.h"
#include "runtime/memory/stmt_context.h"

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

// Request 56: the text is a compiled-procedure handle. Its procedure runs
// with the parameters of the block that follows (read by the run once the
// procedure is loaded), and its results answer the request.
int16_t storedCall(int32_t total) {
  const uint8_t *text = reinterpret_cast<const uint8_t *>(VSVRequestState().commandText);
  if (total <= PS_NUMBER_SIZE || VSVCheckUserName(text, total - PS_NUMBER_SIZE) != 0) return unreadable();
  std::vector<uint8_t> handle(text, text + total);
  VSVSendStatus(0, 1);
  VSVOpenOutput();
  VSVRunStoredProcedure(handle.data(), total);
  if (!VSVStoredBlockRefused()) {
    const StmtContext *ctx = TRCurrentContext();
    VSVSendParamResults(ctx->errorCode, VSVContextClass(ctx->errorCode, ctx->severity));
  }
  return PAR_STORED_RUN;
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
  if (opcode == kOpcodeStored) return storedCall(total);
  VSVSendStatus(0, 1);
  if (opcode == kOpcodeCompile) rs.procedureCounter += 1;
  int16_t rc = VSVReadParameters(opcode, message);
  if (rc == 0 && opcode == kOpcodeCompile) {
    rs.batchedReply = 1;
    // Without an open compile area nothing is compiled or saved.
    if (!VSVCompileAreaOpen()) {
      VSVCaptureTerminal(false);
      VSVRestoreOwnSettings();
      VSVSendStatus(kVSVBadRequest, 0);
      return kVSVBadRequest;
    }
  }
  return rc;
}
