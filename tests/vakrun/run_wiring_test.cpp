// vakrun's wiring: after RUNInstallHooks its terminal driver is the
// installed terminal, the key names are vakrun's view, and the pager, the
// editor statement, the quit question and the fatal end's terminal part
// are in their hooks, and its compiler checks the targets of ADD and CHANGE.
#include <gtest/gtest.h>

#include "compiler/compiler_switches.h"
#include "forms/statements/form_exec.h"
#include "forms/windows/window_table.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/signals.h"
#include "runtime/os/break_flag.h"
#include "runtime/io/null_terminal.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/terminal/key_names.h"
#include "storage/storage_hooks.h"
#include "sqlgateway/sql_gateway.h"
#include "vakrun/console_pause.h"
#include "vakrun/editor.h"
#include "vakrun/run_hooks.h"
#include "vakrun/terminal/terminal_driver.h"

namespace {

TEST(RunWiring, VakrunFillsItsHooks) {
  InterpreterHooks interpreter = XSHooks();
  RuntimeHooks runtime = RTHooks();
  const WMProgram program = WMCurrentProgram();
  const EIOMemorySets *sets = EIOMemorySetsInstalled();
  XSHooks() = InterpreterHooks{};
  RUNInstallHooks();
  EXPECT_EQ(&TRMTerminal(), &TRMDriverTable());
  EXPECT_EQ(TRMTerminal().readKeyMode, TRMDriverTable().readKeyMode);
  EXPECT_EQ(KEYProgramView(), KEY_VIEW_VAKRUN);
  EXPECT_EQ(XSHooks().consolePause, RUNConsolePause);
  EXPECT_EQ(XSHooks().runEditor, XSRunEditor);
  EXPECT_NE(XSHooks().fatalExit, nullptr);
  EXPECT_NE(RTHooks().eioTerm, nullptr);
  EXPECT_TRUE(CMPSwitches().updatableCheck);
  // The driver's table has every entry.
  const void *const *entries = reinterpret_cast<const void *const *>(&TRMDriverTable());
  for (size_t i = 0; i < sizeof(TerminalOps) / sizeof(void *); ++i) EXPECT_NE(entries[i], nullptr) << i;
  TRMSetTerminal(nullptr);
  RTSetBreakPoll(nullptr);
  RTSetQuitAsks(false);
  KEYSetProgramView(KEY_VIEW_AGENT);
  CMPSwitches().updatableCheck = false;
  SQLUseAccessPrograms(false);
  XSHooks() = interpreter;
  RTHooks() = runtime;
  // The forms hooks and the window variant are the session's: a test after
  // this one must not run the field input loop or the painter's loader
  // unless it installs them itself.
  FMSetInputLoopHook(nullptr);
  FMSetScreenEntryHook(nullptr);
  FMSetBuiltDisplayLoader(nullptr);
  WMSetProgram(program);
  EIOSetMemorySets(sets);
}

}  // namespace
