// VSVExecInit and VSVEndSession (see session_init.h).
#include "startup/session_init.h"

#include <cstdio>
#include <cstdlib>

#include "compiler/dispatcher/dispatcher.h"
#include "compiler/nodes/call_message.h"
#include "dictionary/directory/directory.h"
#include "interpreter/call_node.h"
#include "interpreter/compiled/run_time.h"
#include "interpreter/exec_start.h"
#include "interpreter/session_state.h"
#include "interpreter/signals.h"
#include "interpreter/statement_exec.h"
#include "interpreter/sys_vars.h"
#include "runtime/memory/record_buffers.h"
#include "runtime/os/break_flag.h"
#include "runtime/start/options.h"
#include "runtime/values/collate.h"
#include "sqlgateway/sql_gateway.h"
#include "storage/btree/btree.h"
#include "storage/files/db_header.h"
#include "storage/records/record_cipher.h"
#include "storage/storage_engine.h"

static int16_t initFailure(int16_t rc) {
  std::fprintf(stderr, "VAK EXEC Initialization Failure, RC=%d.\n", rc);
  return rc;
}

int16_t VSVExecInit(const char *, const uint8_t *sessionKey) {
  XFSetSessionKey(sessionKey);
  RCCipherInit(reinterpret_cast<const char *>(sessionKey));
  RTIgnoreSignals();
  RTSetBreakFlag(0);
  UTBufSetLimits(CNFNumber(OPT_MAXIMUM_PARAMETERS), CNFNumber(OPT_PARAMETER_SIZE));
  int16_t rc = EIOInit();
  if (rc == 0) rc = EVInitSysVars();
  if (rc != 0) return initFailure(rc);
  VALReadCollatingTable();
  if ((rc = UTBufInit()) != 0) return initFailure(rc);
  SQLInitDefaults();
  BTSetPageUsage();
  rc = XSStartup();
  if (rc != 0) return initFailure(rc);
  for (const char *name : {"IMAGEPATH", "CLIPPATH"})
    if (!std::getenv(name)) setenv(name, ".", 1);
  // The JDBC module and the dialect files are code the agent loads: they
  // come from the installation, never from the database folder, which
  // clients write to through file transfers.
  if (!std::getenv("SQLCPI") && std::getenv("VAK")) setenv("SQLCPI", std::getenv("VAK"), 1);
  rc = SQLInit();
  if (rc != 0) return initFailure(rc);
  return 0;
}

void VSVEndSession(bool endOfSessionCall) {
  RTSetEndOfSessionMark(1);
  if (endOfSessionCall) RTCallNode(CM_END_SESSION, "", 0, 0, nullptr, 0, 0, "");
  RTSetEndOfSessionMark(0);
  CallMessage endOfSession;
  endOfSession.code = CM_END_SESSION;
  CallMessage answer;
  RTCallMessage(endOfSession, answer);
  XSCleanup();
  CMPEndSession();
  DIRShutdown();
  EIOTerm();
}
