// VSVInstallHooks (see agent_hooks.h).
#include "vakdbagent/agent_hooks.h"

#include <cstring>
#include <string>

#include "storage/files/collating_store.h"
#include "compiler/compiler_hooks.h"
#include "compiler/dispatcher/dispatcher.h"
#include "dictionary/dictionary_hooks.h"
#include "forms/form_statements.h"
#include "forms/windows/window_start.h"
#include "interpreter/compiled/run_time.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/lower_hooks.h"
#include "vakdbagent/client_statements.h"
#include "vakdbagent/request_state.h"
#include "vakdbagent/file_transfer.h"
#include "interpreter/output_settings.h"
#include "interpreter/statement_exec.h"
#include "sqlgateway/jdbc/jdb_backend.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/parameters.h"
#include "vakdbagent/procedure_store.h"
#include "runtime/start/runtime_hooks.h"
#include "vakdbagent/agent_log.h"
#include "vakdbagent/test_keys.h"
#include "runtime/io/server_log.h"
#include "interpreter/set_option.h"
#include "sqlgateway/sql_gateway.h"
#include "runtime/start/options.h"
#include "runtime/memory/stmt_context.h"
#include "storage/storage_engine.h"
#include "windows/window_services.h"

static void stopStorage() { EIOTerm(); }

// What a captured write left after its last line feed: it goes on with the
// next write and is sent as a line when the command ends.
static std::string pendingLine;

// A written text is one output line per line feed.
static void putCapturedLine(const char *text, int) {
  if (!text) return;
  for (const char *p = text; *p;) {
    const char *end = std::strchr(p, '\n');
    if (!end) {
      pendingLine += p;
      return;
    }
    pendingLine.append(p, size_t(end - p));
    VSVPutOutputLine(pendingLine.c_str(), -1, 0);
    pendingLine.clear();
    p = end + 1;
  }
}

void VSVFlushCapturedLine() {
  if (pendingLine.empty()) return;
  VSVPutOutputLine(pendingLine.c_str(), -1, 0);
  pendingLine.clear();
}

// The "shell commands" setting: 0 no session, 1 sessions of group 0, 2
// every session with a group (255 is a session without one).
static bool shellCommandAllowed() {
  constexpr uint8_t kNoGroup = 255;
  uint8_t group = TRCurrentContext()->group;
  switch (CNFNumber(OPT_SHELL_COMMANDS)) {
    case 1: return group == 0;
    case 2: return group != kNoGroup;
    default: return false;
  }
}

static TextChannel *sessionOutput() { return &RTOutputChannel(); }

void VSVInstallHooks() {
  WINInstallRuntimeHooks();
  VSVInstallMessageLog();
  RuntimeHooks &h = RTHooks();
  h.terminalCaptured = VSVIsTerminalCaptured;
  h.putOutputLine = putCapturedLine;
  h.rtInitCompiled = RTInitCompiled;
  h.rtCheckPendingTransfer = RTCheckPendingTransfer;
  h.cgOpenWorkFile = CGOpenWorkFile;
  h.eioTerm = stopStorage;
  h.shellCommandAllowed = shellCommandAllowed;
  CMPHooks().outputChannel = sessionOutput;
  CMPHooks().executeStatement = XSExecuteStatement;
  CMPHooks().isBatchedReply = VSVIsBatchedReply;
  CMPHooks().isParameterMode = VSVIsParameterMode;
  CMPHooks().paramsToTreePool = VSVParamsToTreePool;
  CMPHooks().writeTreePool = VSVWriteTreePool;
  XSHooks().setFetchedRows = VSVSetFetchedRows;
  XSHooks().fatalExit = VSVEndTransfers;
  XSHooks().parameterMode = VSVIsParameterMode;
  XSHooks().putClientLine = VSVPutOutputLine;
  XSHooks().hostVarCount = VSVHostVarCount;
  XSHooks().hostVarValue = VSVHostVarValue;
  XSHooks().setHostVarNull = VSVSetHostVarNull;
  XSHooks().rowPosition = VSVRowPosition;
  XSHooks().setRowPosition = VSVSetRowPosition;
  XSHooks().replyExpected = VSVIsReplyExpected;
  XSHooks().fetchedRows = VSVFetchedRows;
  XSHooks().fetchCapacity = VSVFetchCapacity;
  XSHooks().rowTotal = VSVRowTotal;
  XSHooks().setRowTotal = VSVSetRowTotal;
  XSHooks().isEndOfData = VSVIsEndOfData;
  XSHooks().setEndOfData = VSVSetEndOfData;
  XSHooks().setCursorId = VSVSetCursorId;
  XSInstallLowerHooks();
  CMPHooks().runFormStatement = FMRunCodeStatement;
  DDHooks().runFormStatement = FMRunCodeStatement;
  WMInstallWindowHooks();
  WMInstallLowerHooks();
  VSVLoadTestKeys();
  EIOInstallCollatingTableReader();
  SQLInstallHooks();
  JDBInstallBackEnd();
}
