// VSVExecInit, VSVStartDictionary and VSVEndSession (see session_init.h).
#include "startup/session_init.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/dispatcher/dispatcher.h"
#include "compiler/nodes/call_message.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/directory/directory.h"
#include "dictionary/users/session_init.h"
#include "dictionary/users/user_login.h"
#include "interpreter/call_node.h"
#include "interpreter/compiled/run_time.h"
#include "interpreter/exec_start.h"
#include "interpreter/session_state.h"
#include "interpreter/signals.h"
#include "interpreter/statement_exec.h"
#include "interpreter/sys_vars.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/record_buffers.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/os/break_flag.h"
#include "runtime/start/options.h"
#include "runtime/values/collate.h"
#include "sqlgateway/sql_gateway.h"
#include "storage/btree/btree.h"
#include "storage/files/db_header.h"
#include "storage/records/record_cipher.h"
#include "storage/storage_engine.h"

// Brings a session up in two stages and takes it down again. VSVExecInit starts the run-time
// layers, from record I/O to the SQL gateway; VSVStartDictionary then starts the compiler and the
// dictionary on top of them; VSVEndSession sends the end-of-session message and shuts the layers
// down. Both starts stop at the first step that fails and return its code, without undoing the
// steps already done.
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
  // This has to come before SQLInit below, which leaves the parameter default alone.
  SQLInitDefaults();
  BTSetPageUsage();
  rc = XSStartup();
  if (rc != 0) return initFailure(rc);
  // Only a missing variable gets the current directory; a value set by the user is kept.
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

int16_t VSVStartDictionary(const char *terminalName, bool multiUserCreate) {
  int16_t directories = int16_t(CNFNumber(OPT_DIRECTORIES));
  int16_t descriptors = int16_t(CNFNumber(OPT_DESCRIPTORS));
  UTBufSetLimits(int16_t(CNFNumber(OPT_MAXIMUM_PARAMETERS)), int16_t(CNFNumber(OPT_PARAMETER_SIZE)));
  // The length passed counts the closing NUL, and the terminal name must not be null because
  // strlen reads it.
  int16_t rc = CMPStartup(1024, terminalName, int(std::strlen(terminalName)) + 1);
  if (rc == 0) {
    // The pool's record starts from the session's user.
    TRCurrentContext()->user = OBJSessionUser().user;
    TRCurrentContext()->group = OBJSessionUser().group;
    DIRApplyMultiUserCreate(multiUserCreate);
    rc = DIRStartup(directories, descriptors, 2);
  }
  // Each step runs only while rc is still 0, so the code raised at the end is that of the first
  // failure.
  if (rc == 0) rc = DEPOpen();
  if (rc == 0) rc = DIRSessionInit();
  if (rc == 0) rc = XSInitFieldMasks();
  if (rc != 0) ERRRaise(rc);
  return rc;
}

void VSVEndSession(bool endOfSessionCall) {
  // The mark covers only the end-of-session call and is cleared again before the message is sent,
  // even when the call is left out.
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
  // The record layer was the first to be started in VSVExecInit and is the last to end, after the
  // dictionary has shut down.
  EIOTerm();
}
