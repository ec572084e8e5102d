// Start of the error and message service, its switches, the message service
// entry and the outcome state that reports leave for other subsystems.
#include <cstring>

#include "runtime/errors/error_state.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/language_file.h"
#include "runtime/start/options.h"
#include "runtime/os/paths.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/io/text_channel.h"

// Holds the state that the raise, lookup and show code share through ERRState; it is built at the
// first call, so a raise before ERRInit still finds it. ERRInit sets the statement context, loads
// texts and options, then empties the arguments. Each report then enters through ERRMsgService,
// which unpacks the arguments into a table and hands it to ERRLookup. The outcome that ERRReport
// leaves in the state is read, saved or cleared by the small functions at the end.
ErrServiceState &ERRState() {
  static ErrServiceState state;
  return state;
}

int16_t ERRInit(const char *terminalName) {
  ErrServiceState &s = ERRState();
  s.slots[0].clear();
  s.slots[1].clear();
  TRSetCurrentContext(TRStartupContext());
  ERRServiceInit(terminalName);
  ERRResetArgs();
  return 0;
}

void ERRServiceInit(const char *terminalName) {
  ErrServiceState &s = ERRState();
  LNGLoadFile(nullptr);
  const LngText ids[3] = {LNG_WARNING_HEADER, LNG_ERROR_HEADER, LNG_SYSTEM_ERROR_HEADER};
  for (int i = 0; i < 3; ++i) {
    std::string h = LNGText(ids[i]);
    // A header of up to 33 characters gets a blank to part it from the message text, which follows
    // directly.
    if (h.size() <= 33) h += ' ';
    // Stored by severity, 2 warning, 3 error and 4 system error, so that ERRSeverityHeader can
    // index with the severity itself.
    s.headers[2 + i] = h;
  }
  const char *work = CNFValue(OPT_WORK_PATH);
  s.workPath = work ? work : "";
  s.displaySuppressed = false;
  s.switchedOff = false;
  // Tracing stays off until ERRLookup starts a main message and sets this from traceEnabled.
  s.traceSuppressed = true;
  ERRBuildIndex(s.index, terminalName);
}

void ERRBuildIndex(int32_t *index, const char *terminalName) {
  ErrServiceState &s = ERRState();
  char path[4096];
  ARExpandPath("#errors.vak", 0, path, sizeof path);
  s.fileName = path;
  s.terminalName = terminalName ? terminalName : "";
  for (int i = 0; i < ERR_INDEX_SIZE; ++i) index[i] = 0;
  ERRTraceStart(1);
  s.infoShown = s.errorsShown = s.warningsShown = 1;
  // ERRLookup asks the cache before the file, so lines kept from an earlier file would hide the
  // texts of the new one.
  for (ErrCacheEntry &e : s.cache) e = ErrCacheEntry{};
  s.cacheUsed = 0;
}

void ERRTraceStart(int flag) {
  ErrServiceState &s = ERRState();
  const char *v = CNFValue(OPT_ERROR_TRACE);
  s.traceEnabled = v && (v[0] == 'y' || v[0] == 'Y');
  if (flag == 1 && s.traceEnabled) {
    TextChannel trace;
    // Opening for writing empties the file; if that fails, tracing is turned off here rather than
    // failing at each message.
    if (CHNOpen(")errors.trc", CHN_WRITE, &trace) != 0)
      s.traceEnabled = false;
    else
      CHNClose(&trace);
  }
}

void ERRSetSwitch(char letter, int value) {
  ErrServiceState &s = ERRState();
  int v = value == 1 ? 1 : 0;
  switch (letter) {
    case 'E':
      s.infoShown = v;
      break;
    case 'F':
      s.errorsShown = v;
      break;
    case 'G':
      s.warningsShown = v;
      break;
    case 'H':
      s.infoShown = s.errorsShown = s.warningsShown = v;
      break;
    case 'r':
      s.whereCode9998 = v;
      break;
    default:
      break;
  }
}

