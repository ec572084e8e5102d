// RUNMain and RUNSetStartDefaults (see run_main.h).
#include "vakrun/run_main.h"

#include <cstring>

#include "interpreter/session_state.h"
#include "runtime/os/os_services.h"
#include "runtime/start/options.h"
#include "sqlgateway/calllevel/cpi_shared.h"
#include "storage/files/dir_list.h"
#include "storage/files/file_names.h"
#include "storage/multiuser/mu_startup.h"
#include "storage/multiuser/transaction.h"
#include "vakrun/run_hooks.h"
#include "vakrun/run_session.h"
#include "vakrun/terminal/terminal_driver.h"

namespace {
RUNStartupValues startup;
}

RUNStartupValues &RUNStartup() { return startup; }

void RUNSetStartDefaults() {
  std::strcpy(startup.sessionKind, "1");
  std::strcpy(startup.runtimeMode, "1");
  std::strcpy(startup.secondFlag, "1");
  startup.productCode = 3;
  EVSetProductCode(startup.productCode);
  std::memset(startup.sessionKey, 0, sizeof startup.sessionKey);
}

// Steps 3 to 11: the configuration, the database path, the directory list,
// the dictionary header, the session.
static int16_t startAndRun(int argc, char **argv) {
  CNFReadConfigFile("config.vak", 1);
  startup.vakicgDataSize = int16_t(CNFNumber(OPT_VAKICG_DATASIZE));
  const char *work = CNFValue(OPT_WORK_PATH);
  startup.workPath = work ? work : "";
  if (ARChdirDbPath(CNFValue(OPT_DATABASE_PATH)) != 0) return RUN_RESULT_START_FAILED;
  CNFReadConfigFile("config.db", 1);
  CNFReadConfigFile("config.def", 0);
  CNFReadConfigFile("#config.def", 0);
  ARReadDirs();
  char path[AR_NAME_SIZE];
  if (ARDbFileName(path, 99, 1) != 0) return RUN_RESULT_START_FAILED;
  const char *startProgram = argc > 1 ? argv[1] : kRUNDefaultStartProgram;
  if (VSVCheckDictionaryHeader(path, startup.sessionKey, VSV_CHECK_VERSION_AND_BLOCK) != 0)
    return RUN_RESULT_START_FAILED;
  return RUNSession(startup.sessionKind, startup.terminalName, startProgram, startup.sessionKey);
}

int16_t RUNMain(int argc, char **argv) {
  // vakrun shares the database with the agents: it runs under the same
  // multi-user layer (locks, journals, recovery), installed before any
  // configuration file is read so that it takes the "lock path" lines.
  MUInstall();
  MUTransactionInstall();
  ARSetProgram(AR_PROGRAM_INTERACTIVE);
  RUNInstallHooks();
  std::memset(startup.terminalName, 0, sizeof startup.terminalName);
  OSDefaultTerminal(startup.terminalName);
  RUNSetStartDefaults();
  int16_t result = startAndRun(argc, argv);
  // Step 12: the link to the server access programs ends (when it was
  // started), the terminal goes back to line mode with a visible cursor.
  CPIDisconnectAllShared();
  TRMSetTermMode(TRM_LINE_MODE);
  TRMLoadQuietly();
  TRMRestoreCursor();
  return result;
}
