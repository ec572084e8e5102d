// The request loop and the handlers of the direct requests (see
// request_dispatcher.h).
#include "vakdbagent/request_dispatcher.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "vakdbagent/client_statements.h"
#include "compiler/dispatcher/dispatcher.h"
#include "interpreter/dml/xs_cursor.h"
#include "runtime/errors/errors.h"
#include "vakdbagent/file_transfer.h"
#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/parameters.h"
#include "vakdbagent/procedure_store.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_state.h"
#include "vakdbagent/request_trace.h"
#include "vakdbagent/run_command.h"
#include "runtime/io/server_log.h"
#include "interpreter/statement_exec.h"
#include "runtime/memory/stmt_context.h"

// The transaction mode in which a fetch takes no statement bracket.
constexpr int16_t kNoBracketMode = 2;

// The loop's message buffer, reused from message to message.
static MessageBuffer request;

// Puts a fixed command text into the command-text buffer (at least 200 bytes).
static char *fixedCommand(const char *text) {
  RequestState &rs = VSVRequestState();
  int32_t need = int32_t(std::strlen(text)) + 1;
  if (need < 200) need = 200;
  if (!VSVGrowText(&rs.commandText, &rs.textCapacity, need)) return nullptr;
  std::strcpy(rs.commandText, text);
  return rs.commandText;
}

// Reads n bytes of command text into the command-text buffer (stopping at a
// NUL); false on a short message or no memory.
static bool readText(int32_t n) {
  RequestState &rs = VSVRequestState();
  const uint8_t *bytes = nullptr;
  if (n < 0 || n == INT32_MAX || !MsgGetpChar(request, n, &bytes)) return false;
  if (!VSVGrowText(&rs.commandText, &rs.textCapacity, n + 1)) return false;
  size_t k = 0;
  while (k < size_t(n) && bytes[k] != 0) ++k;
  std::memcpy(rs.commandText, bytes, k);
  rs.commandText[k] = 0;
  return true;
}

// The compiled-procedure handle of the request being served.
static std::vector<uint8_t> handle;

// Reads a statement's text (n >= 0) or its compiled-procedure handle (-n
// bytes, kept in handle; the command text is then empty); false on a short
// message or no memory.
static bool readTextOrHandle(int32_t n, bool *isHandle) {
  *isHandle = n < 0;
  handle.clear();
  if (!*isHandle) return readText(n);
  const uint8_t *bytes = nullptr;
  if (n == INT32_MIN || !MsgGetpChar(request, -n, &bytes) || !fixedCommand("")) return false;
  handle.assign(bytes, bytes + -n);
  return true;
}

// A handle that can name a stored procedure: a user name that names a user
// file, and the number.
static bool usableHandle() {
  return handle.size() > size_t(PS_NUMBER_SIZE) &&
         VSVCheckUserName(handle.data(), int32_t(handle.size()) - PS_NUMBER_SIZE) == 0;
}

// Runs the stored procedure of the request's handle in place of a command
// and answers it: a rows reply (prepare) or a status reply with the
// StmtContext's outcome.
static void storedProcedure(bool rows) {
  bool output = VSVIsOutputMode();
  if (output) VSVOpenOutput();
  int16_t rc = VSVRunStoredProcedure(handle.data(), int32_t(handle.size()));
  if (output) VSVEndOutput();
  int16_t failed = VSVTakeOutputFailure();
  if (rc == kVSVBadRequest || failed != 0) {
    VSVSendStatus(failed != 0 ? failed : rc, failed != 0 ? 1 : 0);
    return;
  }
  const StmtContext *ctx = TRCurrentContext();
  int16_t cls = VSVContextClass(ctx->errorCode, ctx->severity);
  if (rows)
    VSVSendRows(ctx->errorCode, cls);
  else
    VSVSendStatus(ctx->errorCode, cls);
}