int ERRGetSwitch(int switchCode) {
  const ErrServiceState &s = ERRState();
  switch (switchCode) {
    case -1:
      return s.errorsShown;
    case -2:
      return s.warningsShown;
    case -3:
      return s.infoShown;
    case -5:
      return s.whereCode9998;
    default:
      return 0;
  }
}

void ERRMsgService(ErrorArgBuffer *buffer, int16_t *severity) {
  ErrServiceState &s = ERRState();
  int code = buffer->code;
  if (code < 0) {
    // For a switch code the used field carries the new value instead of a length.
    int v = buffer->used == 1 ? 1 : 0;
    switch (code) {
      case -1:
        s.errorsShown = v;
        break;
      case -2:
        s.warningsShown = v;
        break;
      case -3:
        s.infoShown = v;
        break;
      case -4:
        s.errorsShown = s.warningsShown = s.infoShown = v;
        break;
      case -5:
        s.whereCode9998 = v;
        break;
      default:
        break;
    }
    if (severity) *severity = 0;
    return;
  }
  ErrArgRef args[ERR_MAX_ARGS];
  int last = 0;
  ERRParseArgs(args, &last, buffer->entries, buffer->used);
  // The code is passed twice, as the one to find and as firstCode, by which ERRLookup tells a new
  // message from its own retry with the default 0000.
  int sev = ERRLookup(code, s.index, args, &last, code);
  if (severity) *severity = int16_t(sev);
}

const char *ERRLastMessage() { return ERRState().lastMessage.c_str(); }
const char *ERRWorkPath() { return ERRState().workPath.c_str(); }
const char *ERRSeverityHeader(int severity) {
  if (severity < 2 || severity > 4) return "";
  return ERRState().headers[severity].c_str();
}

int ERRStatementErrorCount() { return ERRState().statementErrors; }
int ERRErrorsRaised() { return ERRState().errorsRaised; }
// The last two fields come from the current context, so ERRRestoreOutcome has to run with the same
// context current. The arguments and the last message text are not part of the outcome.
ErrOutcome ERRSaveOutcome() {
  const ErrServiceState &s = ERRState();
  const StmtContext *ctx = TRCurrentContext();
  ErrOutcome o;
  o.statementErrors = s.statementErrors;
  o.errorsRaised = s.errorsRaised;
  o.lastRaised = s.lastRaised;
  o.sessionSeveritySet = s.sessionSeveritySet;
  o.sessionSeverity = s.sessionSeverity;
  o.compiledCallError = s.compiledCallError;
  o.statementCode = ctx->errorCode;
  o.statementSeverity = ctx->severity;
  return o;
}
void ERRRestoreOutcome(const ErrOutcome &o) {
  ErrServiceState &s = ERRState();
  StmtContext *ctx = TRCurrentContext();
  s.statementErrors = o.statementErrors;
  s.errorsRaised = o.errorsRaised;
  s.lastRaised = o.lastRaised;
  s.sessionSeveritySet = o.sessionSeveritySet;
  s.sessionSeverity = o.sessionSeverity;
  s.compiledCallError = o.compiledCallError;
  ctx->errorCode = o.statementCode;
  ctx->severity = o.statementSeverity;
}
int16_t ERRLastErrorRaised() { return ERRState().lastRaised; }
bool ERRSessionSeverity(int16_t *severity) {
  const ErrServiceState &s = ERRState();
  if (severity) *severity = s.sessionSeverity;
  return s.sessionSeveritySet;
}
void ERRClearSessionSeverity() {
  // With the flag off, ERRReport takes the next severity whatever it is; otherwise only a higher
  // one replaces the stored value.
  ERRState().sessionSeveritySet = false;
  ERRState().sessionSeverity = 0;
}
void ERRSetCompiledCallRunning(bool running) { ERRState().compiledCallRunning = running; }
int16_t ERRCompiledCallError() { return ERRState().compiledCallError; }
void ERRSetCompiledCallError(int16_t code) { ERRState().compiledCallError = code; }
