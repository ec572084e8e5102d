// STAND-IN for the interpreter and set execution, used until they are built:
// the services the agent's session calls there (program runner, run-time
// start-up steps, compiled-procedure calls, agent cursors) with their real
// names and arguments, doing no more than the session needs to run. The
// interpreter's own issue replaces this file by the real code.
//
// The runner stand-in runs no statement: it reads the program text and
// leaves the StmtContext's error code and severity at 0.
//
// TEST HOOK (tests only, never set in a real installation): when the
// environment variable VAK_TEST_RUNNER names a file, the runner stand-in
//   - appends every line of each program it is given to that file, and
//   - obeys lines of the form "$$test-output <lines> <width>": it writes
//     <lines> lines of <width> characters ('a' to 'z' over and over, each
//     line ended by a line feed) to the current output channel, stopping
//     early when the statement break flag is set.
// Without the variable none of this happens. Likewise, when the variable
// VAK_TEST_STATEMENTS names a file, the statement executor's stand-in and
// the forms run time's append one line per statement they are given:
// "executor <code>" or "forms <code>".
#pragma once
#include <cstdint>

#include <vector>

#include "text_channel.h"
#include "tree_pool.h"

// The session's program-context table (one context per running program).
struct ProgramContextTable {
  int16_t running = 0;  // programs running now
};
ProgramContextTable *RTSessionProgramContexts();

// Runs a program in a new context of the table. With no name the program
// whose source is the current input channel runs ("$$memfile$$" for a client
// command). The outcome is left in the StmtContext. Result 0 or an error code.
int16_t RTRunProgram(const char *name, const char *path, int callMode, int recordSize, ProgramContextTable *table);

// Per-command state: cleared before each client command (no current program
// context, per-command flags and counters, the end-of-session mark; the halt
// flag, compile and syntax-check modes and the bare-word warning off).
void RTResetCommandState();
// The end-of-session mark that the session sets around its last compiled call.
void RTSetEndOfSessionMark(int16_t mark);
int16_t RTEndOfSessionMark();
// The interpreter's output-state word: 0 at session start, -2 after a command.
void RTSetOutputState(int16_t state);
int16_t RTOutputState();
// The names of the current input channel, the current output channel (at most
// 256 characters each) and of the terminal (at most 18).
char *RTCurrentInputName();   // 257 bytes
char *RTCurrentOutputName();  // 257 bytes
char *RTTerminalName();       // 19 bytes
// The session's current output channel (statements write their lines here).
TextChannel &RTOutputChannel();

// Session start values of the interpreter's session switches.
void XSInitSessionSwitches();
// The product code that a built-in function of the evaluator reports.
void EVSetProductCode(int16_t code);
int16_t EVProductCode();

// Run-time initialisation steps.
void RTIgnoreSignals();
int16_t EVInitSysVars();
int16_t XSStartup();
int16_t XSInitFieldMasks();

// Compiled-procedure run time.
int16_t RTInitCompiled(const char *terminalName, int length);
int16_t RTCheckPendingTransfer();
// A call message for the compiled-procedure run time (code 90: end of session).
struct RTCallMsg {
  int16_t code = 0;
  int16_t result = 0;
};
int16_t RTCallMessage(RTCallMsg *message);
// Builds the call node {code, 511, ...} and dispatches it (code 90 ends the
// session); *out (may be null) receives 511; the dispatcher's result.
int16_t RTCallNode(int code, const char *programName, int directory, int fileNumber, uint16_t *out,
                   int16_t value1, int16_t value2, const char *callerText);

// The statement executor: succeeds and records the statement codes it was
// given (RTExecutedCodes, cleared by the caller).
int16_t XSExecuteStatement(TreePoolHandle statement);
std::vector<int16_t> &RTExecutedCodes();
// The test hook VAK_TEST_STATEMENTS (above): "<runTime> <code>" appended.
void RTTestNoteStatement(const char *runTime, int16_t code);

// The runner's statement builders that the compiler's grammar calls
// through its hooks (RTInstallCompilerServices fills them in). They build
// their nodes without a plan (no expression refers to a field yet):
//   output (17), 8 bytes: {17, 511 plan, column list, line-end flag}
//   assignments (16 LET, 35 arguments), INPUT (39), 6 bytes:
//     {code, 511 next, n-ary list}
//   argument reference: {7, n}, 4 bytes
// RTRunAssignNode and RTSetArguments dispatch their node at once.
TreePoolHandle RTOutputNode(TreePoolHandle setSpec, TreePoolHandle columns, int lineEnd, int context);
int16_t RTRunAssignNode(int code, TreePoolHandle list, TreePoolHandle setSpec, int context);
int16_t RTSetArguments(TreePoolHandle list);
// 511 after 4027 (n outside 1 to 9) or 4442 (compile mode).
TreePoolHandle RTArgRefNode(int n);
void RTInstallCompilerServices();

// Agent cursors: closing one; 9099 for an unknown cursor id.
int16_t XSCursorClose(int32_t cursorId);
