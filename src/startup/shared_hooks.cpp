// VSVInstallSharedHooks (see shared_hooks.h).
#include "startup/shared_hooks.h"

#include "compiler/compiler_hooks.h"
#include "compiler/dispatcher/dispatcher.h"
#include "dictionary/dictionary_hooks.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/capture/capture_file.h"
#include "forms/fields/twip_settings.h"
#include "forms/form_statements.h"
#include "forms/windows/window_start.h"
#include "interpreter/compiled/run_time.h"
#include "interpreter/lower_hooks.h"
#include "interpreter/output_settings.h"
#include "interpreter/statement_exec.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/start/options.h"
#include "runtime/start/runtime_hooks.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/sql_gateway.h"
#include "storage/files/collating_store.h"
#include "storage/storage_engine.h"

namespace {

// Connects lower parts of the program to functions they reach only through hook tables.
// VSVInstallSharedHooks stores function pointers in the tables of the run time, the compiler and
// the dictionary, then lets other modules install their own sets. The small functions before it
// adapt an existing call to the form a hook needs. Those functions do their work when a hook is
// called, so installing reads no setting or session.
void stopStorage() { EIOTerm(); }

// The "shell commands" setting: 0 no session, 1 sessions of group 0, 2
// every session with a group (255 is a session without one).
bool shellCommandAllowed() {
  constexpr uint8_t kNoGroup = 255;
  uint8_t group = TRCurrentContext()->group;
  // The setting and the session's group are read at each call. Group 3 is refused under 1 and
  // allowed under 2; a value other than 1 or 2 refuses every session.
  switch (CNFNumber(OPT_SHELL_COMMANDS)) {
    case 1: return group == 0;
    case 2: return group != kNoGroup;
    default: return false;
  }
}

// Takes the address of a returned reference, so the caller gets a borrowed pointer and must not
// delete it.
TextChannel *sessionOutput() { return &RTOutputChannel(); }

}  // namespace

void VSVInstallSharedHooks() {
  RuntimeHooks &h = RTHooks();
  h.rtInitCompiled = RTInitCompiled;
  h.rtCheckPendingTransfer = RTCheckPendingTransfer;
  h.cgOpenWorkFile = CGOpenWorkFile;
  h.eioTerm = stopStorage;
  h.shellCommandAllowed = shellCommandAllowed;
  h.fmCacheReleaseAll = FMCacheReleaseAll;
  h.fmCloseCaptureFile = FMCloseCaptureFile;
  h.loadTwipSettings = FMLoadTwipSettings;
  CMPHooks().outputChannel = sessionOutput;
  CMPHooks().executeStatement = XSExecuteStatement;
  CMPHooks().runFormStatement = FMRunCodeStatement;
  // The dictionary shares the compiler's form statement function, so a change to
  // FMRunCodeStatement affects both.
  DDHooks().runFormStatement = FMRunCodeStatement;
  WMInstallWindowHooks();
  WMInstallLowerHooks();
  XSInstallLowerHooks();
  EIOInstallCollatingTableReader();
  SQLInstallHooks();
  SQLInstallPlanningHooks();
}