// The transaction words (opcodes 3, 4 and 5): the command text, or null
// after their status reply.
static char *transactionCommand(int16_t opcode) {
  std::string text;
  if (opcode == OP_BEGIN_TRANSACTION) {
    int16_t mode = 0;
    if (!MsgGetInt16(request, &mode)) {
      VSVSendStatus(kVSVBadRequest, 0);
      return nullptr;
    }
    text = mode == 2 ? "transaction read" : "transaction";
  } else {
    text = opcode == OP_END_TRANSACTION ? "endtransaction" : "quittransaction";
  }
  char *command = fixedCommand(text.c_str());
  if (!command) {
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  VSVTraceText("%s\n", command);
  return command;
}

// The execute requests (opcodes 9, 16, 18, 24, 25 and 26): the command text,
// or null after the request's status reply.
static char *executeCommand(int16_t opcode) {
  RequestState &rs = VSVRequestState();
  int32_t id = 0, n = 0;
  bool isHandle = false;
  if (!MsgGetInt32(request, &id) || !MsgGetInt32(request, &n) || !readTextOrHandle(n, &isHandle) ||
      (isHandle && !usableHandle())) {
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  int16_t inputCount = 0, outputCount = 0;
  bool withOutputs = opcode == OP_EXECUTE_OUTPUT || opcode == OP_EXECUTE_CAPTURE;
  if (!MsgGetInt16(request, &inputCount) || (withOutputs && !MsgGetInt16(request, &outputCount)) || inputCount < 0 ||
      outputCount < 0) {
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  bool reexecute = opcode == OP_REEXECUTE || opcode == OP_REEXECUTE_NO_REPLY;
  ClientStatement *s = reexecute ? VSVFindStatement(id) : nullptr;
  // A statement that runs again keeps its output variables for its rows
  // per fetch.
  int32_t rows = s ? s->rowsPerFetch : 1;
  // What the host variables declare is checked against the request's bytes
  // before anything is allocated for them; a refused request changes nothing.
  if ((reexecute && !s) ||
      !VSVCheckHostVars(request, inputCount, reexecute ? int(s->outputs.size()) : outputCount, true, rows)) {
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  if (reexecute) {
    // Its cursor goes first: the run opens a new one from the start.
    if (s->cursorId != -1) XSCursorClose(s->cursorId);
    s->cursorId = -1;
    s->endOfData = 0;
    VSVFreeHostVarData(s);
    // The input values come again, in as many variables as this request says.
    s->inputs.assign(size_t(inputCount), HostVariable{});
  } else {
    s = VSVNewStatement(isHandle ? nullptr : rs.commandText, id, inputCount, outputCount, 1);
    if (!s) {
      VSVSendStatus(kVSVBadRequest, 0);
      return nullptr;
    }
  }
  rs.current = s;
  rs.singleRowReply = withOutputs && outputCount > 0 ? 1 : 0;
  if (!VSVReadHostVars(s, request, true, rows)) {
    // Memory ran out half way: the statement goes.
    VSVFreeStatement(s);
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  if (opcode == OP_REEXECUTE_NO_REPLY || opcode == OP_EXECUTE_OUTPUT || opcode == OP_EXECUTE_CAPTURE ||
      opcode == OP_EXECUTE_CAPTURE_NO_OUTPUT)
    rs.replyExpected = 0;
  if (opcode == OP_EXECUTE_CAPTURE || opcode == OP_EXECUTE_CAPTURE_NO_OUTPUT) {
    VSVSetOutputMode(true);
    VSVCaptureTerminal(true);
  }
  VSVTraceText("%s\n", s->hasText ? s->text.c_str() : "<compiled>");
  // A new statement replaces the one that had its id.
  VSVCloseOlderStatements(s);
  if (isHandle) {
    storedProcedure(false);
    return nullptr;
  }
  return rs.commandText;
}

// Prepare (opcode 6): the command text, or null after the request's status
// reply.
static char *prepareCommand() {
  RequestState &rs = VSVRequestState();
  int32_t id = 0, n = 0, rows = 0;
  int16_t inputCount = 0, outputCount = 0;
  bool isHandle = false;
  if (!MsgGetInt32(request, &id) || !MsgGetInt32(request, &n) || !readTextOrHandle(n, &isHandle) ||
      !MsgGetInt32(request, &rows) || !MsgGetInt16(request, &inputCount) || !MsgGetInt16(request, &outputCount) ||
      !VSVCheckHostVars(request, inputCount, outputCount, true, rows) || (isHandle && !usableHandle())) {
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  ClientStatement *s = VSVNewStatement(isHandle ? nullptr : rs.commandText, id, inputCount, outputCount, rows);
  if (!s) {
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  rs.current = s;
  if (!VSVReadHostVars(s, request, true, rows)) {
    VSVFreeStatement(s);
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  s->endOfData = 0;
  VSVTraceText("%s\n", s->hasText ? s->text.c_str() : "<compiled>");
  // The new statement replaces the one that had its id, cursor and all.
  VSVCloseOlderStatements(s);
  if (isHandle) {
    storedProcedure(true);
    return nullptr;
  }
  return rs.commandText;
}

// Re-open (opcode 7) and next rows (opcode 8): answered with a rows reply.
static void cursorRequest(int16_t opcode) {
  RequestState &rs = VSVRequestState();
  bool reopen = opcode == OP_REOPEN;
  int32_t id = 0, rows = 0;
  int16_t inputCount = 0, outputCount = 0;
  if (!MsgGetInt32(request, &id) || !MsgGetInt32(request, &rows) ||
      (reopen && (!MsgGetInt16(request, &inputCount) || !MsgGetInt16(request, &outputCount)))) {
    VSVSendRows(kVSVBadRequest, 0);
    return;
  }
  // Without a statement no cursor is touched: the cursor id of none would
  // read as 0, the id of the session's first cursor.
  ClientStatement *s = VSVFindStatement(id);
  if (!s) {
    VSVSendRows(reopen ? kVSVBadRequest : int16_t(XS_ERR_NO_CURSOR), 0);
    return;
  }
  rs.current = s;
  if (reopen) {
    if (inputCount != int(s->inputs.size()) || outputCount != int(s->outputs.size())) {
      VSVSendRows(kVSVCountsDiffer, 0);
      return;
    }
    if (!VSVCheckHostVars(request, inputCount, outputCount, true, rows)) {
      VSVSendRows(kVSVBadRequest, 0);
      return;
    }
    // The request's rows per fetch become the statement's, so that its
    // arrays and its fetches agree.
    VSVFreeHostVarData(s);
    s->rowsPerFetch = rows;
    if (!VSVReadHostVars(s, request, true, rows)) {
      VSVSendRows(kVSVBadRequest, 0);
      return;
    }
    s->endOfData = 0;
  }
  VSVTraceText("%s\n", reopen ? "ReOpen Fetch" : "Get Next Record");
  // Inside an open transaction the fetch reads the transaction's own work.
  const TransactionState &t = XSTransactions();
  bool bracket = t.number != 0 && t.mode != kNoBracketMode;
  bool owns = false;
  TreePoolHandle none = TR_NULL_HANDLE;
  if (bracket) XSTransactionControl(XS_CODE_FETCH, TR_NULL_HANDLE, &owns, &none);
  int16_t rc = reopen ? XSCursorReopen(s->cursorId) : 0;
  if (rc == 0) rc = XSCursorFetch(s->cursorId);
  if (bracket) XSEndStatement(false);
  if (rc != 0) {
    VSVSendRows(rc, 0);
    return;
  }
  const StmtContext *ctx = TRCurrentContext();
  VSVSendRows(ctx->errorCode, VSVContextClass(ctx->errorCode, ctx->severity));
}

static void closeStatement() {
  int32_t id = 0;
  if (!MsgGetInt32(request, &id)) {
    VSVSendPair(kVSVBadRequest, 0);
    return;
  }
  ClientStatement *s = VSVFindStatement(id);
  VSVRequestState().current = s;
  VSVCloseStatement(s);
  VSVSendPair(0, 1);
}

// Open compile area (opcode 11): int32 n, n bytes of the user name.
static void openCompileArea() {
  int32_t n = 0;
  const uint8_t *name = nullptr;
  int16_t rc = kVSVBadRequest;
  if (MsgGetInt32(request, &n) && n >= 0 && MsgGetpChar(request, n, &name)) rc = VSVOpenCompileArea(name, n);
  VSVSendPair(rc, 0);
}

// Compile (opcode 12): the command text is compiled and saved under the
// next procedure number, answered with a batched reply; without an open
// area nothing is saved and the handle is empty.
static char *compileCommand() {
  RequestState &rs = VSVRequestState();
  int32_t id = 0, n = 0;
  int16_t inputCount = 0;
  if (!MsgGetInt32(request, &id) || !MsgGetInt32(request, &n) || !readText(n) ||
      !MsgGetInt16(request, &inputCount) || inputCount < 0 || !VSVCheckHostVars(request, inputCount, 0, false, 1)) {
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  if (!VSVCompileAreaOpen()) {
    rs.batchedReply = 1;
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  ClientStatement *s = VSVNewStatement(rs.commandText, id, inputCount, 0, 1);
  if (!s || !VSVReadHostVars(s, request, false, 1)) {
    if (s) VSVFreeStatement(s);
    VSVSendStatus(kVSVBadRequest, 0);
    return nullptr;
  }
  rs.current = s;
  VSVCloseOlderStatements(s);
  rs.procedureCounter += 1;
  rs.batchedReply = 1;
  VSVTraceText("Compile %s.\n", s->text.c_str());
  return rs.commandText;
}

static void closeCompileArea() {
  VSVCloseCompileArea();
  VSVSendPair(0, 0);
}

static void errorText() {
  const RequestState &rs = VSVRequestState();
  int32_t last = rs.lastErrorCode;
  std::string text = last == 0                  ? " "
                     : !rs.failureText.empty() ? rs.failureText
                     : last < 0                 ? "Server error occurred"
                                                : ERRLastMessage();
  if (text.size() > 32766) text.resize(32766);
  MessageBuffer m;
  if (MsgPutInt16(m, 0) && MsgPutInt16(m, 1) && MsgPutString(m, text.c_str(), int16_t(text.size() + 1)))
    MsgSend(kVSVClientSocket, m);
}

char *VSVDispatchRequests() {
  for (;;) {
    CMPResetStatementPool();
    StmtContext *ctx = TRCurrentContext();
    ctx->errorCode = 0;
    ctx->severity = 0;
    VSVResetRequest();
    // A failure that is no system error (the client closed its end, a
    // length out of range) leaves errno at 0: recv does not set it then.
    errno = 0;
    if (MsgRecv(kVSVClientSocket, request) < 0) {
      if (errno != 0)
        NETLogErrno("Failure to read syntax. Errno=%d");
      else
        NETLog(NET_LOG_ERROR, 0, "Failure to read syntax.\n", nullptr);
      MsgFree(request);
      VSVEndTransfers();
      return nullptr;
    }
    int16_t opcode = 0;
    if (!MsgGetInt16(request, &opcode)) {
      NETLog(NET_LOG_ERROR, 0, "No opcode?.\n", nullptr);
      VSVSendStatus(9256, 0);
      continue;
    }
    char *command = nullptr;
    switch (opcode) {
      case OP_END_SESSION:
        MsgFree(request);
        VSVEndTransfers();
        return nullptr;
      case OP_BEGIN_TRANSACTION:
      case OP_END_TRANSACTION:
      case OP_QUIT_TRANSACTION:
        command = transactionCommand(opcode);
        break;
      case OP_PREPARE:
        command = prepareCommand();
        break;
      case OP_REOPEN:
      case OP_NEXT_ROWS:
        cursorRequest(opcode);
        break;
      case OP_EXECUTE:
      case OP_REEXECUTE:
      case OP_REEXECUTE_NO_REPLY:
      case OP_EXECUTE_OUTPUT:
      case OP_EXECUTE_CAPTURE:
      case OP_EXECUTE_CAPTURE_NO_OUTPUT:
        command = executeCommand(opcode);
        break;
      case OP_CLOSE:
        closeStatement();
        break;
      case OP_OPEN_COMPILE_AREA:
        openCompileArea();
        break;
      case OP_COMPILE:
        command = compileCommand();
        break;
      case OP_CLOSE_COMPILE_AREA:
        closeCompileArea();
        break;
      case OP_ERROR_TEXT:
        errorText();
        break;
      case OP_UPLOAD:
        VSVUploadStart(request);
        break;
      case OP_UPLOAD_MORE:
        VSVUploadContinue(request);
        break;
      case OP_DOWNLOAD:
        VSVDownloadStart(request);
        break;
      case OP_DOWNLOAD_MORE:
        VSVDownloadContinue();
        break;
      case OP_PARAM_CALL:
      case OP_PARAM_COMPILE:
      case OP_PARAM_STORED:
        if (VSVReceiveParamText(request, opcode) == 0) command = VSVRequestState().commandText;
        break;
      case OP_PARAMETERS:
        VSVReadParameters(opcode, request);
        break;
      default:
        // The connect request (opcode 1) and requests without a handler get
        // no answer; the next message is read.
        break;
    }
    if (command) {
      MsgFree(request);
      return command;
    }
  }
}

char *VSVNextCommand() { return VSVDispatchRequests(); }
