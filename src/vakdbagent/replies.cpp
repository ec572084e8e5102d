// Reply messages and the choice of reply after a command (see replies.h).
#include "vakdbagent/replies.h"

#include <cstring>

#include "vakdbagent/client_statements.h"
#include "interpreter/command_failures.h"
#include "vakdbagent/procedure_store.h"
#include "runtime/errors/errors.h"
#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/parameters.h"
#include "vakdbagent/request_state.h"
#include "runtime/memory/stmt_context.h"

int16_t VSVContextClass(int code, int severity) {
  if (code <= 0) return int16_t(severity);
  switch (severity) {
    case 0:
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
    case 4:
      return 0;
    default:
      return int16_t(severity);
  }
}

static int16_t send(MessageBuffer &m, bool built) {
  if (!built) return EC_NO_OUTPUT_MEMORY;
  return MsgSend(kVSVClientSocket, m) < 0 ? EC_SEND_FAILED : 0;
}

static void noteCode(int code) {
  if (code == 0) return;
  RequestState &rs = VSVRequestState();
  rs.lastErrorCode = code;
  rs.failureText.clear();
}

int16_t VSVSendBatched(int code, int cls) {
  noteCode(code);
  const std::vector<uint8_t> &prefix = VSVHandlePrefix();
  std::vector<uint8_t> handle = prefix;
  if (handle.size() >= 4) {
    int32_t counter = VSVRequestState().procedureCounter;
    std::memcpy(handle.data() + handle.size() - 4, &counter, 4);
  }
  MessageBuffer m;
  bool built = MsgPutInt16(m, int16_t(code)) && MsgPutInt16(m, int16_t(cls)) &&
               MsgPutInt32(m, int32_t(handle.size())) &&
               (handle.empty() || MsgPutChar(m, handle.data(), int32_t(handle.size())));
  return send(m, built);
}

int16_t VSVSendStatus(int code, int cls) {
  if (VSVIsBatchedReply()) return VSVSendBatched(code, cls);
  noteCode(code);
  MessageBuffer m;
  bool built = MsgPutInt16(m, int16_t(code)) && MsgPutInt16(m, int16_t(cls)) && MsgPutInt32(m, VSVFetchedRows());
  return send(m, built);
}

static int16_t sendRows(int code, int cls, bool oneRow) {
  if (VSVIsBatchedReply()) return VSVSendBatched(code, cls);
  noteCode(code);
  MessageBuffer m;
  bool built = MsgPutInt16(m, int16_t(code)) && MsgPutInt16(m, int16_t(cls));
  if (built && code == 0) {
    int32_t n = VSVFetchedRows();
    const ClientStatement *s = VSVRequestState().current;
    // Never more rows than every output variable holds: the member count
    // of a statement that ran without a cursor can be larger.
    if (s)
      for (const HostVariable &v : s->outputs)
        if (n > v.rows) n = v.rows;
    built = MsgPutInt32(m, n);
    if (built && s) built = VSVPutOutputRows(m, s, oneRow ? 1 : n);
  }
  return send(m, built);
}

int16_t VSVSendRows(int code, int cls) { return sendRows(code, cls, false); }
int16_t VSVSendOneRow(int code, int cls) { return sendRows(code, cls, true); }

int16_t VSVSendSessionStatus(int code, int value) {
  VSVRequestState().finalStatusSent = 1;
  MessageBuffer m;
  bool built = MsgPutInt16(m, int16_t(code)) && MsgPutInt16(m, int16_t(value));
  return send(m, built) == 0 ? 0 : 9255;
}

int16_t VSVSendPair(int first, int second) {
  MessageBuffer m;
  bool built = MsgPutInt16(m, int16_t(first)) && MsgPutInt16(m, int16_t(second));
  return send(m, built);
}

// Sends the reply of the command just run; the code it carries.
static int sendCommandReply() {
  RequestState &rs = VSVRequestState();
  int16_t failed = VSVTakeOutputFailure();
  if (failed != 0) {
    // The command's output broke off: its reply tells why, once; a remote
    // call's settings and capture end with it.
    if (rs.parameterMode) {
      VSVCaptureTerminal(false);
      VSVRestoreOwnSettings();
    }
    VSVSendStatus(failed, 1);
    return failed;
  }
  const StmtContext *ctx = TRCurrentContext();
  int code = ctx->errorCode;
  int cls = VSVContextClass(code, ctx->severity);
  // A remote call answers with its parameter results; a compile request
  // with parameters with its batched reply, after which the caller's
  // settings are no longer in force either.
  if (rs.parameterMode) {
    if (rs.batchedReply) {
      VSVRestoreOwnSettings();
      VSVSendStatus(code, cls);
    } else {
      VSVSendParamResults(code, cls);
    }
    return code;
  }
  const ClientStatement *s = rs.current;
  if (s && !s->outputs.empty()) {
    if (rs.singleRowReply) {
      rs.singleRowReply = 0;
      VSVSendOneRow(code, cls);
    } else {
      VSVSendRows(code, cls);
    }
    return code;
  }
  VSVSendStatus(code, cls);
  return code;
}

// After the reply of a command, opcode 15 tells of the command: the
// messages of its failed statements when the reply does not carry them
// all (the reply is the outcome of the last statement), nothing when none
// failed.
static void noteCommandFailures(int replyCode) {
  RequestState &rs = VSVRequestState();
  const int failures = RTCommandFailureCount();
  const int16_t lastFailure = RTLastFailureCode();
  if (replyCode == 0) rs.lastErrorCode = failures > 0 ? (lastFailure != 0 ? lastFailure : -1) : 0;
  const bool untold = failures > 1 || (failures == 1 && replyCode != lastFailure);
  rs.failureText = untold ? RTCommandFailureText() : std::string();
}

void VSVSendReply() {
  int code = sendCommandReply();
  noteCommandFailures(code);
}
