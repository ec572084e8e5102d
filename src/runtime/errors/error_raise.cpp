// Raising numbered errors: the report to the message service, the
// where-message that follows an error raised inside a program, and the
// outcome recorded in the statement context and the session.
#include "runtime/os/break_flag.h"
#include "runtime/errors/error_state.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/stmt_context.h"

namespace {
// The re-entry mark of a raise, cleared however the raise ends.
struct RaiseMark {
  RaiseMark() { ERRState().raising = true; }
  ~RaiseMark() { ERRState().raising = false; }
};
}  // namespace

void ERRReport(int code) {
  ErrServiceState &s = ERRState();
  s.buffer.code = int16_t(code);
  s.buffer.used = int16_t(ERR_ARG_ROOM - s.freeLength);
  int16_t severity = 0;
  ERRMsgService(&s.buffer, &severity);
  if (code == 9998 || code == 9999) return;
  StmtContext *ctx = TRCurrentContext();
  ctx->errorCode = int16_t(code);
  ctx->severity = severity;
  if (!s.sessionSeveritySet || severity > s.sessionSeverity) {
    s.sessionSeveritySet = true;
    s.sessionSeverity = severity;
  }
  if (s.compiledCallRunning && severity > 2) s.compiledCallError = int16_t(code);
  if (severity > 2) {
    ++s.statementErrors;
    ++s.errorsRaised;
    s.lastRaised = int16_t(code);
  }
  if (code == EC_CHANNEL_BROKEN) RTSetBreakFlag(1);
}

int16_t ERRRaise(int code) {
  ErrServiceState &s = ERRState();
  if (s.raising) return 1;
  RaiseMark mark;
  ERRReport(code);
  if (s.slots[0].empty() && s.slots[1].empty()) return 0;
  ERRPushInt16(ERR_SLOT_WHERE_LINE, TRCurrentContext()->lineNumber);
  ERRPushText(ERR_SLOT_WHERE_FILE, s.slots[0].c_str());
  ERRPushText(ERR_SLOT_WHERE_NAME, s.slots[1].c_str());
  int where = s.whereCode9998 ? 9998 : 9999;
  ERRReport(where);
  return int16_t(where);
}

int16_t ERRRaiseCode(int code) { return ERRRaise(code); }
