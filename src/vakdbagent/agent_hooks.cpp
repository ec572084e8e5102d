// VSVInstallHooks (see agent_hooks.h).
#include "agent_hooks.h"

#include "collating_store.h"
#include "compiler_hooks.h"
#include "dispatcher/dispatcher.h"
#include "forms_standin.h"
#include "interpreter_standin.h"
#include "interpreter_hooks.h"
#include "client_statements.h"
#include "output_settings.h"
#include "statement_exec.h"
#include "jdb_backend.h"
#include "output_blocks.h"
#include "runtime_hooks.h"
#include "agent_log.h"
#include "server_log.h"
#include "sql_gateway.h"
#include "storage_engine.h"
#include "window_services.h"

static void stopStorage() { EIOTerm(); }

static void putCapturedLine(const char *text, int fullLength) { VSVPutOutputLine(text, fullLength, 0); }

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
  CMPHooks().outputChannel = sessionOutput;
  CMPHooks().executeStatement = XSExecuteStatement;
  XSHooks().setFetchedRows = VSVSetFetchedRows;
  XSInstallTransactionHooks();
  CMPHooks().runFormStatement = FMRunCodeStatement;
  RTInstallCompilerServices();
  EIOInstallCollatingTableReader();
  SQLInstallHooks();
  JDBInstallBackEnd();
}
