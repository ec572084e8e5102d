// VSVRunSession (see session_runner.h).
#include "vakdbagent/session_runner.h"

#include "startup/session_init.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vakdbagent/agent_startup.h"
#include "runtime/os/break_flag.h"
#include "vakdbagent/client_statements.h"
#include "vakdbagent/client_watch.h"
#include "storage/btree/btree.h"
#include "runtime/values/collate.h"
#include "compiler/dispatcher/dispatcher.h"
#include "compiler/lexer/lexer.h"
#include "storage/files/db_header.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "dictionary/directory/directory.h"
#include "dictionary/objects/object_cache.h"
#include "dictionary/users/session_init.h"
#include "runtime/errors/errors.h"
#include "forms/form_statements.h"
#include "forms/windows/screen_dump.h"
#include "interpreter/call_node.h"
#include "interpreter/exec_start.h"
#include "interpreter/dml/xs_cursor.h"
#include "interpreter/session_state.h"
#include "interpreter/compiled/run_time.h"
#include "interpreter/program_runner.h"
#include "interpreter/signals.h"
#include "interpreter/statement_exec.h"
#include "interpreter/sys_vars.h"
#include "dictionary/users/user_login.h"
#include "runtime/start/options.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/procedure_store.h"
#include "runtime/memory/record_buffers.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_dispatcher.h"
#include "vakdbagent/request_state.h"
#include "vakdbagent/request_trace.h"
#include "vakdbagent/run_command.h"
#include "runtime/start/runtime_start.h"
#include "runtime/start/server_config.h"
#include "sqlgateway/sql_gateway.h"
#include "runtime/memory/stmt_context.h"
#include "storage/records/record_cipher.h"
#include "storage/records/sequence_file.h"
#include "storage/storage_engine.h"
#include "vakdbagent/work_files.h"

// Runs a Document of the dictionary when it holds one of that name.
static void runDocumentIfHeld(const char *name) {
  int16_t code = 0;
  if (DDLookupName(name, 0, nullptr, DD_LOOKUP_FIND, DD_KIND_DOCUMENT, &code)) VSVRunCommand(name);
}

static void serveRequests() {
  VSVSetRequestTracing();
  VSVStartClientWatch();
  while (char *command = VSVNextCommand()) {
    if ((VSVIsParameterMode() && !VSVIsBatchedReply()) || VSVIsOutputMode()) VSVOpenOutput();
    VSVWatchClient(true);
    VSVRunCommand(command);
    VSVWatchClient(false);
    // A client found gone gets no reply: the session ends as at opcode 2.
    if (VSVClientLost()) break;
    if (VSVIsOutputMode()) VSVEndOutput();
    WMWriteTestScreen();
    VSVSendReply();
  }
  // What the lost client's command left of a break does not reach "servbye".
  if (VSVClientLost()) RTSetBreakFlag(0);
  // The session's statements end with it, and every cursor with them; an
  // open compile area is closed and its lock given back.
  VSVCloseAllStatements();
  XSCursorCloseAll();
  VSVCloseUserFile();
  VSVCloseCompileArea();
}

int16_t VSVRunSession(const char *sessionKind, const char *terminalName, const char *profileName,
                      const uint8_t *sessionKey) {
  VSVStartupValues &values = VSVStartup();
  const char *create = CNFValue(OPT_MULTIUSER_CREATE);
  values.multiUserCreate = create && (create[0] == 'y' || create[0] == 'Y') ? 1 : 0;
  SQLInitSessionSwitches();

  if (ERRInit(terminalName) != 0) std::fputs("*** Error: Unable to initialize the Error Handler.\n", stderr);
  // An agent killed by a signal could not remove its work files.
  VSVRemoveDeadWorkFiles();
  SEQOpen();
  int16_t rc = VSVExecInit(sessionKind, sessionKey);
  if (rc != 0) return rc;
  FMStartup();
  if (values.multiUserCreate == 1) values.compilingDisabled = 0;
  if (!values.compilingDisabled) RTSInitCompiler();
  RTSStart(values.runtimeMode, sessionKind, terminalName);

  rc = VSVStartDictionary(terminalName, values.multiUserCreate == 1);
  if (rc != 0) return rc;

  RTSetRunDepth(0);
  PRSInitPrompts();

  if (VSVSendSessionStatus(0, 1) == 0) {
    NETReadServerConfig();
    runDocumentIfHeld(profileName);
    serveRequests();
  }
  runDocumentIfHeld("servbye");

  VSVEndSession(!values.compilingDisabled);
  return 0;
}
