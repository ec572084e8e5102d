// RUNInstallHooks (see run_hooks.h).
#include "vakrun/run_hooks.h"

#include "compiler/compiler_switches.h"
#include "forms/statements/form_exec.h"
#include "forms/windows/window_table.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/signals.h"
#include "runtime/io/null_terminal.h"
#include "runtime/os/break_flag.h"
#include "runtime/terminal/key_names.h"
#include "sqlgateway/calllevel/cpi_shared.h"
#include "sqlgateway/sql_gateway.h"
#include "startup/shared_hooks.h"
#include "vakrun/console_pause.h"
#include "vakrun/editor.h"
#include "vakrun/forms/field_input.h"
#include "vakrun/mob_canvas.h"
#include "vakrun/mob_records.h"
#include "vakrun/quit_question.h"
#include "vakrun/terminal/terminal_driver.h"

namespace {

void terminalAtFatalEnd() {
  // Nothing of the link to the server access programs outlives vakrun.
  CPIDisconnectAllShared();
  TRMSetTermMode(TRM_LINE_MODE);
  TRMRestoreCursor();
}

}  // namespace

void RUNInstallHooks() {
  VSVInstallSharedHooks();
  TRMSetTerminal(&TRMDriverTable());
  KEYSetProgramView(KEY_VIEW_VAKRUN);
  // The language windows in their interactive variant: runs go to the
  // terminal driver.
  WMSetProgram(WMProgram::Interactive);
  // FORM IN and FORM DISPLAY with input run the field input loop.
  FMSetInputLoopHook(FMFieldInputHook);
  // A display first brings the terminal from the prompt's lines to the
  // screen.
  FMSetScreenEntryHook(FMEnterScreen);
  // The painter's canvas is a display built in memory.
  FMSetBuiltDisplayLoader(MOBLoadBuiltDisplay);
  InterpreterHooks &hooks = XSHooks();
  hooks.consolePause = RUNConsolePause;
  hooks.runEditor = XSRunEditor;
  hooks.fatalExit = terminalAtFatalEnd;
  RTSetQuitAsks(true);
  RTSetBreakPoll(RUNPollQuit);
  // vakrun's compiler refuses a stored set as target of ADD and CHANGE.
  CMPSwitches().updatableCheck = true;
  // CONNECT reaches the servers through server access programs.
  SQLUseAccessPrograms(true);
  // The record layer hands the sub-files -1 to -5 to the painter's sets.
  MOBInstall();
}
