// STAND-IN for the parts of the interpreter that later issues build: the
// session switches, the product code of the evaluator and the
// runner's statement builders that the compiler calls, with their real
// names and arguments, doing no more than the session needs to run.
//
// TEST HOOK (tests only, never set in a real installation): when the
// variable VAK_TEST_STATEMENTS names a file, the statement executor and the
// forms run time's stand-in append one line per statement they are given:
// "executor <code>" or "forms <code>".
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The end-of-session mark that the session sets around its last compiled call.
void RTSetEndOfSessionMark(int16_t mark);
int16_t RTEndOfSessionMark();
// The names of the current input channel (at most 256 characters) and of
// the terminal (at most 18).
char *RTCurrentInputName();   // 257 bytes
char *RTTerminalName();       // 19 bytes

// Session start values of the interpreter's session switches.
void XSInitSessionSwitches();
// The product code that a built-in function of the evaluator reports.
void EVSetProductCode(int16_t code);
int16_t EVProductCode();

// The test hook VAK_TEST_STATEMENTS (above): "<runTime> <code>" appended.
void RTTestNoteStatement(const char *runTime, int16_t code);

// Fills the compiler's hooks of the runner's statement builders: the
// output list's RTOutputNode, the assignments, INPUT and argument
// references of the control-flow actions (control/control_flow.h), and the
// control-flow hooks themselves.
void RTInstallCompilerServices();

