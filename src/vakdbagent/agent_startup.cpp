// VSVMain: the agent's start-up in its fixed order, the session, and the
// shutdown steps (see agent_startup.h).
#include "vakdbagent/agent_startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "vakdbagent/agent_hooks.h"
#include "vakdbagent/agent_log.h"
#include "vakdbagent/banner.h"
#include "vakdbagent/daemon_notice.h"
#include "storage/files/dir_list.h"
#include "storage/files/file_names.h"
#include "interpreter/session_state.h"
#include "storage/multiuser/mu_startup.h"
#include "runtime/start/options.h"
#include "runtime/os/os_services.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_state.h"
#include "runtime/start/server_config.h"
#include "runtime/io/server_log.h"
#include "vakdbagent/session_runner.h"
#include "sqlgateway/sql_gateway.h"
#include "storage/multiuser/transaction.h"

static VSVStartupValues startup;

VSVStartupValues &VSVStartup() { return startup; }

// Leaves terminalName, workPath and vakicgDataSize alone, so the terminal name that startAndRun
// stores just before this call survives. Clearing finalStatusSent lets VSVMain tell at the end
// whether the session sent its final status.
void VSVInitDefaults() {
  std::strcpy(startup.sessionKind, "3");
  std::strcpy(startup.runtimeMode, "1");
  startup.productCode = 9;
  EVSetProductCode(startup.productCode);
  std::memset(startup.sessionKey, 0, sizeof startup.sessionKey);
  startup.multiUserCreate = 0;
  startup.compilingDisabled = 1;
  VSVRequestState().finalStatusSent = 0;
}

// A closed descriptor makes fstat fail, and a terminal, pipe or plain file is not S_ISSOCK, so
// each of these gives false.
static bool clientConnectionOnDescriptor0() {
  struct stat st {};
  return ::fstat(kVSVClientSocket, &st) == 0 && S_ISSOCK(st.st_mode);
}

static void logProcess(const char *format) {
  int32_t pid = int32_t(::getpid());
  NETLog(NET_LOG_INFO, NET_ARG_INT32, format, &pid);
}

// Starting steps up to the session; the session's result.
static int16_t startAndRun() {
  // The agent's data manager is the multi-user one with transactions; the
  // layer is installed before any configuration file is read, so that it
  // takes the "lock path" lines.
  MUInstall();
  MUTransactionInstall();
  NETReadServerConfig();
  std::memset(startup.terminalName, 0, sizeof startup.terminalName);
  OSDefaultTerminal(startup.terminalName);
  VSVInitDefaults();
  CNFReadConfigFile("config.vak", 1);
  startup.vakicgDataSize = int16_t(CNFNumber(OPT_VAKICG_DATASIZE));
  const char *work = CNFValue(OPT_WORK_PATH);
  // The work path is copied here, so configuration files read further down no longer change it.
  // One trailing separator goes: "/w/" becomes "/w", "/w//" becomes "/w/", and "/" alone becomes
  // empty.
  startup.workPath = work ? work : "";
  if (!startup.workPath.empty() && (startup.workPath.back() == '/' || startup.workPath.back() == '\\'))
    startup.workPath.pop_back();
  if (ARChdirDbPath(CNFValue(OPT_DATABASE_PATH)) != 0) return VSV_RESULT_NO_DATABASE_PATH;
  CNFReadConfigFile("config.db", 1);
  CNFReadConfigFile("config.def", 0);
  // This call settles the installation home from VAK, which the '#' prefix of the next file name
  // needs. It ends the process when VAK is unset.
  VSVPrintBanner(kVSVModeName);
  CNFReadConfigFile("#config.def", 0);
  // The prefix comes before the first process line, so that this line already carries the name and
  // the work path.
  VSVSetLogPrefix("Vak Agent", startup.workPath.c_str());
  logProcess("Process ID=%ld has started.");
  ARReadDirs();
  char path[AR_NAME_SIZE];
  if (ARDbFileName(path, 99, 1) != 0 || VSVCheckDictionaryHeader(path, startup.sessionKey) != 0)
    return VSV_RESULT_HEADER_FAILED;
  return VSVRunSession(startup.sessionKind, startup.terminalName, "servprof", startup.sessionKey);
}

int16_t VSVMain() {
  if (!clientConnectionOnDescriptor0()) {
    std::fputs(
        "vakdbagent: descriptor 0 is not a socket. The agent serves one client connection, which the server "
        "daemon passes on descriptor 0; it is not run from a terminal.\n",
        stderr);
    return VSV_RESULT_NOT_A_SOCKET;
  }
  VSVInstallHooks();
  // Every result comes back here, early start-up failures included, so the shutdown steps below
  // run for them too.
  int16_t result = startAndRun();
  SQLTerminate();
  // The check avoids a second notice when the daemon has already been told.
  if (!VSVIsDaemonNotified()) VSVNotifyDaemon();
  logProcess("Process ID=%ld terminated.");
  // A client whose session ended without a final status, or never began, still gets one last
  // reply.
  if (!VSVRequestState().finalStatusSent) VSVSendSessionStatus(9268, 0);
  NETFreeServerConfig();
  return result;
}
