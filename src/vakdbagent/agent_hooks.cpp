// VSVInstallHooks (see agent_hooks.h).
#include "vakdbagent/agent_hooks.h"

#include "startup/shared_hooks.h"

#include <cstring>
#include <string>

#include "compiler/compiler_hooks.h"
#include "interpreter/interpreter_hooks.h"
#include "vakdbagent/client_statements.h"
#include "vakdbagent/request_state.h"
#include "vakdbagent/file_transfer.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/procedure_store.h"
#include "sqlgateway/jdbc/jdb_backend.h"
#include "vakdbagent/parameters.h"
#include "runtime/start/runtime_hooks.h"
#include "vakdbagent/agent_log.h"
#include "vakdbagent/test_keys.h"
#include "windows/window_services.h"

// What a captured write left after its last line feed: it goes on with the
// next write and is sent as a line when the command ends.
static std::string pendingLine;

// A written text is one output line per line feed.
static void putCapturedLine(const char *text, int) {
  if (!text) return;
  // The text "ab\ncd" sends "ab" and leaves "cd" in pendingLine; a later write of "ef\n" then
  // sends "cdef". An empty text sends nothing and leaves pendingLine as it was.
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

// When the last write ended in a line feed nothing is pending, so the end of a command adds no
// empty line. Clearing the text keeps a second call from sending it again.
void VSVFlushCapturedLine() {
  if (pendingLine.empty()) return;
  VSVPutOutputLine(pendingLine.c_str(), -1, 0);
  pendingLine.clear();
}


void VSVInstallHooks() {
  // The shared hooks go in first, so where they fill a field that is also assigned below, the
  // agent's function is the one that stays.
  VSVInstallSharedHooks();
  WINInstallRuntimeHooks();
  VSVInstallMessageLog();
  RuntimeHooks &h = RTHooks();
  h.terminalCaptured = VSVIsTerminalCaptured;
  h.putOutputLine = putCapturedLine;
  CMPHooks().isBatchedReply = VSVIsBatchedReply;
  CMPHooks().isParameterMode = VSVIsParameterMode;
  CMPHooks().paramsToTreePool = VSVParamsToTreePool;
  CMPHooks().writeTreePool = VSVWriteTreePool;
  XSHooks().setFetchedRows = VSVSetFetchedRows;
  XSHooks().fatalExit = VSVEndTransfers;
  XSHooks().parameterMode = VSVIsParameterMode;
  XSHooks().putClientLine = VSVPutOutputLine;
  // The host variable, row and cursor hooks work on the current statement of the RequestState at
  // the time of each call. Which statement they reach therefore depends on what the request
  // handling made current, not on anything fixed here.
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
  VSVLoadTestKeys();
  JDBInstallBackEnd();
}
